#pragma once

// The reader's text helpers: numbers, names, and quoting for messages.

#include <optional>
#include <string>
#include <string_view>

namespace tritree {

// Parses a whole token as a single-precision number. False when the token
// is not wholly a number.
bool ParseDistance(std::string_view token, float& value);

// The common form of a distance, [+-]digits[.digits], converted exactly
// from the start of [p, end) without the general parser. Returns the end
// of the number, or nullptr where the text does not start with that form
// or needs the general parser.
const char* ParsePlainDecimal(const char* p, const char* end, float& value);

// The bytes of the first control character in a name: a byte below 0x20
// or 0x7F, or a C1 control U+0080 to U+009F written in UTF-8. Empty when
// there is none.
std::string_view ControlCharacterIn(std::string_view name);

// Bytes as \xNN each.
std::string Hex(std::string_view bytes);

// What is wrong with a name that is there, for a message that each reader
// opens with its place: longer than kLongestName, or holding a control
// character, which would break the tree line (a NUL ends it for C
// readers) or act on a terminal. Nothing for a good name.
struct BadName {
  std::string text;  // "the name "..." is longer than ..."
  bool tooLong;      // then the error does not carry the name
};
std::optional<BadName> NameProblem(std::string_view name);

// A distance's token parsed into `value`; or, checked in this order, what
// is wrong with it, for a message: longer than kLongestNumber, not a
// number, infinite (allowed where `infinityAllowed`: on the diagonal).
std::optional<std::string> DistanceProblem(std::string_view token, float& value, bool infinityAllowed = false);

}  // namespace tritree
