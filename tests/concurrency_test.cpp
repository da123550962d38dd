// Builds share no state: trees of different matrices built on several
// threads at once, by every method, are exactly those built one after
// another.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "matrix_generator.h"
#include "tritree/build.h"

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
      text += (message.stream == Message::Stream::kOutput ? "\nout: " : "\nerr: ") + message.text;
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

}  // namespace
}  // namespace tritree
