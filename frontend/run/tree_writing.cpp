#include "frontend/run/tree_writing.h"

#include <stdexcept>

#include "tritree/rooting.h"

namespace tritree {
namespace {

NewickOptions::Quoting QuotingOf(bool quoteAll) {
  return quoteAll ? NewickOptions::Quoting::kAll : NewickOptions::Quoting::kNeeded;
}

}  // namespace

TreeWriting TreeWritingOf(const Options& options) {
  return {.rooting = options.rooting,
          .newick = {.negativeLengthsAsZero = options.negativeAsZero, .quoting = QuotingOf(options.quoteAll)}};
}

TreeWriting TreeWritingOf(const SupportCommand& command) {
  return {.rooting = command.rooting, .newick = {.quoting = QuotingOf(command.quoteAll)}};
}

namespace {

// The tree rooted as `rooting` asks. Throws std::invalid_argument, with the
// text of an error line, when it cannot be (an outgroup not in the tree).
Tree RootedAsAsked(const Tree& tree, const Rooting& rooting) {
  return rooting.kind == Rooting::Kind::kMidpoint ? RootAtMidpoint(tree) : RootWithOutgroup(tree, rooting.outgroup);
}

}  // namespace

TreeLine WrittenAsAsked(const Tree& tree, const TreeWriting& writing) {
  if (!writing.rooting) return {WriteNewick(tree, writing.newick) + '\n', std::nullopt};
  try {
    const Tree rooted = writing.rootAsWritten ? RootedAsAsked(ReadNewick(WriteNewick(tree)), *writing.rooting)
                                              : RootedAsAsked(tree, *writing.rooting);
    return {WriteNewick(rooted, writing.newick) + '\n', std::nullopt};
  } catch (const std::invalid_argument& error) {
    return {{}, error.what()};
  }
}

}  // namespace tritree
