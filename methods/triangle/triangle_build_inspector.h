#pragma once

// For the tests and the reference builder only: the library never includes
// this header.

#include <utility>
#include <vector>

#include "methods/triangle/smallest.h"
#include "methods/triangle/triangle_build.h"
#include "tritree/build.h"
#include "tritree/triangular_matrix.h"

namespace tritree {

// A build's stages and tables opened up, so that the tests can run the
// stages one by one and read (or, to set up a case, write) the tables in
// between, and the reference builder can run its own versions of some
// stages on the same tables. See TriangleBuild for what each one does.
class TriangleBuildInspector {
 public:
  using OrderEntry = TriangleBuild::OrderEntry;
  using Node = TriangleBuild::Node;
  using TaxonPair = TriangleBuild::TaxonPair;
  using BestPair = TriangleBuild::BestPair;

  explicit TriangleBuildInspector(TriangleBuild& build) : build_(build) {}

  // The stages and their parts.
  bool Load() { return build_.Load(); }
  void OrderTaxa() { build_.OrderTaxa(); }
  void Widen() { build_.Widen(); }
  bool SelectStartingTriple(int& first, int& second, int& third) {
    return build_.SelectStartingTriple(first, second, third);
  }
  void BuildStar(int first, int second, int third) { build_.BuildStar(first, second, third); }
  void ScoreStarPairs() { build_.ScoreStarPairs(); }
  bool PlaceYtTaxa() { return build_.PlaceYtTaxa(); }
  bool PlaceOtherTaxa() { return build_.PlaceOtherTaxa(); }
  void AppendPair(int a, int b, double distance) { build_.AppendPair(a, b, distance); }
  void AppendPlaced(int x) { build_.AppendPlaced(x); }
  void MarkPath(int p, int q) { build_.MarkPath(p, q); }
  bool InsertLeaf(int x, int b, int c) { return build_.InsertLeaf(x, b, c); }
  void StorePathLengthsFrom(int x) { build_.StorePathLengthsFrom(x); }
  std::pair<double, double> PathLengthsToPair(int x, int a, int b) { return build_.PathLengthsToPair(x, a, b); }
  Smallest BestPlacedPair(int x) { return build_.BestPlacedPair(x); }

  // The tables and counters.
  int taxonCount() const { return build_.taxonCount; }
  int rootNode() const { return build_.rootNode; }
  int lastInnerNode() const { return build_.lastInnerNode; }
  int placedCount() const { return build_.placedCount; }
  int ytCount() const { return build_.ytCount; }
  int completeCount() const { return build_.completeCount; }
  double largestDistance() const { return build_.largestDistance; }
  const std::vector<OrderEntry>& order() const { return build_.order; }
  std::vector<BestPair>& bestPairOf() { return build_.bestPairOf; }
  const std::vector<BestPair>& bestPairOf() const { return build_.bestPairOf; }
  const std::vector<int>& taxonAtRank() const { return build_.taxonAtRank; }
  std::vector<Node>& nodes() { return build_.nodes; }
  const std::vector<Node>& nodes() const { return build_.nodes; }
  const std::vector<TaxonPair>& pairs() const { return build_.pairs; }
  const std::vector<int>& pathMark() const { return build_.pathMark; }
  bool IsPlaced(int taxon) const { return build_.IsPlaced(taxon); }
  double distance(int i, int j) const { return build_.distance(i, j); }
  double& cell(int i, int j) { return build_.cell(i, j); }
  const BuildReport& report() const { return build_.report_; }

 private:
  TriangleBuild& build_;
};

}  // namespace tritree
