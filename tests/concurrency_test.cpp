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
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "matrix_generator.h"
#include "core/distance_storage.h"
#include "methods/joining/neighbor_joining.h"
#include "methods/tree_of.h"
#include "tritree/build.h"
#include "tritree/read.h"
#include "tritree/thread_pool.h"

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

// A long Yt phase shares its rescoring out among the build's threads, and
// a large Yt set the scan for the starting triple's bounds; the tree is
// the one of one thread, ties and groups of zeros included.
TEST(Concurrency, ATriangleBuildOnSeveralThreadsMatchesOneThread) {
  constexpr int kTaxa = 2600;  // enough unplaced taxa for the rescoring to be shared
  std::vector<std::string> names;
  for (int t = 0; t < kTaxa; ++t) names.push_back(std::string(1, 't').append(std::to_string(t)));
  for (const bench::Kind kind : {bench::Kind::kTree, bench::Kind::kTies, bench::Kind::kZeros,
                                 bench::Kind::kGroupNoise, bench::Kind::kDuplicates8}) {
    const DistanceMatrix matrix = DistanceMatrix::FromRows(names, bench::MatrixGenerator(kTaxa, kind, 3).Square());
    BuildOptions several;
    several.threads = 3;
    const TreeResult alone = BuildTree(matrix), shared = BuildTree(matrix, several);
    ASSERT_TRUE(alone.tree && shared.tree) << bench::KindName(kind);
    EXPECT_EQ(WriteNewick(*shared.tree), WriteNewick(*alone.tree)) << bench::KindName(kind);
  }
}

// The joining methods share out the work of their joins and searches on
// their threads. The tree and the messages are those of one thread, on
// kinds with ties, groups at distance 0 and missing distances, the exact
// tables of the incomplete case included.
std::vector<std::string> TaxonNames(int n) {
  std::vector<std::string> names;
  for (int t = 0; t < n; ++t) names.push_back(std::string(1, 't').append(std::to_string(t)));
  return names;
}

std::string Described(const TreeResult& result) {
  std::string text = result.tree ? WriteNewick(*result.tree) : "no tree";
  for (const Message& message : result.messages)
    text += '\n' + std::to_string(static_cast<int>(message.kind)) + ": " + message.text();
  return text;
}

TEST(Concurrency, JoiningOnSeveralThreadsMatchesOneThread) {
  struct Case {
    bench::Kind kind;
    int taxa;
    Method method;
  };
  constexpr Case kCases[] = {
      {bench::Kind::kTree, 200, Method::kNeighborJoining},
      {bench::Kind::kNearTies, 200, Method::kNeighborJoining},
      {bench::Kind::kTies, 200, Method::kBioNJ},
      {bench::Kind::kDuplicates8, 200, Method::kNeighborJoining},
      {bench::Kind::kGroupTies, 200, Method::kMinimumVariance},
      {bench::Kind::kTwoValues, 200, Method::kMinimumVariance},
      {bench::Kind::kRandomMissing, 200, Method::kBioNJ},
      {bench::Kind::kBlockMissing, 200, Method::kNeighborJoining},
  };
  // Pieces small enough that a few hundred taxa make many of them; the
  // sizes of the build itself share out only the joins of large matrices.
  NeighborJoining::Sharing small;
  small.nodesEach = 16;
  small.sharedNodes = 48;
  small.searchRowsEach = 8;
  const auto outcome = [&](const DistanceMatrix& matrix, Method method, unsigned threads) {
    BuildOptions options;
    options.method = method;
    options.threads = threads;
    NeighborJoining joining(matrix, options, small);
    return Described(TreeOf(joining, joining.Run()));
  };
  for (const Case& c : kCases) {
    const DistanceMatrix matrix =
        DistanceMatrix::FromRows(TaxonNames(c.taxa), bench::MatrixGenerator(c.taxa, c.kind, 5).Square());
    const std::string alone = outcome(matrix, c.method, 1);
    for (const unsigned threads : {2u, 3u, 8u})
      EXPECT_EQ(outcome(matrix, c.method, threads), alone)
          << bench::KindName(c.kind) << ' ' << c.taxa << ' ' << NameOf(c.method) << " threads " << threads;
  }
  // MVR-fill's two rounds, through the library's entry, at the build's own
  // sizes.
  const int taxa = 150;
  const DistanceMatrix matrix = DistanceMatrix::FromRows(
      TaxonNames(taxa), bench::MatrixGenerator(taxa, bench::Kind::kRandomMissing, 6).Square());
  BuildOptions options;
  options.method = Method::kFilledMinimumVariance;
  const std::string alone = Described(BuildTree(matrix, options));
  for (const unsigned threads : {2u, 3u, 8u}) {
    options.threads = threads;
    EXPECT_EQ(Described(BuildTree(matrix, options)), alone) << "mvr-fill threads " << threads;
  }
}

