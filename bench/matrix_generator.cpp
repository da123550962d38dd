#include "matrix_generator.h"

#include <array>
#include <cmath>

namespace tritree::bench {
namespace {

constexpr std::array<std::pair<Kind, std::string_view>, 21> kNames{{
    {Kind::kExact, "exact"},
    {Kind::kTree, "tree"},
    {Kind::kRandomMissing, "missing"},
    {Kind::kBlockMissing, "blocks"},
    {Kind::kTies, "ties"},
    {Kind::kAllEqual, "equal"},
    {Kind::kNearTies, "neartie"},
    {Kind::kZeros, "zeros"},
    {Kind::kFallback, "fallback"},
    {Kind::kAsymmetric, "asymmetric"},
    {Kind::kNonMetric, "nonmetric"},
    {Kind::kGroups, "groups"},
    {Kind::kGroupNoise, "groupnoise"},
    {Kind::kGroupTies, "groupties"},
    {Kind::kGroupBlocks, "groupblocks"},
    {Kind::kIdentical, "identical"},
    {Kind::kTwins, "twins"},
    {Kind::kDuplicates8, "dup8"},
    {Kind::kDuplicates64, "dup64"},
    {Kind::kHalfDuplicates, "halfdup"},
    {Kind::kTwoValues, "twovalues"},
}};

// splitmix64: a fixed, portable mixing of 64 bits.
std::uint64_t Mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

double UnitInterval(std::uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1p-53; }

// The kinds whose distances come from a tree: one of n leaves, or for
// kGroupNoise one leaf per group.
bool TreeBased(Kind kind) {
  return kind != Kind::kTies && kind != Kind::kAllEqual && kind != Kind::kNearTies &&
         kind != Kind::kFallback && kind != Kind::kNonMetric && kind != Kind::kGroups &&
         kind != Kind::kGroupTies && kind != Kind::kGroupBlocks && kind != Kind::kIdentical &&
         kind != Kind::kTwoValues;
}

// The kinds of identical groups over a tree of groups.
bool Duplicated(Kind kind) {
  return kind == Kind::kTwins || kind == Kind::kDuplicates8 || kind == Kind::kDuplicates64 ||
         kind == Kind::kHalfDuplicates;
}

constexpr int kLargestDuplicateGroup = 50;

constexpr int kGroups = 4;
constexpr int kNoisyGroups = 4;
constexpr int kTiedGroups = 24;
constexpr double kMissingShare = 0.10;
constexpr double kNoise = 0.02;

}  // namespace

std::string_view KindName(Kind kind) {
  for (const auto& [k, name] : kNames)
    if (k == kind) return name;
  return "?";
}

bool KindFromName(std::string_view name, Kind& kind) {
  for (const auto& [k, known] : kNames) {
    if (known == name) {
      kind = k;
      return true;
    }
  }
  return false;
}

std::vector<Kind> AllKinds() {
  std::vector<Kind> kinds;
  for (const auto& entry : kNames) kinds.push_back(entry.first);
  return kinds;
}

// Leaves join one at a time, each splitting an edge chosen at random; then
// every edge gets its length.
MatrixGenerator::MatrixGenerator(int n, Kind kind, std::uint64_t seed)
    : n_(n), kind_(kind), seed_(Mix(seed)), leaves_(kind == Kind::kGroupNoise ? kNoisyGroups : n) {
  if (Duplicated(kind)) AssignDuplicates();
  if (!TreeBased(kind) || leaves_ < 2) return;
  n = leaves_;
  const int root = n;
  parent_.assign(static_cast<std::size_t>(2 * n - 1), -1);
  parent_[0] = parent_[1] = root;
  int nextInternal = n + 1;
  std::uint64_t state = seed_;
  for (int leaf = 2; leaf < n; ++leaf) {
    // Every node but the root has an edge; pick one of those made so far.
    state = Mix(state);
    const int edges = leaf + (nextInternal - n - 1);
    int chosen = static_cast<int>(state % static_cast<std::uint64_t>(edges));
    const int splitNode = chosen < leaf ? chosen : n + 1 + (chosen - leaf);
    const int w = nextInternal++;
    parent_[w] = parent_[splitNode];
    parent_[splitNode] = w;
    parent_[leaf] = w;
  }
  length_.assign(parent_.size(), 0.0);
  neighbours_.assign(parent_.size(), {});
  for (std::size_t v = 0; v < parent_.size(); ++v) {
    if (parent_[v] < 0) continue;
    state = Mix(state);
    // A whole number of 2^-30: every path length is then summed exactly, in
    // whichever order, so that d(i, j) and d(j, i) agree to the last bit.
    double length = std::ldexp(std::round(std::ldexp(0.001 + 0.099 * UnitInterval(state), 30)), -30);
    if (kind == Kind::kExact) length = static_cast<double>(1 + state % 8) / 64;
    if (kind == Kind::kZeros && (state >> 7) % 2 == 0) length = 0;
    length_[v] = length;
    neighbours_[v].push_back(parent_[v]);
    neighbours_[static_cast<std::size_t>(parent_[v])].push_back(static_cast<int>(v));
  }
}

// Groups of the size of the kind, numbered by their first taxon; for
// kHalfDuplicates, groups of 1 to 50 until half the taxa are placed, the
// rest alone, then the taxa shuffled. The groups are the tree's leaves.
void MatrixGenerator::AssignDuplicates() {
  const int size = kind_ == Kind::kTwins ? 2 : kind_ == Kind::kDuplicates8 ? 8 : kind_ == Kind::kDuplicates64 ? 64 : 0;
  duplicateGroup_.assign(static_cast<std::size_t>(n_), 0);
  std::uint64_t state = seed_ ^ 0x5bd1e995;
  int group = 0;
  for (int i = 0; i < n_; ++group) {
    int take = size;
    if (size == 0) {
      state = Mix(state);
      take = 2 * i < n_ ? 1 + static_cast<int>(state % kLargestDuplicateGroup) : 1;
    }
    for (int k = 0; k < take && i < n_; ++k) duplicateGroup_[static_cast<std::size_t>(i++)] = group;
  }
  if (size == 0)
    for (int i = n_ - 1; i > 0; --i) {
      state = Mix(state);
      std::swap(duplicateGroup_[static_cast<std::size_t>(i)],
                duplicateGroup_[static_cast<std::size_t>(state % static_cast<std::uint64_t>(i + 1))]);
    }
  leaves_ = group;
}

double MatrixGenerator::Uniform(std::uint64_t salt, int i, int j) const {
  return UnitInterval(Mix(seed_ ^ Mix(salt ^ (static_cast<std::uint64_t>(i) << 32 |
                                              static_cast<std::uint32_t>(j)))));
}

double MatrixGenerator::Noisy(double d, int i, int j) const {
  if (kind_ == Kind::kExact || kind_ == Kind::kZeros) return d;
  // The asymmetric kind draws each triangle's noise on its own.
  const int a = kind_ == Kind::kAsymmetric ? i : std::min(i, j);
  const int b = kind_ == Kind::kAsymmetric ? j : std::max(i, j);
  return d * (1 + kNoise * (2 * Uniform(1, a, b) - 1));
}

bool MatrixGenerator::Missing(int i, int j) const {
  const int a = std::min(i, j), b = std::max(i, j);
  if (kind_ == Kind::kRandomMissing || kind_ == Kind::kNearTies) return Uniform(2, a, b) < kMissingShare;
  if (kind_ != Kind::kBlockMissing) return false;
  // Taxa whose draw falls in the first 5% know everybody.
  const double ga = Uniform(3, a, a), gb = Uniform(3, b, b);
  if (ga < 0.05 || gb < 0.05) return false;
  return static_cast<int>(ga * kGroups) != static_cast<int>(gb * kGroups);
}

void MatrixGenerator::TreeDistances(int i, std::vector<double>& row) const {
  std::vector<std::pair<int, int>> stack{{i, -1}};
  std::vector<double> along(parent_.size(), 0.0);
  while (!stack.empty()) {
    const auto [v, from] = stack.back();
    stack.pop_back();
    if (v < leaves_) row[static_cast<std::size_t>(v)] = along[static_cast<std::size_t>(v)];
    for (int u : neighbours_[static_cast<std::size_t>(v)]) {
      if (u == from) continue;
      // The edge between v and u belongs to whichever of them is the child.
      const int child = parent_[static_cast<std::size_t>(u)] == v ? u : v;
      along[static_cast<std::size_t>(u)] =
          along[static_cast<std::size_t>(v)] + length_[static_cast<std::size_t>(child)];
      stack.emplace_back(u, v);
    }
  }
}

// Contiguous thirds for the three-group kinds, a random draw for the
// others.
int MatrixGenerator::Group(int i) const {
  if (kind_ == Kind::kGroups || kind_ == Kind::kGroupBlocks) return static_cast<int>(3LL * i / n_);
  return static_cast<int>((kind_ == Kind::kGroupNoise ? kNoisyGroups : kTiedGroups) * Uniform(8, i, i));
}

// The three-group kinds: 1 between neighbouring groups, 10 (or, for
// kGroupBlocks, missing) between the first and the third.
double MatrixGenerator::BetweenThreeGroups(int gi, int gj) const {
  if (gi + gj != 2) return 1;
  return kind_ == Kind::kGroupBlocks ? -1 : 10;
}

void MatrixGenerator::Row(int i, std::vector<double>& row) const {
  row.assign(static_cast<std::size_t>(n_), 0.0);
  const bool grouped = kind_ == Kind::kGroups || kind_ == Kind::kGroupNoise || kind_ == Kind::kGroupTies ||
                       kind_ == Kind::kGroupBlocks;
  std::vector<double> fromGroup;
  if (kind_ == Kind::kGroupNoise) {
    fromGroup.resize(static_cast<std::size_t>(leaves_));
    TreeDistances(Group(i), fromGroup);
  } else if (Duplicated(kind_)) {
    const int own = duplicateGroup_[static_cast<std::size_t>(i)];
    fromGroup.assign(static_cast<std::size_t>(leaves_), 0.0);
    if (leaves_ >= 2) TreeDistances(own, fromGroup);
    for (int j = 0; j < n_; ++j) {
      const int other = duplicateGroup_[static_cast<std::size_t>(j)];
      // The noise of a pair of groups, the same for each of their taxa.
      const double d = own == other ? 0 : Noisy(fromGroup[static_cast<std::size_t>(other)], own, other);
      row[static_cast<std::size_t>(j)] = static_cast<float>(d);
    }
    return;
  } else if (TreeBased(kind_) && n_ >= 2) {
    TreeDistances(i, row);
  }
  for (int j = 0; j < n_; ++j) {
    double& d = row[static_cast<std::size_t>(j)];
    if (j == i || (grouped && Group(i) == Group(j))) {
      d = 0;
      continue;
    }
    const int a = std::min(i, j), b = std::max(i, j);
    switch (kind_) {
      case Kind::kGroups:
      case Kind::kGroupBlocks: d = BetweenThreeGroups(Group(i), Group(j)); break;
      case Kind::kGroupNoise: d = Noisy(fromGroup[static_cast<std::size_t>(Group(j))], i, j); break;
      case Kind::kGroupTies: d = 1 + static_cast<int>(3 * Uniform(4, a, b)); break;
      case Kind::kTies: d = 1 + static_cast<int>(3 * Uniform(4, a, b)); break;
      case Kind::kAllEqual: d = 1; break;
      case Kind::kIdentical: d = 0; break;
      case Kind::kTwoValues: d = 1 + static_cast<int>(2 * Uniform(9, a, b)); break;
      case Kind::kNearTies: d = 1 + static_cast<int>(9 * Uniform(7, a, b)) * 0x1p-22; break;
      case Kind::kFallback: d = a % 2 == b % 2 ? 0 : 1 + 9 * Uniform(5, a, b); break;
      case Kind::kNonMetric: d = 0.1 + 9.9 * Uniform(6, a, b); break;
      default: d = Noisy(d, i, j);
    }
    if (Missing(i, j)) d = -1;
    d = static_cast<float>(d);
  }
}

std::vector<std::vector<double>> MatrixGenerator::Square() const {
  std::vector<std::vector<double>> square(static_cast<std::size_t>(n_));
  for (int i = 0; i < n_; ++i) Row(i, square[static_cast<std::size_t>(i)]);
  return square;
}

}  // namespace tritree::bench
