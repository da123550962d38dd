// Protein distances: the model tables and their decomposition, the rates
// of the gamma categories, the library's distances against the plain ones
// kept in reference/ on alignments with gaps and ambiguous residues, on
// any number of threads; distances of simulated sequences near the truth;
// the pairs left missing or capped, and the refusals.

#include "distances/protein_distances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "distances/amino_acid_codes.h"
#include "distances/discrete_gamma.h"
#include "distances/likelihood_distance.h"
#include "distances/protein_models.h"
#include "distances/replacement_model.h"
#include "reference/reference_protein.h"
#include "tritree/names.h"
#include "tritree/sequence_distances.h"

namespace tritree {
namespace {

struct NamedModel {
  const char* name;
  const ProteinModelData& (*data)();
  DistanceModel model;
};
const NamedModel kModels[] = {{"LG", LgModel, DistanceModel::kLG},
                              {"WAG", WagModel, DistanceModel::kWAG},
                              {"JTT", JttModel, DistanceModel::kJTT},
                              {"JTT-DCMut", JttDcmutModel, DistanceModel::kJTTDCMut}};

// pi_a P_ab(t) from the decomposition.
double Joint(const ReplacementModel& model, int a, int b, double t) {
  double sum = 0;
  for (int k = 0; k < kAminoAcids; ++k) sum += model.JointTerms(a, b)[k] * std::exp(model.eigenvalues()[k] * t);
  return sum;
}

TEST(ProteinModels, TablesAndTheirDecomposition) {
  for (const NamedModel& named : kModels) {
    SCOPED_TRACE(named.name);
    const ProteinModelData& data = named.data();
    for (double s : data.exchangeabilities) EXPECT_GT(s, 0);
    double total = 0;
    for (double pi : data.frequencies) {
      EXPECT_GT(pi, 0);
      total += pi;
    }
    EXPECT_NEAR(total, 1, 2e-6);

    const ReplacementModel model(data);
    const auto& q = model.rates();
    const auto& pi = model.frequencies();
    double meanRate = 0;
    for (int a = 0; a < kAminoAcids; ++a) {
      double row = 0;
      for (int b = 0; b < kAminoAcids; ++b) {
        row += q[a * 20 + b];
        EXPECT_NEAR(pi[a] * q[a * 20 + b], pi[b] * q[b * 20 + a], 1e-15) << a << " " << b;
      }
      EXPECT_NEAR(row, 0, 1e-14);
      meanRate -= pi[a] * q[a * 20 + a];
    }
    EXPECT_NEAR(meanRate, 1, 1e-14);
    EXPECT_NEAR(model.eigenvalues().back(), 0, 1e-12);

    // At 0 the joint probabilities are the frequencies on the diagonal; at
    // a short distance, pi_a (delta_ab + Q_ab t); each row's sum stays pi_a;
    // far away, pi_a pi_b.
    for (int a = 0; a < kAminoAcids; ++a) {
      double row = 0;
      for (int b = 0; b < kAminoAcids; ++b) {
        EXPECT_NEAR(Joint(model, a, b, 0), a == b ? pi[a] : 0, 1e-14);
        EXPECT_NEAR(Joint(model, a, b, 1e-4), pi[a] * ((a == b) + q[a * 20 + b] * 1e-4), 1e-9);
        EXPECT_NEAR(Joint(model, a, b, 1e-4), Joint(model, b, a, 1e-4), 1e-15);
        EXPECT_NEAR(Joint(model, a, b, 200), pi[a] * pi[b], 1e-12);
        row += Joint(model, a, b, 0.7);
      }
      EXPECT_NEAR(row, pi[a], 1e-14);
    }
  }
}

TEST(ProteinModels, GammaCategoryRates) {
  // Yang (1994), table 1: four categories at shape 0.5, mean rates.
  const std::vector<double> rates = DiscreteGammaRates(0.5, 4);
  const double expected[] = {0.0334, 0.2519, 0.8203, 2.8944};
  ASSERT_EQ(rates.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(rates[k], expected[k], 1e-4);
  for (double shape : {0.05, 0.3, 1.0, 2.5, 200.0}) {
    for (int categories : {1, 4, 8}) {
      const std::vector<double> r = DiscreteGammaRates(shape, categories);
      double mean = 0;
      for (std::size_t k = 0; k < r.size(); ++k) {
        mean += r[k] / categories;
        if (k > 0) {
          EXPECT_LT(r[k - 1], r[k]) << shape;
        }
        if (shape > 100) {
          EXPECT_NEAR(r[k], 1, 0.2);
        }
      }
      EXPECT_NEAR(mean, 1, 1e-12) << shape << " " << categories;
    }
  }
}

std::string RandomResidues(std::mt19937_64& random, const std::array<double, kAminoAcids>& frequencies,
                           std::size_t sites) {
  std::discrete_distribution<int> draw(frequencies.begin(), frequencies.end());
  std::string row(sites, 'A');
  for (char& c : row) c = kAminoAcidLetters[static_cast<std::size_t>(draw(random))];
  return row;
}

// Rows evolved under `model` from one root, each on its own branch (so the
// true distance of two rows is the sum of their branches), with the sites'
// rates of `siteRates` drawn at random, equally likely.
std::vector<std::string> Simulated(const ReplacementModel& model, const std::vector<double>& branches,
                                   const std::vector<double>& siteRates, std::size_t sites, std::mt19937_64& random) {
  const std::string root = RandomResidues(random, model.frequencies(), sites);
  std::vector<std::size_t> rateOf(sites);
  std::uniform_int_distribution<std::size_t> category(0, siteRates.size() - 1);
  for (std::size_t& r : rateOf) r = category(random);
  std::vector<std::string> rows;
  for (double branch : branches) {
    std::vector<std::discrete_distribution<int>> step;  // by category and root state
    for (double rate : siteRates)
      for (int a = 0; a < kAminoAcids; ++a) {
        std::array<double, kAminoAcids> p{};
        for (int b = 0; b < kAminoAcids; ++b) p[b] = std::max(0.0, Joint(model, a, b, rate * branch));
        step.emplace_back(p.begin(), p.end());
      }
    std::string row = root;
    for (std::size_t s = 0; s < sites; ++s)
      row[s] = kAminoAcidLetters[static_cast<std::size_t>(
          step[rateOf[s] * kAminoAcids + kAminoAcidOf[static_cast<unsigned char>(root[s])]](random))];
    rows.push_back(row);
  }
  return rows;
}

Alignment Proteins(const std::vector<std::string>& rows) {
  std::vector<std::string> names;
  for (std::size_t k = 0; k < rows.size(); ++k) names.push_back(std::to_string(k).insert(0, 1, 'p'));
  return Alignment(names, rows, Alphabet::kProtein);
}

SequenceDistances Distances(const Alignment& alignment, DistanceModel model, std::optional<double> shape = std::nullopt,
                            unsigned threads = 1) {
  SequenceDistanceOptions options;
  options.model = model;
  options.gammaShape = shape;
  options.threads = threads;
  options.variances = true;
  return ProteinDistances(alignment, options);
}

TEST(ProteinDistances, FastMatchReferenceOnAnyThreads) {
  // Six rows at distances from nothing to saturation, with gaps, X, the
  // ambiguity codes, stop and missing characters and lower case sprinkled
  // in; two rows share only a few sites.
  std::mt19937_64 random(2027);
  const ReplacementModel lg(LgModel());
  std::vector<std::string> rows = Simulated(lg, {0.0, 0.02, 0.3, 0.8, 2.5, 40}, {1.0}, 240, random);
  const std::string noise = "-X?BZJ*-";
  for (std::string& row : rows)
    for (char& c : row) {
      const double u = std::uniform_real_distribution<>(0, 1)(random);
      if (u < 0.08) c = noise[std::uniform_int_distribution<std::size_t>(0, noise.size() - 1)(random)];
    }
  for (std::size_t s = 12; s < rows[1].size(); ++s) rows[1][s] = '-';
  const Alignment alignment = Proteins(rows);

  struct Case {
    DistanceModel model;
    std::optional<double> shape;
  };
  const Case cases[] = {
      {DistanceModel::kProteinP, {}},      {DistanceModel::kPoisson, {}}, {DistanceModel::kPoisson, 0.7},
      {DistanceModel::kKimuraProtein, {}}, {DistanceModel::kLG, {}},      {DistanceModel::kLG, 0.5},
      {DistanceModel::kWAG, {}},           {DistanceModel::kWAG, 1.3},    {DistanceModel::kJTT, {}},
      {DistanceModel::kJTT, 0.8},          {DistanceModel::kJTTDCMut, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << int(c.model) << " shape " << c.shape.value_or(0));
    const SequenceDistances one = Distances(alignment, c.model, c.shape, 1);
    const SequenceDistances four = Distances(alignment, c.model, c.shape, 4);
    long saturated = 0;
    for (int i = 0; i < alignment.size(); ++i)
      for (int j = i + 1; j < alignment.size(); ++j) {
        SCOPED_TRACE(testing::Message() << "pair " << i << " " << j);
        EXPECT_EQ(one.matrix(i, j), four.matrix(i, j));
        EXPECT_EQ(one.variances(i, j), four.variances(i, j));
        const reference::ProteinPair expected =
            reference::ProteinDistance(alignment.row(i), alignment.row(j), c.model, c.shape);
        ASSERT_GT(expected.sites, 0);
        const double d = one.matrix(i, j);
        if (d < 0)
          EXPECT_LT(one.variances(i, j), 0);
        else
          EXPECT_FLOAT_EQ(one.variances(i, j), static_cast<float>(d * std::pow(1 + d, 3) / static_cast<double>(expected.sites)));
        if (!expected.distance) {
          ++saturated;
          EXPECT_LT(one.matrix(i, j), 0);
        } else {
          EXPECT_NEAR(one.matrix(i, j), *expected.distance, 1e-5 * std::max(1.0, *expected.distance));
        }
      }
    EXPECT_EQ(one.pairsSaturated, saturated);
    EXPECT_EQ(four.pairsSaturated, saturated);
    EXPECT_EQ(one.pairsTooFewSites, 0);
  }
}

TEST(ProteinDistances, NearTheTrueDistanceOfSimulatedRows) {
  std::mt19937_64 random(7);
  for (const NamedModel& named : kModels) {
    SCOPED_TRACE(named.name);
    const ReplacementModel model(named.data());
    for (std::optional<double> shape : {std::optional<double>(), std::optional<double>(0.6)}) {
      const std::vector<double> rates = shape ? DiscreteGammaRates(*shape, 4) : std::vector<double>{1.0};
      const std::vector<double> branches = {0.05, 0.15, 0.4, 0.9};
      const Alignment alignment = Proteins(Simulated(model, branches, rates, 20000, random));
      const SequenceDistances got = Distances(alignment, named.model, shape, 2);
      for (int i = 0; i < alignment.size(); ++i)
        for (int j = i + 1; j < alignment.size(); ++j) {
          const double truth = branches[i] + branches[j];
          EXPECT_NEAR(got.matrix(i, j), truth, 0.05 * truth) << i << " " << j << " shape " << shape.value_or(0);
        }
    }
  }
}

TEST(ProteinDistances, FourWideSumsAsThePortableOnes) {
  if (!LikelihoodDistance::UsesAvx()) GTEST_SKIP() << "no AVX here";
  std::mt19937_64 random(11);
  const ReplacementModel model(WagModel());
  const std::vector<double> rates = DiscreteGammaRates(0.9, 4);
  const std::vector<std::string> rows = Simulated(model, {0.01, 0.2, 0.7, 1.5, 3.0}, rates, 600, random);
  const LikelihoodDistance wide(model, rates), portable(model, rates, false);
  LikelihoodDistance::Scratch scratch;
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      StatePairCounts counts{};
      for (std::size_t s = 0; s < rows[i].size(); ++s)
        ++counts[kAminoAcidOf[static_cast<unsigned char>(rows[i][s])] * kAminoAcids +
                 kAminoAcidOf[static_cast<unsigned char>(rows[j][s])]];
      const std::optional<double> a = wide(counts, scratch), b = portable(counts, scratch);
      ASSERT_EQ(a.has_value(), b.has_value()) << i << " " << j;
      if (a) {
        EXPECT_NEAR(*a, *b, 1e-12 * *b) << i << " " << j;
      }
    }
}

// Two rows, the options, and what the pair gets.
struct PairCase {
  const char* what;
  std::string x, y;
  DistanceModel model;
  long minSites;
  std::optional<double> cap;
  double distance;  // -1: missing
  long tooFew, saturated;
};

TEST(ProteinDistances, PairsMissingOrCapped) {
  const PairCase cases[] = {
      {"no common site", "AC--", "--DE", DistanceModel::kPoisson, 1, {}, -1, 1, 0},
      {"rows without sites", "", "", DistanceModel::kLG, 1, {}, -1, 1, 0},
      {"only gaps and ambiguity", "ABZX", "-JX*", DistanceModel::kLG, 1, {}, -1, 1, 0},
      {"fewer than min-sites", "ACDE-", "ACDFG", DistanceModel::kProteinP, 5, {}, -1, 1, 0},
      {"exactly min-sites", "ACDEF", "ACDEG", DistanceModel::kProteinP, 5, {}, 0.2, 0, 0},
      {"identical, by likelihood", "MKV-LLA", "MKVALLA", DistanceModel::kWAG, 1, {}, 0, 0, 0},
      {"all sites differ, Poisson", "ACDE", "CDEF", DistanceModel::kPoisson, 1, {}, -1, 0, 1},
      {"all sites differ, capped", "ACDE", "CDEF", DistanceModel::kPoisson, 1, 5.0, 5, 0, 1},
      {"p at Kimura's limit",
       "AAAAAAAAAAAAAAAAAAAA",
       "AACCCCCCCCCCCCCCCCCC",
       DistanceModel::kKimuraProtein,
       1,
       {},
       -1,
       0,
       1},
      {"p below Kimura's limit",
       "AAAAAAAAAAAAAAAAAAAA",
       "AAAACCCCCCCCCCCCCCCC",
       DistanceModel::kKimuraProtein,
       1,
       {},
       -std::log(1 - 0.8 - 0.2 * 0.8 * 0.8),
       0,
       0},
      {"unrelated, by likelihood",
       "ACDEFGHIKLMNPQRSTVWY",
       "CDEFGHIKLMNPQRSTVWYA",
       DistanceModel::kJTT,
       1,
       {},
       -1,
       0,
       1},
      {"unrelated, capped", "ACDEFGHIKLMNPQRSTVWY", "CDEFGHIKLMNPQRSTVWYA", DistanceModel::kLG, 1, 9.0, 9, 0, 1},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.what);
    SequenceDistanceOptions options;
    options.model = c.model;
    options.minSites = c.minSites;
    options.saturatedCap = c.cap;
    const SequenceDistances got = ProteinDistances(Proteins({c.x, c.y}), options);
    // Held at single precision.
    EXPECT_EQ(got.matrix(0, 1), static_cast<double>(static_cast<float>(c.distance)));
    EXPECT_EQ(got.pairsTooFewSites, c.tooFew);
    EXPECT_EQ(got.pairsSaturated, c.saturated);
  }
}

TEST(ProteinDistances, Refusals) {
  const Alignment proteins = Proteins({"MKVL", "MKIL"});
  const auto refused = [&](const Alignment& alignment, DistanceModel model, std::optional<double> shape) {
    SequenceDistanceOptions options;
    options.model = model;
    options.gammaShape = shape;
    EXPECT_THROW(ProteinDistances(alignment, options), std::invalid_argument) << int(model);
  };
  refused(Alignment({"a", "b"}, {"ACGT", "ACGA"}, Alphabet::kDna), DistanceModel::kLG, {});
  refused(proteins, DistanceModel::kK2P, {});
  refused(proteins, DistanceModel::kLG, 0.0);
  refused(proteins, DistanceModel::kPoisson, -1.0);
  refused(proteins, DistanceModel::kProteinP, 1.0);
  refused(proteins, DistanceModel::kKimuraProtein, 1.0);
}

TEST(ProteinDistances, ByNameThroughComputeDistances) {
  const Alignment alignment = Proteins({"MKVLAAGIVRW", "MKILAAGLVRW", "MRVLSAGIVKF"});
  for (const char* name : {"protein-p", "poisson", "kimura", "lg", "wag", "jtt", "jtt-dcmut"}) {
    SCOPED_TRACE(name);
    const std::optional<DistanceModel> model = ValueNamed(DistanceModelNames(), name);
    ASSERT_TRUE(model);
    EXPECT_TRUE(IsProteinModel(*model));
    SequenceDistanceOptions options;
    options.model = *model;
    const SequenceDistances direct = ProteinDistances(alignment, options);
    const SequenceDistances dispatched = ComputeDistances(alignment, options);
    for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j) EXPECT_EQ(dispatched.matrix(i, j), direct.matrix(i, j));
  }
  SequenceDistanceOptions dna;
  dna.model = DistanceModel::kJC69;
  EXPECT_THROW(ComputeDistances(alignment, dna), std::invalid_argument);
}

}  // namespace
}  // namespace tritree