// A build's progress: told on the calling thread, at most a hundred times,
// the count done rising to the total; the same tree with it and without it,
// on one thread or several (the triangle's rescoring and the joins shared
// on a pool). What the callback throws stops the build and reaches the
// caller, and the pool serves the next build.
TEST(Concurrency, ProgressIsToldOnTheCallingThreadAndChangesNothing) {
  struct Case {
    Method method;
    int taxa;
    bench::Kind kind;
  };
  // The triangle's Yt set large enough for its rescoring to be shared.
  constexpr Case kCases[] = {{Method::kTriangle, 2600, bench::Kind::kTree},
                             {Method::kTriangle, 300, bench::Kind::kRandomMissing},
                             {Method::kNeighborJoining, 300, bench::Kind::kRandomMissing},
                             {Method::kBioNJ, 300, bench::Kind::kTree},
                             {Method::kMinimumVariance, 300, bench::Kind::kRandomMissing},
                             {Method::kFilledMinimumVariance, 300, bench::Kind::kRandomMissing}};
  ThreadPool pool(3);
  struct Stop {};
  for (const Case& c : kCases) {
    const DistanceMatrix matrix =
        DistanceMatrix::FromRows(TaxonNames(c.taxa), bench::MatrixGenerator(c.taxa, c.kind, 7).Square());
    const std::string where = std::string(NameOf(c.method)) + ' ' + std::string(bench::KindName(c.kind));
    BuildOptions options;
    options.method = c.method;
    const std::string alone = Described(BuildTree(matrix, options));
    std::vector<std::pair<int, int>> told;
    bool elsewhere = false;
    const std::thread::id caller = std::this_thread::get_id();
    options.progress = [&](int done, int total) {
      told.emplace_back(done, total);
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
    };
    options.pool = &pool;
    EXPECT_EQ(Described(BuildTree(matrix, options)), alone) << where;
    EXPECT_FALSE(elsewhere) << where;
    ASSERT_FALSE(told.empty()) << where;
    EXPECT_LE(told.size(), 100u) << where;
    const int total = told.back().second;
    EXPECT_EQ(told.back().first, total) << where;
    for (std::size_t k = 0; k < told.size(); ++k) {
      EXPECT_EQ(told[k].second, total) << where;
      if (k > 0) {
        EXPECT_GT(told[k].first, told[k - 1].first) << where;
      }
    }
    const CompletionResult completed = CompleteMatrix(matrix, options);
    EXPECT_TRUE(completed.matrix) << where;

    options.progress = [&](int done, int toDo) {
      if (2 * done > toDo) throw Stop{};
    };
    EXPECT_THROW(BuildTree(matrix, options), Stop) << where;
    EXPECT_THROW(CompleteMatrix(matrix, options), Stop) << where;
    options.progress = {};
    EXPECT_EQ(Described(BuildTree(matrix, options)), alone) << where;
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
      text += tritree::DistanceStorage::SinglePrecision(*matrix) ? "\n" : " wide\n";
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

// The entry points that can read on several threads.
enum class EntryPoint { kReadMatrixOfFile, kReadMatrixFile, kMatrixReaderOfFile, kMatrixReaderOfText };

struct Reading {
  std::string outcome;                   // the first matrix or the error, as ReadOutcome tells it
  std::set<std::uint64_t> progressHeard;  // the positions that progress reported
};

Reading ReadThrough(EntryPoint entry, const std::string& text, const std::filesystem::path& path,
                    ReadOptions options) {
  Reading reading;
  options.progress = [&reading](std::uint64_t position) { reading.progressHeard.insert(position); };
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
  }
  std::FILE* const stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) return {"cannot open " + path.string(), {}};
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(stream, std::fclose);
  // The matrices that ReadMatrix hands back go through a reader of their
  // own text for the outcome to be told the same way.
  const auto outcomeOf = [](const auto& read) {
    try {
      const DistanceMatrix matrix = read();
      std::string written = std::to_string(matrix.size()) + "\n";
      for (int i = 0; i < matrix.size(); ++i) {
        written += matrix.names()[static_cast<std::size_t>(i)];
        for (int j = 0; j < matrix.size(); ++j) written += ' ' + (i == j ? "0" : std::to_string(matrix(i, j)));
        written += '\n';
      }
      return written + (matrix.averaged() ? "averaged" : "") +
             (DistanceStorage::SinglePrecision(matrix) ? "" : " wide");
    } catch (const InputError& error) {
      return std::string("error: ") + error.what() + " at " + std::to_string(error.record()) + ' ' + error.name() +
             ' ' + std::to_string(error.distance());
    }
  };
  switch (entry) {
    case EntryPoint::kReadMatrixOfFile:
      reading.outcome = outcomeOf([&] { return ReadMatrix(stream, options); });
      break;
    case EntryPoint::kReadMatrixFile:
      reading.outcome = outcomeOf([&] { return ReadMatrixFile(path, options); });
      break;
    case EntryPoint::kMatrixReaderOfFile: {
      MatrixReader reader(stream, options);
      reading.outcome = ReadOutcome(reader, 1);
      break;
    }
    case EntryPoint::kMatrixReaderOfText: {
      MatrixReader reader = MatrixReader::OfText(text, options);
      reading.outcome = ReadOutcome(reader, 1);
      break;
    }
  }
  return reading;
}

