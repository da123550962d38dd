// library_build_time MATRIX-FILE [METHOD]: the library's own times for a
// matrix file, as the Python module's are compared with them: reading it,
// and building its tree from the matrix already in memory (the median of
// three builds), in seconds.

#include <algorithm>
#include <chrono>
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
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
  };
  Clock::time_point start = Clock::now();
  const tritree::DistanceMatrix matrix = tritree::ReadMatrixFile(argv[1]);
  std::printf("read %.3f\n", seconds(start));
  std::vector<double> builds;
  for (int k = 0; k < 3; ++k) {
    tritree::DistanceMatrix copy = matrix;
    start = Clock::now();
    const tritree::TreeResult result = tritree::BuildTree(std::move(copy), options);
    builds.push_back(seconds(start));
    if (!result.tree) return 1;
  }
  std::sort(builds.begin(), builds.end());
  std::printf("build %.3f\n", builds[1]);
  return 0;
}
