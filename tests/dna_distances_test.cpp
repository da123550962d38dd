// The DNA distances against the plain ones of reference/, on simulated
// rows with gaps, ambiguity codes, saturated and barely overlapping pairs;
// and the bootstrap's resampled columns.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/xoshiro256.h"
#include "distances/dna_pair_counts.h"
#include "distances/packed_dna.h"
#include "reference/reference_dna.h"
#include "tritree/names.h"
#include "tritree/sequence_distances.h"
#include "tritree/thread_pool.h"

namespace tritree {
namespace {

// Rows from one random sequence, each changed at a rate of its own (from
// nearly none to saturation), with ambiguity codes, N, ? and gaps here and
// there, and the last few rows mostly gaps, so that some pairs share only a
// few sites.
Alignment SimulatedRows(std::uint64_t seed, int taxa, std::size_t sites) {
  Xoshiro256 draw(seed);
  const std::string bases = "ACGT", unknown = "RYKMSWBDHVN-?";
  std::string root(sites, 'A');
  for (char& c : root) c = bases[draw.Below(4)];
  std::vector<std::string> names, rows;
  for (int t = 0; t < taxa; ++t) {
    names.push_back("taxon" + std::to_string(t));
    const std::uint64_t changed = 2 + 95 * static_cast<std::uint64_t>(t) / static_cast<std::uint64_t>(taxa);
    const bool sparse = t >= taxa - 3;
    std::string row = root;
    for (char& c : row) {
      if (draw.Below(100) < changed) c = bases[draw.Below(4)];
      if (draw.Below(100) < 6) c = unknown[draw.Below(unknown.size())];
      if (sparse && draw.Below(100) < 93) c = '-';
    }
    rows.push_back(std::move(row));
  }
  return Alignment(std::move(names), std::move(rows), Alphabet::kDna);
}

struct ModelCase {
  DistanceModel model;
  std::optional<double> gamma;
};

void PrintTo(const ModelCase& c, std::ostream* out) {
  *out << NameIn(DistanceModelNames(), c.model);
  if (c.gamma) *out << " gamma " << *c.gamma;
}

class DnaDistancesVsReference : public testing::TestWithParam<ModelCase> {};

TEST_P(DnaDistancesVsReference, SameDistancesMissingAndCountsOnEveryThreadCount) {
  const ModelCase c = GetParam();
  for (const auto& [seed, sites] : std::vector<std::pair<std::uint64_t, std::size_t>>{{1, 301}, {2, 1031}, {3, 64}}) {
    const Alignment alignment = SimulatedRows(seed, 37, sites);
    const std::array<double, 4> frequencies = reference::DnaBaseFrequencies(alignment);
    SequenceDistanceOptions options;
    options.model = c.model;
    options.gammaShape = c.gamma;
    options.minSites = 12;
    options.variances = true;
    const SequenceDistances one = ComputeDistances(alignment, options);

    long tooFew = 0, saturated = 0;
    for (int i = 0; i < alignment.size(); ++i)
      for (int j = i + 1; j < alignment.size(); ++j) {
        const reference::DnaPair want =
            reference::DnaDistance(c.model, alignment.row(i), alignment.row(j), frequencies, c.gamma);
        const double got = one.matrix(i, j);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", pair " + std::to_string(i) + "-" + std::to_string(j));
        // The variance of a measured distance d of L sites, d(1 + d)³/L.
        const float variance = one.variances(i, j);
        if (got < 0)
          EXPECT_LT(variance, 0);
        else
          EXPECT_FLOAT_EQ(variance, static_cast<float>(got * std::pow(1 + got, 3) / static_cast<double>(want.sites)));
        if (want.sites < options.minSites) {
          ++tooFew;
          EXPECT_LT(got, 0);
        } else if (!want.distance) {
          ++saturated;
          EXPECT_LT(got, 0);
        } else {
          // The plain version finds the likelihood's maximum from its values
          // alone, by golden sections: to about 1e-6, and less closely
          // where the likelihood is flat, at long distances.
          const double within =
              c.model != DistanceModel::kF84 ? 1e-10 : *want.distance < 5 ? 1e-5 : 1e-3;
          // The matrix holds it at single precision: within half its unit.
          EXPECT_NEAR(got, *want.distance, within * std::max(1.0, *want.distance) + 6e-8 * *want.distance);
        }
      }
    EXPECT_EQ(one.pairsTooFewSites, tooFew);
    EXPECT_EQ(one.pairsSaturated, saturated);
    EXPECT_GT(tooFew, 0);
    if (c.model != DistanceModel::kDnaP) {
      EXPECT_GT(saturated, 0);
    }

    for (unsigned threads : {2u, 3u, 8u}) {
      ThreadPool pool(threads);
      options.pool = &pool;
      const SequenceDistances many = ComputeDistances(alignment, options);
      options.pool = nullptr;
      EXPECT_EQ(many.pairsTooFewSites, one.pairsTooFewSites);
      EXPECT_EQ(many.pairsSaturated, one.pairsSaturated);
      for (int i = 0; i < alignment.size(); ++i)
        for (int j = i + 1; j < alignment.size(); ++j) {
          ASSERT_EQ(many.matrix(i, j), one.matrix(i, j)) << threads;
          ASSERT_EQ(many.variances(i, j), one.variances(i, j)) << threads;
        }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, DnaDistancesVsReference,
    testing::Values(ModelCase{DistanceModel::kDnaP, {}}, ModelCase{DistanceModel::kJC69, {}},
                    ModelCase{DistanceModel::kJC69, 0.5}, ModelCase{DistanceModel::kK2P, {}},
                    ModelCase{DistanceModel::kK2P, 2.0}, ModelCase{DistanceModel::kF81, {}},
                    ModelCase{DistanceModel::kF81, 1.0}, ModelCase{DistanceModel::kF84, {}},
                    ModelCase{DistanceModel::kF84, 0.3}, ModelCase{DistanceModel::kTN93, {}},
                    ModelCase{DistanceModel::kTN93, 0.7}, ModelCase{DistanceModel::kLogDet, {}}),
    [](const testing::TestParamInfo<ModelCase>& info) {
      std::string name(NameIn(DistanceModelNames(), info.param.model));
      if (info.param.gamma) name += "_gamma" + std::to_string(static_cast<int>(*info.param.gamma * 10));
      return name;
    });

TEST(DnaDistances, PortableCountsEqualPopcntCounts) {
  const Alignment alignment = SimulatedRows(9, 6, 777);
  const PackedDna packed(alignment, nullptr);
  const PairCounter fast, portable(false);
  for (int i = 0; i < packed.size(); ++i)
    for (int j = 0; j < packed.size(); ++j) {
      const SubstitutionCounts a = fast.Substitutions(packed.Row(i), packed.Row(j), packed.words());
      const SubstitutionCounts b = portable.Substitutions(packed.Row(i), packed.Row(j), packed.words());
      EXPECT_EQ(a.sites, b.sites);
      EXPECT_EQ(a.purineTransitions, b.purineTransitions);
      EXPECT_EQ(a.pyrimidineTransitions, b.pyrimidineTransitions);
      EXPECT_EQ(a.transversions, b.transversions);
      EXPECT_EQ(fast.BasePairs(packed.Row(i), packed.Row(j), packed.words()),
                portable.BasePairs(packed.Row(i), packed.Row(j), packed.words()));
    }
}

TEST(DnaDistances, SaturatedPairsCappedOrMissingTooFewSitesMissing) {
  // a-b: 3 of 4 sites differ (JC69 saturated); a-c: 2 comparable sites.
  const Alignment alignment({"a", "b", "c"}, {"ACGT", "CATT", "AC--"}, Alphabet::kDna);
  SequenceDistanceOptions options;
  options.model = DistanceModel::kJC69;
  options.minSites = 3;
  SequenceDistances result = ComputeDistances(alignment, options);
  EXPECT_LT(result.matrix(0, 1), 0);
  EXPECT_LT(result.matrix(0, 2), 0);
  EXPECT_EQ(result.pairsSaturated, 1);
  EXPECT_EQ(result.pairsTooFewSites, 2);
  options.saturatedCap = 5;
  result = ComputeDistances(alignment, options);
  EXPECT_EQ(result.matrix(0, 1), 5);
  EXPECT_LT(result.matrix(1, 2), 0);
  EXPECT_EQ(result.pairsSaturated, 1);
  options.minSites = 2;
  result = ComputeDistances(alignment, options);
  EXPECT_EQ(result.matrix(0, 2), 0);
  EXPECT_EQ(result.pairsTooFewSites, 0);
}

TEST(DnaDistances, RowsWithoutComparableSitesAreMissingUnderEveryModel) {
  for (const std::vector<std::string>& rows : {std::vector<std::string>{"", "", ""},
                                               std::vector<std::string>{"----", "NNNN", "RY?-"}}) {
    const Alignment alignment({"a", "b", "c"}, rows, Alphabet::kDna);
    for (DistanceModel model : {DistanceModel::kDnaP, DistanceModel::kJC69, DistanceModel::kK2P, DistanceModel::kF81,
                                DistanceModel::kF84, DistanceModel::kTN93, DistanceModel::kLogDet}) {
      ThreadPool pool(3);
      SequenceDistanceOptions options;
      options.model = model;
      options.minSites = 0;
      options.pool = &pool;
      const SequenceDistances result = ComputeDistances(alignment, options);
      EXPECT_EQ(result.pairsTooFewSites, 3);
      EXPECT_EQ(result.pairsSaturated, 0);
      EXPECT_TRUE(result.matrix.missing(0, 1) && result.matrix.missing(0, 2) && result.matrix.missing(1, 2));
    }
  }
}

TEST(DnaDistances, RefusesWhatHasNoMeaning) {
  const Alignment dna({"a", "b"}, {"ACGT", "ACGA"}, Alphabet::kDna);
  const Alignment protein({"a", "b"}, {"MKLV", "MKLW"}, Alphabet::kProtein);
  struct Refused {
    const Alignment* alignment;
    DistanceModel model;
    std::optional<double> gamma;
  };
  for (const Refused& r : {Refused{&dna, DistanceModel::kDnaP, 1.0}, Refused{&dna, DistanceModel::kLogDet, 1.0},
                           Refused{&dna, DistanceModel::kK2P, 0.0}, Refused{&dna, DistanceModel::kK2P, -1.0},
                           Refused{&protein, DistanceModel::kK2P, {}}}) {
    SequenceDistanceOptions options;
    options.model = r.model;
    options.gammaShape = r.gamma;
    EXPECT_THROW(ComputeDistances(*r.alignment, options), std::invalid_argument);
  }
}

// Columns with a number of their own written in the bases of their rows,
// so that each column of a replicate tells which it was.
Alignment NumberedColumns(std::size_t sites) {
  std::vector<std::string> rows(6, std::string(sites, 'A'));
  for (std::size_t k = 0; k < sites; ++k)
    for (std::size_t r = 0; r < 6; ++r) rows[r][k] = "ACGT"[(k >> (2 * r)) & 3];
  return Alignment({"a", "b", "c", "d", "e", "f"}, std::move(rows), Alphabet::kDna);
}

std::vector<std::size_t> ColumnsOf(const Alignment& replicate) {
  std::vector<std::size_t> columns(replicate.sites());
  for (std::size_t k = 0; k < replicate.sites(); ++k)
    for (int r = 0; r < 6; ++r)
      columns[k] |= static_cast<std::size_t>(std::string("ACGT").find(replicate.row(r)[k])) << (2 * r);
  return columns;
}

TEST(ResampledColumns, DrawsAreFixedForASeedAndReplicate) {
  // The first draws for a seed and replicate, worked out apart from the
  // library from the generator's definition: the same on every machine.
  const Alignment alignment = NumberedColumns(1000);
  struct Draws {
    std::uint64_t seed;
    long replicate;
    std::vector<std::size_t> first;
  };
  for (const Draws& d : {Draws{42, 0, {731, 263, 970, 334, 822, 985, 240, 362}},
                         Draws{42, 3, {339, 163, 997, 777, 764, 177, 534, 890}},
                         Draws{~std::uint64_t{0}, 7, {232, 663, 976, 964, 223, 947, 615, 385}}}) {
    const Alignment replicate = ResampledColumns(alignment, d.seed, d.replicate);
    EXPECT_EQ(replicate.names(), alignment.names());
    ASSERT_EQ(replicate.sites(), alignment.sites());
    const std::vector<std::size_t> columns = ColumnsOf(replicate);
    EXPECT_EQ(std::vector<std::size_t>(columns.begin(), columns.begin() + 8), d.first);
    EXPECT_EQ(ColumnsOf(ResampledColumns(alignment, d.seed, d.replicate)), columns);
  }
  // Drawn with replacement, about 1 - 1/e of the columns each time.
  const std::vector<std::size_t> columns = ColumnsOf(ResampledColumns(alignment, 5, 0));
  const std::set<std::size_t> distinct(columns.begin(), columns.end());
  EXPECT_GT(distinct.size(), 580u);
  EXPECT_LT(distinct.size(), 690u);
  EXPECT_NE(ColumnsOf(ResampledColumns(alignment, 5, 1)), columns);
}

}  // namespace
}  // namespace tritree
