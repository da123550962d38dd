// Accuracy from alignments with known truth: simulated supermatrices whose
// taxa lack some of the genes, their distances under tritree's treatments
// of the pairs that cannot be measured, fed to every method of the library,
// against the numbers other programs put in place of those pairs, scored by
// the normalised Robinson-Foulds distance to the true tree.
//
// Protocol, for each cell (taxa, alphabet, branch-length scale, share of
// genes missing) and replicate:
// - The true tree is grown as in tritree_accuracy (GrowRandomTreeShape, a
//   Yule process), every branch length uniform on [0.01, 0.1) times the
//   cell's scale.
// - The alignment (SimulateAlignment): DNA under Kimura's two-parameter
//   model with transitions 4 times as fast as each transversion, or protein
//   under LG; 1,000 sites in 5 to 20 genes; each taxon lacks
//   each gene with the cell's probability (its sites gaps), keeping one at
//   least. With --gamma, rates across sites follow a gamma distribution of
//   that shape, and the distances are corrected with it.
// - Distances: tritree::ComputeDistances under the simulated model (K2P, or
//   maximum likelihood under LG). A pair that shares fewer sites than the
//   minimum (1: none shared) is missing; a pair whose distance is undefined
//   (saturated) is missing, or capped at 5, or (auto) missing while at most
//   a fifth of the pairs are saturated and capped beyond.
// - tritree's treatments: each minimum of shared sites of --min-sites times
//   each treatment of the saturated pairs, built with each method of the
//   library; mvr and mvr-fill weigh each distance by the variance that
//   ComputeDistances gives from the pair's comparable sites, as tritree
//   --alignment does (a capped pair's from the cap). With every shared site
//   kept (minimum 1), each treatment also with the trees of the joining
//   methods refined by interchanges (BuildOptions::refine, "+ nni").
// - The substitutes that other programs use, on the pairs with no shared
//   site and the saturated ones (minimum 1), built with bionj and nj: the
//   mean of the known distances; 5 (as FastME caps); 9 (as IQ-TREE); twice
//   the largest known distance (as quicktree and rapidNJ do for saturated
//   pairs); 0 for a pair with no shared site and twice the largest for a
//   saturated one (rapidNJ's Jukes-Cantor code); and the sequences removed,
//   most pairs without a shared site first, until every pair shares one
//   (decenttree), the saturated pairs then twice the largest.
// - Score: the Robinson-Foulds distance over the taxa that both trees hold,
//   over its largest value 2(m - 3); a build that gives no tree scores 1.
//   The triangle tree is scored on the taxa it placed, and a tree of removed
//   sequences on those kept: neither is charged for the taxa it lacks.
//
// Each replicate draws its tree, then its alignment, from a generator seeded
// with (seed, taxa, alphabet, scale, missing share, replicate), so that a
// cell's figures do not change with the other cells or the threads. The
// replicates run on the threads, one a piece, each build on one thread.
//
// Prints to standard output, in Markdown: the mean over the cells of each
// group of every treatment and method, ranked on the gappy cells, with its
// ratio to the best substitute and its worst cell against it; then a row
// per cell for the default pipeline (--default) against the substitutes.
//
// Usage: tritree_alignment_accuracy [--taxa 100,400] [--alphabets dna,protein]
//          [--missing 0,30,60] [--replicates 20] [--seed 1] [--threads N]
//          [--min-sites 1,75,150] [--gamma SHAPE] [--sites 1000]
//          [--default missing,1,mvr-fill+nni]

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "option_words.h"
#include "random_tree.h"
#include "sequence_simulator.h"
#include "tree_compare.h"
#include "tree_moves.h"
#include "tritree/build.h"
#include "tritree/names.h"
#include "tritree/sequence_distances.h"
#include "tritree/thread_pool.h"
#include "tritree/usable_cpus.h"

