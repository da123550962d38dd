#include "matrix_reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <string_view>

#include "token_reader.h"

namespace tritree {
namespace {

// Internal node numbers reach 2n - 2, which must fit an int.
constexpr int kMaxTaxa = std::numeric_limits<int>::max() / 2;

// A token as shown in a message: control bytes escaped, long ones cut.
std::string Shown(std::string_view token) {
  constexpr std::size_t kShownBytes = 60;
  std::string shown = "\"";
  for (std::size_t i = 0; i < token.size() && i < kShownBytes; ++i) {
    const unsigned char c = static_cast<unsigned char>(token[i]);
    if (c < 0x20 || c == 0x7f) {
      static const char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    } else {
      shown += static_cast<char>(c);
    }
  }
  if (token.size() > kShownBytes) shown += "...";
  return shown + "\"";
}

[[noreturn]] void Fail(const std::string& message) { throw InputError("tritree: " + message); }

int ReadCount(TokenReader& tokens) {
  const std::string_view token = tokens.Next();
  if (token.empty()) Fail("the input is empty: it must start with the number of taxa");
  std::string_view digits = token;
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
  long long count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  const bool whole = end == digits.data() + digits.size() &&
                     (error == std::errc() || error == std::errc::result_out_of_range);
  if (!whole || digits[0] == '-' || (error == std::errc() && count < 1))
    Fail("the number of taxa must be a whole number of at least 1, not " + Shown(token));
  if (error == std::errc::result_out_of_range || count > kMaxTaxa)
    Fail("the number of taxa " + Shown(token) + " is too large");
  return static_cast<int>(count);
}

constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Reads four characters at once; false unless all four are digits. Their
// value takes a few operations instead of four dependent multiplications.
bool FourDigits(const char* p, std::uint32_t& value) {
  std::uint32_t word = 0;  // the first character in the lowest byte
  for (int k = 3; k >= 0; --k) word = word << 8 | static_cast<unsigned char>(p[k]);
  // Each byte from '0' to '9' has high nibble 3 and stays below 10 when 6 is added.
  if (((word & 0xF0F0F0F0U) | (((word + 0x06060606U) & 0xF0F0F0F0U) >> 4)) != 0x33333333U) return false;
  word -= 0x30303030U;
  word = word * 10 + (word >> 8);  // bytes 0 and 2: the two pairs, each below 100
  value = (word & 0xFFU) * 100 + ((word >> 16) & 0xFFU);
  return true;
}

// The common form of a distance, [+-]digits[.digits] with at least one and
// at most 19 digits, converted without the general parser. Digits m with k decimals,
// m < 2^53 and k <= 22, make m / 10^k a division of two exact doubles, so
// the quotient is the correctly rounded double; rounding that to float is
// then correct too, unless the quotient lies exactly halfway between two
// floats, where a second rounding could go the wrong way. False for every
// other token, which the general parser then takes.
bool ParsePlainDecimal(std::string_view token, float& value) {
  const char* p = token.data();
  const char* const end = p + token.size();
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  std::uint64_t digits = 0;
  const auto readDigits = [&] {
    const char* const start = p;
    for (std::uint32_t four; end - p >= 4 && FourDigits(p, four); p += 4) digits = digits * 10000 + four;
    for (; p != end && static_cast<unsigned char>(*p - '0') <= 9; ++p) digits = digits * 10 + static_cast<unsigned>(*p - '0');
    return p - start;
  };
  const auto integerDigits = readDigits();
  long decimals = 0;
  if (p != end && *p == '.') {
    ++p;
    decimals = readDigits();
  }
  // Up to 19 digits cannot overflow 64 bits.
  const auto count = integerDigits + decimals;
  if (p != end || count == 0 || count > 19 || digits > (std::uint64_t{1} << 53) || decimals > 22)
    return false;
  const double quotient = static_cast<double>(digits) / kExactPowersOfTen[decimals];
  // Double keeps 29 bits more than float; halfway is their top bit alone.
  constexpr std::uint64_t kDroppedBits = (std::uint64_t{1} << 29) - 1;
  if ((std::bit_cast<std::uint64_t>(quotient) & kDroppedBits) == std::uint64_t{1} << 28) return false;
  const auto rounded = static_cast<float>(quotient);
  value = negative ? -rounded : rounded;
  return true;
}

// The second entry of each pair arrives in a later record, in the column of
// the first entry's row. Comparing it at once would visit one stored row
// per entry; instead the records' earlier entries wait until a batch of
// records is complete, and are then compared row by stored row, each stored
// row met once per batch at consecutive places.
class RecordReader {
 public:
  RecordReader(TokenReader& tokens, Matrix& matrix) : tokens_(tokens), matrix_(matrix) {}

