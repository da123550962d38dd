#pragma once

// The options of the programs that read an alignment (tritree --alignment,
// tritree-dist): how its distances are measured, and its bootstrap.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/cli/arguments.h"
#include "frontend/cli/option_table.h"
#include "tritree/alignment.h"
#include "tritree/build.h"
#include "tritree/sequence_distances.h"

namespace tritree {

struct AlignmentOptions {
  // None: the default of the alignment's alphabet.
  std::optional<DistanceModel> model;
  std::optional<double> gamma;
  std::optional<long> minSites;
  // A saturated pair's distance; none to leave it missing.
  std::optional<double> saturatedCap;
  bool saturatedGiven = false;
  std::optional<Alphabet> alphabet;
  // Bootstrap replicates; 0 for none.
  long bootstrap = 0;
  std::uint64_t seed = 1;
  bool seedGiven = false;
};

// The defaults, chosen by the accuracy benchmark (docs/accuracy.md); the
// model's is the library's DefaultDistanceModel.
inline constexpr long kDefaultMinSites = 1;
// tritree's method for an alignment when none is given (a matrix's is the
// triangle method).
inline constexpr Method kAlignmentMethod = Method::kFilledMinimumVariance;
// What is done to an alignment's tree when --refine is not given (a
// matrix's is left as built).
inline constexpr Refinement kAlignmentRefinement = Refinement::kNni;

// The ids that the alignment options take in a program's table, from
// `first` on.
struct AlignmentOptionIds {
  int first;
  bool Holds(int id) const { return id >= first && id < first + kCount; }
  static constexpr int kCount = 7;
};

// The options' entries, after `first`; with `bootstrapHelp`, --bootstrap
// and --seed too, the help saying what each replicate gives.
void AddAlignmentOptions(cli::OptionTable& table, AlignmentOptionIds ids, std::string_view bootstrapHelp);

// Sets what an alignment option says; what is wrong with its value
// otherwise.
std::optional<cli::UsageProblem> ApplyAlignmentOption(int id, AlignmentOptionIds ids, std::string_view value,
                                                      AlignmentOptions& options);

// The problem of the options taken together (a model of the other
// alphabet is found only once the alignment is read): --seed without
// --bootstrap.
std::optional<cli::UsageProblem> CheckAlignmentOptions(const AlignmentOptions& options);

// The distances' options for an alignment of `alphabet`; what is wrong
// when the model is of the other alphabet.
std::optional<std::string> DistanceOptionsFor(const AlignmentOptions& options, Alphabet alphabet,
                                              SequenceDistanceOptions& distances);

}  // namespace tritree
