#include "frontend/cli/argument_text.h"

#include <charconv>

#include "tritree/read.h"

namespace tritree::cli {

std::string Shown(std::string_view argument) {
  const std::string quoted = QuotedForMessage(argument, std::string_view::npos);
  return quoted.substr(1, quoted.size() - 2);
}

std::string OneOf(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) text += k + 1 < items.size() ? ", " : " or ";
    text += items[k];
  }
  return text;
}

std::optional<long> Count(std::string_view text, long largest) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > largest)
    return std::nullopt;
  return value;
}

}  // namespace tritree::cli
