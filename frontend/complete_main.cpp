// tritree-complete: reads a distance matrix with missing distances, as
// tritree does, and prints it back with each missing distance between two
// taxa of the chosen method's tree replaced by their path length there.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frontend/program.h"
#include "tritree/build.h"
#include "tritree/read.h"

namespace {

using tritree::CompletedMatrix;
using tritree::kStrictNameWidth;

// The shortest text that reads back to the same value: at single precision
// for a given distance, which is how it was read, and at double precision
// for a path length.
void AppendEntry(std::string& line, CompletedMatrix::Entry entry) {
  char text[64];
  const auto result = entry.fromTree
                          ? std::to_chars(text, text + sizeof text, entry.value)
                          : std::to_chars(text, text + sizeof text, static_cast<float>(entry.value));
  line += ' ';
  line.append(text, result.ptr);
}

// The taxa whose rows and columns are written, and how their names are.
struct WrittenTaxa {
  std::vector<int> taxa;  // in input order
  bool strict = false;    // names in the strict layout's columns
};

// The input format: the count, then one line per taxon with its name and
// its distances to the taxa written.
void WriteMatrix(const CompletedMatrix& matrix, const WrittenTaxa& written, std::FILE* out) {
  std::fprintf(out, "%zu\n", written.taxa.size());
  std::string line;
  for (int i : written.taxa) {
    line = matrix.names()[static_cast<std::size_t>(i)];
    if (written.strict) line.resize(kStrictNameWidth, ' ');
    for (int j : written.taxa) AppendEntry(line, matrix(i, j));
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
  }
}

std::string Quoted(const std::string& name) { return tritree::QuotedForMessage(name); }

// Why the matrix cannot be written as asked, if it cannot: a name that does
// not fit the layout (a blank splits a name in two in the square one), or
// a path length that a reader at single precision would take for an
// infinite distance.
std::optional<std::string> CannotWrite(const CompletedMatrix& matrix, const WrittenTaxa& written) {
  if (!written.strict) {
    for (int t : written.taxa) {
      const std::string& name = matrix.names()[static_cast<std::size_t>(t)];
      if (name.find_first_of(" \t") != std::string::npos)
        return "the name " + Quoted(name) + " holds a blank, which only --output-format strict can write";
    }
  } else {
    std::set<std::string> seen;
    for (int t : written.taxa) {
      const std::string& name = matrix.names()[static_cast<std::size_t>(t)];
      if (name.size() > kStrictNameWidth)
        return "the name " + Quoted(name) + " is longer than the " + std::to_string(kStrictNameWidth) +
               " characters of --output-format strict";
      if (!seen.insert(name).second)
        return "two taxa are named " + Quoted(name) + ": --output-format strict needs names that tell them apart";
    }
  }
  for (std::size_t a = 0; a < written.taxa.size(); ++a) {
    for (std::size_t b = a + 1; b < written.taxa.size(); ++b) {
      const int i = written.taxa[a], j = written.taxa[b];
      const CompletedMatrix::Entry entry = matrix(i, j);
      if (!entry.fromTree || std::fabs(entry.value) <= std::numeric_limits<float>::max()) continue;
      char value[32];
      *std::to_chars(value, value + sizeof value - 1, entry.value).ptr = '\0';
      return "the path length between " + Quoted(matrix.names()[static_cast<std::size_t>(i)]) + " and " +
             Quoted(matrix.names()[static_cast<std::size_t>(j)]) + " is " + value +
             ", beyond single precision: the completed matrix could not be read back";
    }
  }
  return std::nullopt;
}

WrittenTaxa WrittenTaxaFor(const CompletedMatrix& matrix, const tritree::Options& options) {
  WrittenTaxa written;
  written.strict = options.strictOutput;
  for (int t = 0; t < matrix.size(); ++t)
    if (matrix.placed(t) || !options.dropUnplaced) written.taxa.push_back(t);
  return written;
}

tritree::Built BuildCompletedMatrix(tritree::DistanceMatrix matrix, const tritree::Options& options,
                                    const tritree::BuildOptions& buildOptions) {
  tritree::CompletionResult result = tritree::CompleteMatrix(std::move(matrix), buildOptions);
  tritree::Built built;
  if (result.matrix) {
    auto completed = std::make_shared<const CompletedMatrix>(std::move(*result.matrix));
    auto written = std::make_shared<const WrittenTaxa>(WrittenTaxaFor(*completed, options));
    built.cannotWrite = CannotWrite(*completed, *written);
    built.writeResult = [completed, written](std::FILE* out) { WriteMatrix(*completed, *written, out); };
  }
  built.report = std::move(result);  // its report; the matrix is taken
  return built;
}

}  // namespace

int main(int argc, char** argv) {
  return tritree::RunProgram(tritree::Program::kComplete, argc, argv, BuildCompletedMatrix);
}
