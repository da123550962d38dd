// tritree: reads a distance matrix, possibly with missing distances, and
// prints its triangle insertion tree as one Newick line.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "check_alloc.h"
#include "matrix_reader.h"
#include "triangle_tree.h"

namespace {

// File names are shown whole in messages: their end tells them apart.
constexpr std::size_t kWhole = std::string_view::npos;

// Where the matrix comes from, as messages name it.
struct Input {
  std::FILE* stream = stdin;
  std::string name = "standard input";
  // Why standard input is read although a file was named; empty otherwise.
  std::string fallback;
};

// The named file, or standard input when there is none or it cannot be
// opened. A name that opens but cannot be read, such as a directory, is
// reported as a read error, not replaced by standard input.
Input OpenInput(int argc, char** argv) {
  Input input;
  if (argc < 2) return input;
  if (std::FILE* file = std::fopen(argv[1], "rb")) {
    input.stream = file;
    input.name = tritree::Shown(argv[1], kWhole);
  } else {
    const int reason = errno;
    input.fallback = " (standard input was read because " + tritree::Shown(argv[1], kWhole) +
                     " cannot be opened: " + std::strerror(reason) + ")";
  }
  return input;
}

// The reason of the first failed write to standard output; 0 while none failed.
int outputError = 0;

void Print(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && outputError == 0)
    outputError = errno;
}

// Everything after reading: the notices, the build and its result.
int BuildAndPrint(tritree::Matrix& matrix) {
  if (!matrix.symmetric) {
    Print("The matrix is not symmetric");
    Print("\n The matrix  is not symmetric.\n ");
  }
  std::string newick;
  if (!tritree::TriangleTree(std::move(matrix.distances), matrix.names, matrix.n, newick)) {
    Print("Warning: impossible to compute phylogenetic tree !\n");
    return 1;
  }
  Print(newick);
  Print("\n");
  return 0;
}

// A tree that did not reach its reader is a failure, not a success. Closing
// flushes what is buffered and also reports the errors that some file
// systems only give at close.
int CloseOutput(int status) {
  const bool failedBefore = std::ferror(stdout) != 0;
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  if (closed && !failedBefore) return status;
  const int reason = outputError != 0 ? outputError : errno;
  std::fprintf(stderr, "tritree: cannot write to standard output%s%s\n", reason != 0 ? ": " : "",
               reason != 0 ? std::strerror(reason) : "");
  return 1;
}

int Run(int argc, char** argv) {
  const Input input = OpenInput(argc, argv);
  tritree::Matrix matrix;
  try {
    matrix = tritree::ReadMatrix(input.stream);
  } catch (const tritree::InputError& error) {
    std::fprintf(stderr, "%s%s\n", error.what(), input.fallback.c_str());
    return 1;
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "tritree: cannot read %s: %s%s\n", input.name.c_str(),
                 error.code().message().c_str(), input.fallback.c_str());
    return 1;
  }
  return CloseOutput(BuildAndPrint(matrix));
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that went away is a failed write like any other: reported,
  // with status 1, rather than a silent death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  return tritree::check_alloc([&] { return Run(argc, argv); });
}
