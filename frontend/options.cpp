// The command lines of tritree and tritree-complete: their option table,
// help, and what each option sets.

#include "frontend/options.h"

#include <cstdio>
#include <limits>
#include <string_view>

#include "frontend/cli/argument_text.h"
#include "frontend/cli/option_help.h"
#include "frontend/cli/shared_options.h"
#include "frontend/same_file.h"
#include "tritree/quoted.h"
#include "tritree/names.h"
#include "tritree/usable_cpus.h"
#include "tritree/usable_memory.h"

namespace tritree {
namespace {

using cli::UsageProblem;

enum Id : int {
  kOutput,
  kFormat,
  kDatasets,
  kThreads,
  kQuiet,
  kProgress,
  kHelp,
  kVersion,
  kMethod,
  kRefine,
  kFailedAs,
  kNegativeAsZero,
  kQuote,
  kRoot,
  kReplicates,
  kReplicateTrees,
  kMetric,
  kPercent,
  kDropUnplaced,
  kOutputFormat,
  kMaxTaxa,
  kSimilarity,
  kAlignment,
  kAlignmentOptions,  // and the ids after it
};
constexpr AlignmentOptionIds kAlignmentIds{kAlignmentOptions};

// "a (the default), b or c", the methods in the library's order; for
// tritree, the default for a matrix and the one for an alignment.
std::string MethodChoices(Program program) {
  const bool tree = program == Program::kTree;
  std::vector<std::string> methods;
  for (const Named<Method>& method : MethodNames()) {
    std::string& text = methods.emplace_back(method.name);
    if (method.value == Options{}.method) text += tree ? " (the default for a matrix)" : " (the default)";
    if (tree && method.value == kAlignmentMethod) text += " (the default for an alignment)";
  }
  return cli::OneOf(methods);
}

// "a (the default for a matrix) or b (the default for an alignment)".
std::string RefinementChoices() {
  std::vector<std::string> refinements;
  for (const Named<Refinement>& refinement : RefinementNames()) {
    std::string& text = refinements.emplace_back(refinement.name);
    if (refinement.value == Options{}.refine) text += " (the default for a matrix)";
    if (refinement.value == kAlignmentRefinement) text += " (the default for an alignment)";
  }
  return cli::OneOf(refinements);
}

// The options of tritree alone, after --method.
void AddTreeOptions(cli::OptionTable& table) {
  table.push_back({kRefine, "refine", 0, "HOW",
                   "refine the tree of nj, bionj, mvr or mvr-fill: " + RefinementChoices() +
                       "; nni makes the interchanges of neighbouring subtrees that shorten its balanced "
                       "minimum-evolution length",
                   cli::ChoicesOf(RefinementNames())});
  table.push_back({kNegativeAsZero, "negative-as-zero", 0, {}, "write negative branch lengths as 0"});
  table.push_back({kQuote, "quote", 0, "WHEN",
                   "quote the names Newick needs quoted (needed, the default) or every name (all), for readers "
                   "that misread some unquoted names",
                   cli::ChoicesOf(QuotingNames())});
  table.push_back(cli::RootOption(kRoot, ""));
  table.push_back({kReplicates, "replicates", 0, "REPS",
                   "build a tree from each matrix of REPS too (replicates of FILE's data), and label FILE's tree "
                   "with the support of its branches among them"});
  table.push_back(cli::MetricOption(kMetric, "the support: "));
  table.push_back({kPercent, "percent", 0, {}, "write the support as a percentage, not a proportion"});
  table.push_back({kReplicateTrees, "replicate-trees", 0, "F", "also write the replicates' trees to F, one line each"});
  table.push_back({kAlignment, "alignment", 0, "ALN",
                   "build the tree from the distances between the sequences of ALN (FASTA, PHYLIP, NEXUS, Clustal "
                   "or Stockholm; - for standard input) instead of a matrix FILE"});
  AddAlignmentOptions(table, kAlignmentIds,
                      "label ALN's tree with the support of its branches among the trees of N bootstrap replicates "
                      "of ALN (its columns drawn with replacement)");
}

// The options both programs take, after those of tritree alone.
void AddSharedOptions(cli::OptionTable& table, const std::string& product) {
  table.push_back(cli::OutputOption(kOutput, product));
  table.push_back({kFormat, "format", 0, "LAYOUT",
                   "the input's layout: square (the default), lower,\nupper (triangular, with or without the "
                   "diagonal),\nstrict (names in exactly 10 columns), pairs (one\nline per pair: two names and a "
                   "distance) or table\n(CSV or TSV with a header row of names)",
                   cli::ChoicesOf(LayoutNames())});
  table.push_back(cli::SimilarityOption(kSimilarity));
  table.push_back({kDatasets, "datasets", 0, "N|all",
                   "read N matrices one after another (or all of them)\nand write one " + product +
                       " for each, in input order",
                   {}, "FROM-TO", "the same for datasets FROM to TO (from 1) only;\nthose before FROM are read, not built"});
  table.push_back({kMaxTaxa, "max-taxa", 0, "N",
                   "refuse a pair list that names more than N taxa, before its matrix is made (default: as many as "
                   "the memory the run may use holds)"});
  table.push_back({kFailedAs, "failed-as", 0, "LINE",
                   "write LINE in place of the " + product +
                       " of each dataset that gives none, so that each result keeps its place"});
  table.push_back(cli::ThreadsOption(kThreads, "read and build on N threads (default: one per CPU\nthe run may use)"));
  table.push_back(cli::QuietOption(kQuiet));
  table.push_back(cli::ProgressOption(kProgress));
  table.push_back(cli::HelpOption(kHelp));
  table.push_back(cli::VersionOption(kVersion));
}

cli::OptionTable OptionTable(Program program) {
  const bool tree = program == Program::kTree;
  cli::OptionTable table = {{kMethod, "method", 0, "METHOD",
                             std::string(tree ? "build the tree by" : "fill in from the tree of") +
                                 " METHOD: " + MethodChoices(program),
                             cli::ChoicesOf(MethodNames())}};
  if (tree) AddTreeOptions(table);
  AddSharedOptions(table, tree ? "tree" : "matrix");
  if (!tree) {
    table.push_back({kDropUnplaced, "drop-unplaced", 0, {}, "leave out the taxa that the tree cannot place"});
    table.push_back({kOutputFormat, "output-format", 0, "F",
                     "square (the default), lower, upper, strict (names padded to 10 columns), pairs or table: "
                     "the\nlayouts of --format",
                     cli::ChoicesOf(LayoutNames())});
  }
  return table;
}

std::string Help(Program program, const cli::OptionTable& table) {
  const bool tree = program == Program::kTree;
  std::string text = tree ? "Usage: tritree [OPTION]... [FILE]\n"
                            "  or:  tritree --alignment=ALN [OPTION]...\n"
                            "Build a tree from a distance matrix, which may miss distances (negative\n"
                            "entries), or from the distances of an alignment's sequences, and write it\n"
                            "as one Newick line.\n"
                          : "Usage: tritree-complete [OPTION]... [FILE]\n"
                            "Fill in the missing distances (negative entries) of a matrix with path\n"
                            "lengths of a tree built from it, and write the matrix.\n";
  text += "The matrix is read from FILE, or from standard input when FILE is - or\n"
          "not given; gzip, zstd and bzip2 input is recognised and decompressed.\n\n";
  text += cli::OptionsHelp(table);
  text += "\nExit status: 0 when every dataset gave a " + std::string(tree ? "tree" : "matrix") +
          ",\n1 otherwise, 2 for a bad command line.\n"
          "Full documentation: man " + std::string(ProgramName(program)) + "\n";
  if (tree) text += "Which method: triangle for clean matrices; mvr-fill for noisy or sparse ones\nand for alignments.\n";
  return text;
}

// The options as read so far, and the last option given that only
// --replicates reads.
struct Reading {
  Options options;
  const char* needsReplicates = nullptr;
  std::string_view alignmentOption;  // the last option given that only --alignment reads
};

// Sets what an option given says; what is wrong with its value otherwise.
// The value of an option with choices is one of them.
std::optional<UsageProblem> Apply(int id, const std::string& value, Reading& reading) {
  Options& options = reading.options;
  if (kAlignmentIds.Holds(id)) return ApplyAlignmentOption(id, kAlignmentIds, value, options.alignmentOptions);
  switch (id) {
    case kOutput: options.output = value; break;
    case kFormat: options.layout = *ValueNamed(LayoutNames(), value); break;
    case kSimilarity: options.similarity = ValueNamed(SimilarityNames(), value); break;
    case kDatasets: return cli::ReadDatasets(value, options);
    case kThreads: return cli::ReadThreads(value, options.threads);
    case kQuiet: options.progress = Options::Progress::kNever; break;
    case kProgress: options.progress = Options::Progress::kAlways; break;
    case kMethod:
      options.method = *ValueNamed(MethodNames(), value);
      options.methodGiven = true;
      break;
    case kRefine:
      options.refine = *ValueNamed(RefinementNames(), value);
      options.refineGiven = true;
      break;
    case kAlignment: options.alignment = value; break;
    case kFailedAs: options.failedAs = value; break;
    case kMaxTaxa:
      if ((options.maxTaxa = cli::Count(value, std::numeric_limits<int>::max()))) break;
      return UsageProblem{"--max-taxa must be a whole number of at least 1, not \"" + cli::Shown(value) + "\""};
    case kNegativeAsZero: options.negativeAsZero = true; break;
    case kQuote: options.quoteAll = ValueNamed(QuotingNames(), value) == NewickOptions::Quoting::kAll; break;
    case kRoot: return cli::ReadRooting(value, options.rooting);
    case kReplicates: options.replicates = value; break;
    case kReplicateTrees:
      options.replicateTrees = value;
      reading.needsReplicates = "--replicate-trees";
      break;
    case kMetric:
      options.metric = *ValueNamed(MetricNames(), value);
      reading.needsReplicates = "--metric";
      break;
    case kPercent:
      options.percent = true;
      reading.needsReplicates = "--percent";
      break;
    case kDropUnplaced: options.dropUnplaced = true; break;
    case kOutputFormat: options.outputLayout = *ValueNamed(LayoutNames(), value); break;
  }
  return std::nullopt;
}

// What is wrong with the options read together, if anything: those that
// only --replicates reads, and --replicates with --datasets.
std::optional<UsageProblem> CheckReplicates(Reading& reading) {
  Options& options = reading.options;
  if (!options.replicates && options.alignmentOptions.bootstrap == 0 && reading.needsReplicates != nullptr)
    return UsageProblem{std::string(reading.needsReplicates) + " needs --replicates"};
  if (options.replicates) {
    if (options.datasets != 1 || options.datasetRange)
      return UsageProblem{"--replicates builds one main matrix: give no --datasets"};
    options.datasets.reset();  // every replicate
  }
  return std::nullopt;
}

// What is wrong with the options of an alignment, if anything; with one,
// the method it is built by when none is given.
std::optional<UsageProblem> CheckAlignment(Reading& reading) {
  Options& options = reading.options;
  if (!options.alignment) {
    if (reading.alignmentOption.empty()) return std::nullopt;
    return UsageProblem{"--" + std::string(reading.alignmentOption) + " needs --alignment"};
  }
  if (options.input) return UsageProblem{"--alignment takes the place of FILE: give one of them"};
  if (options.similarity) return UsageProblem{"--similarity reads a matrix FILE, not --alignment"};
  if (options.replicates) return UsageProblem{"--alignment makes its own replicates: give --bootstrap, not --replicates"};
  if (options.datasets != 1 || options.datasetRange)
    return UsageProblem{"--alignment builds one tree: give no --datasets"};
  if (const auto problem = CheckAlignmentOptions(options.alignmentOptions)) return problem;
  if (!options.methodGiven) options.method = kAlignmentMethod;
  if (!options.refineGiven) options.refine = kAlignmentRefinement;
  return std::nullopt;
}

// The first of the other arguments is the input unless it was given; those
// after it are ignored.
void TakeOperands(const std::vector<std::string>& operands, Options& options) {
  bool inputGiven = options.input.has_value();
  for (const std::string& argument : operands) {
    if (inputGiven) {
      options.ignored.push_back(argument);
    } else {
      inputGiven = true;
      if (argument != "-") options.input = argument;
    }
  }
}

// Tests by opening for reading and closes again at once; the parser keeps just the name.
bool Opens(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

const char* ProgramName(Program program) {
  return program == Program::kTree ? "tritree" : "tritree-complete";
}

cli::CommandLine<Options> ParseCommandLine(Program program, int argc, char** argv) {
  const char* name = ProgramName(program);
  const cli::OptionTable table = OptionTable(program);
  Reading reading;
  reading.options.program = program;
  reading.options.threads = UsableCpus();
  reading.options.maxTaxa = TaxaThatFit(UsableMemory());
  std::vector<char*> words(argv + std::min(argc, 1), argv + argc);
  if (!words.empty() && std::string_view(words[0]) != "-" && !cli::IsOption(words[0], table) && Opens(words[0])) {
    reading.options.input = words[0];
    words.erase(words.begin());
  }
  const cli::Arguments read = cli::ReadArguments(table, words);
  if (auto answer = cli::TakeOptions<Options>(
          read, table, name, kHelp, kVersion, [&] { return Help(program, table); },
          [&](int id, const cli::Arguments::Given& given) {
            if (kAlignmentIds.Holds(id)) reading.alignmentOption = table[given.option].name;
            return Apply(id, given.value, reading);
          }))
    return std::move(*answer);
  if (const auto problem = CheckReplicates(reading)) return cli::UsageError<Options>(name, *problem);
  Options& options = reading.options;
  TakeOperands(read.operands, options);
  if (options.replicates && *options.replicates == "-" && !options.input)
    return cli::UsageError<Options>(name, {"the main matrix and --replicates cannot both be standard input"});
  if (const auto problem = CheckAlignment(reading)) return cli::UsageError<Options>(name, *problem);
  if (options.refineGiven && options.refine != Refinement::kNone && options.method == Method::kTriangle)
    return cli::UsageError<Options>(name,
                                    {"--refine refines the trees of nj, bionj, mvr and mvr-fill, not triangle's"});
  if (options.output && options.replicateTrees && SameFile(*options.output, *options.replicateTrees))
    return cli::UsageError<Options>(name, {"-o " + QuotedForMessage(*options.output, std::string_view::npos) +
                                               " and --replicate-trees " +
                                               QuotedForMessage(*options.replicateTrees, std::string_view::npos) +
                                               " are one file: give each its own"});
  return {std::move(options), "", 0};
}

}  // namespace tritree
