// library_build_time MATRIX-FILE [METHOD]: the library's own times for a
// matrix file, as the Python module's are compared with them, in seconds of
// processor time (steadier than the clock on a busy machine):
// reading it; building its tree from the matrix already in memory; and
// making the matrix from a square float array, as the module does from a
// numpy array before it builds (each the median of three).

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <tritree/tritree.h>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: library_build_time MATRIX-FILE [METHOD]\n", stderr);
    return 2;
  }
  tritree::BuildOptions options;
  if (argc == 3) {
    const std::optional<tritree::Method> method = tritree::MethodNamed(argv[2]);
    if (!method) {
      std::fprintf(stderr, "unknown method %s\n", argv[2]);
      return 2;
    }
    options.method = *method;
  }
  // Processor time of the whole process: every build here runs on one thread.
  const auto now = [] { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; };
  const auto seconds = [&now](double from) { return now() - from; };
  double start = now();
  const tritree::DistanceMatrix matrix = tritree::ReadMatrixFile(argv[1]);
  std::printf("read %.3f\n", seconds(start));
  std::vector<double> builds;
  for (int k = 0; k < 3; ++k) {
    tritree::DistanceMatrix copy = matrix;
    start = now();
    const tritree::TreeResult result = tritree::BuildTree(std::move(copy), options);
    builds.push_back(seconds(start));
    if (!result.tree) return 1;
  }
  std::sort(builds.begin(), builds.end());
  std::printf("build %.3f\n", builds[1]);
  const auto n = static_cast<std::size_t>(matrix.size());
  std::vector<float> square(n * n, 0.0f);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      if (i != j) square[i * n + j] = static_cast<float>(matrix(static_cast<int>(i), static_cast<int>(j)));
  std::vector<double> conversions;
  for (int k = 0; k < 3; ++k) {
    start = now();
    const tritree::DistanceMatrix converted =
        tritree::MatrixFromArray(matrix.names(), square.data(), static_cast<std::ptrdiff_t>(n), 1);
    conversions.push_back(seconds(start));
    if (converted.size() != matrix.size()) return 1;
  }
  std::sort(conversions.begin(), conversions.end());
  std::printf("from array %.3f\n", conversions[1]);
  return 0;
}