namespace {

using tritree::bench::Split;

using tritree::Alphabet;
using tritree::Method;
using Rows = std::vector<std::vector<double>>;

constexpr double kShortestBranch = 0.01;
constexpr double kLongestBranch = 0.1;
constexpr double kMissing = -1.0;
constexpr double kCap = 5.0;
// Stands for a saturated pair in the distances the treatments start from:
// a cap that no measured distance reaches.
constexpr double kSaturatedMark = 1e4;

// ------------------------------------------------------------------ cells

struct Cell {
  int taxa;
  Alphabet alphabet;
  int scaleIndex;
  int missingPercent;
};

// The branch-length scales of each alphabet, from short to saturating:
// protein saturates later, as more of its sites stay unlike by chance.
const std::vector<double>& ScalesOf(Alphabet alphabet) {
  static const std::vector<double> dna{1, 2, 4};
  static const std::vector<double> protein{1, 5, 10};
  return alphabet == Alphabet::kDna ? dna : protein;
}

double ScaleOf(const Cell& cell) { return ScalesOf(cell.alphabet)[static_cast<std::size_t>(cell.scaleIndex)]; }

std::string Label(const Cell& cell) {
  char text[96];
  std::snprintf(text, sizeof text, "n=%d %s x%g %d%% genes missing", cell.taxa,
                cell.alphabet == Alphabet::kDna ? "DNA" : "protein", ScaleOf(cell), cell.missingPercent);
  return text;
}

std::mt19937 GeneratorFor(unsigned seed, const Cell& cell, int replicate) {
  std::seed_seq sequence{seed,
                         static_cast<unsigned>(cell.taxa),
                         static_cast<unsigned>(cell.alphabet),
                         static_cast<unsigned>(std::lround(ScaleOf(cell) * 1e3)),
                         static_cast<unsigned>(cell.missingPercent),
                         static_cast<unsigned>(replicate)};
  return std::mt19937(sequence);
}

// ---------------------------------------------------------------- columns

// What becomes of the saturated pairs: left missing, capped at 5, or
// left missing while they are at most kAutoShare of the pairs and capped
// beyond.
enum class Saturated { kMissing, kCapped, kAuto };
constexpr double kAutoShare = 0.2;

// A way from an alignment to a tree: one of tritree's treatments, or a
// substitute of another program, and a method.
struct Column {
  enum class Kind { kTritree, kMean, kFive, kNine, kTwiceLargest, kZeroOrTwice, kRemoved };
  Kind kind = Kind::kTritree;
  long minSites = 1;                       // tritree's only
  Saturated saturated = Saturated::kMissing;  // tritree's only
  Method method = Method::kTriangle;
  bool refined = false;  // the tree then refined by NNIs (tritree's only)
};

bool IsSubstitute(const Column& column) { return column.kind != Column::Kind::kTritree; }

std::string NameOf(const Column& column) {
  const std::string method = std::string(tritree::NameOf(column.method)) + (column.refined ? " + nni" : "");
  switch (column.kind) {
    case Column::Kind::kTritree:
      return std::string(column.saturated == Saturated::kMissing  ? "missing"
                         : column.saturated == Saturated::kCapped ? "cap 5"
                                                                  : "auto") +
             ", min " + std::to_string(column.minSites) + ", " + method;
    case Column::Kind::kMean: return "mean (substitute), " + method;
    case Column::Kind::kFive: return "5 (as FastME), " + method;
    case Column::Kind::kNine: return "9 (as IQ-TREE), " + method;
    case Column::Kind::kTwiceLargest: return "twice the largest (as quicktree), " + method;
    case Column::Kind::kZeroOrTwice: return "0 or twice the largest (as rapidNJ), " + method;
    case Column::Kind::kRemoved: return "sequences removed (as decenttree), " + method;
  }
  return method;
}

std::vector<Column> ColumnsFor(const std::vector<long>& minSites) {
  std::vector<Column> columns;
  for (long sites : minSites)
    for (Saturated saturated : {Saturated::kMissing, Saturated::kCapped, Saturated::kAuto})
      for (Method method : tritree::Methods())
        columns.push_back({Column::Kind::kTritree, sites, saturated, method});
  // The joining methods' trees refined, every shared site kept.
  for (Saturated saturated : {Saturated::kMissing, Saturated::kCapped, Saturated::kAuto})
    for (Method method : tritree::Methods())
      if (method != Method::kTriangle) columns.push_back({Column::Kind::kTritree, 1, saturated, method, true});
  for (Column::Kind kind : {Column::Kind::kMean, Column::Kind::kFive, Column::Kind::kNine,
                            Column::Kind::kTwiceLargest, Column::Kind::kZeroOrTwice,
                            Column::Kind::kRemoved})
    for (Method method : {Method::kBioNJ, Method::kNeighborJoining}) columns.push_back({kind, 1, Saturated::kMissing, method});
  return columns;
}

// ---------------------------------------------------------------- matrices

// The distances of ComputeDistances as full rows: missing pairs negative,
// saturated ones kSaturatedMark.
Rows RowsOf(const tritree::DistanceMatrix& matrix) {
  const auto n = static_cast<std::size_t>(matrix.size());
  Rows rows(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < matrix.size(); ++i)
    for (int j = i + 1; j < matrix.size(); ++j)
      rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
          rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = matrix(i, j);
  return rows;
}

bool IsSaturated(double d) { return d == kSaturatedMark; }
bool IsMeasured(double d) { return d >= 0 && !IsSaturated(d); }

// Every pair that is missing or saturated given `missing`, `saturated`.
Rows Replaced(Rows rows, double missing, double saturated) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < rows.size(); ++j) {
      if (i == j) continue;
      double& d = rows[i][j];
      if (d < 0) d = missing;
      else if (IsSaturated(d)) d = saturated;
    }
  return rows;
}

