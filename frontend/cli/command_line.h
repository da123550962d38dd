#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "frontend/cli/arguments.h"
#include "frontend/cli/option_table.h"

namespace tritree::cli {

// What a command line asks of a program: a run as `command` says, or a text
// to print and an exit status: the help or the version (status 0, on
// standard output), or a usage error (status 2, on standard error).
template <class Command>
struct CommandLine {
  std::optional<Command> command;
  std::string text;
  int status = 0;
};

// "PROGRAM: PROBLEM; see PROGRAM --help", then what follows it, and a newline.
std::string UsageText(std::string_view program, const UsageProblem& problem);

// "PROGRAM VERSION" and a newline.
std::string VersionText(std::string_view program);

template <class Command>
CommandLine<Command> UsageError(std::string_view program, const UsageProblem& problem) {
  return {std::nullopt, UsageText(program, problem), 2};
}

template <class Command>
CommandLine<Command> Answer(std::string text) {
  return {std::nullopt, std::move(text), 0};
}

// The options of `read` taken in the order given: `helpId` answered with
// `help()` and `versionId` with the version as soon as they come, every
// other one given to `apply(id, given)`, whose problem is a usage error;
// then the problem that stopped the reading, if any. Nothing when the
// command line may go on to be checked as a whole.
template <class Command, class Help, class Apply>
std::optional<CommandLine<Command>> TakeOptions(const Arguments& read, const OptionTable& table,
                                                std::string_view program, int helpId, int versionId,
                                                const Help& help, const Apply& apply) {
  for (const Arguments::Given& given : read.options) {
    const int id = table[given.option].id;
    if (id == helpId) return Answer<Command>(help());
    if (id == versionId) return Answer<Command>(VersionText(program));
    if (const std::optional<UsageProblem> problem = apply(id, given)) return UsageError<Command>(program, *problem);
  }
  if (read.problem) return UsageError<Command>(program, *read.problem);
  return std::nullopt;
}

}  // namespace tritree::cli
