#pragma once

// mvr-fill's second round when the distances come with their variances
// (an alignment's): the first tree's path lengths fill the missing pairs
// and steady the measured ones.

#include "tritree/distance_matrix.h"
#include "tritree/thread_pool.h"
#include "tritree/tree.h"
#include "tritree/triangular_matrix.h"

namespace tritree {

struct CombinedWithPaths {
  TriangularMatrix distances;
  SingleTriangularMatrix variances;
};

// Every path length p of `tree` is taken as an estimate of its pair's
// distance, as sure as a measured distance of that length: its variance
// w = ρp, with ρ the geometric mean of the ratios of variance to distance
// over the pairs measured with a positive, finite variance (1 when there
// are none): a typical ratio, which the few distances near saturation,
// whose variances are immense, do not carry away. A missing pair takes p
// with the variance w; a measured distance d of variance v is joined with
// p by their inverse variances, (d/v + p/w)/(1/v + 1/w), of variance
// vw/(v + w) (d itself, of variance 0, when both are 0; p, of variance w,
// when v is infinite); one measured without a variance stays as it is,
// without one. So a pair that shares
// few sites leans on the tree that all the other pairs made, and one that
// shares many keeps its own distance. A negative path length counts as 0.
// The same for any pool, or none. Throws std::invalid_argument when the
// variances are not over the matrix's taxa.
CombinedWithPaths CombineWithPaths(const DistanceMatrix& given, const SingleTriangularMatrix& variances,
                                   const Tree& tree, ThreadPool* pool);

}  // namespace tritree