// The variances of ComputeDistances for the rows after Replaced: none
// where a pair is missing, and for a saturated pair given a distance r in
// place of its mark m, the variance d(1 + d)³/L that r has with the same
// sites.
tritree::SingleTriangularMatrix VariancesOf(const Rows& rows, const Rows& measured,
                                            const tritree::SingleTriangularMatrix& variances) {
  tritree::SingleTriangularMatrix result;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::span<float> row = result.NewRow(rows.size() - 1 - i);
    const std::span<const float> given = variances.Row(static_cast<int>(i));
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      const double r = rows[i][j], m = measured[i][j];
      float& v = row[j - i - 1];
      const auto grown = [](double d) { return d * (1 + d) * (1 + d) * (1 + d); };
      v = r < 0 ? -1.0f : r == m ? given[j - i - 1] : static_cast<float>(given[j - i - 1] * grown(r) / grown(m));
    }
  }
  return result;
}

struct Known {
  double mean = 0;
  double largest = 0;
};

Known KnownOf(const Rows& rows) {
  Known known;
  double sum = 0;
  long count = 0;
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j)
      if (IsMeasured(rows[i][j])) {
        sum += rows[i][j];
        ++count;
        known.largest = std::max(known.largest, rows[i][j]);
      }
  if (count > 0) known.mean = sum / static_cast<double>(count);
  return known;
}

// The taxa kept once sequences are removed, the one with the most pairs
// that share no site first (the lowest number among ties), until every
// pair shares one.
std::vector<std::size_t> KeptTaxa(const Rows& rows) {
  const std::size_t n = rows.size();
  std::vector<long> unshared(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      if (i != j && rows[i][j] < 0) ++unshared[i];
  std::vector<bool> removed(n, false);
  for (;;) {
    const auto worst = std::max_element(unshared.begin(), unshared.end());
    if (*worst == 0) break;
    const auto w = static_cast<std::size_t>(worst - unshared.begin());
    removed[w] = true;
    unshared[w] = 0;
    for (std::size_t j = 0; j < n; ++j)
      if (!removed[j] && j != w && rows[w][j] < 0) --unshared[j];
  }
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < n; ++i)
    if (!removed[i]) kept.push_back(i);
  return kept;
}

// ------------------------------------------------------------- replicates

struct ReplicateScores {
  std::vector<double> columns;  // in the order of the columns
  double unshared = 0;          // share of the pairs with no shared site
  double saturated = 0;         // share of the pairs saturated
  double keptShare = 1;         // share of the taxa that the removal of sequences keeps
  double defaultOnKept = 1;     // the default pipeline's score on those taxa
};

struct Settings {
  unsigned seed = 1;
  long sites = 1000;
  std::optional<double> gamma;
  std::vector<long> minSites{1, 75, 150};
};

class Bench {
 public:
  Bench(Settings settings, std::vector<Column> columns, std::size_t defaultColumn)
      : settings_(std::move(settings)), columns_(std::move(columns)), defaultColumn_(defaultColumn) {}

