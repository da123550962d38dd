#pragma once

#include <limits>

namespace tritree {

// Best-so-far searches replace the best only when beaten by more than this.
constexpr double kTolerance = 1e-6;

// A best-so-far search for the smallest criterion: a candidate replaces the
// best only when smaller by more than kTolerance, so of near-equal
// candidates the first offered stays. `first`/`second` name the winner
// (a taxon, a pair-list entry or two taxa) once `found`.
struct Smallest {
  double value;
  int first = 0;
  int second = 0;
  bool found = false;

  void Offer(double criterion, int a, int b = 0) {
    if (value - criterion > kTolerance) {
      value = criterion;
      first = a;
      second = b;
      found = true;
    }
  }
};

// Runs `scan` (which offers every candidate, in order, to the Smallest it
// is given) from the usual start 2 * largestDistance + 1. Every real
// criterion lies below that start, unless the distances are so large that
// adding 1 is lost to rounding or negative branch lengths pushed a
// criterion up: then the same scan runs again from +infinity, so that a
// candidate is still chosen.
template <class Scan>
Smallest SmallestCriterion(double largestDistance, Scan scan) {
  Smallest best{2.0 * largestDistance + 1.0};
  scan(best);
  if (!best.found) {
    best = Smallest{std::numeric_limits<double>::infinity()};
    scan(best);
  }
  return best;
}

}  // namespace tritree
