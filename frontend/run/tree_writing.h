#pragma once

#include <optional>
#include <string>

#include "frontend/options.h"
#include "frontend/support_options.h"
#include "tritree/newick.h"
#include "tritree/tree.h"

namespace tritree {

// How a program writes a tree: rooted as --root asks (or as built), then
// as one Newick line with the names quoted as --quote asks and, for
// tritree's --negative-as-zero, negative lengths as 0.
struct TreeWriting {
  std::optional<Rooting> rooting;
  // The tree is rooted as its Newick line gives it, each length rounded to
  // the writer's decimals, as tritree-support reads a main tree: so the
  // root's two lengths are those that tritree-support would give it, to the
  // last digit (halving a length that ends in 5 rounds either way
  // otherwise).
  bool rootAsWritten = false;
  NewickOptions newick;
};

TreeWriting TreeWritingOf(const Options& options);
TreeWriting TreeWritingOf(const SupportCommand& command);

// A tree's Newick line with its end, or the error line that says why it
// cannot be written as asked (an outgroup not in the tree).
struct TreeLine {
  std::string line;
  std::optional<std::string> error;
};
TreeLine WrittenAsAsked(const Tree& tree, const TreeWriting& writing);

}  // namespace tritree
