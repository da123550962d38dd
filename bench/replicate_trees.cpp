// replicate_trees N REPLICATES MOVES SEED MAIN REPLICATES_FILE [SHARE]:
// writes a random tree of N taxa (t1 to tN, a Yule process) to MAIN and
// REPLICATES trees near it to REPLICATES_FILE, one Newick line each: the
// main tree after MOVES random subtree prune-and-regraft moves, and in
// every tenth replicate each taxon left out with probability SHARE
// (default 0), as a build that cannot place some taxa would. For the
// support benchmark and the consensus peer test.

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "random_tree.h"
#include "tree_moves.h"
#include "tritree/tree.h"

namespace {

bool WriteTree(const char* path, const tritree::Tree& tree) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return false;
  const std::string line = tritree::WriteNewick(tree) + '\n';
  std::fwrite(line.data(), 1, line.size(), out);
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    std::fputs("usage: replicate_trees N REPLICATES MOVES SEED MAIN REPLICATES_FILE [SHARE]\n", stderr);
    return 2;
  }
  const int n = std::atoi(argv[1]), replicates = std::atoi(argv[2]), moves = std::atoi(argv[3]);
  const double share = argc == 8 ? std::atof(argv[7]) : 0.0;
  if (n < 4 || replicates < 1 || moves < 0) {
    std::fputs("replicate_trees: N must be at least 4, REPLICATES at least 1\n", stderr);
    return 2;
  }
  std::mt19937 random(static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
  const tritree::Tree main = tritree::GrowRandomTreeShape(n, 0.01, 0.1, random);
  if (!WriteTree(argv[5], main)) {
    std::perror(argv[5]);
    return 1;
  }
  std::FILE* out = std::fopen(argv[6], "wb");
  if (out == nullptr) {
    std::perror(argv[6]);
    return 1;
  }
  for (int k = 0; k < replicates; ++k) {
    tritree::Tree replicate = tritree::PrunedAndRegrafted(main, moves, random);
    if (k % 10 == 9 && share > 0) {
      std::vector<int> dropped;
      for (int taxon = 0; taxon < n; ++taxon)
        if (std::bernoulli_distribution(share)(random)) dropped.push_back(taxon);
      replicate = tritree::WithoutTaxa(replicate, dropped);
    }
    const std::string line = tritree::WriteNewick(replicate) + '\n';
    std::fwrite(line.data(), 1, line.size(), out);
  }
  if (std::fclose(out) != 0) {
    std::perror(argv[6]);
    return 1;
  }
  return 0;
}
