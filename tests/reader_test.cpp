// The reader: number forms, averaging, and where malformed input is reported.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "matrix_reader.h"

namespace tritree {
namespace {

Matrix Read(const std::string& text) {
  std::FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  Matrix matrix = ReadMatrix(stream);
  std::fclose(stream);
  return matrix;
}

std::string ErrorOf(const std::string& text) {
  try {
    Read(text);
  } catch (const InputError& error) {
    return error.what();
  }
  return "no error";
}

TEST(ParseDistance, ReadsEveryFormOfNumberAtSinglePrecision) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<const char*, float> cases[] = {
      {"1e-3", 1e-3f},   {"+2", 2.0f},        {".5", 0.5f},   {"5.", 5.0f},
      {"25e-1", 2.5f},   {"0x1.8p1", 3.0f},   {"-0x1p0", -1}, {"0.1", 0.1f},
      {"1e39", inf},     {"-1e39", -inf},     {"inf", inf},   {"-Infinity", -inf},
      {"1e-50", 0.0f},   {"16777217", 16777216.0f},
  };
  for (const auto& [text, expected] : cases) {
    float value = 0;
    EXPECT_TRUE(ParseDistance(text, value)) << text;
    EXPECT_EQ(value, expected) << text;
  }
  float value = 0;
  EXPECT_TRUE(ParseDistance("-0", value));
  EXPECT_TRUE(std::signbit(value));
  for (const char* nan : {"nan", "-nan", "NaN", "nan(123)"}) {
    EXPECT_TRUE(ParseDistance(nan, value)) << nan;
    EXPECT_TRUE(std::isnan(value)) << nan;
  }
}

TEST(ParseDistance, RefusesWhatIsNotWhollyANumber) {
  for (const char* text : {"3abc", "1,5", "--2", "0x", "1e", "+", "-", ".", "nan-", "++1",
                           "1e+", "abc", "0x1p", "1.2.3"}) {
    float value;
    EXPECT_FALSE(ParseDistance(text, value)) << text;
  }
}

TEST(Symmetrize, AveragesOnlyPairsThatDiffer) {
  struct Case {
    double stored, arriving, result;
    bool equal;
  };
  for (const Case c : {Case{3, 3, 3, true}, Case{0.0, -0.0, 0.0, true}, Case{-1, 3, 1, false},
                       Case{-1, -3, -2, false}, Case{3, 5, 4, false}}) {
    double stored = c.stored;
    EXPECT_EQ(Symmetrize(stored, c.arriving), c.equal);
    EXPECT_EQ(stored, c.result);
  }
  double stored = std::nan("");
  EXPECT_FALSE(Symmetrize(stored, std::nan("")));
  EXPECT_TRUE(std::isnan(stored));
}

TEST(ReadMatrix, KeepsOneTriangleAndIgnoresTheDiagonalAndTrailingText) {
  const Matrix m = Read("3\r\nP\tnan 3 4\fQ 3 inf 5\vR 4 5 -inf trailing words");
  EXPECT_EQ(m.n, 3);
  EXPECT_EQ(m.names, (std::vector<std::string>{"P", "Q", "R"}));
  EXPECT_TRUE(m.symmetric);
  EXPECT_EQ(m.distances(0, 1), 3);
  EXPECT_EQ(m.distances(2, 0), 4);
  EXPECT_EQ(m.distances(1, 2), 5);
}

TEST(ReadMatrix, AveragesPairsAtSinglePrecision) {
  const Matrix m = Read("3 P 0 0.1 -1 Q 0.1 0 5 R 3 3 0");
  EXPECT_FALSE(m.symmetric);
  EXPECT_EQ(m.distances(0, 1), static_cast<double>(0.1f));
  EXPECT_EQ(m.distances(0, 2), 1.0);
  EXPECT_EQ(m.distances(1, 2), 4.0);
}

TEST(ReadMatrix, KeepsLongNamesWhole) {
  const std::string name(5000, 'x');
  EXPECT_EQ(Read("2 " + name + " 0 1 b 1 0").names[0], name);
}

TEST(ReadMatrix, ReportsWhatIsWrongAndWhere) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "tritree: the input is empty: it must start with the number of taxa"},
      {" \n\t ", "tritree: the input is empty: it must start with the number of taxa"},
      {"5.0", "tritree: the number of taxa must be a whole number of at least 1, not \"5.0\""},
      {"0", "tritree: the number of taxa must be a whole number of at least 1, not \"0\""},
      {"-3", "tritree: the number of taxa must be a whole number of at least 1, not \"-3\""},
      {"99999999999999999999", "tritree: the number of taxa \"99999999999999999999\" is too large"},
      {"2 a 0 1", "tritree: the input ends before record 2 of 2: expected a name and 2 distances"},
      {"2 a 0 1 b 1",
       "tritree: the input ends in record 2 of 2 (\"b\") after 1 of its 2 distances"},
      {"2 a 0 3abc b 1 0",
       "tritree: record 1 of 2 (\"a\"), distance 2 of 2: \"3abc\" is not a number"},
      {"2 a 0 1 b 1e39 0",
       "tritree: record 2 of 2 (\"b\"), distance 1 of 2: \"1e39\" is an infinite distance"},
  };
  for (const auto& [input, message] : cases) EXPECT_EQ(ErrorOf(input), message) << input;
}

TEST(ReadMatrix, ShowsControlBytesEscaped) {
  EXPECT_EQ(ErrorOf("2 a 0 1 b 1 x\x01\x7f"),
            "tritree: record 2 of 2 (\"b\"), distance 2 of 2: \"x\\x01\\x7f\" is not a number");
}

TEST(ReadMatrix, ReadsTokensLongerThanOneBlock) {
  const std::string longName(3 << 20, 'n');
  const Matrix m = Read("1 " + longName + " 0");
  EXPECT_EQ(m.names[0].size(), longName.size());
}

}  // namespace
}  // namespace tritree