  ReplicateScores Replicate(const Cell& cell, int replicate) const {
    std::mt19937 random = GeneratorFor(settings_.seed, cell, replicate);
    const double scale = ScaleOf(cell);
    const tritree::Tree truth =
        tritree::GrowRandomTreeShape(cell.taxa, kShortestBranch * scale, kLongestBranch * scale, random);
    tritree::SimulationSettings simulation;
    simulation.alphabet = cell.alphabet;
    simulation.gammaShape = settings_.gamma;
    simulation.sites = settings_.sites;
    simulation.missingGeneShare = cell.missingPercent / 100.0;
    const tritree::Alignment alignment = tritree::SimulateAlignment(truth, simulation, random).alignment;

    // The distances at each minimum of shared sites, saturated pairs marked.
    std::vector<Rows> measured;
    std::vector<tritree::SingleTriangularMatrix> variances;
    for (long minSites : settings_.minSites) {
      tritree::SequenceDistanceOptions options;
      options.model = cell.alphabet == Alphabet::kDna ? tritree::DistanceModel::kK2P
                                                      : tritree::DistanceModel::kLG;
      options.gammaShape = settings_.gamma;
      options.minSites = minSites;
      options.saturatedCap = kSaturatedMark;
      options.variances = true;
      tritree::SequenceDistances d = tritree::ComputeDistances(alignment, options);
      measured.push_back(RowsOf(d.matrix));
      variances.push_back(std::move(d.variances));
    }
    // The substitutes start from every pair that shares a site.
    const auto one = std::find(settings_.minSites.begin(), settings_.minSites.end(), 1L);
    const Rows& all = measured[static_cast<std::size_t>(one - settings_.minSites.begin())];
    const Known known = KnownOf(all);

    ReplicateScores scores;
    const double pairs = cell.taxa * (cell.taxa - 1) / 2.0;
    for (std::size_t i = 0; i < all.size(); ++i)
      for (std::size_t j = i + 1; j < all.size(); ++j) {
        if (all[i][j] < 0) scores.unshared += 1 / pairs;
        if (IsSaturated(all[i][j])) scores.saturated += 1 / pairs;
      }

    const std::vector<std::string>& names = alignment.names();
    std::optional<tritree::Tree> defaultTree;
    std::vector<std::size_t> removed;  // the taxa that the removal of sequences drops
    for (std::size_t k = 0; k < columns_.size(); ++k) {
      const Column& column = columns_[k];
      if (const std::size_t picked = Picked(k, scores.saturated); picked != k) {
        scores.columns.push_back(scores.columns[picked]);  // built already
        continue;
      }
      Rows rows;
      const tritree::SingleTriangularMatrix* given = nullptr;
      tritree::SingleTriangularMatrix columnVariances;
      std::vector<std::string> kept = names;
      switch (column.kind) {
        case Column::Kind::kTritree: {
          const auto at = std::find(settings_.minSites.begin(), settings_.minSites.end(), column.minSites);
          rows = Replaced(measured[static_cast<std::size_t>(at - settings_.minSites.begin())], kMissing,
                          column.saturated == Saturated::kMissing ? kMissing : kCap);
          if (tritree::WeighsByVariances(column.method)) {
            const std::size_t m = static_cast<std::size_t>(at - settings_.minSites.begin());
            columnVariances = VariancesOf(rows, measured[m], variances[m]);
            given = &columnVariances;
          }
          break;
        }
        case Column::Kind::kMean: rows = Replaced(all, known.mean, known.mean); break;
        case Column::Kind::kFive: rows = Replaced(all, 5, 5); break;
        case Column::Kind::kNine: rows = Replaced(all, 9, 9); break;
        case Column::Kind::kTwiceLargest: rows = Replaced(all, 2 * known.largest, 2 * known.largest); break;
        case Column::Kind::kZeroOrTwice: rows = Replaced(all, 0, 2 * known.largest); break;
        case Column::Kind::kRemoved: {
          const std::vector<std::size_t> taxa = KeptTaxa(all);
          kept.clear();
          removed.clear();
          for (std::size_t i = 0, t = 0; i < names.size(); ++i)
            if (t < taxa.size() && taxa[t] == i) ++t;
            else removed.push_back(i);
          for (std::size_t i : taxa) {
            kept.push_back(names[i]);
            std::vector<double> row;
            for (std::size_t j : taxa) row.push_back(all[i][j]);
            rows.push_back(std::move(row));
          }
          rows = Replaced(std::move(rows), kMissing, 2 * known.largest);
          break;
        }
      }
      std::optional<tritree::Tree> tree = Built(column, std::move(kept), rows, given);
      scores.columns.push_back(ScoreOf(tree, truth));
      if (k == Picked(defaultColumn_, scores.saturated)) defaultTree = std::move(tree);
    }
    // The default pipeline's tree against the truth on the taxa that the
    // removal of sequences keeps, as that removal's tree is scored.
    scores.keptShare = 1.0 - static_cast<double>(removed.size()) / cell.taxa;
    if (defaultTree && !removed.empty()) {
      std::vector<int> drop(removed.begin(), removed.end());
      const tritree::Tree prunedTruth = tritree::WithoutTaxa(truth, drop);
      scores.defaultOnKept = ScoreOf(defaultTree, prunedTruth);
    } else {
      scores.defaultOnKept = ScoreOf(defaultTree, truth);
    }
    return scores;
  }

