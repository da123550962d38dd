// tritree-support's command line: its option table, help, and what each
// option sets.

#include "frontend/support_options.h"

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

constexpr const char* kName = "tritree-support";

enum Id : int { kTree, kReplicates, kMetric, kPercent, kConsensus, kRoot, kQuote, kOutput, kThreads, kHelp, kVersion };

// The consensus trees that --consensus builds.
constexpr Named<bool> kConsensusNames[] = {{true, "majority"}};

cli::OptionTable OptionTable() {
  return {
      {kTree, "tree", 0, "MAIN", "the tree whose branches are judged"},
      {kReplicates, "replicates", 0, "TREES", "the replicate trees, matched to MAIN by leaf name"},
      cli::MetricOption(kMetric, ""),
      {kPercent, "percent", 0, {},
       "label with percentages (0 to 100, one decimal)\ninstead of proportions (0 to 1, three decimals)"},
      {kConsensus, "consensus", 0, "majority",
       "write the majority-rule consensus of TREES: every split in more than half of them, labelled with\ntheir "
       "share",
       cli::ChoicesOf(std::span<const Named<bool>>(kConsensusNames))},
      cli::RootOption(kRoot, "; each label stays on its split"),
      {kQuote, "quote", 0, "WHEN", "quote the names Newick needs quoted (needed, the default) or every name (all)",
       cli::ChoicesOf(QuotingNames())},
      cli::OutputOption(kOutput, "tree"),
      cli::ThreadsOption(kThreads, "compare on N threads (default: one per CPU the\nrun may use)"),
      cli::HelpOption(kHelp),
      cli::VersionOption(kVersion),
  };
}

std::string Help(const cli::OptionTable& table) {
  return "Usage: tritree-support --tree=MAIN --replicates=TREES [OPTION]...\n"
         "  or:  tritree-support --consensus=majority --replicates=TREES [OPTION]...\n"
         "Write the tree of MAIN (one Newick tree) with each inner branch labelled by\n"
         "its support among the Newick trees of TREES (- for standard input): the\n"
         "share of the replicates that hold its split (fbp) or its transfer support\n"
         "(tbe). A replicate that lacks some taxa judges each branch on the taxa it\n"
         "has. Or write the majority-rule consensus of TREES. gzip, zstd and bzip2\n"
         "files are recognised and decompressed.\n"
         "\n" +
         cli::OptionsHelp(table) +
         "\n"
         "Exit status: 0 when the tree was written, 1 otherwise, 2 for a bad command\n"
         "line.\n"
         "Full documentation: man tritree-support\n";
}

// Sets what an option given says; what is wrong with its value otherwise.
// The value of an option with choices is one of them.
std::optional<UsageProblem> Apply(int id, const std::string& value, SupportCommand& command) {
  switch (id) {
    case kTree: command.tree = value; break;
    case kReplicates: command.replicates = value; break;
    case kMetric:
      command.metric = *ValueNamed(MetricNames(), value);
      command.metricGiven = true;
      break;
    case kPercent: command.percent = true; break;
    case kConsensus: command.consensus = true; break;
    case kRoot: return cli::ReadRooting(value, command.rooting);
    case kQuote: command.quoteAll = ValueNamed(QuotingNames(), value) == NewickOptions::Quoting::kAll; break;
    case kOutput: command.output = value; break;
    case kThreads: return cli::ReadThreads(value, command.threads);
  }
  return std::nullopt;
}

// What is wrong with the command as a whole, if anything.
std::optional<UsageProblem> Check(const SupportCommand& command, const std::vector<std::string>& operands) {
  if (!operands.empty()) return UsageProblem{"unexpected argument \"" + cli::Shown(operands[0]) + "\""};
  if (!command.replicates) return UsageProblem{"--replicates is needed"};
  if (command.consensus) {
    if (command.tree) return UsageProblem{"--consensus builds a tree of its own: give no --tree"};
    if (command.metricGiven) return UsageProblem{"--metric judges the branches of --tree, not a --consensus"};
  } else if (!command.tree) {
    return UsageProblem{"--tree is needed (or --consensus)"};
  }
  return std::nullopt;
}

}  // namespace

cli::CommandLine<SupportCommand> ParseSupportCommandLine(int argc, char** argv) {
  const cli::OptionTable table = OptionTable();
  SupportCommand command;
  command.threads = UsableCpus();
  const cli::Arguments read = cli::ReadArguments(table, std::vector<char*>(argv + std::min(argc, 1), argv + argc));
  if (auto answer = cli::TakeOptions<SupportCommand>(
          read, table, kName, kHelp, kVersion, [&] { return Help(table); },
          [&](int id, const cli::Arguments::Given& given) { return Apply(id, given.value, command); }))
    return std::move(*answer);
  if (const auto problem = Check(command, read.operands)) return cli::UsageError<SupportCommand>(kName, *problem);
  return {std::move(command), "", 0};
}

}  // namespace tritree
