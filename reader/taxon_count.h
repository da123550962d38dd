#pragma once

// The number of taxa that starts each matrix.

#include <optional>

#include "reader/lookahead_tokens.h"

namespace tritree {

// The count of the next matrix; nothing when only white space is left. The
// first of the input may follow a UTF-8 byte-order mark, which some editors
// write at the start of a text file. Throws InputError for a count that is
// not a whole number of at least 1 or is too large.
std::optional<int> ReadTaxonCount(LookaheadTokens& tokens, bool first);

}  // namespace tritree
