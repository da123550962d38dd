// build_timing METHOD FILE THREADS...: the time of the build alone. Reads
// FILE once, then builds its tree by METHOD on each number of threads in
// turn, each build on a pool of its own, and prints the seconds each took
// with a digest of its Newick line, so that the trees can be compared.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "tritree/build.h"
#include "tritree/newick.h"
#include "tritree/read.h"
#include "tritree/thread_pool.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: build_timing METHOD FILE THREADS...\n");
    return 2;
  }
  const std::optional<tritree::Method> method = tritree::MethodNamed(argv[1]);
  if (!method) return 2;
  tritree::ReadOptions reading;
  reading.threads = 8;
  const tritree::DistanceMatrix matrix = tritree::ReadMatrixFile(argv[2], reading);
  for (int k = 3; k < argc; ++k) {
    const unsigned threads = static_cast<unsigned>(std::atoi(argv[k]));
    tritree::ThreadPool pool(threads);
    tritree::BuildOptions options;
    options.method = *method;
    options.pool = &pool;
    tritree::DistanceMatrix copy = matrix;
    const auto start = std::chrono::steady_clock::now();
    const tritree::TreeResult result = tritree::BuildTree(std::move(copy), options);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const std::string newick = result.tree ? tritree::WriteNewick(*result.tree) : "no tree";
    std::printf("%s threads %u: %.3f s, tree %016zx\n", argv[1], threads, took.count(),
                std::hash<std::string>{}(newick));
  }
  return 0;
}
