#pragma once

// The options that several programs take, with their help and the reading
// of their values.

#include <optional>
#include <string>
#include <string_view>

#include "frontend/cli/arguments.h"
#include "frontend/cli/option_table.h"
#include "frontend/options.h"

namespace tritree::cli {

// -o, --output=FILE: where the `product` goes.
OptionEntry OutputOption(int id, std::string_view product);
// --threads=N, with the program's help.
OptionEntry ThreadsOption(int id, std::string help);
// --metric=METRIC, its help after `lead`.
OptionEntry MetricOption(int id, std::string_view lead);
// --root=WHERE, its help followed by `more`.
OptionEntry RootOption(int id, std::string_view more);
// --similarity=KIND: the matrix holds similarities, not distances.
OptionEntry SimilarityOption(int id);
// -q, --quiet and --progress: whether the progress line is shown.
OptionEntry QuietOption(int id);
OptionEntry ProgressOption(int id);
// -h, --help and -V, --version.
OptionEntry HelpOption(int id);
OptionEntry VersionOption(int id);

// The value of --threads, or what is wrong with it.
std::optional<UsageProblem> ReadThreads(std::string_view value, unsigned& threads);
// The value of --datasets (N, all, or FROM-TO), or what is wrong with it.
std::optional<UsageProblem> ReadDatasets(std::string_view value, Options& options);
// The value of --root, or what is wrong with it.
std::optional<UsageProblem> ReadRooting(std::string_view value, std::optional<Rooting>& rooting);

}  // namespace tritree::cli
