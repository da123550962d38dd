#pragma once

// The fields of a line in the pair list and the table, and the names and
// distances in them, with errors that name the line and the field.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tritree {

// What separates the fields of a line.
enum class Separator { kTab, kComma, kBlanks };

// A tab when the line holds one, else a comma when it holds one, else
// blanks: a table written as TSV or CSV, or a list aligned with blanks.
Separator SeparatorOf(std::string_view line);

// The line's fields. Runs of blanks separate one field, and blanks around
// the line are not fields; a tab or a comma separates two fields, empty
// ones included, and blanks around a field are not part of it.
std::vector<std::string_view> FieldsOf(std::string_view line, Separator separator);

// The fields of line `number` as FieldsOf splits them; at tabs or commas
// a field may be quoted as spreadsheets and R write CSV: from a double
// quote (after any blanks) to the next one that is not doubled, the
// separators inside it part of the text and "" one quote. A quoted field
// that holds "" is kept unquoted in `held`, which must outlive the fields
// and is emptied first (the fields of the call before it are gone). Throws InputError for a quote not closed on the line, or text
// other than blanks after a closing quote.
std::vector<std::string_view> QuotedFieldsOf(std::string_view line, Separator separator, int number,
                                             std::deque<std::string>& held);

// Throws InputError "line L, field F: problem" (", field F" when field > 0).
[[noreturn]] void FailAtField(int line, int field, const std::string& problem, std::string_view name = {});

// The name in field `field` of line `line`: not empty, and printable.
std::string_view NameAt(std::string_view text, int line, int field);

// The distance in field `field` of line `line`: a number, not infinite
// unless `infinityAllowed` (on the diagonal, which is never used).
float DistanceAt(std::string_view text, int line, int field, bool infinityAllowed = false);

}  // namespace tritree
