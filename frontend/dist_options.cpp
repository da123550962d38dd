// tritree-dist's command line: its option table, help, and what each
// option sets.

#include "frontend/dist_options.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "frontend/cli/argument_text.h"
#include "frontend/cli/option_help.h"
#include "frontend/cli/shared_options.h"
#include "tritree/names.h"
#include "tritree/usable_cpus.h"

namespace tritree {
namespace {

using cli::UsageProblem;

constexpr const char* kName = "tritree-dist";

enum Id : int { kOutputFormat, kOutput, kThreads, kQuiet, kProgress, kHelp, kVersion, kAlignmentOptions };
constexpr AlignmentOptionIds kAlignment{kAlignmentOptions};

cli::OptionTable OptionTable() {
  cli::OptionTable table;
  AddAlignmentOptions(table, kAlignment,
                      "write N bootstrap replicates' matrices instead, one dataset after another (their columns "
                      "drawn with replacement), for tritree --replicates");
  table.push_back({kOutputFormat, "output-format", 0, "F",
                   "square (the default), lower, upper, strict (names padded to 10 columns), pairs or table: "
                   "the\nlayouts of tritree --format; a missing distance is -1, NA in a table, and absent from "
                   "pairs",
                   cli::ChoicesOf(LayoutNames())});
  table.push_back(cli::OutputOption(kOutput, "matrix"));
  table.push_back(cli::ThreadsOption(kThreads, "measure on N threads (default: one per CPU the\nrun may use)"));
  table.push_back(cli::QuietOption(kQuiet));
  table.push_back(cli::ProgressOption(kProgress));
  table.push_back(cli::HelpOption(kHelp));
  table.push_back(cli::VersionOption(kVersion));
  return table;
}

std::string Help(const cli::OptionTable& table) {
  return "Usage: tritree-dist [OPTION]... [ALIGNMENT]\n"
         "Measure the distances between the sequences of an alignment under a\n"
         "substitution model, and write them as a matrix. A pair that cannot be\n"
         "measured (too few sites in common, or too far apart for the model) is\n"
         "left missing, for tritree's methods for incomplete matrices.\n"
         "The alignment (FASTA, PHYLIP, NEXUS, Clustal or Stockholm, told by its\n"
         "first bytes) is read from ALIGNMENT, or from standard input when ALIGNMENT\n"
         "is - or not given; gzip, zstd and bzip2 input is recognised and\n"
         "decompressed.\n\n" +
         cli::OptionsHelp(table) +
         "\nExit status: 0 when the matrices were written, 1 otherwise, 2 for a bad\n"
         "command line.\n"
         "Full documentation: man tritree-dist\n";
}

std::optional<UsageProblem> Apply(int id, const std::string& value, DistCommand& command) {
  if (kAlignment.Holds(id)) return ApplyAlignmentOption(id, kAlignment, value, command.alignment);
  switch (id) {
    case kOutputFormat: command.outputLayout = *ValueNamed(LayoutNames(), value); break;
    case kOutput: command.output = value; break;
    case kThreads: return cli::ReadThreads(value, command.threads);
    case kQuiet: command.progress = Options::Progress::kNever; break;
    case kProgress: command.progress = Options::Progress::kAlways; break;
  }
  return std::nullopt;
}

}  // namespace

cli::CommandLine<DistCommand> ParseDistCommandLine(int argc, char** argv) {
  const cli::OptionTable table = OptionTable();
  DistCommand command;
  command.threads = UsableCpus();
  const cli::Arguments read = cli::ReadArguments(table, std::vector<char*>(argv + std::min(argc, 1), argv + argc));
  if (auto answer = cli::TakeOptions<DistCommand>(
          read, table, kName, kHelp, kVersion, [&] { return Help(table); },
          [&](int id, const cli::Arguments::Given& given) { return Apply(id, given.value, command); }))
    return std::move(*answer);
  if (const auto problem = CheckAlignmentOptions(command.alignment))
    return cli::UsageError<DistCommand>(kName, *problem);
  if (read.operands.size() > 1)
    return cli::UsageError<DistCommand>(kName, {"unexpected argument \"" + cli::Shown(read.operands[1]) + "\""});
  if (!read.operands.empty() && read.operands[0] != "-") command.input = read.operands[0];
  return {std::move(command), "", 0};
}

}  // namespace tritree
