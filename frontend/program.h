#pragma once

#include <cstdio>
#include <functional>

#include "tritree/build.h"
#include "tritree/distance_matrix.h"

namespace tritree {

// What a program made of the matrix: the build's report, and how to write
// its result, empty when there is none.
struct Built {
  BuildReport report;
  std::function<void(std::FILE*)> writeResult;
};

using Build = Built (*)(DistanceMatrix matrix);

// What both programs do around their build: read the matrix from the file
// named by the first argument or from standard input, print the notices of
// an averaged matrix, run `build`, print its messages, then its result or
// the failure line, and make sure the output reached its reader. Returns
// the exit status. This is the one place where errors become messages.
int RunProgram(int argc, char** argv, Build build);

}  // namespace tritree
