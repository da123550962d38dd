#include "reader/line_fields.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "reader/text.h"
#include "reader/token_reader.h"
#include "tritree/read.h"

namespace tritree {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

Separator SeparatorOf(std::string_view line) {
  if (line.find('\t') != std::string_view::npos) return Separator::kTab;
  if (line.find(',') != std::string_view::npos) return Separator::kComma;
  return Separator::kBlanks;
}

std::vector<std::string_view> FieldsOf(std::string_view line, Separator separator) {
  std::vector<std::string_view> fields;
  if (separator == Separator::kBlanks) {
    for (std::size_t start = 0;;) {
      while (start < line.size() && IsSpace(line[start])) ++start;
      if (start == line.size()) return fields;
      std::size_t stop = start;
      while (stop < line.size() && !IsSpace(line[stop])) ++stop;
      fields.push_back(line.substr(start, stop - start));
      start = stop;
    }
  }
  const char mark = separator == Separator::kTab ? '\t' : ',';
  for (std::size_t start = 0;;) {
    const std::size_t stop = line.find(mark, start);
    fields.push_back(Trimmed(line.substr(start, stop - start)));
    if (stop == std::string_view::npos) return fields;
    start = stop + 1;
  }
}

std::vector<std::string_view> QuotedFieldsOf(std::string_view line, Separator separator, int number,
                                             std::deque<std::string>& held) {
  held.clear();
  if (separator == Separator::kBlanks || line.find('"') == std::string_view::npos) return FieldsOf(line, separator);
  const char mark = separator == Separator::kTab ? '\t' : ',';
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    std::size_t open = start;
    while (open < line.size() && line[open] != mark && IsSpace(line[open])) ++open;
    std::size_t stop;
    if (open < line.size() && line[open] == '"') {
      const int field = static_cast<int>(fields.size()) + 1;
      std::string text;  // kept only once a doubled quote is met
      bool doubled = false;
      std::size_t k = open + 1;
      for (;; ++k) {
        if (k == line.size()) FailAtField(number, field, "the quoted field is not closed on its line");
        if (line[k] != '"') continue;
        if (k + 1 < line.size() && line[k + 1] == '"') {
          text.append(line.substr(open + 1, k + 1 - open - 1));
          open = ++k;  // the text so far kept, the second quote skipped
          doubled = true;
          continue;
        }
        break;
      }
      // line[k] closes the field.
      stop = line.find(mark, k + 1);
      if (!Trimmed(line.substr(k + 1, stop - (k + 1))).empty())
        FailAtField(number, field, "the quoted field is followed by more text before its separator");
      if (doubled) {
        text.append(line.substr(open + 1, k - open - 1));
        fields.push_back(held.emplace_back(std::move(text)));
      } else {
        fields.push_back(line.substr(open + 1, k - open - 1));
      }
    } else {
      stop = line.find(mark, start);
      fields.push_back(Trimmed(line.substr(start, stop - start)));
    }
    if (stop == std::string_view::npos) return fields;
    start = stop + 1;
  }
}

void FailAtField(int line, int field, const std::string& problem, std::string_view name) {
  std::string where = "line " + std::to_string(line);
  if (field > 0) where += ", field " + std::to_string(field);
  throw InputError(where + ": " + problem, line, std::string(name), field);
}

std::string_view NameAt(std::string_view text, int line, int field) {
  if (text.empty()) FailAtField(line, field, "the name is empty");
  if (const std::optional<BadName> problem = NameProblem(text))
    FailAtField(line, field, problem->text, problem->tooLong ? std::string_view() : text);
  return text;
}

float DistanceAt(std::string_view text, int line, int field, bool infinityAllowed) {
  float value;
  if (const std::optional<std::string> problem = DistanceProblem(text, value, infinityAllowed))
    FailAtField(line, field, *problem);
  return value;
}

}  // namespace tritree
