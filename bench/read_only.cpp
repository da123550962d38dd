// read_only MATRIX [THREADS]: reads the first matrix of MATRIX, a file in
// the square layout, as tritree reads it (a MatrixReader on the file, the
// pool of THREADS threads, default 1, shared with the reading) and writes
// nothing: the parse floor of bench/threads.sh, the time below which no run
// of a method on that file can go.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "tritree/read.h"
#include "tritree/thread_pool.h"

int main(int argc, char** argv) {
  unsigned threads = 1;
  if (argc == 3) {
    const char* end = argv[2] + std::strlen(argv[2]);
    const auto [at, error] = std::from_chars(argv[2], end, threads);
    if (error != std::errc() || at != end || threads < 1) argc = 0;
  }
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: read_only MATRIX [THREADS]\n");
    return 2;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(argv[1], "rb"), std::fclose);
  if (!file) {
    std::perror(argv[1]);
    return 1;
  }
  try {
    tritree::ThreadPool pool(threads);
    tritree::ReadOptions options;
    options.pool = &pool;
    tritree::MatrixReader reader(file.get(), options);
    const std::optional<tritree::DistanceMatrix> matrix = reader.Next();
    reader.ThrowHeldError();
    if (!matrix) {
      std::fprintf(stderr, "read_only: %s holds no matrix\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "read_only: %s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
