// A pair list as genome-distance tools write it: two names, a distance,
// perhaps more fields, on each line; separated by tabs, commas or blanks as
// the first line is; perhaps a header line first. Taxa are numbered as
// their names first appear; a pair not listed is missing.

#include "reader/pair_reader.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/distance_storage.h"
#include "reader/line_fields.h"
#include "reader/text.h"
#include "tritree/read.h"
#include "tritree/usable_memory.h"

namespace tritree {
namespace {

class PairReader {
 public:
  PairReader(LineReader& lines, std::optional<long> maxTaxa, bool similarities)
      : lines_(lines), maxTaxa_(maxTaxa), similarities_(similarities) {}

  std::optional<DistanceMatrix> Read() && {
    std::optional<std::string_view> line = lines_.NextNotBlank();
    if (!line) return std::nullopt;
    separator_ = SeparatorOf(*line);
    const int first = lines_.number();
    const bool header = IsHeader(*line);
    // Lines broken by carriage returns alone read as one line, most often
    // taken for a header.
    const bool carriageReturns = line->find('\r') != std::string_view::npos;
    // Otherwise the first line's fields would be the first pair's and then
    // the others', which a pair's extra fields would hide.
    if (!header && carriageReturns)
      FailAtField(first, 0, "its lines end in a carriage return alone, which does not end a line");
    if (!header) ReadPair(*line);
    while ((line = lines_.Next()) && !IsBlank(*line)) ReadPair(*line);
    // Only a header: a list of no taxa, which no method can build.
    if (names_.empty()) {
      FailAtField(first, 0,
                  std::string("the list holds a header and no pairs") +
                      (carriageReturns ? " (its lines end in a carriage return alone, which does not end a line)"
                                       : ""));
    }
    return Matrix();
  }

 private:
  struct Pair {
    int from, to;
    float distance;
    bool reverseGiven;  // whether the pair was listed the other way round before
  };

  // The first line is a header when its third field is not a number.
  bool IsHeader(std::string_view line) {
    const std::vector<std::string_view> fields = QuotedFieldsOf(line, separator_, lines_.number(), held_);
    float value;
    return fields.size() >= 3 && !ParseDistance(fields[2], value);
  }

  void ReadPair(std::string_view line) {
    const int number = lines_.number();
    const std::vector<std::string_view> fields = QuotedFieldsOf(line, separator_, number, held_);
    if (fields.size() < 3) {
      FailAtField(number, 0,
                  "expected two names and a distance, found " + std::to_string(fields.size()) +
                      (fields.size() == 1 ? " field" : " fields"));
    }
    const int from = Taxon(NameAt(fields[0], number, 1));
    const int to = Taxon(NameAt(fields[1], number, 2));
    const float distance = DistanceAt(fields[2], number, 3);
    if (from == to) {
      if (distance != 0 && !similarities_) {
        FailAtField(number, 3,
                    "the distance from " + QuotedForMessage(names_[static_cast<std::size_t>(from)]) +
                        " to itself is " + QuotedForMessage(fields[2]) + "; it must be 0");
      }
      return;
    }
    const auto [given, added] = linesOf_.try_emplace(Key(from, to), number);
    if (!added) {
      FailAtField(number, 0,
                  "the pair " + QuotedForMessage(fields[0]) + " " + QuotedForMessage(fields[1]) +
                      " was given already on line " + std::to_string(given->second));
    }
    pairs_.push_back({from, to, distance, linesOf_.contains(Key(to, from))});
  }

  static std::uint64_t Key(int from, int to) {
    return static_cast<std::uint64_t>(from) << 32 | static_cast<std::uint32_t>(to);
  }

  // The number of the taxon named so, a new one when the name is new.
  int Taxon(std::string_view name) {
    const auto [place, added] = numbers_.try_emplace(std::string(name), static_cast<int>(names_.size()));
    if (added) names_.emplace_back(name);
    return place->second;
  }

  DistanceMatrix Matrix() {
    const auto taxa = static_cast<long>(names_.size());
    if (maxTaxa_ && taxa > *maxTaxa_)
      throw TooManyTaxa("the list names " + std::to_string(taxa) + " taxa, more than the " +
                        std::to_string(*maxTaxa_) + " allowed: their matrix would take " +
                        SizeText(MatrixBytes(taxa)));
    const auto n = static_cast<int>(names_.size());
    SingleTriangularMatrix triangle;
    for (int i = 0; i < n; ++i) {
      for (float& cell : triangle.NewRow(static_cast<std::size_t>(n - i - 1))) cell = -1;
    }
    DistanceMatrix matrix(std::move(names_), std::move(triangle));
    for (const Pair& pair : pairs_) {
      const int i = std::min(pair.from, pair.to), j = std::max(pair.from, pair.to);
      if (pair.reverseGiven) {
        DistanceStorage::AverageGiven(matrix, i, j, pair.distance);
      } else {
        DistanceStorage::VisitDistances(matrix, [&](auto& distances) { distances(i, j) = pair.distance; });
      }
    }
    return matrix;
  }

  LineReader& lines_;
  std::optional<long> maxTaxa_;
  bool similarities_;
  Separator separator_ = Separator::kBlanks;
  std::vector<std::string> names_;
  std::unordered_map<std::string, int> numbers_;
  // The line of each pair, in the direction listed.
  std::unordered_map<std::uint64_t, int> linesOf_;
  std::vector<Pair> pairs_;
  std::deque<std::string> held_;  // the fields of the line read that quotes had to change
};

}  // namespace

std::optional<DistanceMatrix> ReadPairs(LineReader& lines, std::optional<long> maxTaxa, bool similarities) {
  return PairReader(lines, maxTaxa, similarities).Read();
}

}  // namespace tritree