// Each entry point that reads a file or a text in memory takes its threads,
// its pieces and its layout from the options, and reports progress. The
// matrix, or the error, is the same on one thread and on three. The text
// is short, and one thread reads it whole in one block; the parallel reader
// reads the records in pieces of their own, and puts the reader, and so the
// progress, where they end.
TEST(ParallelReading, EveryEntryPointHonoursItsOptions) {
  std::string square = "60\n";
  for (int i = 0; i < 60; ++i) {
    square.append(1, 't').append(std::to_string(i));
    for (int j = 0; j < 60; ++j) square.append(1, ' ').append(std::to_string(i == j ? 0.0 : (i + j) * 0.5));
    square += '\n';
  }
  const std::uint64_t recordsEnd = square.size() - 1;
  std::string refused = square;
  refused.insert(refused.find("t40") + 3, " 1e400");
  struct Case {
    const char* what;
    std::string text;
    Layout layout;
    bool readInPieces;  // by the parallel reader, on three threads
  };
  const Case cases[] = {
      {"square", square + "trailing words\n", Layout::kSquare, true},
      {"refused", refused, Layout::kSquare, false},
      {"lower", "3\nA\nB 1\nC 2 3\n", Layout::kLower, false},
      {"upper", "3\nA 1 2\nB 3\nC\n", Layout::kUpper, false},
  };
  const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "tritree_entry_points.txt";
  for (const EntryPoint entry : {EntryPoint::kReadMatrixOfFile, EntryPoint::kReadMatrixFile,
                                 EntryPoint::kMatrixReaderOfFile, EntryPoint::kMatrixReaderOfText}) {
    for (const Case& c : cases) {
      const std::string where = std::string(c.what) + " through entry point " + std::to_string(static_cast<int>(entry));
      ReadOptions options;
      options.layout = c.layout;
      options.chunkBytes = 100;
      const Reading alone = ReadThrough(entry, c.text, path, options);
      options.threads = 3;
      const Reading shared = ReadThrough(entry, c.text, path, options);
      EXPECT_EQ(shared.outcome, alone.outcome) << where;
      EXPECT_EQ(alone.outcome.find("error") == std::string::npos, c.what != std::string("refused"))
          << where << ": " << alone.outcome;
      EXPECT_FALSE(alone.progressHeard.empty()) << where;
      EXPECT_FALSE(shared.progressHeard.empty()) << where;
      EXPECT_FALSE(alone.progressHeard.contains(recordsEnd)) << where;
      EXPECT_EQ(shared.progressHeard.contains(recordsEnd), c.readInPieces) << where;
    }
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace tritree