  const std::vector<Column>& columns() const { return columns_; }
  const Settings& settings() const { return settings_; }

 private:
  // The column whose tree column k takes: the treatment that the automatic
  // one picks for a share of saturated pairs, which comes before it; else
  // k itself.
  std::size_t Picked(std::size_t k, double saturatedShare) const {
    const Column& column = columns_[k];
    if (column.kind != Column::Kind::kTritree || column.saturated != Saturated::kAuto) return k;
    const Saturated picked = saturatedShare <= kAutoShare ? Saturated::kMissing : Saturated::kCapped;
    const auto same = std::find_if(columns_.begin(), columns_.end(), [&](const Column& other) {
      return other.kind == Column::Kind::kTritree && other.minSites == column.minSites &&
             other.method == column.method && other.refined == column.refined && other.saturated == picked;
    });
    return static_cast<std::size_t>(same - columns_.begin());
  }

  static std::optional<tritree::Tree> Built(const Column& column, std::vector<std::string> names, const Rows& rows,
                                            const tritree::SingleTriangularMatrix* variances) {
    if (names.size() < 4) return std::nullopt;
    tritree::BuildOptions options;
    options.method = column.method;
    if (column.refined) options.refine = tritree::Refinement::kNni;
    options.variances = variances;
    std::optional<tritree::Tree> tree =
        tritree::BuildTree(tritree::DistanceMatrix::FromRows(std::move(names), rows), options).tree;
    if (tree && tree->leaves().size() < 4) return std::nullopt;
    return tree;
  }

  // 1 when there is no tree.
  static double ScoreOf(const std::optional<tritree::Tree>& tree, const tritree::Tree& truth) {
    return tree ? tritree::RobinsonFoulds(*tree, truth).Normalised() : 1.0;
  }

  Settings settings_;
  std::vector<Column> columns_;
  std::size_t defaultColumn_;
};

// ------------------------------------------------------------------ tables

// results[cell][replicate]
using Results = std::vector<std::vector<ReplicateScores>>;

double Mean(const std::vector<double>& values) {
  return values.empty() ? 0.0
                        : std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// means[cell][column]: the mean score over the cell's replicates.
using Means = std::vector<std::vector<double>>;

Means MeansOf(const Results& results, std::size_t columns) {
  Means means(results.size(), std::vector<double>(columns));
  for (std::size_t c = 0; c < results.size(); ++c)
    for (std::size_t k = 0; k < columns; ++k) {
      std::vector<double> values;
      for (const ReplicateScores& scores : results[c]) values.push_back(scores.columns[k]);
      means[c][k] = Mean(values);
    }
  return means;
}

// The substitutes a tree of every taxon is compared with: the removal of
// sequences is scored on the taxa it keeps, and set beside the default
// pipeline on those taxa instead.
bool IsComparedSubstitute(const Column& column) {
  return IsSubstitute(column) && column.kind != Column::Kind::kRemoved;
}

// The best substitute's mean in each cell, and which it is.
std::vector<std::size_t> BestSubstitutes(const Means& means, const std::vector<Column>& columns) {
  std::vector<std::size_t> best(means.size());
  for (std::size_t c = 0; c < means.size(); ++c) {
    std::optional<std::size_t> found;
    for (std::size_t k = 0; k < columns.size(); ++k)
      if (IsComparedSubstitute(columns[k]) && (!found || means[c][k] < means[c][*found])) found = k;
    best[c] = *found;
  }
  return best;
}

struct Group {
  std::string label;
  std::function<bool(const Cell&)> holds;
};

double GroupMean(const std::vector<Cell>& cells, const Group& group,
                 const std::function<double(std::size_t cell)>& value) {
  std::vector<double> values;
  for (std::size_t c = 0; c < cells.size(); ++c)
    if (group.holds(cells[c])) values.push_back(value(c));
  return Mean(values);
}

const Group kGappy{"gappy", [](const Cell& cell) { return cell.missingPercent > 0; }};

// The one substitute with the lowest mean on the gappy cells.
std::size_t BestSubstitute(const std::vector<Cell>& cells, const Means& means, const std::vector<Column>& columns) {
  std::optional<std::size_t> best;
  double bestMean = 0;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (!IsComparedSubstitute(columns[k])) continue;
    const double mean = GroupMean(cells, kGappy, [&](std::size_t c) { return means[c][k]; });
    if (!best || mean < bestMean) best = k, bestMean = mean;
  }
  return *best;
}

