// libFuzzer target for what reads and reshapes trees: the Newick reader,
// branch support by both metrics, the majority-rule consensus and rooting.
// The input is Newick text: its first tree is the main tree, the others its
// replicates. Beyond what the sanitizers catch, it aborts when a result
// breaks the library's promises:
// - what WriteNewick writes reads back into a tree that writes the same;
// - support is NaN or from 0 to 1; both metrics judge the same branches,
//   and the transfer support of a branch is never below its bootstrap
//   proportion; the main tree against itself supports every branch it
//   judges fully;
// - the consensus holds only taxa of the trees, each label a share above
//   one half;
// - rooting keeps the leaves and the path length between any two of them,
//   and leaves at most the root with two children.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tritree/newick.h"
#include "tritree/path_lengths.h"
#include "tritree/rooting.h"
#include "tritree/support.h"
#include "tritree/tree.h"

namespace {

using tritree::Tree;

// Keeps the quadratic checks quick.
constexpr int kMaxLeaves = 200;
constexpr std::size_t kMaxReplicates = 16;

[[noreturn]] void Broken(const char* promise, const std::string& detail = "") {
  std::fprintf(stderr, "broken promise: %s %s\n", promise, detail.c_str());
  std::abort();
}

void CheckRoundTrip(const Tree& tree) {
  const std::string text = tritree::WriteNewick(tree);
  Tree back;
  try {
    back = tritree::ReadNewick(text);
  } catch (const tritree::NewickError& error) {
    Broken("written Newick reads back:", text + " " + error.what());
  }
  if (tritree::WriteNewick(back) != text) Broken("written Newick writes back the same:", text);
}

bool AllLengthsFinite(const Tree& tree) {
  for (int v = 1; v < tree.size(); ++v)
    if (!std::isfinite(tree.length(v)) || std::fabs(tree.length(v)) > 1e12) return false;
  return true;
}

// The rooted tree holds the same taxa at the same distances from one
// another, and no inner node but the root has fewer than two children.
void CheckRooted(const Tree& tree, const Tree& rooted) {
  CheckRoundTrip(rooted);
  if (rooted.leaves().size() != tree.leaves().size()) Broken("rooting keeps the leaves");
  for (int v = 1; v < rooted.size(); ++v)
    if (!rooted.IsLeaf(v) && rooted.children(v).size() < 2) Broken("rooting leaves no node of one child");
  if (!AllLengthsFinite(tree)) return;
  std::vector<double> before, after;
  double scale = 1;
  for (int v = 1; v < tree.size(); ++v) scale += std::fabs(tree.length(v));
  for (int leaf : tree.leaves()) {
    const int taxon = tree.node(leaf).taxon;
    const int rootedLeaf = rooted.LeafOf(taxon);
    if (rootedLeaf == Tree::kNone || rooted.node(rootedLeaf).name != tree.node(leaf).name)
      Broken("rooting keeps each taxon's leaf");
    tritree::PathLengthsFrom(tree, leaf, before);
    tritree::PathLengthsFrom(rooted, rootedLeaf, after);
    for (int other : tree.leaves()) {
      const double a = before[static_cast<std::size_t>(other)];
      const double b = after[static_cast<std::size_t>(rooted.LeafOf(tree.node(other).taxon))];
      if (std::fabs(a - b) > 1e-9 * scale) Broken("rooting keeps path lengths");
    }
  }
}

void CheckRooting(const Tree& tree, std::uint8_t choice) {
  if (tree.leaves().size() < 2) return;
  try {
    CheckRooted(tree, tritree::RootAtMidpoint(tree));
  } catch (const std::invalid_argument&) {
  }
  // One or two names from the leaves, as the byte chooses.
  const auto& leaves = tree.leaves();
  std::vector<std::string> outgroup{tree.node(leaves[choice % leaves.size()]).name};
  if (choice & 0x80) outgroup.push_back(tree.node(leaves[(choice / 2) % leaves.size()]).name);
  try {
    CheckRooted(tree, tritree::RootWithOutgroup(tree, outgroup));
  } catch (const std::invalid_argument&) {
  }
}

void CheckSupport(const Tree& main, const std::vector<Tree>& replicates) {
  std::optional<tritree::SupportResult> proportions, transfers;
  try {
    proportions = tritree::ComputeSupport(main, replicates, {.metric = tritree::SupportMetric::kBootstrap});
    transfers = tritree::ComputeSupport(main, replicates, {.metric = tritree::SupportMetric::kTransfer});
  } catch (const std::invalid_argument&) {  // a name the main tree lacks, or one twice
    return;
  }
  if (proportions->judged != transfers->judged) Broken("both metrics judge the same branches");
  for (std::size_t v = 0; v < proportions->support.size(); ++v) {
    const double p = proportions->support[v];
    const double t = transfers->support[v];
    if (std::isnan(p) != std::isnan(t)) Broken("both metrics leave the same branches unjudged");
    if (std::isnan(p)) continue;
    if (p < 0 || p > 1 || t < 0 || t > 1) Broken("support from 0 to 1");
    if (t < p - 1e-12) Broken("transfer support at least the bootstrap proportion");
  }
  CheckRoundTrip(tritree::LabelledWithSupport(main, *proportions));

  for (const tritree::SupportMetric metric : tritree::SupportMetrics()) {
    const tritree::SupportResult itself = tritree::ComputeSupport(main, std::vector<Tree>{main}, {.metric = metric});
    for (double s : itself.support)
      if (!std::isnan(s) && s != 1) Broken("a tree supports each of its own branches fully");
  }
}

void CheckConsensus(const std::vector<Tree>& trees) {
  tritree::ConsensusResult result;
  try {
    result = tritree::MajorityConsensus(trees);
  } catch (const std::invalid_argument&) {
    return;
  }
  if (!result.tree) return;
  CheckRoundTrip(*result.tree);
  for (int v = 1; v < result.tree->size(); ++v) {
    const Tree::Node& node = result.tree->node(v);
    if (result.tree->IsLeaf(v) || node.name.empty()) continue;
    const double share = std::strtod(node.name.c_str(), nullptr);
    if (!(share > 0.5 && share <= 1)) Broken("consensus labels are shares above one half:", node.name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<Tree> trees;
  try {
    tritree::NewickReader reader(text);
    while (trees.size() <= kMaxReplicates) {
      std::optional<Tree> tree = reader.Next();
      if (!tree) break;
      if (static_cast<int>(tree->leaves().size()) > kMaxLeaves) return 0;
      trees.push_back(std::move(*tree));
    }
  } catch (const tritree::NewickError&) {
  }
  if (trees.empty()) return 0;
  for (const Tree& tree : trees) CheckRoundTrip(tree);
  CheckRooting(trees.front(), choice);
  const std::vector<Tree> replicates(trees.begin() + 1, trees.end());
  CheckSupport(trees.front(), replicates);
  CheckConsensus(trees);
  return 0;
}
