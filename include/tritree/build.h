#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tritree/distance_matrix.h"
#include "tritree/message.h"
#include "tritree/tree.h"

#pragma GCC visibility push(default)
namespace tritree {

class ThreadPool;

// Why a build gave no tree.
enum class Failure {
  kNone,
  kDistanceNotANumber,  // a distance is NaN
  kTooFewYtTaxa,        // fewer than three taxa have all their mutual distances known
  kNoEdgeFound,         // an insertion found no edge to split
  kTooFewTaxa,          // fewer than two taxa to join
  kDisconnected,        // the known distances split the taxa into parts
};

// How a tree is built from the distances.
enum class Method {
  // Triangle insertion: a rooted tree over the taxa that have enough known
  // distances; fast, exact on additive data.
  kTriangle,
  // Neighbor joining (Saitou & Nei, in Studier & Keppler's form); on an
  // incomplete matrix, its version for missing distances (NJ*).
  kNeighborJoining,
  // BioNJ (Gascuel 1997): neighbor joining whose reduction weighs the two
  // joined nodes by the variance of their distances; BioNJ* when
  // distances are missing.
  kBioNJ,
  // Minimum-variance reduction (MVR): each new distance and branch length
  // weighs its sources by the inverse of their variances; MVR* when
  // distances are missing.
  kMinimumVariance,
  // MVR*, then the missing distances filled with the path lengths of its
  // tree and MVR again on the complete matrix: the most accurate on
  // incomplete matrices, for about twice the time of MVR*. With
  // BuildOptions::variances, the second round also joins each measured
  // distance with its path length by their inverse variances, a path
  // length as sure as a measured distance of its length. On a complete
  // matrix, MVR.
  kFilledMinimumVariance,
};

// What is done to a tree of the neighbor-joining family once it is built.
enum class Refinement {
  kNone,
  // Nearest-neighbour interchanges while they shorten the tree's balanced
  // minimum-evolution length (Desper & Gascuel 2002) over the matrix, its
  // missing distances filled with the tree's path lengths; the tree then
  // takes the balanced branch lengths. A few rounds of O(n²) time and
  // memory each.
  kNni,
};

// Every method, in the order above.
std::span<const Method> Methods();

// The method a command line names ("triangle", "nj", "bionj", "mvr",
// "mvr-fill"), if any.
std::optional<Method> MethodNamed(std::string_view name);
// The name of a method on the command line.
std::string_view NameOf(Method method);

// What every build reports besides its result.
struct BuildReport {
  Failure failure = Failure::kNone;
  // The taxa that could not be placed (too few known distances), in the
  // order in which they were named.
  std::vector<int> leftOut;
  // The build's messages, in the order in which they arose: an error when
  // it failed, warnings and notices otherwise. The command-line programs
  // print them in their own words, with what is theirs around them: the
  // notice of an averaged matrix before, the failure line after.
  std::vector<Message> messages;
};

struct BuildOptions {
  Method method = Method::kTriangle;
  // Called on the calling thread (never on the pool's) with the number of
  // taxa placed, or of nodes joined, so far and their total (mvr-fill on an
  // incomplete matrix counts the joins of both its rounds): each time the
  // share done passes another hundredth, so at most a hundred times a
  // build, the last with everything done. It changes nothing in the
  // result; what it throws ends the build and reaches the caller.
  std::function<void(int done, int total)> progress;
  // The threads a build may use, its own included; the tree is the
  // same for any number.
  unsigned threads = 1;
  // When set, the build's threads are this pool's instead, shared with
  // whatever else uses it (see thread_pool.h), and `threads` is not read.
  ThreadPool* pool = nullptr;
  // When set, the variance of each distance, a triangle over the same taxa
  // (negative where none is known), for MVR and mvr-fill to weigh the
  // distances by instead of taking a distance's variance as proportional
  // to the distance itself (and, for mvr-fill, to steady the measured
  // distances with the first tree's path lengths; see kFilledMinimumVariance).
  // The other methods do not read it.
  const SingleTriangularMatrix* variances = nullptr;
  // What is done to the tree once built; the triangle method does not read
  // it.
  Refinement refine = Refinement::kNone;
};

struct TreeResult : BuildReport {
  std::optional<Tree> tree;  // empty when the build failed
};

// Builds the triangle insertion tree of the matrix: rooted at the centre of
// its starting triple, over every taxon that could be placed. Pass the
// matrix with std::move when it is not needed afterwards: the build works
// on the triangle it is given. Throws std::bad_alloc when memory runs out.
// Builds share no state: several may run at once on different threads.
TreeResult BuildTriangleTree(DistanceMatrix matrix, const BuildOptions& options = {});

// Builds the tree of options.method. The neighbor-joining family gives an
// unrooted tree over every taxon, written with its last three nodes joined
// at the root; branch lengths are kept as computed, negative ones
// included. Fails when fewer than two taxa are given or when the known
// distances split the taxa into parts with no known distance between them.
TreeResult BuildTree(DistanceMatrix matrix, const BuildOptions& options = {});

// A matrix whose missing distances between taxa of the tree have been
// replaced by their path lengths. Taxa are numbered from 0.
class CompletedMatrix {
 public:
  struct Entry {
    double value;   // a given distance at single precision, kMissing for
                    // one still missing, or a path length at double precision
    bool fromTree;  // whether value is a path length of the tree
    bool missing() const { return !fromTree && value < 0; }
  };
  // The value of an entry still missing, as the programs write it.
  static constexpr double kMissing = -1;

  // `given` holds the given distances at single precision, negative for a
  // missing one, as in a DistanceMatrix; `pathLengths` the distances after
  // the build; `placed` which taxa are in the tree.
  CompletedMatrix(std::vector<std::string> names, SingleTriangularMatrix given,
                  TriangularMatrix pathLengths, std::vector<bool> placed);

  int size() const { return static_cast<int>(names_.size()); }
  const std::vector<std::string>& names() const { return names_; }
  bool placed(int taxon) const { return placed_[static_cast<std::size_t>(taxon)]; }

  // The entry (i, j) = (j, i); 0 on the diagonal.
  Entry operator()(int i, int j) const;

 private:
  std::vector<std::string> names_;
  SingleTriangularMatrix given_;
  TriangularMatrix pathLengths_;
  std::vector<bool> placed_;
};

struct CompletionResult : BuildReport {
  std::optional<CompletedMatrix> matrix;  // empty when the build failed
};

// Builds the same tree as BuildTree, with the same report, and completes
// the matrix from it: known distances are kept as given (at
// single precision), a missing distance between two taxa of the tree
// becomes their path length, and one with a taxon left out stays missing.
// With the neighbor-joining family, a path length is taken with each
// negative branch length as 0 (PathLengthsNegativeAsZero), so that no
// filled distance is negative.
CompletionResult CompleteMatrix(DistanceMatrix matrix, const BuildOptions& options = {});

}  // namespace tritree
#pragma GCC visibility pop
