#pragma once

#include <string_view>

namespace tritree {

// White space between Newick tokens. A vertical tab or form feed is part of
// a name: the writer writes such names unquoted.
constexpr std::string_view kNewickBlanks = " \t\n\r";

// The characters that end an unquoted Newick label or length: a name that
// holds one is written quoted, so that it reads back as written.
constexpr std::string_view kNewickSpecial = "()[]':;, \t\n\r";

}  // namespace tritree