void PrintRanking(const std::vector<Column>& columns, const std::vector<Cell>& cells, const Means& means) {
  const std::vector<std::size_t> best = BestSubstitutes(means, columns);
  const std::size_t single = BestSubstitute(cells, means, columns);
  std::vector<Group> groups{kGappy,
                            {"gappy DNA", [](const Cell& cell) { return cell.missingPercent > 0 && cell.alphabet == Alphabet::kDna; }},
                            {"gappy protein", [](const Cell& cell) { return cell.missingPercent > 0 && cell.alphabet == Alphabet::kProtein; }},
                            {"no genes missing", [](const Cell& cell) { return cell.missingPercent == 0; }},
                            {"largest scale", [](const Cell& cell) {
                               return cell.scaleIndex + 1 == static_cast<int>(ScalesOf(cell.alphabet).size());
                             }}};

  const double bestGappy = GroupMean(cells, kGappy, [&](std::size_t c) { return means[c][best[c]]; });
  const double singleGappy = GroupMean(cells, kGappy, [&](std::size_t c) { return means[c][single]; });
  std::vector<double> gappyMean(columns.size());
  for (std::size_t k = 0; k < columns.size(); ++k)
    gappyMean[k] = GroupMean(cells, kGappy, [&](std::size_t c) { return means[c][k]; });
  std::vector<std::size_t> order(columns.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return gappyMean[a] < gappyMean[b]; });

  std::printf("Against the best substitute: B, %s; C, the best substitute of each cell.\n\n",
              NameOf(columns[single]).c_str());
  std::printf("| treatment, method |");
  for (const Group& group : groups) std::printf(" %s |", group.label.c_str());
  std::printf(" gappy / B | worst cell − B | gappy / C | worst cell − C |\n|---|");
  for (std::size_t g = 0; g < groups.size() + 4; ++g) std::printf("---|");
  std::printf("\n");
  for (std::size_t k : order) {
    std::printf("| %s |", NameOf(columns[k]).c_str());
    for (const Group& group : groups)
      std::printf(" %.3f |", GroupMean(cells, group, [&](std::size_t c) { return means[c][k]; }));
    double worstSingle = -std::numeric_limits<double>::infinity();
    double worstCell = worstSingle;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      worstSingle = std::max(worstSingle, means[c][k] - means[c][single]);
      worstCell = std::max(worstCell, means[c][k] - means[c][best[c]]);
    }
    std::printf(" %.2f | %+.3f | %.2f | %+.3f |\n", gappyMean[k] / singleGappy, worstSingle,
                gappyMean[k] / bestGappy, worstCell);
  }
}

void PrintCells(const std::vector<Column>& columns, const std::vector<Cell>& cells, const Results& results,
                const Means& means, std::size_t defaultColumn) {
  const std::vector<std::size_t> best = BestSubstitutes(means, columns);
  // Beside the default, the other treatments of the saturated pairs with
  // every shared site kept, with mvr and mvr-fill.
  std::vector<std::size_t> others;
  for (std::size_t k = 0; k < columns.size(); ++k)
    if (k != defaultColumn && !IsSubstitute(columns[k]) && columns[k].minSites == 1 &&
        tritree::WeighsByVariances(columns[k].method))
      others.push_back(k);
  std::vector<std::size_t> shown;
  std::optional<std::size_t> removal;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (!IsSubstitute(columns[k]) || columns[k].method != Method::kBioNJ) continue;
    if (IsComparedSubstitute(columns[k])) shown.push_back(k);
    else removal = k;
  }
  const auto shortName = [&](std::size_t k) {
    const std::string name = NameOf(columns[k]);
    return name.substr(0, name.rfind(','));
  };
  std::printf("Substitutes with bionj. The removal of sequences is scored on the taxa it keeps, and "
              "so is the default beside it.\n\n");
  std::printf("| cell | pairs sharing no site | pairs saturated | default: %s |",
              NameOf(columns[defaultColumn]).c_str());
  for (std::size_t k : shown) std::printf(" %s |", shortName(k).c_str());
  std::printf(" best substitute | default / best |");
  for (std::size_t k : others) std::printf(" %s |", NameOf(columns[k]).c_str());
  std::printf(" taxa kept by removal |");
  if (removal) std::printf(" %s | default on those taxa |", shortName(*removal).c_str());
  std::printf("\n|---|---|---|---|");
  for (std::size_t s = 0; s < shown.size() + others.size() + 3 + (removal ? 2 : 0); ++s) std::printf("---|");
  std::printf("\n");
  for (std::size_t c = 0; c < cells.size(); ++c) {
    std::vector<double> unshared, saturated, kept, onKept;
    for (const ReplicateScores& scores : results[c]) {
      unshared.push_back(scores.unshared);
      saturated.push_back(scores.saturated);
      kept.push_back(scores.keptShare);
      onKept.push_back(scores.defaultOnKept);
    }
    std::printf("| %s | %.1f%% | %.1f%% | %.3f |", Label(cells[c]).c_str(), 100 * Mean(unshared),
                100 * Mean(saturated), means[c][defaultColumn]);
    for (std::size_t k : shown) std::printf(" %.3f |", means[c][k]);
    std::printf(" %.3f (%s) | %.2f |", means[c][best[c]], NameOf(columns[best[c]]).c_str(),
                means[c][best[c]] > 0 ? means[c][defaultColumn] / means[c][best[c]] : 1.0);
    for (std::size_t k : others) std::printf(" %.3f |", means[c][k]);
    std::printf(" %.1f%% |", 100 * Mean(kept));
    if (removal) std::printf(" %.3f | %.3f |", means[c][*removal], Mean(onKept));
    std::printf("\n");
  }
}

