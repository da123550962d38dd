// The entries of the library's builds: the methods by name, and a
// TriangleBuild run through its stages or a neighbor joining, the result
// handed back with its report.

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "methods/joining/join.h"
#include "methods/tree_of.h"
#include "methods/triangle/triangle_build.h"

namespace tritree {
namespace {

// Distances are read at single precision, so a float keeps a given one at
// half the memory; only averaging can add bits, which the output drops.
std::vector<float> GivenDistances(const DistanceMatrix& matrix) {
  const int n = matrix.size();
  std::vector<float> given;
  given.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n > 0 ? n - 1 : 0) / 2);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const double d = matrix(i, j);
      given.push_back(d < 0 ? -1.0f : static_cast<float>(d));
    }
  return given;
}

}  // namespace

// Every path length between the taxa of a tree over taxa 0..n-1, one
// walk of the tree from each taxon's leaf.
TriangularMatrix PathLengths(const Tree& tree, int n) {
  TriangularMatrix lengths;
  const auto nodes = static_cast<std::size_t>(tree.size());
  std::vector<double> fromLeaf(nodes);
  std::vector<bool> reached(nodes);
  std::vector<int> stack;
  for (int i = 0; i < n; ++i) {
    const std::span<double> row = lengths.NewRow(static_cast<std::size_t>(n - 1 - i));
    const int leaf = tree.LeafOf(i);
    std::fill(reached.begin(), reached.end(), false);
    fromLeaf[static_cast<std::size_t>(leaf)] = 0.0;
    reached[static_cast<std::size_t>(leaf)] = true;
    stack.assign(1, leaf);
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      const auto reach = [&](int w, double length) {
        if (w == Tree::kNone || reached[static_cast<std::size_t>(w)]) return;
        reached[static_cast<std::size_t>(w)] = true;
        fromLeaf[static_cast<std::size_t>(w)] = fromLeaf[static_cast<std::size_t>(v)] + length;
        stack.push_back(w);
      };
      reach(tree.parent(v), tree.length(v));
      for (int child : tree.children(v)) reach(child, tree.length(child));
    }
    for (int j = i + 1; j < n; ++j)
      row[static_cast<std::size_t>(j - i - 1)] = fromLeaf[static_cast<std::size_t>(tree.LeafOf(j))];
  }
  return lengths;
}

void TriangleBuild::Tell(Message message) { report_.messages.push_back(std::move(message)); }

void TriangleBuild::Fail(Failure failure, Message message) {
  report_.failure = failure;
  Tell(std::move(message));
}

bool TriangleBuild::Run() {
  if (!Load()) return false;
  OrderTaxa();
  if (SecondPhaseFollows()) Widen();
  int first, second, third;
  if (!SelectStartingTriple(first, second, third)) return false;
  BuildStar(first, second, third);
  ScoreStarPairs();
  return PlaceYtTaxa() && PlaceOtherTaxa();
}

std::vector<bool> TriangleBuild::Placed() const {
  std::vector<bool> placed(static_cast<std::size_t>(taxonCount), false);
  for (int t = 1; t <= taxonCount; ++t) placed[static_cast<std::size_t>(t - 1)] = IsPlaced(t);
  return placed;
}

std::span<const Method> Methods() {
  static constexpr Method kEvery[] = {Method::kTriangle, Method::kNeighborJoining, Method::kBioNJ,
                                      Method::kMinimumVariance, Method::kFilledMinimumVariance};
  return kEvery;
}

std::optional<Method> MethodNamed(std::string_view name) {
  for (Method method : Methods())
    if (NameOf(method) == name) return method;
  return std::nullopt;
}

std::string_view NameOf(Method method) {
  switch (method) {
    case Method::kNeighborJoining:
      return "nj";
    case Method::kBioNJ:
      return "bionj";
    case Method::kMinimumVariance:
      return "mvr";
    case Method::kFilledMinimumVariance:
      return "mvr-fill";
    case Method::kTriangle:
      break;
  }
  return "triangle";
}

TreeResult BuildTree(DistanceMatrix matrix, const BuildOptions& options) {
  if (options.method == Method::kTriangle) return BuildTriangleTree(std::move(matrix), options);
  return JoinNeighbors(std::move(matrix), options);
}

TreeResult BuildTriangleTree(DistanceMatrix matrix, const BuildOptions& options) {
  TriangleBuild build(std::move(matrix), options);
  return TreeOf(build, build.Run());
}

CompletionResult CompleteMatrix(DistanceMatrix matrix, const BuildOptions& options) {
  std::vector<float> given = GivenDistances(matrix);
  std::vector<std::string> names = matrix.names();
  if (options.method != Method::kTriangle) {
    TreeResult built = JoinNeighbors(std::move(matrix), options);
    CompletionResult result;
    static_cast<BuildReport&>(result) = std::move(built);
    if (!built.tree) return result;
    const int n = static_cast<int>(names.size());
    result.matrix.emplace(std::move(names), std::move(given), PathLengths(*built.tree, n),
                          std::vector<bool>(static_cast<std::size_t>(n), true));
    return result;
  }
  TriangleBuild build(std::move(matrix), options);
  const bool built = build.Run();
  CompletionResult result;
  static_cast<BuildReport&>(result) = build.TakeReport();
  if (!built) return result;
  result.matrix.emplace(std::move(names), std::move(given), build.TakeDistances(), build.Placed());
  return result;
}

}  // namespace tritree
