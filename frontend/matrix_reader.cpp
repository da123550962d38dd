#include "matrix_reader.h"

#include <algorithm>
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

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

std::string Hex(char c) {
  static const char kDigits[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  return {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
}

// The length of the printable UTF-8 character at the start of `text`; 0
// for a byte that does not start one (a stray or overlong byte, a
// surrogate, or one of the C1 controls that terminals act on).
std::size_t PrintableUtf8Length(std::string_view text) {
  const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    if (lead == 0xc2) low = 0xa0;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  }
  if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  return length;
}

[[noreturn]] void Fail(const std::string& message) { throw InputError("tritree: " + message); }

// The first token, past a UTF-8 byte-order mark that some editors write at
// the start of a text file.
std::string_view FirstToken(TokenReader& tokens) {
  constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
  std::string_view token = tokens.Next();
  if (token.starts_with(kByteOrderMark)) {
    token.remove_prefix(kByteOrderMark.size());
    if (token.empty()) token = tokens.Next();
  }
  return token;
}

int ReadCount(TokenReader& tokens) {
  const std::string_view token = FirstToken(tokens);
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
    // A control byte would break the tree line (a NUL ends it for C readers).
    if (const auto control = std::ranges::find_if(name, IsControl); control != name.end()) {
      Fail("record " + std::to_string(i + 1) + " of " + std::to_string(n) + ": the name " +
           Shown(name) + " contains the control character " + Hex(*control) +
           "; names must be printable");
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

std::string Shown(std::string_view text, std::size_t maxBytes) {
  std::string shown = "\"";
  std::size_t i = 0;
  while (i < text.size() && i < maxBytes) {
    const bool ascii = static_cast<unsigned char>(text[i]) < 0x80;
    const std::size_t length = ascii ? 1 : PrintableUtf8Length(text.substr(i));
    if (length == 0 || IsControl(text[i])) {
      shown += Hex(text[i++]);
    } else {
      shown.append(text, i, length);
      i += length;
    }
  }
  if (i < text.size()) shown += "...";
  return shown + "\"";
}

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
