// Builds share no state: trees of different matrices built on several
// threads at once, by every method, are exactly those built one after
// another. A matrix read on several threads is the one read on one, and
// text that is not a matrix gets the same error.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "matrix_generator.h"
#include "tritree/build.h"
#include "tritree/read.h"

namespace tritree {
namespace {

// Everything the builds of every method hand back, as text.
std::string Outcome(const DistanceMatrix& matrix) {
  std::string text;
  for (Method method : Methods()) {
    const BuildOptions options{method, {}};
    const TreeResult result = BuildTree(matrix, options);
    text += result.tree ? WriteNewick(*result.tree) : "no tree";
    for (const Message& message : result.messages)
      text += '\n' + std::to_string(static_cast<int>(message.kind)) + ": " + message.text();
    const CompletionResult completed = CompleteMatrix(matrix, options);
    if (completed.matrix)
      for (int j = 1; j < matrix.size(); ++j) text += ' ' + std::to_string((*completed.matrix)(0, j).value);
    text += '\n';
  }
  return text;
}

TEST(Concurrency, BuildsOnSeveralThreadsMatchOneThread) {
  std::vector<DistanceMatrix> matrices;
  std::uint64_t seed = 1;
  for (bench::Kind kind : bench::AllKinds()) {
    for (int n : {40, 150}) {
      const bench::MatrixGenerator generator(n, kind, seed++);
      std::vector<std::string> names;
      for (int t = 0; t < n; ++t) names.push_back(std::string(1, 't').append(std::to_string(t)));
      matrices.push_back(DistanceMatrix::FromRows(names, generator.Square()));
    }
  }
  std::vector<std::string> alone;
  for (const DistanceMatrix& matrix : matrices) alone.push_back(Outcome(matrix));

  constexpr std::size_t kThreads = 4;
  std::vector<std::string> together(matrices.size());
  std::vector<std::thread> threads;
  for (std::size_t first = 0; first < kThreads; ++first) {
    threads.emplace_back([&, first] {
      for (std::size_t m = first; m < matrices.size(); m += kThreads) together[m] = Outcome(matrices[m]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(together, alone);
}

// A long Yt phase shares its rescoring out among the build's threads; the
// tree is the one of one thread, ties included.
TEST(Concurrency, ATriangleBuildOnSeveralThreadsMatchesOneThread) {
  constexpr int kTaxa = 2600;  // enough unplaced taxa for the rescoring to be shared
  std::vector<std::string> names;
  for (int t = 0; t < kTaxa; ++t) names.push_back(std::string(1, 't').append(std::to_string(t)));
  for (const bench::Kind kind : {bench::Kind::kTree, bench::Kind::kTies}) {
    const DistanceMatrix matrix = DistanceMatrix::FromRows(names, bench::MatrixGenerator(kTaxa, kind, 3).Square());
    BuildOptions several;
    several.threads = 3;
    const TreeResult alone = BuildTree(matrix), shared = BuildTree(matrix, several);
    ASSERT_TRUE(alone.tree && shared.tree) << bench::KindName(kind);
    EXPECT_EQ(WriteNewick(*shared.tree), WriteNewick(*alone.tree)) << bench::KindName(kind);
  }
}

// Everything a reader hands back for up to `datasets` matrices, as text:
// names, every cell's bits (NaN included) and the averaging, or the error
// with its place and the layout it suggests.
std::string ReadOutcome(MatrixReader& reader, int datasets) {
  std::string text;
  try {
    for (int k = 0; k < datasets; ++k) {
      const std::optional<DistanceMatrix> matrix = reader.Next();
      if (!matrix) return text + "end\n";
      for (const std::string& name : matrix->names()) text += name + ' ';
      for (int i = 0; i < matrix->size(); ++i)
        for (int j = i + 1; j < matrix->size(); ++j) text += std::to_string(std::bit_cast<std::uint64_t>((*matrix)(i, j))) + ' ';
      text += matrix->averaged() ? "averaged" : "";
      text += matrix->singlePrecision() ? "\n" : " wide\n";
    }
  } catch (const InputError& error) {
    text += std::string("error: ") + error.what() + " at " + std::to_string(error.record()) + ' ' + error.name() + ' ' +
            std::to_string(error.distance()) + " layout " +
            std::to_string(error.likelyLayout() ? static_cast<int>(*error.likelyLayout()) : -1);
  }
  return text;
}

std::string OneThreadOutcome(const std::string& text, int datasets) {
  std::istringstream stream(text);
  MatrixReader reader(stream);
  return ReadOutcome(reader, datasets);
}

std::string OutcomeOnThreads(const std::string& text, unsigned threads, std::size_t chunkBytes, int datasets) {
  ReadOptions options;
  options.threads = threads;
  options.chunkBytes = chunkBytes;
  MatrixReader reader = MatrixReader::OfText(text, options);
  return ReadOutcome(reader, datasets);
}

// A generated matrix as text, its numbers in several forms (some of them
// beyond the quick conversion) and its white space of every kind.
std::string MatrixText(const bench::MatrixGenerator& generator) {
  static constexpr const char* kForms[] = {"%.6f", "%g", "%.3e", "%.9g", "%+.2f"};
  static constexpr const char* kSpaces[] = {" ", "\t", "  ", " \r\n", "\v", "\f "};
  const int n = generator.size();
  std::string text = "  " + std::to_string(n) + "\n";
  std::vector<double> row;
  char number[64];
  for (int i = 0; i < n; ++i) {
    text += "taxon_" + std::to_string(i);
    generator.Row(i, row);
    for (int j = 0; j < n; ++j) {
      std::snprintf(number, sizeof number, kForms[(i * 7 + j) % 5 == 0 ? (i + j) % 5 : 0], row[static_cast<std::size_t>(j)]);
      text += kSpaces[(i + 3 * j) % 6] + std::string(number);
    }
    text += "\n";
  }
  return text;
}

// Pieces of a few bytes cut names, numbers and records at every place,
// and several matrices in one text must each start where the last ended.
TEST(ParallelReading, MatchesOneThreadOnGeneratedMatrices) {
  std::uint64_t seed = 7;
  for (const bench::Kind kind : {bench::Kind::kTree, bench::Kind::kRandomMissing, bench::Kind::kAsymmetric,
                                 bench::Kind::kNearTies}) {
    for (const int n : {1, 2, 9, 70}) {
      const std::string one = MatrixText(bench::MatrixGenerator(n, kind, seed++));
      const std::string text = one + one + "3 trailing text";
      const std::string expected = OneThreadOutcome(text, 4);
      for (const unsigned threads : {2u, 4u})
        for (const std::size_t chunkBytes : {1, 2, 5, 33, 4096})
          EXPECT_EQ(OutcomeOnThreads(text, threads, chunkBytes, 4), expected)
              << bench::KindName(kind) << " n " << n << " threads " << threads << " chunk " << chunkBytes;
    }
  }
}

// Every input of the end-to-end tables, refused or not, reads the same;
// on several threads both in memory and from the file.
TEST(ParallelReading, MatchesOneThreadOnTheInputTables) {
  int inputs = 0;
  for (const char* directory : {TRITREE_MALFORMED_DIR, TRITREE_BAD_INPUT_DIR, TRITREE_CASES_DIR}) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      if (entry.path().extension() != ".in") continue;
      ++inputs;
      std::ifstream file(entry.path(), std::ios::binary);
      const std::string text{std::istreambuf_iterator<char>(file), {}};
      const std::string expected = OneThreadOutcome(text, 2);
      for (const std::size_t chunkBytes : {1, 3, 64})
        EXPECT_EQ(OutcomeOnThreads(text, 3, chunkBytes, 2), expected) << entry.path() << " chunk " << chunkBytes;
      std::FILE* stream = std::fopen(entry.path().c_str(), "rb");
      ASSERT_NE(stream, nullptr);
      ReadOptions options;
      options.threads = 2;
      options.chunkBytes = 7;
      MatrixReader reader(stream, options);
      EXPECT_EQ(ReadOutcome(reader, 2), expected) << entry.path() << " from the file";
      std::fclose(stream);
    }
  }
  EXPECT_GE(inputs, 50);  // the directories were found
}

}  // namespace
}  // namespace tritree
