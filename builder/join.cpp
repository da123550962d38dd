/*
 * Reports kTooFewTaxa for every call, reading neither the matrix nor the options.
 */
#include "join.h"

namespace tritree {

TreeResult JoinNeighbors(DistanceMatrix, const BuildOptions&) {
  TreeResult result;
  result.failure = Failure::kTooFewTaxa;
  return result;
}

}  // namespace tritree
