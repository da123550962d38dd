// The entries of the library's builds: the methods by name, and the tree
// or the completed matrix of either family, by the method the options name.

#include <span>
#include <utility>
#include <vector>

#include "methods/method_entries.h"
#include "tritree/names.h"

namespace tritree {

namespace {

constexpr Named<Method> kMethods[] = {
    {Method::kTriangle, "triangle"}, {Method::kNeighborJoining, "nj"}, {Method::kBioNJ, "bionj"},
    {Method::kMinimumVariance, "mvr"}, {Method::kFilledMinimumVariance, "mvr-fill"}};

constexpr Named<Refinement> kRefinements[] = {{Refinement::kNone, "none"}, {Refinement::kNni, "nni"}};

}  // namespace

std::span<const Named<Method>> MethodNames() { return kMethods; }

std::span<const Named<Refinement>> RefinementNames() { return kRefinements; }

bool GivesRootedTree(Method method) { return method == Method::kTriangle; }

bool WeighsByVariances(Method method) {
  return method == Method::kMinimumVariance || method == Method::kFilledMinimumVariance;
}
namespace {

// Distances are read at single precision, so a float keeps a given one at
// half the memory; only averaging can add bits, which the output drops.
SingleTriangularMatrix GivenDistances(const DistanceMatrix& matrix) {
  // Row i gets n - 1 - i cells and pair (i, j) goes to cell j - i - 1: with n = 4, row 1 has two
  // cells, for j = 2 and j = 3. The last row is empty but still appended, so the result's size()
  // is n.
  const int n = matrix.size();
  SingleTriangularMatrix given;
  for (int i = 0; i < n; ++i) {
    const std::span<float> row = given.NewRow(static_cast<std::size_t>(n - 1 - i));
    for (int j = i + 1; j < n; ++j) {
      const double d = matrix(i, j);
      // Every negative distance means missing and becomes the same -1; a NaN fails the comparison
      // and stays a NaN.
      row[static_cast<std::size_t>(j - i - 1)] = d < 0 ? -1.0f : static_cast<float>(d);
    }
  }
  return given;
}

}  // namespace

std::span<const Method> Methods() {
  static const std::vector<Method> kEvery = [] {
    std::vector<Method> every;
    for (const Named<Method>& entry : MethodNames()) every.push_back(entry.value);
    return every;
  }();
  return kEvery;
}

std::optional<Method> MethodNamed(std::string_view name) { return ValueNamed(MethodNames(), name); }

std::string_view NameOf(Method method) { return NameIn(MethodNames(), method); }

TreeResult BuildTree(DistanceMatrix matrix, const BuildOptions& options) {
  if (options.method == Method::kTriangle) return BuildTriangleTree(std::move(matrix), options);
  return JoinNeighbors(std::move(matrix), options);
}

CompletionResult CompleteMatrix(DistanceMatrix matrix, const BuildOptions& options) {
  SingleTriangularMatrix given = GivenDistances(matrix);
  std::vector<std::string> names = matrix.names();
  FilledResult filled = options.method == Method::kTriangle ? FillByTriangle(std::move(matrix), options)
                                                            : FillByJoining(std::move(matrix), options);
  CompletionResult result;
  static_cast<BuildReport&>(result) = std::move(filled);
  if (!filled.distances) return result;
  result.matrix.emplace(std::move(names), std::move(given), std::move(*filled.distances), std::move(filled.placed));
  return result;
}

}  // namespace tritree
