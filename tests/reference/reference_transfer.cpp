#include "reference/reference_transfer.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace tritree::reference {
namespace {

int LargestTaxon(const Tree& tree) {
  int largest = -1;
  for (int v = 0; v < tree.size(); ++v) largest = std::max(largest, tree.node(v).taxon);
  return largest;
}

}  // namespace

std::vector<double> TransferIndices(const Tree& main, const Tree& replicate) {
  const auto taxa = static_cast<std::size_t>(std::max(LargestTaxon(main), LargestTaxon(replicate)) + 1);
  std::vector<bool> inR(taxa, false);
  int r = 0;
  for (int u = 0; u < replicate.size(); ++u) {
    if (replicate.node(u).taxon == Tree::kNone) continue;
    inR[static_cast<std::size_t>(replicate.node(u).taxon)] = true;
    ++r;
  }

  std::vector<double> out(static_cast<std::size_t>(main.size()), std::numeric_limits<double>::quiet_NaN());
  std::vector<bool> belowV(static_cast<std::size_t>(main.size()));
  std::vector<bool> inA(taxa);
  std::vector<int> inSandA(static_cast<std::size_t>(replicate.size()));
  std::vector<int> inSnotA(static_cast<std::size_t>(replicate.size()));
  for (int v = 1; v < main.size(); ++v) {
    // A: the replicate's taxa below v.
    std::fill(belowV.begin(), belowV.end(), false);
    std::fill(inA.begin(), inA.end(), false);
    int a = 0;
    for (int w = v; w < main.size(); ++w) {
      belowV[static_cast<std::size_t>(w)] = w == v || (main.parent(w) >= v && belowV[static_cast<std::size_t>(main.parent(w))]);
      const int taxon = main.node(w).taxon;
      if (belowV[static_cast<std::size_t>(w)] && taxon != Tree::kNone && inR[static_cast<std::size_t>(taxon)]) {
        inA[static_cast<std::size_t>(taxon)] = true;
        ++a;
      }
    }
    const int p = std::min(a, r - a);
    if (p < 2) continue;

    // For each replicate node u, the taxa of S_u in A and not in A, summed
    // from the leaves up (children come after their parent).
    std::fill(inSandA.begin(), inSandA.end(), 0);
    std::fill(inSnotA.begin(), inSnotA.end(), 0);
    int delta = std::numeric_limits<int>::max();
    for (int u = replicate.size() - 1; u >= 1; --u) {
      const int taxon = replicate.node(u).taxon;
      if (taxon != Tree::kNone) ++(inA[static_cast<std::size_t>(taxon)] ? inSandA : inSnotA)[static_cast<std::size_t>(u)];
      const int difference = inSnotA[static_cast<std::size_t>(u)] + (a - inSandA[static_cast<std::size_t>(u)]);
      delta = std::min({delta, difference, r - difference});
      inSandA[static_cast<std::size_t>(replicate.parent(u))] += inSandA[static_cast<std::size_t>(u)];
      inSnotA[static_cast<std::size_t>(replicate.parent(u))] += inSnotA[static_cast<std::size_t>(u)];
    }
    out[static_cast<std::size_t>(v)] = 1.0 - static_cast<double>(delta) / static_cast<double>(p - 1);
  }
  return out;
}

}  // namespace tritree::reference
