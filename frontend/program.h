#pragma once

#include "matrix_reader.h"

namespace tritree {

// Builds from the matrix and prints the result; false when nothing could be
// built (the builder has printed why). May consume the matrix.
using BuildAndPrint = bool (*)(Matrix& matrix);

// What both programs do around their build: read the matrix from the file
// named by the first argument or from standard input, print the notices of
// an averaged matrix, run `buildAndPrint`, print the failure line when it
// built nothing, and make sure the output reached its reader. Returns the
// exit status.
int RunProgram(int argc, char** argv, BuildAndPrint buildAndPrint);

}  // namespace tritree
