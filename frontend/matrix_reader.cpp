#include "matrix_reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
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
    later_.clear();
    for (int j = 0; j < n; ++j) {
      const double value = ReadDistance(i, j);
      if (j < i) {
        if (!Symmetrize(matrix_.distances(j, i), value)) matrix_.symmetric = false;
      } else if (j > i) {
        later_.push_back(value);
      }
    }
    matrix_.distances.AppendRow(later_);
  }

 private:
  std::string Place(int i, int j) const {
    return "record " + std::to_string(i + 1) + " of " + std::to_string(matrix_.n) + " (" +
           Shown(matrix_.names.back()) + "), distance " + std::to_string(j + 1) + " of " +
           std::to_string(matrix_.n);
  }

  double ReadDistance(int i, int j) {
    const std::string_view token = tokens_.Next();
    if (token.empty()) {
      Fail("the input ends in record " + std::to_string(i + 1) + " of " +
           std::to_string(matrix_.n) + " (" + Shown(matrix_.names.back()) + ") after " +
           std::to_string(j) + " of its " + std::to_string(matrix_.n) + " distances");
    }
    float value;
    if (!ParseDistance(token, value)) Fail(Place(i, j) + ": " + Shown(token) + " is not a number");
    if (i != j && value == std::numeric_limits<float>::infinity())
      Fail(Place(i, j) + ": " + Shown(token) + " is an infinite distance");
    return value;
  }

  TokenReader& tokens_;
  Matrix& matrix_;
  // The record's distances to later taxa. It grows with the distances read,
  // never by the count alone, which the input may not back with records.
  std::vector<double> later_;
};

}  // namespace

bool ParseDistance(std::string_view token, float& value) {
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
