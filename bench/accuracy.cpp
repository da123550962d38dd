// Accuracy on random trees with known truth: how many splits the triangle
// tree gets wrong, and, where quicktree is installed, how many the pipeline
// tritree-complete | quicktree (neighbor joining) gets wrong, over noise
// levels and fractions of missing distances, missing at random or in
// blocks. Prints a Markdown table of normalised Robinson-Foulds distances.
//
// Usage: tritree_accuracy [replicates [taxa [seed]]]

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "random_tree.h"
#include "tree_compare.h"

namespace {

using tritree::RandomTree;
using Matrix = std::vector<std::vector<double>>;

struct Setting {
  double noise;
  double missing;
  bool blocks;
};

// Each distance times 1 + noise * a standard normal deviate, kept at 0 or
// above; both cells of a pair get the same value.
Matrix Noisy(const Matrix& truth, double noise, std::mt19937& random) {
  std::normal_distribution<double> deviate(0.0, 1.0);
  Matrix noisy = truth;
  for (std::size_t i = 0; i < noisy.size(); ++i)
    for (std::size_t j = i + 1; j < noisy.size(); ++j)
      noisy[i][j] = noisy[j][i] = std::max(0.0, truth[i][j] * (1.0 + noise * deviate(random)));
  return noisy;
}

void Remove(Matrix& matrix, std::size_t i, std::size_t j) {
  matrix[i][j] = matrix[j][i] = -1.0;
}

// Each pair missing with probability `fraction`.
void RemoveAtRandom(Matrix& matrix, double fraction, std::mt19937& random) {
  std::bernoulli_distribution missing(fraction);
  for (std::size_t i = 0; i < matrix.size(); ++i)
    for (std::size_t j = i + 1; j < matrix.size(); ++j)
      if (missing(random)) Remove(matrix, i, j);
}

// The taxa fall into random groups of ten, as data from separate sources
// would; every distance between two groups goes missing together, group
// pair after group pair, until `fraction` of all pairs are missing.
void RemoveInBlocks(Matrix& matrix, double fraction, std::mt19937& random) {
  constexpr std::size_t kGroupSize = 10;
  const std::size_t n = matrix.size();
  std::vector<std::size_t> taxa(n);
  std::iota(taxa.begin(), taxa.end(), 0);
  std::shuffle(taxa.begin(), taxa.end(), random);
  const std::size_t groups = (n + kGroupSize - 1) / kGroupSize;
  std::vector<std::pair<std::size_t, std::size_t>> groupPairs;
  for (std::size_t a = 0; a < groups; ++a)
    for (std::size_t b = a + 1; b < groups; ++b) groupPairs.emplace_back(a, b);
  std::shuffle(groupPairs.begin(), groupPairs.end(), random);
  const double target = fraction * static_cast<double>(n * (n - 1) / 2);
  double removed = 0;
  for (const auto& [a, b] : groupPairs) {
    if (removed >= target) break;
    for (std::size_t x = a * kGroupSize; x < std::min(n, (a + 1) * kGroupSize); ++x)
      for (std::size_t y = b * kGroupSize; y < std::min(n, (b + 1) * kGroupSize); ++y) {
        Remove(matrix, taxa[x], taxa[y]);
        ++removed;
      }
  }
}

// tritree's input format; distances as they would be read, at single precision.
void WriteInput(const std::filesystem::path& path, const Matrix& matrix,
                const std::vector<std::string>& names) {
  std::ofstream out(path);
  out << matrix.size() << '\n';
  char text[32];
  for (std::size_t i = 0; i < matrix.size(); ++i) {
    out << names[i];
    for (double d : matrix[i]) {
      const auto end = std::to_chars(text, text + sizeof text, static_cast<float>(d)).ptr;
      out << ' ' << std::string_view(text, static_cast<std::size_t>(end - text));
    }
    out << '\n';
  }
}

// Standard output of a shell command; its standard error is dropped.
std::string Run(const std::string& command) {
  std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  std::string output;
  char block[1 << 16];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;)
    output.append(block, got);
  pclose(pipe);
  return output;
}

