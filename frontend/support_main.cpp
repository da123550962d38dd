// tritree-support: reads a main tree and replicate trees (built from
// bootstrap replicates of the data, say) and writes the main tree with each
// inner branch labelled by its support; or the majority-rule consensus of
// the replicates.

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "frontend/check_alloc.h"
#include "frontend/interrupted_output.h"
#include "frontend/options.h"
#include "frontend/output.h"
#include "tritree/newick.h"
#include "tritree/read.h"
#include "tritree/support.h"
#include "tritree/text_input.h"
#include "tritree/thread_pool.h"
#include "tritree/usable_cpus.h"
#include "tritree/version.h"

namespace {

using namespace tritree;

constexpr const char* kName = "tritree-support";
// File names are shown whole in messages: their end tells them apart.
constexpr std::size_t kWhole = std::string_view::npos;
// Replicates read and compared at a time: enough for the threads, few
// enough that a batch of large trees takes little memory beside the text.
constexpr std::size_t kBatch = 16;

struct SupportCommand {
  std::optional<std::string> tree;
  std::optional<std::string> replicates;  // "-" for standard input
  std::optional<std::string> output;
  SupportMetric metric = SupportMetric::kBootstrap;
  bool metricGiven = false;
  bool percent = false;
  bool consensus = false;
  bool quoteAll = false;
  std::optional<Rooting> rooting;
  unsigned threads = 1;
};

constexpr const char* kHelp =
    "Usage: tritree-support --tree=MAIN --replicates=TREES [OPTION]...\n"
    "  or:  tritree-support --consensus=majority --replicates=TREES [OPTION]...\n"
    "Write the tree of MAIN (one Newick tree) with each inner branch labelled by\n"
    "its support among the Newick trees of TREES (- for standard input): the\n"
    "share of the replicates that hold its split (fbp) or its transfer support\n"
    "(tbe). A replicate that lacks some taxa judges each branch on the taxa it\n"
    "has. Or write the majority-rule consensus of TREES. gzip, zstd and bzip2\n"
    "files are recognised and decompressed.\n"
    "\n"
    "      --tree=MAIN         the tree whose branches are judged\n"
    "      --replicates=TREES  the replicate trees, matched to MAIN by leaf name\n"
    "      --metric=METRIC     fbp (the bootstrap proportion, the default) or tbe\n"
    "                          (the transfer bootstrap expectation)\n"
    "      --percent           label with percentages (0 to 100, one decimal)\n"
    "                          instead of proportions (0 to 1, three decimals)\n"
    "      --consensus=majority  write the majority-rule consensus of TREES: every\n"
    "                          split in more than half of them, labelled with\n"
    "                          their share\n"
    "      --root=WHERE        root the tree at the midpoint of its longest path\n"
    "                          (midpoint) or above the taxa of an outgroup\n"
    "                          (outgroup:NAME[,NAME...], \\, standing for a comma in a\n"
    "                          name); each label stays on its split\n"
    "      --quote=WHEN        quote the names Newick needs quoted (needed, the\n"
    "                          default) or every name (all)\n"
    "  -o, --output=FILE       write the tree to FILE instead of standard output;\n"
    "                          FILE is kept as it was when there is nothing to write\n"
    "      --threads=N         compare on N threads (default: one per CPU the\n"
    "                          run may use)\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Exit status: 0 when the tree was written, 1 otherwise, 2 for a bad command\n"
    "line.\n"
    "Full documentation: man tritree-support\n";

struct Parsed {
  std::optional<SupportCommand> command;
  std::string text;
  int status = 0;
};

Parsed UsageError(const std::string& problem) {
  return {std::nullopt, std::string(kName) + ": " + problem + "; see " + kName + " --help\n", 2};
}

enum OptionCode : int { kTree = 256, kReplicates, kMetric, kPercent, kConsensus, kQuote, kThreads, kRoot };

Parsed Parse(int argc, char** argv) {
  static const option kTable[] = {
      {"tree", required_argument, nullptr, kTree},       {"replicates", required_argument, nullptr, kReplicates},
      {"metric", required_argument, nullptr, kMetric},   {"percent", no_argument, nullptr, kPercent},
      {"consensus", required_argument, nullptr, kConsensus}, {"quote", required_argument, nullptr, kQuote},
      {"output", required_argument, nullptr, 'o'},       {"threads", required_argument, nullptr, kThreads},
      {"root", required_argument, nullptr, kRoot},
      {"help", no_argument, nullptr, 'h'},               {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0}};
  SupportCommand command;
  command.threads = UsableCpus();
  opterr = 0;
  optind = 0;
  for (;;) {
    // A leading ':' makes a missing value ':' rather than '?'.
    const int code = getopt_long(argc, argv, ":o:hV", kTable, nullptr);
    if (code == -1) break;
    const std::string value = optarg != nullptr ? optarg : "";
    switch (code) {
      case kTree:
        command.tree = value;
        break;
      case kReplicates:
        command.replicates = value;
        break;
      case kMetric:
        if (const auto metric = MetricNamed(value)) {
          command.metric = *metric;
          command.metricGiven = true;
          break;
        }
        return UsageError("--metric must be fbp or tbe, not \"" + Shown(optarg) + "\"");
      case kPercent:
        command.percent = true;
        break;
      case kConsensus:
        if (value == "majority") {
          command.consensus = true;
          break;
        }
        return UsageError("--consensus must be majority, not \"" + Shown(optarg) + "\"");
      case kQuote:
        if (value == "needed" || value == "all") {
          command.quoteAll = value == "all";
          break;
        }
        return UsageError("--quote must be needed or all, not \"" + Shown(optarg) + "\"");
      case kRoot:
        if (auto rooting = RootingNamed(value)) {
          command.rooting = std::move(*rooting);
          break;
        }
        return UsageError("--root must be midpoint or outgroup:NAME[,NAME...], not \"" + Shown(optarg) + "\"");
      case 'o':
        command.output = value;
        break;
      case kThreads:
        if (const auto n = Count(value, 1024)) {
          command.threads = static_cast<unsigned>(*n);
          break;
        }
        return UsageError("--threads must be a whole number from 1 to 1024, not \"" + Shown(optarg) + "\"");
      case 'h':
        return {std::nullopt, kHelp, 0};
      case 'V':
        return {std::nullopt, std::string(kName) + " " + TRITREE_VERSION + "\n", 0};
      case ':':
        return UsageError("the option \"" + Shown(argv[optind - 1]) + "\" needs a value");
      default:
        return UsageError(Refused(argv[optind - 1], kTable).problem);
    }
  }
  if (optind < argc) return UsageError("unexpected argument \"" + Shown(argv[optind]) + "\"");
  if (!command.replicates) return UsageError("--replicates is needed");
  if (command.consensus) {
    if (command.tree) return UsageError("--consensus builds a tree of its own: give no --tree");
    if (command.metricGiven) return UsageError("--metric judges the branches of --tree, not a --consensus");
  } else if (!command.tree) {
    return UsageError("--tree is needed (or --consensus)");
  }
  return {std::move(command), "", 0};
}

void Error(const std::string& problem) { std::fprintf(stderr, "%s: %s\n", kName, problem.c_str()); }

// A file's whole text, and its name as messages give it.
struct Text {
  std::string name;
  std::string bytes;
};

// The file's text, decompressed if it is compressed. Prints what went
// wrong and returns nothing when the file cannot be read.
std::optional<Text> ReadText(const std::string& path) {
  Text text;
  struct Close {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Close> opened;
  std::FILE* file = stdin;
  if (path == "-") {
    text.name = "standard input";
  } else {
    text.name = QuotedForMessage(path, kWhole);
    opened.reset(std::fopen(path.c_str(), "rb"));
    if (opened == nullptr) {
      Error("cannot open " + text.name + ": " + std::strerror(errno));
      return std::nullopt;
    }
    file = opened.get();
  }
  try {
    text.bytes = ReadWholeText(file);
  } catch (const InputError& error) {
    Error(text.name + ": " + error.what());
    return std::nullopt;
  } catch (const std::system_error& error) {
    Error("cannot read " + text.name + ": " + error.code().message());
    return std::nullopt;
  }
  return text;
}

// Writes the line to -o or standard output; false when that failed.
bool WriteLine(const SupportCommand& command, const std::string& line) {
  std::optional<Output> output;
  try {
    output.emplace(command.output);
  } catch (const std::system_error& error) {
    Error("cannot write to " + QuotedForMessage(*command.output, kWhole) + ": " + error.code().message());
    return false;
  }
  std::fwrite(line.data(), 1, line.size(), output->stream());
  bool ok = true;
  for (const std::string& problem : FinishOutputs({&*output}, true)) {
    Error(problem);
    ok = false;
  }
  return ok;
}

// The tree as a Newick line, rooted first as --root asks; nothing, with
// the error printed, when it cannot be (an outgroup not in the tree).
std::optional<std::string> NewickLine(const SupportCommand& command, const Tree& tree) {
  const NewickOptions newick{.quoting = command.quoteAll ? NewickOptions::Quoting::kAll : NewickOptions::Quoting::kNeeded};
  try {
    return WriteNewick(command.rooting ? RootedAsAsked(tree, *command.rooting) : tree, newick) + '\n';
  } catch (const std::invalid_argument& error) {
    Error(error.what());
    return std::nullopt;
  }
}

int Support(const SupportCommand& command, ThreadPool& pool) {
  const std::optional<Text> mainText = ReadText(*command.tree);
  if (!mainText) return 1;
  std::optional<Tree> main;
  try {
    main = ReadNewick(mainText->bytes);
  } catch (const NewickError& error) {
    Error(mainText->name + ": " + error.what());
    return 1;
  }
  std::optional<BranchSupport> support;
  try {
    support.emplace(*main, SupportOptions{.metric = command.metric, .pool = &pool});
  } catch (const std::invalid_argument& error) {
    Error(mainText->name + ": " + error.what());
    return 1;
  }
  const std::optional<Text> replicates = ReadText(*command.replicates);
  if (!replicates) return 1;
  try {
    NewickReader reader(replicates->bytes);
    std::vector<Tree> batch;
    for (bool more = true; more;) {
      batch.clear();
      while (batch.size() < kBatch) {
        std::optional<Tree> tree = reader.Next();
        if (!tree) {
          more = false;
          break;
        }
        batch.push_back(std::move(*tree));
      }
      support->Add(batch);
    }
  } catch (const NewickError& error) {
    Error(replicates->name + ": " + error.what());
    return 1;
  } catch (const SupportError& error) {
    Error(replicates->name + ": " + error.what());
    return 1;
  }
  const SupportResult result = support->Result();
  for (const SupportResult::Skipped& skipped : result.skipped) Error(SkippedNotice(skipped));
  if (result.replicates == 0) {
    Error(replicates->name + " holds no tree");
    return 1;
  }
  if (result.counted == 0) {
    Error("no replicate holds 4 of the main tree's taxa");
    return 1;
  }
  const std::optional<std::string> line = NewickLine(command, LabelledWithSupport(*main, result, {.percent = command.percent}));
  return line && WriteLine(command, *line) ? 0 : 1;
}

int Consensus(const SupportCommand& command, ThreadPool& pool) {
  const std::optional<Text> text = ReadText(*command.replicates);
  if (!text) return 1;
  std::vector<Tree> trees;
  try {
    NewickReader reader(text->bytes);
    while (std::optional<Tree> tree = reader.Next()) trees.push_back(std::move(*tree));
  } catch (const NewickError& error) {
    Error(text->name + ": " + error.what());
    return 1;
  }
  ConsensusResult result;
  try {
    result = MajorityConsensus(trees, {.percent = command.percent}, {.pool = &pool});
  } catch (const SupportError& error) {
    Error(text->name + ": " + error.what());
    return 1;
  }
  for (const SupportResult::Skipped& skipped : result.skipped) Error(SkippedTreeNotice(skipped));
  if (!result.leftOut.empty()) Error(LeftOutNotice(result));
  if (result.trees == 0) {
    Error(text->name + " holds no tree");
    return 1;
  }
  if (result.counted == 0) {
    Error("no tree holds 4 taxa");
    return 1;
  }
  if (!result.tree) {
    Error("no taxon is in every tree");
    return 1;
  }
  const std::optional<std::string> line = NewickLine(command, *result.tree);
  return line && WriteLine(command, *line) ? 0 : 1;
}

int Run(int argc, char** argv) {
  const Parsed parsed = Parse(argc, argv);
  if (!parsed.command) {
    std::fputs(parsed.text.c_str(), parsed.status == 0 ? stdout : stderr);
    if (parsed.status == 0) {
      if (const auto problem = CloseStandardOutput()) {
        Error(*problem);
        return 1;
      }
    }
    return parsed.status;
  }
  ThreadPool pool(parsed.command->threads);
  return parsed.command->consensus ? Consensus(*parsed.command, pool) : Support(*parsed.command, pool);
}

}  // namespace

int main(int argc, char** argv) {
  return check_alloc([&] { return Run(argc, argv); });
}
