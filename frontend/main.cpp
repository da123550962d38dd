// tritree: reads a distance matrix, possibly with missing distances, and
// prints its triangle insertion tree as one Newick line.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "check_alloc.h"
#include "matrix_reader.h"
#include "triangle_tree.h"

namespace {

// The named file, or standard input when there is none or it cannot be opened.
std::FILE* OpenInput(int argc, char** argv) {
  if (argc >= 2) {
    if (std::FILE* file = std::fopen(argv[1], "rb")) return file;
  }
  return stdin;
}

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// Everything after reading: the notices, the build and its result.
int BuildAndPrint(tritree::Matrix& matrix) {
  if (!matrix.symmetric) {
    std::fputs("The matrix is not symmetric", stdout);
    std::fputs("\n The matrix  is not symmetric.\n ", stdout);
  }
  std::string newick;
  const int built = tritree::check_alloc([&] {
    return tritree::TriangleTree(std::move(matrix.distances), matrix.names, matrix.n, newick);
  });
  if (built) {
    newick += '\n';
    Print(stdout, newick);
  } else {
    std::fputs("Warning: impossible to compute phylogenetic tree !\n", stdout);
  }
  return built ? 0 : 1;
}

// A tree that did not reach its reader is a failure, not a success.
int CheckOutputWritten(int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  const std::string reason = std::strerror(errno);
  std::fprintf(stderr, "tritree: cannot write the output: %s\n", reason.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::FILE* input = OpenInput(argc, argv);
  tritree::Matrix matrix;
  try {
    matrix = tritree::check_alloc([&] { return tritree::ReadMatrix(input); });
  } catch (const tritree::InputError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "tritree: cannot read the input: %s\n", error.code().message().c_str());
    return 1;
  }
  return CheckOutputWritten(BuildAndPrint(matrix));
}
