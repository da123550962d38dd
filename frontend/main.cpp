// tritree: reads a distance matrix, possibly with missing distances, and
// prints the tree of the chosen method as one Newick line.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include "frontend/program.h"
#include "tritree/build.h"
#include "tritree/rooting.h"
#include "tritree/tree.h"

namespace {

// The tree rooted as --root asks. Throws std::invalid_argument, with the
// text of an error line, when it cannot be (an outgroup not in the tree).
tritree::Tree Rooted(const tritree::Tree& tree, const tritree::Rooting& rooting) {
  return rooting.kind == tritree::Rooting::Kind::kMidpoint ? tritree::RootAtMidpoint(tree)
                                                           : tritree::RootWithOutgroup(tree, rooting.outgroup);
}

tritree::Built BuildNewick(tritree::DistanceMatrix matrix, const tritree::Options& options,
                           const tritree::BuildOptions& buildOptions) {
  tritree::TreeResult result = tritree::BuildTree(std::move(matrix), buildOptions);
  tritree::Built built;
  if (result.tree && options.rooting) {
    try {
      result.tree = Rooted(*result.tree, *options.rooting);
    } catch (const std::invalid_argument& error) {
      built.error = error.what();
      result.tree.reset();
    }
  }
  if (result.tree) {
    const tritree::NewickOptions newick{
        .negativeLengthsAsZero = options.negativeAsZero,
        .quoting = options.quoteAll ? tritree::NewickOptions::Quoting::kAll : tritree::NewickOptions::Quoting::kNeeded};
    built.writeResult = [line = tritree::WriteNewick(*result.tree, newick) + '\n'](std::FILE* out) {
      std::fwrite(line.data(), 1, line.size(), out);
    };
  }
  built.report = std::move(result);  // its report; the tree is taken
  return built;
}

}  // namespace

int main(int argc, char** argv) {
  return tritree::RunProgram(tritree::Program::kTree, argc, argv, BuildNewick);
}
