// tritree-complete: reads a distance matrix with missing distances, as
// tritree does, and prints it back with each missing distance between two
// placed taxa replaced by their path length in the triangle insertion tree.

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "program.h"
#include "tritree/build.h"

namespace {

// The shortest text that reads back to the same value: at single precision
// for a given distance, which is how it was read, and at double precision
// for a path length.
void AppendEntry(std::string& line, tritree::CompletedMatrix::Entry entry) {
  char text[64];
  const auto result = entry.fromTree
                          ? std::to_chars(text, text + sizeof text, entry.value)
                          : std::to_chars(text, text + sizeof text, static_cast<float>(entry.value));
  line += ' ';
  line.append(text, result.ptr);
}

// The input format: the count, then one line per taxon with its name and
// its n distances.
void WriteMatrix(const tritree::CompletedMatrix& matrix, std::FILE* out) {
  const int n = matrix.size();
  std::fprintf(out, "%d\n", n);
  std::string line;
  for (int i = 0; i < n; ++i) {
    line = matrix.names()[static_cast<std::size_t>(i)];
    for (int j = 0; j < n; ++j) AppendEntry(line, matrix(i, j));
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
  }
}

tritree::Built BuildCompletedMatrix(tritree::DistanceMatrix matrix) {
  tritree::CompletionResult result = tritree::CompleteMatrix(std::move(matrix));
  tritree::Built built;
  if (result.matrix) {
    auto completed = std::make_shared<const tritree::CompletedMatrix>(std::move(*result.matrix));
    built.writeResult = [completed](std::FILE* out) { WriteMatrix(*completed, out); };
  }
  built.report = std::move(result);  // its report; the result is taken
  return built;
}

}  // namespace

int main(int argc, char** argv) { return tritree::RunProgram(argc, argv, BuildCompletedMatrix); }
