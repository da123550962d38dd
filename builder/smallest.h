#pragma once

#include <limits>

#include "state.h"

namespace tritree {

// A best-so-far search for the smallest criterion: a candidate replaces the
// best only when smaller by more than kTolerance, so of near-equal
// candidates the first offered stays. `first`/`second` name the winner
// (a taxon, a pair-list entry or two taxa); both stay 0 while nothing has
// beaten the starting value.
struct Smallest {
  double value;
  int first = 0;
  int second = 0;

  void Offer(double criterion, int a, int b = 0) {
    if (value - criterion > kTolerance) {
      value = criterion;
      first = a;
      second = b;
    }
  }
  bool Found() const { return first != 0; }
};

// Runs `scan` (which offers every candidate, in order, to the Smallest it
// is given) from the usual start 2 * Dmax + 1. Every real criterion lies
// below that start, unless the distances are so large that adding 1 is lost
// to rounding or negative branch lengths pushed a criterion up: then the
// same scan runs again from +infinity, so that a candidate is still chosen.
template <class Scan>
Smallest SmallestCriterion(Scan scan) {
  Smallest best{2.0 * Dmax + 1.0};
  scan(best);
  if (!best.Found()) {
    best = Smallest{std::numeric_limits<double>::infinity()};
    scan(best);
  }
  return best;
}

// The second insertion phase's choice for taxon x: of the pairs of placed
// taxa whose distances to x are both known, in order of the ranks of their
// first and then their second taxon, the one with the smallest insertion
// criterion.
Smallest BestPlacedPair(int x);

}  // namespace tritree
