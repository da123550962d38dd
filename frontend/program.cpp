#include "program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "check_alloc.h"

namespace tritree {
namespace {

// The named file, or standard input when there is none or it cannot be opened.
std::FILE* OpenInput(int argc, char** argv) {
  if (argc >= 2) {
    if (std::FILE* file = std::fopen(argv[1], "rb")) return file;
  }
  return stdin;
}

// The matrix, or nothing after printing why the input is not one.
std::optional<Matrix> ReadInput(std::FILE* input) {
  try {
    return check_alloc([&] { return ReadMatrix(input); });
  } catch (const InputError& error) {
    std::fprintf(stderr, "%s\n", error.what());
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "tritree: cannot read the input: %s\n", error.code().message().c_str());
  }
  return std::nullopt;
}

// Everything after reading: the notices, the build and its result.
int BuildAndReport(Matrix& matrix, BuildAndPrint buildAndPrint) {
  if (!matrix.symmetric) {
    std::fputs("The matrix is not symmetric", stdout);
    std::fputs("\n The matrix  is not symmetric.\n ", stdout);
  }
  const bool built = check_alloc([&] { return buildAndPrint(matrix); });
  if (!built) std::fputs("Warning: impossible to compute phylogenetic tree !\n", stdout);
  return built ? 0 : 1;
}

// A result that did not reach its reader is a failure, not a success.
int CheckOutputWritten(int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  const std::string reason = std::strerror(errno);
  std::fprintf(stderr, "tritree: cannot write the output: %s\n", reason.c_str());
  return 1;
}

}  // namespace

int RunProgram(int argc, char** argv, BuildAndPrint buildAndPrint) {
  std::optional<Matrix> matrix = ReadInput(OpenInput(argc, argv));
  if (!matrix) return 1;
  return CheckOutputWritten(BuildAndReport(*matrix, buildAndPrint));
}

}  // namespace tritree
