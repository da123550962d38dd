#pragma once

// The builder's tables and counters, shared by its stages. One tree is built
// at a time; every table is 1-based, its entry 0 unused.

#include <string>
#include <vector>

#include "preorder.h"
#include "triangular_matrix.h"

namespace tritree {

// Entry k of Xt bundles three indexings: `count` and `taxon` belong to
// position k of the taxon order, `placed` to placement rank k, and
// `bestPair`/`bestCrit` to taxon k.
struct XtRec {
  int count = 0;
  int placed = 0;
  int taxon = 0;
  int bestPair = 0;
  double bestCrit = 0.0;
};

// Node t <= NbXt is the leaf of taxon t; internal nodes count down from
// Nsmax, the root. `pairA`/`pairB` of entry k hold the k-th pair of the pair
// list, whatever node k is.
struct NodeRec {
  int parent = 0;
  int child = 0;
  int sibling = 0;
  double length = 0.0;
  int inTree = 0;
  int pairA = 0;
  int pairB = 0;
  int mark = 0;
};

extern std::vector<XtRec> Xt;
extern std::vector<NodeRec> tree;
extern TriangularMatrix Xdst;
extern std::vector<std::string> Xmn;
extern Preorder treeOrder;  // the tree in the tree table, laid out for whole-tree passes
// The placed taxa in increasing taxon number: passes over the distances from
// one taxon to every placed taxon walk the triangle in order along it.
extern std::vector<int> placedTaxa;
// By taxon: its rank k in Xt[k].placed, 0 while unplaced.
extern std::vector<int> placementRank;

extern int NbXt;    // taxa
extern int Nsmax;   // 2 * NbXt - 2: the root and the highest node number
extern int Ns;      // internal node handed out last
extern int Na;      // pairs in the pair list
extern int NbPl;    // placed taxa
extern int NbYt;    // taxa in the Yt set, positions 1 to NbYt
extern int Nbc;     // complete taxa
extern double Dmax; // largest distance, to within 1e-6; -1 when none is known

// The distance between taxa i and j (1-based, i != j).
inline double& Dist(int i, int j) { return Xdst(i - 1, j - 1); }

// Asks for the cell (i, j) to be fetched ahead of its use, for walks down a
// column of the distance triangle that the processor cannot foresee.
inline void PrefetchDist(int i, int j) { __builtin_prefetch(&Dist(i, j)); }

// Calls visit(t, Dist(t, x)) for every placed taxon t other than x, in
// taxon order, fetching the cells of the column part ahead.
template <typename Visit>
void ForEachPlaced(int x, Visit visit) {
  constexpr std::size_t kAhead = 32;
  const std::size_t count = placedTaxa.size();
  for (std::size_t k = 0; k < count; ++k) {
    if (k + kAhead < count && placedTaxa[k + kAhead] < x) PrefetchDist(placedTaxa[k + kAhead], x);
    const int t = placedTaxa[k];
    if (t != x) visit(t, Dist(t, x));
  }
}

// Best-so-far searches replace the best only when beaten by more than this.
constexpr double kTolerance = 1e-6;

// Every stage from the ordering to the last insertion, on loaded tables;
// 0 as soon as one fails. Afterwards Xt[1..NbPl].placed names the placed
// taxa, and Xdst holds the path length between any two of them whose
// distance was missing (without such a pair, the Yt phase stores only the
// path lengths it reads).
int PlaceTaxa();

// The stages, in the order TriangleTree runs them.
int loadXt(TriangularMatrix matrix, const std::vector<std::string>& names, int n);
void sortXt();
void SwapDist(int a, int b);
int SelectTriple(int& first, int& second, int& third);
void BuildStar(int first, int second, int third);
void ScoreStarPairs();
// The unplaced Yt taxon with the smallest best criterion.
int NextYtTaxon();
// Adds the pair (a, b) at the end of the pair list.
void AppendPair(int a, int b);
// Gives x the next placement rank.
void AppendPlaced(int x);
int PlaceYtTaxa();
int PlaceOtherTaxa();
void ForgetMarks();  // the node table was cleared: no path is marked
void Path(int p, int q);
int Growtree(int x, int b, int c);
void UpDist(int x);
// What UpDist would store for the pairs (x, a) and (x, b) alone: all that
// later stages read of x's distances when no taxon is left for the second
// insertion phase.
void UpDistToPair(int x, int a, int b);
void CompTree();
void FormatTree(std::string& dst);
void FreeTab();

}  // namespace tritree
