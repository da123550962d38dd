#include "frontend/alignment_options.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "frontend/cli/argument_text.h"
#include "frontend/cli/option_help.h"
#include "tritree/names.h"

namespace tritree {
namespace {

using cli::UsageProblem;

enum Offset : int { kModel, kGamma, kMinSites, kSaturated, kAlphabet, kBootstrap, kSeed };
static_assert(kSeed + 1 == AlignmentOptionIds::kCount, "each alignment option has its id");

constexpr Named<Alphabet> kAlphabets[] = {{Alphabet::kDna, "dna"}, {Alphabet::kProtein, "protein"}};

// The models of one alphabet, for the help: "a, b or c".
std::string ModelsOf(Alphabet alphabet) {
  std::vector<std::string> models;
  for (const Named<DistanceModel>& entry : DistanceModelNames()) {
    if (AlphabetOf(entry.value) != alphabet) continue;
    std::string& text = models.emplace_back(entry.name);
    if (entry.value == DefaultDistanceModel(alphabet)) text += " (the default)";
  }
  return cli::OneOf(models);
}

// A positive finite number.
std::optional<double> Positive(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
    return std::nullopt;
  return value;
}

std::optional<UsageProblem> ReadSaturated(std::string_view value, AlignmentOptions& options) {
  options.saturatedGiven = true;
  if (value == "missing") {
    options.saturatedCap.reset();
    return std::nullopt;
  }
  constexpr std::string_view kCap = "cap:";
  if (value.starts_with(kCap)) {
    if (const auto cap = Positive(value.substr(kCap.size()))) {
      options.saturatedCap = *cap;
      return std::nullopt;
    }
  }
  return UsageProblem{"--saturated must be missing or cap:X, X a positive number, not \"" + cli::Shown(value) + "\""};
}

}  // namespace

void AddAlignmentOptions(cli::OptionTable& table, AlignmentOptionIds ids, std::string_view bootstrapHelp) {
  table.push_back({ids.first + kModel, "model", 0, "MODEL",
                   "the substitution model of the distances: for DNA " + ModelsOf(Alphabet::kDna) +
                       "; for protein " + ModelsOf(Alphabet::kProtein),
                   cli::ChoicesOf(DistanceModelNames())});
  table.push_back({ids.first + kGamma, "gamma", 0, "SHAPE",
                   "rates that vary across sites as a gamma distribution of this shape (default: equal rates)"});
  table.push_back({ids.first + kMinSites, "min-sites", 0, "N",
                   "leave a pair missing when it has fewer than N sites where neither has a gap or an ambiguous "
                   "character (default: " + std::to_string(kDefaultMinSites) + ")"});
  table.push_back({ids.first + kSaturated, "saturated", 0, "HOW",
                   "a pair too far apart for the model to measure: missing (the default) or cap:X (given the "
                   "distance X)"});
  table.push_back({ids.first + kAlphabet, "alphabet", 0, "A",
                   "dna or protein (default: told from the characters)",
                   cli::ChoicesOf(std::span<const Named<Alphabet>>(kAlphabets))});
  if (bootstrapHelp.empty()) return;
  table.push_back({ids.first + kBootstrap, "bootstrap", 0, "N", std::string(bootstrapHelp)});
  table.push_back({ids.first + kSeed, "seed", 0, "S",
                   "the seed of the replicates' columns (default 1): the same seed gives the same replicates "
                   "on any machine and any number of threads"});
}

std::optional<UsageProblem> ApplyAlignmentOption(int id, AlignmentOptionIds ids, std::string_view value,
                                                 AlignmentOptions& options) {
  switch (id - ids.first) {
    case kModel:
      options.model = *ValueNamed(DistanceModelNames(), value);
      return std::nullopt;
    case kGamma:
      if ((options.gamma = Positive(value))) return std::nullopt;
      return UsageProblem{"--gamma must be a positive number, not \"" + cli::Shown(value) + "\""};
    case kMinSites:
      if ((options.minSites = cli::Count(value, std::numeric_limits<long>::max()))) return std::nullopt;
      return UsageProblem{"--min-sites must be a whole number of at least 1, not \"" + cli::Shown(value) + "\""};
    case kSaturated:
      return ReadSaturated(value, options);
    case kAlphabet:
      options.alphabet = *ValueNamed(std::span<const Named<Alphabet>>(kAlphabets), value);
      return std::nullopt;
    case kBootstrap:
      if (const auto n = cli::Count(value, 1000000)) {
        options.bootstrap = *n;
        return std::nullopt;
      }
      return UsageProblem{"--bootstrap must be a whole number from 1 to 1000000, not \"" + cli::Shown(value) + "\""};
    case kSeed: {
      std::uint64_t seed = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (error != std::errc() || end != value.data() + value.size() || value.empty())
        return UsageProblem{"--seed must be a whole number from 0 to 18446744073709551615, not \"" +
                            cli::Shown(value) + "\""};
      options.seed = seed;
      options.seedGiven = true;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<UsageProblem> CheckAlignmentOptions(const AlignmentOptions& options) {
  if (options.seedGiven && options.bootstrap == 0) return UsageProblem{"--seed needs --bootstrap"};
  return std::nullopt;
}

std::optional<std::string> DistanceOptionsFor(const AlignmentOptions& options, Alphabet alphabet,
                                              SequenceDistanceOptions& distances) {
  distances.model = options.model.value_or(DefaultDistanceModel(alphabet));
  if (AlphabetOf(distances.model) != alphabet) {
    return "--model " + std::string(NameIn(DistanceModelNames(), distances.model)) + " measures " +
           (alphabet == Alphabet::kDna ? "protein" : "DNA") + ", but the alignment is " +
           (alphabet == Alphabet::kDna ? "DNA" : "protein") + " (give --alphabet if it was told wrong)";
  }
  distances.gammaShape = options.gamma;
  distances.minSites = options.minSites.value_or(kDefaultMinSites);
  distances.saturatedCap = options.saturatedCap;
  return std::nullopt;
}

}  // namespace tritree
