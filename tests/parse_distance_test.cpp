// ParseDistance must read every token exactly as strtof reads a whole token:
// the same correctly rounded float, bit for bit, and the same refusals.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "reader/read_internal.h"

namespace tritree {
namespace {

// What strtof makes of the whole token; false when it leaves some unread.
bool StrtofWhole(const std::string& token, float& value) {
  char* stop = nullptr;
  value = std::strtof(token.c_str(), &stop);
  return !token.empty() && stop == token.c_str() + token.size();
}

void ExpectSameAsStrtof(const std::string& token) {
  float expected = 0, parsed = 0;
  const bool expectedOk = StrtofWhole(token, expected);
  const bool ok = ParseDistance(token, parsed);
  ASSERT_EQ(ok, expectedOk) << '"' << token << '"';
  if (!ok) return;
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(parsed)) << token;
  } else {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(parsed), std::bit_cast<std::uint32_t>(expected))
        << '"' << token << "\" gave " << parsed << ", not " << expected;
  }
}

TEST(ParseDistance, ReadsEveryFormAsStrtofDoes) {
  const char* const tokens[] = {
      // plain decimals, signs and zeros
      "0", "-0", "+0", "-0.0", "7", "+2", "-3.25", ".5", "-.5", "+.5", "5.", "007.50",
      "0.1", "0.000001", "123456.789", "3.4028235e38",
      // exactly halfway between two floats, and just beside it
      "16777217", "16777217.0000000001", "16777216.9999999999", "0.50000002980232238769531250",
      "1.00000005960464477539062500", "0.5000000298023224", "0.5000000298023223",
      // more digits than the quick path takes
      "1.23456789012345678901234567890", "0.1000000000000000000000000001",
      "9007199254740993", "123456789012345678901",
      // exponents, hexadecimal, special values
      "25e-1", "1e-3", "1E3", "2.5e+2", "1e-50", "1e50", "1e39", "-1e39", "0x5p0", "0X1.8P1",
      "-0x1p0", "nan", "NAN", "-nan", "nan(123)", "inf", "-Infinity",
      // refused
      ".", "-", "+", "+-1", "--1", "++1", "1.2.3", "1e", "1e+", "e5", "0x", "0x1p", "1,5", "5 ", " 5",
      "abc", "3abc", "nan-", "1..2", ".e1"};
  for (const char* token : tokens) ExpectSameAsStrtof(token);
}

// Random decimals of every length, around the limits of the quick path.
TEST(ParseDistance, RoundsRandomDecimalsAsStrtofDoes) {
  std::mt19937_64 random(20240601);
  for (int trial = 0; trial < 200000; ++trial) {
    std::string token;
    if (random() % 4 == 0) token += random() % 2 ? '-' : '+';
    const int digits = 1 + static_cast<int>(random() % 24);
    const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: no point
    for (int d = 0; d < digits; ++d) {
      if (d == point) token += '.';
      token += static_cast<char>('0' + random() % 10);
    }
    if (point == digits) token += '.';
    ExpectSameAsStrtof(token);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace tritree
