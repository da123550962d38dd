#include "reader/taxon_count.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "reader/token_reader.h"
#include "tritree/read.h"

namespace tritree {
namespace {

// Internal node numbers reach 2n - 2, which must fit an int.
constexpr int kMaxTaxa = std::numeric_limits<int>::max() / 2;

// A count has at most ten digits; a longer token, however long, is refused
// from its first bytes.
constexpr std::size_t kLongestCount = 64;

}  // namespace

std::optional<int> ReadTaxonCount(LookaheadTokens& tokens, bool first) {
  bool cut = false;
  std::string_view token = tokens.NextAtMost(kLongestCount, cut);
  if (first && token.starts_with(kByteOrderMark)) {
    token.remove_prefix(kByteOrderMark.size());
    if (token.empty() && !cut) token = tokens.NextAtMost(kLongestCount, cut);
  }
  if (token.empty()) return std::nullopt;
  const std::string shown = QuotedForMessage(token);
  std::string_view digits = token;
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
  if (cut && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    throw InputError("the number of taxa " + shown + " is too large");
  long long count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  const bool whole = !cut && end == digits.data() + digits.size() &&
                     (error == std::errc() || error == std::errc::result_out_of_range);
  if (!whole || digits[0] == '-' || (error == std::errc() && count < 1))
    throw InputError("the number of taxa must be a whole number of at least 1, not " + shown);
  if (error == std::errc::result_out_of_range || count > kMaxTaxa)
    throw InputError("the number of taxa " + shown + " is too large");
  return static_cast<int>(count);
}

}  // namespace tritree