  void Read(int i) {
    const int n = matrix_.n;
    const std::string_view name = tokens_.Next();
    if (name.empty()) {
      Fail("the input ends before record " + std::to_string(i + 1) + " of " + std::to_string(n) +
           ": expected a name and " + std::to_string(n) + " distances");
    }
    matrix_.names.emplace_back(name);
    if (batchSize_ == 0) {
      batchStart_ = i;
      batch_.resize(static_cast<std::size_t>(kBatchRecords) * static_cast<std::size_t>(n));
    }
    float* const earlier = &batch_[static_cast<std::size_t>(batchSize_++) * static_cast<std::size_t>(n)];
    const std::span<double> later = matrix_.distances.NewRow(static_cast<std::size_t>(n - i - 1));
    for (int j = 0; j < n; ++j) {
      const float value = ReadDistance(i, j);
      if (j < i) {
        earlier[j] = value;
      } else if (j > i) {
        later[static_cast<std::size_t>(j - i - 1)] = value;
      }
    }
    if (batchSize_ == kBatchRecords || i == n - 1) SymmetrizeBatch();
  }

 private:
  static constexpr int kBatchRecords = 64;

  // Averages every pair whose second entry is in the batch.
  void SymmetrizeBatch() {
    const auto n = static_cast<std::size_t>(matrix_.n);
    const int batchEnd = batchStart_ + batchSize_;
    for (int j = 0; j < batchEnd - 1; ++j) {
      for (int i = std::max(j + 1, batchStart_); i < batchEnd; ++i) {
        const double arriving = batch_[static_cast<std::size_t>(i - batchStart_) * n + static_cast<std::size_t>(j)];
        if (!Symmetrize(matrix_.distances(j, i), arriving)) matrix_.symmetric = false;
      }
    }
    batchSize_ = 0;
  }

  std::string Place(int i, int j) const {
    return "record " + std::to_string(i + 1) + " of " + std::to_string(matrix_.n) + " (" +
           Shown(matrix_.names.back()) + "), distance " + std::to_string(j + 1) + " of " +
           std::to_string(matrix_.n);
  }

  float ReadDistance(int i, int j) {
    const std::string_view token = tokens_.Next();
    if (token.empty()) {
      Fail("the input ends in record " + std::to_string(i + 1) + " of " +
           std::to_string(matrix_.n) + " (" + Shown(matrix_.names.back()) + ") after " +
           std::to_string(j) + " of its " + std::to_string(matrix_.n) + " distances");
    }
    float value;
    if (!ParsePlainDecimal(token, value) && !ParseDistance(token, value))
      Fail(Place(i, j) + ": " + Shown(token) + " is not a number");
    if (i != j && value == std::numeric_limits<float>::infinity())
      Fail(Place(i, j) + ": " + Shown(token) + " is an infinite distance");
    return value;
  }

  TokenReader& tokens_;
  Matrix& matrix_;
  // The batch: its first record, its size, and its records' distances to
  // earlier taxa, n places for each record.
  int batchStart_ = 0;
  int batchSize_ = 0;
  std::vector<float> batch_;
};

}  // namespace

bool ParseDistance(std::string_view token, float& value) {
  if (ParsePlainDecimal(token, value)) return true;
  const char* const end = token.data() + token.size();
  const auto result = std::from_chars(token.data(), end, value);
  if (result.ec == std::errc() && result.ptr == end) return true;
  // from_chars takes neither a leading '+' nor hexadecimal, and gives no
  // value on overflow or underflow; strtof reads all of those.
  const std::string text(token);
  char* stop = nullptr;
  value = std::strtof(text.c_str(), &stop);
  return !text.empty() && stop == text.c_str() + text.size();
}

bool Symmetrize(double& stored, double arriving) {
  if (stored == arriving) return true;
  stored = (arriving + stored) * 0.5;
  return false;
}

Matrix ReadMatrix(std::FILE* stream) {
  TokenReader tokens(stream);
  Matrix matrix;
  matrix.n = ReadCount(tokens);
  RecordReader records(tokens, matrix);
  for (int i = 0; i < matrix.n; ++i) records.Read(i);
  return matrix;
}

}  // namespace tritree
