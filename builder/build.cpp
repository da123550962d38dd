// The entries of the library's builds: one TriangleBuild each, run through
// its stages, its result handed back with its report.

#include <utility>

#include "triangle_build.h"

namespace tritree {
namespace {

// Distances are read at single precision, so a float keeps a given one at
// half the memory; only averaging can add bits, which the output drops.
std::vector<float> GivenDistances(const TriangularMatrix& matrix) {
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

void TriangleBuild::Tell(Message::Stream stream, std::string text) {
  report_.messages.push_back({stream, std::move(text)});
}

void TriangleBuild::Fail(Failure failure, Message::Stream stream, std::string text) {
  report_.failure = failure;
  Tell(stream, std::move(text));
}

bool TriangleBuild::Run() {
  if (!Load()) return false;
  OrderTaxa();
  int first, second, third;
  if (!SelectStartingTriple(first, second, third)) return false;
  BuildStar(first, second, third);
  ScoreStarPairs();
  return PlaceYtTaxa() && PlaceOtherTaxa();
}

TreeResult TriangleBuild::TreeOf(bool built) {
  TreeResult result;
  static_cast<BuildReport&>(result) = std::move(report_);
  if (built) result.tree = ExtractTree();
  return result;
}

TreeResult BuildTriangleTree(DistanceMatrix matrix, const BuildOptions& options) {
  TriangleBuild build(std::move(matrix), options);
  return build.TreeOf(build.Run());
}

CompletionResult CompleteMatrix(DistanceMatrix matrix, const BuildOptions& options) {
  std::vector<float> given = GivenDistances(matrix.distances());
  std::vector<std::string> names = matrix.names();
  TriangleBuild build(std::move(matrix), options);
  const bool built = build.Run();
  CompletionResult result;
  static_cast<BuildReport&>(result) = std::move(build.report());
  if (!built) return result;
  std::vector<bool> placed(names.size(), false);
  for (int t = 1; t <= build.taxonCount; ++t) placed[static_cast<std::size_t>(t - 1)] = build.IsPlaced(t);
  result.matrix.emplace(std::move(names), std::move(given), std::move(build.distances()), std::move(placed));
  return result;
}

}  // namespace tritree
