// library_build_time MATRIX-FILE [METHOD [REPEATS]]: the library's own times
// for a matrix file, as the Python module's are compared with them, each
// the median of REPEATS (5 unless given), in seconds of processor time and
// of wall time, one line each:
//
//   read CPU WALL                 reading the file
//   build CPU WALL                building its tree from the matrix already
//                                 in memory (BuildTree on a DistanceMatrix)
//   from float32 CPU WALL         making the matrix from a square float32
//   from float64 CPU WALL         or float64 array, as the module does from
//                                 a numpy array before it builds
//   float32 and build CPU WALL    both, the module's path without Python
//
// Every build here runs on one thread.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <tritree/tritree.h>

namespace {

struct Times {
  std::vector<double> cpu;
  std::vector<double> wall;
};

double Cpu() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
double Wall() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class Run>
void Time(Times& times, Run&& run) {
  const double cpu = Cpu();
  const double wall = Wall();
  run();
  times.cpu.push_back(Cpu() - cpu);
  times.wall.push_back(Wall() - wall);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Print(const char* what, const Times& times) {
  std::printf("%s %.4f %.4f\n", what, Median(times.cpu), Median(times.wall));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fputs("usage: library_build_time MATRIX-FILE [METHOD [REPEATS]]\n", stderr);
    return 2;
  }
  tritree::BuildOptions options;
  if (argc >= 3) {
    const std::optional<tritree::Method> method = tritree::MethodNamed(argv[2]);
    if (!method) {
      std::fprintf(stderr, "unknown method %s\n", argv[2]);
      return 2;
    }
    options.method = *method;
  }
  const int repeats = argc == 4 ? std::max(1, std::atoi(argv[3])) : 5;
  Times read;
  std::optional<tritree::DistanceMatrix> matrix;
  for (int k = 0; k < repeats; ++k) Time(read, [&] { matrix = tritree::ReadMatrixFile(argv[1]); });
  Print("read", read);

  const auto n = static_cast<std::size_t>(matrix->size());
  std::vector<float> singles(n * n, 0.0f);
  std::vector<double> doubles(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      if (i != j) {
        doubles[i * n + j] = (*matrix)(static_cast<int>(i), static_cast<int>(j));
        singles[i * n + j] = static_cast<float>(doubles[i * n + j]);
      }
  const auto rows = static_cast<std::ptrdiff_t>(n);

  Times build;
  Times fromSingles;
  Times fromDoubles;
  Times both;
  bool failed = false;
  // Interleaved, so that a change in the machine's load touches each alike.
  for (int k = 0; k < repeats; ++k) {
    tritree::DistanceMatrix copy = *matrix;
    Time(build, [&] { failed |= !tritree::BuildTree(std::move(copy), options).tree; });
    Time(fromSingles, [&] {
      failed |= tritree::MatrixFromArray(matrix->names(), singles.data(), rows, 1).size() != matrix->size();
    });
    Time(fromDoubles, [&] {
      failed |= tritree::MatrixFromArray(matrix->names(), doubles.data(), rows, 1).size() != matrix->size();
    });
    std::vector<std::string> names = matrix->names();
    Time(both, [&] {
      failed |= !tritree::BuildTree(tritree::MatrixFromArray(std::move(names), singles.data(), rows, 1), options).tree;
    });
  }
  if (failed) return 1;
  Print("build", build);
  Print("from float32", fromSingles);
  Print("from float64", fromDoubles);
  Print("float32 and build", both);
  return 0;
}