// ----------------------------------------------------------- command line

struct Options {
  std::vector<int> taxa{100, 400};
  std::vector<Alphabet> alphabets{Alphabet::kDna, Alphabet::kProtein};
  std::vector<int> missing{0, 30, 60};
  int replicates = 20;
  int threads = static_cast<int>(tritree::UsableCpus());
  Settings settings;
  Column defaultColumn{Column::Kind::kTritree, 1, Saturated::kMissing, Method::kFilledMinimumVariance, true};
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr,
               "tritree_alignment_accuracy: %s\n"
               "usage: tritree_alignment_accuracy [--taxa 100,400] [--alphabets dna,protein]\n"
               "         [--missing 0,30,60] [--replicates 20] [--seed 1] [--threads N]\n"
               "         [--min-sites 1,75,150] [--gamma SHAPE] [--sites 1000]\n"
               "         [--default missing|cap|auto,MIN-SITES,METHOD[+nni]]\n",
               message.c_str());
  std::exit(2);
}

template <typename Number>
Number NumberIn(std::string_view text, std::string_view option, Number smallest, Number largest) {
  const std::optional<Number> value = tritree::bench::NumberFrom(text, smallest, largest);
  if (!value)
    Fail(std::string(option) + ": expected a number from " + std::to_string(smallest) + " to " +
         std::to_string(largest) + ", got \"" + std::string(text) + "\"");
  return *value;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int a = 1; a < argc; ++a) {
    const std::string_view option = argv[a];
    if (a + 1 == argc) Fail("unknown option or missing value: " + std::string(option));
    const std::string_view value = argv[++a];
    if (option == "--taxa") {
      options.taxa.clear();
      for (std::string_view part : Split(value)) options.taxa.push_back(NumberIn(part, option, 8, 100000));
    } else if (option == "--alphabets") {
      options.alphabets.clear();
      for (std::string_view part : Split(value)) {
        if (part == "dna") options.alphabets.push_back(Alphabet::kDna);
        else if (part == "protein") options.alphabets.push_back(Alphabet::kProtein);
        else Fail("--alphabets: expected dna or protein, got \"" + std::string(part) + "\"");
      }
    } else if (option == "--missing") {
      options.missing.clear();
      for (std::string_view part : Split(value)) options.missing.push_back(NumberIn(part, option, 0, 95));
    } else if (option == "--min-sites") {
      options.settings.minSites.clear();
      for (std::string_view part : Split(value))
        options.settings.minSites.push_back(NumberIn(part, option, 1L, 1L << 40));
      if (std::find(options.settings.minSites.begin(), options.settings.minSites.end(), 1L) ==
          options.settings.minSites.end())
        Fail("--min-sites: the list must hold 1, the substitutes' minimum");
    } else if (option == "--replicates") {
      options.replicates = NumberIn(value, option, 1, 100000);
    } else if (option == "--seed") {
      options.settings.seed = NumberIn(value, option, 0u, ~0u);
    } else if (option == "--threads") {
      options.threads = NumberIn(value, option, 1, 4096);
    } else if (option == "--sites") {
      options.settings.sites = NumberIn(value, option, 20L, 1L << 30);
    } else if (option == "--gamma") {
      const double shape = std::strtod(std::string(value).c_str(), nullptr);
      if (!(shape > 0)) Fail("--gamma: expected a positive shape");
      options.settings.gamma = shape;
    } else if (option == "--default") {
      const std::vector<std::string_view> parts = Split(value);
      if (parts.size() != 3 || (parts[0] != "missing" && parts[0] != "cap" && parts[0] != "auto"))
        Fail("--default: expected missing|cap|auto,MIN-SITES,METHOD");
      options.defaultColumn.saturated = parts[0] == "missing" ? Saturated::kMissing
                                        : parts[0] == "cap"   ? Saturated::kCapped
                                                              : Saturated::kAuto;
      options.defaultColumn.minSites = NumberIn(parts[1], option, 1L, 1L << 40);
      std::string_view name = parts[2];
      options.defaultColumn.refined = name.ends_with("+nni");
      if (options.defaultColumn.refined) name.remove_suffix(4);
      const std::optional<Method> method = tritree::MethodNamed(name);
      if (!method) Fail("--default: no method named \"" + std::string(parts[2]) + "\"");
      options.defaultColumn.method = *method;
    } else {
      Fail("unknown option: " + std::string(option));
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) try {
  const Options options = ParseOptions(argc, argv);
  const std::vector<Column> columns = ColumnsFor(options.settings.minSites);
  const auto defaultAt = std::find_if(columns.begin(), columns.end(), [&](const Column& column) {
    return !IsSubstitute(column) && column.minSites == options.defaultColumn.minSites &&
           column.refined == options.defaultColumn.refined &&
           column.saturated == options.defaultColumn.saturated && column.method == options.defaultColumn.method;
  });
  if (defaultAt == columns.end())
    Fail("--default: its minimum of sites is not in --min-sites (or, refined, is not 1; or the triangle refined)");
  const auto defaultColumn = static_cast<std::size_t>(defaultAt - columns.begin());
  const Bench bench(options.settings, columns, defaultColumn);

  std::vector<Cell> cells;
  for (int taxa : options.taxa)
    for (Alphabet alphabet : options.alphabets)
      for (int scale = 0; scale < static_cast<int>(ScalesOf(alphabet).size()); ++scale)
        for (int missing : options.missing) cells.push_back({taxa, alphabet, scale, missing});

  // The largest cells first, so that the threads finish together.
  const int tasks = static_cast<int>(cells.size()) * options.replicates;
  std::vector<int> order(static_cast<std::size_t>(tasks));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return cells[static_cast<std::size_t>(a / options.replicates)].taxa >
           cells[static_cast<std::size_t>(b / options.replicates)].taxa;
  });

  const auto started = std::chrono::steady_clock::now();
  Results results(cells.size(), std::vector<ReplicateScores>(static_cast<std::size_t>(options.replicates)));
  std::atomic<int> done{0};
  std::mutex progress;
  const bool showProgress = isatty(STDERR_FILENO);
  tritree::ThreadPool pool(static_cast<unsigned>(options.threads));
  pool.ForEach(static_cast<std::size_t>(tasks), [&](std::size_t piece) {
    const int task = order[piece];
    const auto c = static_cast<std::size_t>(task / options.replicates);
    const int replicate = task % options.replicates;
    results[c][static_cast<std::size_t>(replicate)] = bench.Replicate(cells[c], replicate);
    const int finished = ++done;
    if (!showProgress) return;
    const std::lock_guard lock(progress);
    std::fprintf(stderr, "\r%d of %d replicates", finished, tasks);
  });
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  std::fprintf(stderr, "%s%d replicates in %.1f s on %d thread%s\n", showProgress ? "\r" : "", tasks,
               elapsed.count(), options.threads, options.threads == 1 ? "" : "s");

  const Means means = MeansOf(results, columns.size());
  std::printf("Normalised Robinson-Foulds distance to the true tree, mean of %d replicates a cell, "
              "seed %u; %ld sites in 5 to 20 genes%s.\n"
              "Gappy cells: those with genes missing; worst cell: the largest excess over every cell.\n\n",
              options.replicates, options.settings.seed, options.settings.sites,
              options.settings.gamma ? (", gamma shape " + std::to_string(*options.settings.gamma)).c_str() : "");
  PrintRanking(columns, cells, means);
  std::printf("\n");
  PrintCells(columns, cells, results, means, defaultColumn);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "tritree_alignment_accuracy: %s\n", error.what());
  return 1;
}