std::string Quoted(const std::filesystem::path& path) {
  std::string quoted(1, '\'');
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

// The completed matrix restricted to the taxa of `placed`: those left out
// keep missing distances, and neighbor joining needs every distance.
std::string OnlyPlaced(const std::string& completed, const tritree::Tree& placed) {
  std::set<std::string> keep;
  for (int leaf : placed.leaves()) keep.insert(placed.node(leaf).name);
  std::istringstream in(completed);
  std::size_t n = 0;
  in >> n;
  std::vector<std::string> names(n);
  std::vector<std::vector<std::string>> texts(n, std::vector<std::string>(n));
  for (std::size_t i = 0; i < n; ++i) {
    in >> names[i];
    for (std::string& text : texts[i]) in >> text;
  }
  std::ostringstream out;
  out << keep.size() << '\n';
  for (std::size_t i = 0; i < n; ++i) {
    if (!keep.contains(names[i])) continue;
    out << names[i];
    for (std::size_t j = 0; j < n; ++j)
      if (keep.contains(names[j])) out << ' ' << texts[i][j];
    out << '\n';
  }
  return out.str();
}

// The tree that a program printed, if it printed one (after any notices).
std::optional<tritree::Tree> PrintedTree(const std::string& output) {
  const std::size_t start = output.find('(');
  if (start == std::string::npos) return std::nullopt;
  return tritree::ParseNewick(output.substr(start));
}

struct Scores {
  std::vector<double> triangle, pipeline;
  std::vector<double> complete;  // neighbor joining with nothing missing
  std::vector<double> unplaced;  // fraction of the taxa left out
};

double Median(std::vector<double> values) {
  if (values.empty()) return -1.0;
  std::sort(values.begin(), values.end());
  const std::size_t m = values.size() / 2;
  return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

double Mean(const std::vector<double>& values) {
  if (values.empty()) return -1.0;
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

std::string Figure(double value) {
  if (value < 0) return "n/a";
  char text[16];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string MedianAndMean(const std::vector<double>& values) {
  return Figure(Median(values)) + " (" + Figure(Mean(values)) + ")";
}

class Bench {
 public:
  Bench(int taxa, bool withQuicktree, const std::filesystem::path& work)
      : taxa_(taxa), withQuicktree_(withQuicktree), work_(work) {}

  void Replicate(const Setting& setting, std::mt19937& random, Scores& scores) const {
    const RandomTree tree = tritree::GrowRandomTree(taxa_, 0.05, 1.0, random);
    const tritree::Tree truth = tritree::ParseNewick(tree.newick);
    Matrix matrix = Noisy(tree.distance, setting.noise, random);
    if (withQuicktree_) scores.complete.push_back(JoinedDistance(matrix, tree.names, truth));
    if (setting.blocks)
      RemoveInBlocks(matrix, setting.missing, random);
    else
      RemoveAtRandom(matrix, setting.missing, random);
    const std::filesystem::path input = work_ / "input.txt";
    WriteInput(input, matrix, tree.names);

    const std::optional<tritree::Tree> triangle =
        PrintedTree(Run(std::string(TRITREE_PROGRAM) + " " + Quoted(input)));
    if (!triangle) return;  // no tree at all: counted in neither column
    scores.triangle.push_back(tritree::RobinsonFoulds(*triangle, truth).Normalised());
    scores.unplaced.push_back(1.0 - static_cast<double>(triangle->leaves().size()) / taxa_);
    if (!withQuicktree_) return;

    const std::filesystem::path completed = work_ / "completed.txt";
    std::ofstream(completed) << OnlyPlaced(
        Run(std::string(TRITREE_COMPLETE_PROGRAM) + " " + Quoted(input)), *triangle);
    scores.pipeline.push_back(Joined(completed, truth));
  }

 private:
  // The distance to the truth of quicktree's tree for a matrix file; 1, the
  // largest, when it printed none.
  static double Joined(const std::filesystem::path& matrix, const tritree::Tree& truth) {
    const std::optional<tritree::Tree> joined =
        PrintedTree(Run("quicktree -in m -out t " + Quoted(matrix)));
    return joined ? tritree::RobinsonFoulds(*joined, truth).Normalised() : 1.0;
  }

  double JoinedDistance(const Matrix& matrix, const std::vector<std::string>& names,
                        const tritree::Tree& truth) const {
    const std::filesystem::path full = work_ / "full.txt";
    WriteInput(full, matrix, names);
    return Joined(full, truth);
  }

  int taxa_;
  bool withQuicktree_;
  std::filesystem::path work_;
};

}  // namespace

int main(int argc, char** argv) {
  const int replicates = argc > 1 ? std::atoi(argv[1]) : 20;
  const int taxa = argc > 2 ? std::atoi(argv[2]) : 200;
  const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1;
  const bool withQuicktree = std::system("command -v quicktree >/dev/null 2>&1") == 0;
  const std::filesystem::path work = std::filesystem::temp_directory_path() /
                                     ("tritree_accuracy." + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  const Bench bench(taxa, withQuicktree, work);

  std::printf("%d taxa, %d replicates, seed %u; normalised Robinson-Foulds distance to the true "
              "tree, median (mean)\n\n",
              taxa, replicates, seed);
  std::printf("| noise | missing | pattern | taxa left out | triangle tree | completion + NJ "
              "| NJ, nothing missing |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  std::mt19937 random(seed);
  for (double noise : {0.0, 0.05, 0.2})
    for (double missing : {0.1, 0.3})
      for (bool blocks : {false, true}) {
        Scores scores;
        for (int r = 0; r < replicates; ++r) bench.Replicate({noise, missing, blocks}, random, scores);
        const std::string absent = "quicktree not installed";
        std::printf("| %.2f | %.1f | %s | %s | %s | %s | %s |\n", noise, missing,
                    blocks ? "blocks" : "random", Figure(Mean(scores.unplaced)).c_str(),
                    MedianAndMean(scores.triangle).c_str(),
                    (withQuicktree ? MedianAndMean(scores.pipeline) : absent).c_str(),
                    (withQuicktree ? MedianAndMean(scores.complete) : absent).c_str());
        std::fflush(stdout);
      }
  std::filesystem::remove_all(work);
}
