#include "frontend/cli/shared_options.h"

#include <limits>
#include <string>
#include <utility>

#include "frontend/cli/argument_text.h"
#include "frontend/cli/option_help.h"
#include "tritree/names.h"

namespace tritree {
namespace {

// The rooting a --root value names: "midpoint", or "outgroup:" and names
// separated by commas, where "\," stands for a comma in a name and "\\"
// for a backslash (any other backslash stands for itself). None for any
// other value, or an empty name.
std::optional<Rooting> RootingNamed(std::string_view value) {
  if (value == "midpoint") return Rooting{};
  constexpr std::string_view kOutgroup = "outgroup:";
  if (!value.starts_with(kOutgroup)) return std::nullopt;
  Rooting rooting{Rooting::Kind::kOutgroup, {std::string()}};
  for (std::size_t k = kOutgroup.size(); k < value.size(); ++k) {
    const char c = value[k];
    if (c == ',') {
      rooting.outgroup.emplace_back();
    } else if (c == '\\' && k + 1 < value.size() && (value[k + 1] == ',' || value[k + 1] == '\\')) {
      rooting.outgroup.back() += value[++k];
    } else {
      rooting.outgroup.back() += c;
    }
  }
  for (const std::string& name : rooting.outgroup)
    if (name.empty()) return std::nullopt;
  return rooting;
}

}  // namespace
}  // namespace tritree

namespace tritree::cli {

OptionEntry OutputOption(int id, std::string_view product) {
  return {id, "output", 'o', "FILE",
          "write the " + std::string(product) +
              " to FILE instead of standard output; FILE is kept as it was when there is nothing to write"};
}

OptionEntry ThreadsOption(int id, std::string help) { return {id, "threads", 0, "N", std::move(help)}; }

OptionEntry MetricOption(int id, std::string_view lead) {
  return {id, "metric", 0, "METRIC", std::string(lead) + GlossedNames(MetricNames()), ChoicesOf(MetricNames())};
}

OptionEntry RootOption(int id, std::string_view more) {
  return {id, "root", 0, "WHERE",
          "root the tree at the midpoint of its longest path (midpoint) or above the taxa of an outgroup "
          "(outgroup:NAME[,NAME...], \\, standing for a comma in a name)" + std::string(more)};
}

OptionEntry SimilarityOption(int id) {
  return {id, "similarity", 0, "KIND",
          "read the numbers as similarities, in percent (0 to\n100) or as a fraction (0 to 1), such as genome tools\nwrite: "
          "each s becomes the distance 1 - s/100 or\n1 - s, and a similarity of 0 a missing distance",
          ChoicesOf(SimilarityNames())};
}

OptionEntry QuietOption(int id) { return {id, "quiet", 'q', {}, "never show the progress line"}; }
OptionEntry ProgressOption(int id) {
  return {id, "progress", 0, {}, "show the progress line on standard error even when\nit is not a terminal"};
}
OptionEntry HelpOption(int id) { return {id, "help", 'h', {}, "show this help and exit"}; }
OptionEntry VersionOption(int id) { return {id, "version", 'V', {}, "show the version and exit"}; }

std::optional<UsageProblem> ReadThreads(std::string_view value, unsigned& threads) {
  if (const auto n = Count(value, 1024)) {
    threads = static_cast<unsigned>(*n);
    return std::nullopt;
  }
  return UsageProblem{"--threads must be a whole number from 1 to 1024, not \"" + Shown(value) + "\""};
}

std::optional<UsageProblem> ReadRooting(std::string_view value, std::optional<Rooting>& rooting) {
  if (auto named = RootingNamed(value)) {
    rooting = std::move(*named);
    return std::nullopt;
  }
  return UsageProblem{"--root must be midpoint or outgroup:NAME[,NAME...], not \"" + Shown(value) + "\""};
}

std::optional<UsageProblem> ReadDatasets(std::string_view value, Options& options) {
  constexpr long kMost = std::numeric_limits<long>::max();
  options.firstDataset = 0;
  options.datasetRange = false;
  if (value == "all") {
    options.datasets.reset();
  } else if (const auto n = Count(value, kMost)) {
    options.datasets = *n;
  } else if (const std::size_t dash = value.find('-'); dash != 0 && dash != std::string_view::npos) {
    const auto from = Count(value.substr(0, dash), kMost);
    const auto to = Count(value.substr(dash + 1), kMost);
    if (!from || !to || *from > *to) {
      return UsageProblem{"--datasets FROM-TO must be two whole numbers of at least 1, FROM no more than TO, not \"" +
                          Shown(value) + "\""};
    }
    options.firstDataset = *from - 1;
    options.datasets = *to;
    options.datasetRange = true;
  } else {
    return UsageProblem{"--datasets must be all or a whole number of at least 1, not \"" + Shown(value) + "\""};
  }
  return std::nullopt;
}

}  // namespace tritree::cli
