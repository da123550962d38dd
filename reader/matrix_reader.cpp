// Reading a matrix: the count, then each record's name and distances,
// straight into one triangle, averaging the pairs whose entries differ.

#include <cerrno>
#include <cstdio>
#include <istream>
#include <memory>
#include <system_error>

#include "read_internal.h"
#include "tritree/read.h"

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

[[noreturn]] void Fail(const std::string& message, int record = 0, const std::string& name = {},
                       int distance = 0) {
  throw InputError(message, record, name, distance);
}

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
    Fail("the number of taxa must be a whole number of at least 1, not " + QuotedForMessage(token));
  if (error == std::errc::result_out_of_range || count > kMaxTaxa)
    Fail("the number of taxa " + QuotedForMessage(token) + " is too large");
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
// at most 19 digits, converted without the general parser, from the start
// of [p, end). Digits m with k decimals, m < 2^53 and k <= 22, make m / 10^k
// a division of two exact doubles, so the quotient is the correctly rounded
// double; rounding that to float is then correct too, unless the quotient
// lies exactly halfway between two floats, where a second rounding could go
// the wrong way. Returns the end of the number, or nullptr where the text
// does not start with that form or needs the general parser.
const char* ParsePlainDecimal(const char* p, const char* const end, float& value) {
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
  if (count == 0 || count > 19 || digits > (std::uint64_t{1} << 53) || decimals > 22) return nullptr;
  const double quotient = static_cast<double>(digits) / kExactPowersOfTen[decimals];
  // Double keeps 29 bits more than float; halfway is their top bit alone.
  constexpr std::uint64_t kDroppedBits = (std::uint64_t{1} << 29) - 1;
  if ((std::bit_cast<std::uint64_t>(quotient) & kDroppedBits) == std::uint64_t{1} << 28) return nullptr;
  const auto rounded = static_cast<float>(quotient);
  value = negative ? -rounded : rounded;
  return p;
}

// A matrix as its records arrive.
struct PartialMatrix {
  int n = 0;  // as the count says
  std::vector<std::string> names;
  TriangularMatrix distances;
  bool averaged = false;
};

// The second entry of each pair arrives in a later record, in the column of
// the first entry's row. Comparing it at once would visit one stored row
// per entry; instead the records' earlier entries wait until a batch of
// records is complete, and are then compared row by stored row, each stored
// row met once per batch at consecutive places.
class RecordReader {
 public:
  RecordReader(TokenReader& tokens, PartialMatrix& matrix) : tokens_(tokens), matrix_(matrix) {}

  void Read(int i) {
    const int n = matrix_.n;
    const std::string_view name = tokens_.Next();
    if (name.empty()) {
      Fail("the input ends before record " + std::to_string(i + 1) + " of " + std::to_string(n) +
               ": expected a name and " + std::to_string(n) + " distances",
           i + 1);
    }
    // A control byte would break the tree line (a NUL ends it for C readers).
    if (const auto control = std::ranges::find_if(name, IsControl); control != name.end()) {
      Fail("record " + std::to_string(i + 1) + " of " + std::to_string(n) + ": the name " +
               QuotedForMessage(name) + " contains the control character " + Hex(*control) +
               "; names must be printable",
           i + 1, std::string(name));
    }
    matrix_.names.emplace_back(name);
    if (i == 0) {
      ReadFirstDistances();
      return;
    }
    const auto width = static_cast<std::size_t>(n);
    if (batchSize_ == 0) batchStart_ = i;
    // Grown a record at a time, so that it never outgrows what was read.
    if (batch_.size() < (static_cast<std::size_t>(batchSize_) + 1) * width)
      batch_.resize((static_cast<std::size_t>(batchSize_) + 1) * width);
    float* const earlier = &batch_[static_cast<std::size_t>(batchSize_++) * width];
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
        if (!Symmetrize(matrix_.distances(j, i), arriving)) matrix_.averaged = true;
      }
    }
    batchSize_ = 0;
  }

  // The first record has no earlier distances, and its row grows with the
  // distances read: no memory is sized by the count before a whole record
  // backs it, since the input may not.
  void ReadFirstDistances() {
    std::vector<double> later;
    ReadDistance(0, 0);
    for (int j = 1; j < matrix_.n; ++j) later.push_back(ReadDistance(0, j));
    matrix_.distances.AppendRow(later);
  }

  // A problem with distance j of record i.
  [[noreturn]] void FailAt(int i, int j, const std::string& problem) const {
    Fail("record " + std::to_string(i + 1) + " of " + std::to_string(matrix_.n) + " (" +
             QuotedForMessage(matrix_.names.back()) + "), distance " + std::to_string(j + 1) +
             " of " + std::to_string(matrix_.n) + ": " + problem,
         i + 1, matrix_.names.back(), j + 1);
  }

  // Most distances take the quick path, parsed where they lie in the read
  // buffer; the rest, errors among them, go through a token of their own.
  float ReadDistance(int i, int j) {
    float value;
    if (tokens_.TryNext([&value](const char* p, const char* end) { return ParsePlainDecimal(p, end, value); }))
      return value;
    const std::string_view token = tokens_.Next();
    if (token.empty()) {
      Fail("the input ends in record " + std::to_string(i + 1) + " of " +
               std::to_string(matrix_.n) + " (" + QuotedForMessage(matrix_.names.back()) +
               ") after " + std::to_string(j) + " of its " + std::to_string(matrix_.n) + " distances",
           i + 1, matrix_.names.back(), j + 1);
    }
    if (!ParseDistance(token, value)) FailAt(i, j, QuotedForMessage(token) + " is not a number");
    if (i != j && value == std::numeric_limits<float>::infinity())
      FailAt(i, j, QuotedForMessage(token) + " is an infinite distance");
    return value;
  }

  TokenReader& tokens_;
  PartialMatrix& matrix_;
  // The batch: its first record, its size, and its records' distances to
  // earlier taxa, n places for each record.
  int batchStart_ = 0;
  int batchSize_ = 0;
  std::vector<float> batch_;
};

}  // namespace

std::string QuotedForMessage(std::string_view text, std::size_t maxBytes) {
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
  if (ParsePlainDecimal(token.data(), end, value) == end) return true;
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

DistanceMatrix ReadMatrix(ByteSource& source) {
  TokenReader tokens(source);
  PartialMatrix matrix;
  matrix.n = ReadCount(tokens);
  RecordReader records(tokens, matrix);
  for (int i = 0; i < matrix.n; ++i) records.Read(i);
  return DistanceMatrix(std::move(matrix.names), std::move(matrix.distances), matrix.averaged);
}

DistanceMatrix ReadMatrix(std::FILE* stream) {
  FileSource source(stream);
  return ReadMatrix(source);
}

DistanceMatrix ReadMatrix(std::istream& stream) {
  StreamSource source(stream);
  return ReadMatrix(source);
}

DistanceMatrix ReadMatrixFile(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::system_error(errno, std::generic_category(), path.string());
  // Closed on every way out; a read-only stream has nothing to lose at close.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
  return ReadMatrix(file);
}

}  // namespace tritree
