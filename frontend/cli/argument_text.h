#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tritree::cli {

// An argument as a message shows it: printable, but not cut, without the
// quotes around it.
std::string Shown(std::string_view argument);

// Items as a sentence lists them: "a", "a or b", "a, b or c".
std::string OneOf(const std::vector<std::string>& items);

// The whole number from 1 to `largest` that a text is, if it is one.
std::optional<long> Count(std::string_view text, long largest);

}  // namespace tritree::cli
