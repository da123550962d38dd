#pragma once

// The reader's text helpers: numbers, names, and quoting for messages.

#include <cmath>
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

// Averages the pair of entries of one distance when its second entry
// differs from the first (a NaN differs from everything). Returns false when
// it averaged.
inline bool Symmetrize(double& stored, double arriving) {
  if (stored == arriving) return true;
  stored = (arriving + stored) * 0.5;
  return false;
}

// What averaging a pair held at single precision came to.
enum class SingleAveraging { kSame, kAveraged, kNeedsDouble };

// Symmetrize for an entry held at single precision: the mean is stored
// where single precision holds it (a NaN included). The mean of two floats
// may need one bit more: then `stored` is left as it was, and the mean is
// in `mean` for a table of doubles.
inline SingleAveraging SymmetrizeSingle(float& stored, float arriving, double& mean) {
  if (stored == arriving) return SingleAveraging::kSame;
  mean = stored;
  Symmetrize(mean, arriving);
  if (static_cast<float>(mean) != mean && !std::isnan(mean)) return SingleAveraging::kNeedsDouble;
  stored = static_cast<float>(mean);
  return SingleAveraging::kAveraged;
}

// The bytes of the first control character in a name: a byte below 0x20
// or 0x7F, or a C1 control U+0080 to U+009F written in UTF-8. Empty when
// there is none.
std::string_view ControlCharacterIn(std::string_view name);

// Bytes as \xNN each.
std::string Hex(std::string_view bytes);

}  // namespace tritree
