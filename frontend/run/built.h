#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "frontend/options.h"
#include "tritree/build.h"
#include "tritree/distance_matrix.h"
#include "tritree/thread_pool.h"
#include "tritree/tree.h"

namespace tritree {

// What a program made of one matrix: the build's report, and how to write
// its result (empty when there is none), or why the result cannot be
// written, which fails that dataset; or an error of the program's own
// after the build (an outgroup not in the tree), which fails the dataset
// too and is printed as its error line, naming it among several. tritree
// keeps the tree itself too, for the support of --replicates.
struct Built {
  BuildReport report;
  std::function<void(std::FILE*)> writeResult;
  std::optional<std::string> cannotWrite;
  std::optional<std::string> error;
  std::optional<Tree> tree;
};

// The build the command line asks for, on the run's pool: its method and
// refinement. Progress and variances are the caller's to add.
inline BuildOptions BuildOptionsOf(const Options& options, ThreadPool& pool) {
  BuildOptions build;
  build.method = options.method;
  build.refine = options.refine;
  build.pool = &pool;
  return build;
}

// What a program builds of each matrix, and how it writes it: run on the
// threads of the run's pool, several at a time.
using Build = Built (*)(DistanceMatrix matrix, const Options& options, const BuildOptions& buildOptions);

}  // namespace tritree
