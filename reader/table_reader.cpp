// A square table as data-frame libraries write it: a header row whose
// first cell is empty or a label and whose other cells name the taxa, then
// one row per taxon in the same order, its name first; or, as sourmash
// writes it, a header of names alone and rows of numbers alone; or, as
// dashing writes it, a header labelled ##Names and "-" below the diagonal. Cells are separated
// by tabs, or by commas when the header has no tab, and may be quoted, as
// R's write.csv quotes every one; an empty cell or "NA" is a missing
// distance.

#include "reader/table_reader.h"

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/distance_storage.h"
#include "reader/line_fields.h"
#include "reader/text.h"
#include "tritree/read.h"

namespace tritree {
namespace {

class TableReader {
 public:
  explicit TableReader(LineReader& lines) : lines_(lines) {}

  std::optional<DistanceMatrix> Read() && {
    const std::optional<std::string_view> header = lines_.NextNotBlank();
    if (!header) return std::nullopt;
    ReadHeader(*header);
    for (int i = 0; i < n_; ++i) ReadRow(i);
    return std::move(matrix_);
  }

 private:
  std::string Rows(int read) const {
    return "the table has " + std::to_string(read) + " of its " + std::to_string(n_) + " rows";
  }

  void ReadHeader(std::string_view line) {
    headerLine_ = lines_.number();
    separator_ = SeparatorOf(line);
    if (separator_ == Separator::kBlanks) {
      FailAtField(headerLine_, 0,
                  "the header " + QuotedForMessage(line) + " holds no tab or comma: a table's cells are separated "
                  "by tabs or commas");
    }
    const std::vector<std::string_view> fields = QuotedFieldsOf(line, separator_, headerLine_, held_);
    firstCell_ = fields[0];
    dashes_ = fields[0] == "##Names";
    for (std::size_t k = 1; k < fields.size(); ++k)
      DistanceStorage::Names(matrix_).emplace_back(NameAt(fields[k], headerLine_, static_cast<int>(k + 1)));
    n_ = matrix_.size();
    if (n_ == 0) FailAtField(headerLine_, 0, "the header names no taxa");
  }

  void ReadRow(int i) {
    const std::optional<std::string_view> line = lines_.Next();
    if (!line) throw InputError("the input ends after line " + std::to_string(lines_.number()) + ": " + Rows(i));
    const int number = lines_.number();
    if (IsBlank(*line)) FailAtField(number, 0, "the line is blank: " + Rows(i));
    const std::vector<std::string_view> fields = QuotedFieldsOf(*line, separator_, number, held_);
    if (i == 0 && NamesOnly(fields)) {
      // The header's first cell is the first name, and rows have no name.
      std::vector<std::string>& names = DistanceStorage::Names(matrix_);
      names.insert(names.begin(), std::string(NameAt(firstCell_, headerLine_, 1)));
      n_ = matrix_.size();
      offset_ = 0;
    }
    const auto expected = static_cast<std::size_t>(n_ + offset_);
    if (fields.size() != expected) {
      FailAtField(number, 0,
                  "found " + std::to_string(fields.size()) + " cells, expected " + std::to_string(expected) + ": " +
                      (offset_ == 1 ? "a name and " : "") + std::to_string(n_) + " distances" +
                      (offset_ == 1 && fields.size() == expected + 1
                           ? " (has the header no first cell before the names?)"
                           : ""));
    }
    const std::string& name = matrix_.names()[static_cast<std::size_t>(i)];
    if (offset_ == 1 && fields[0] != name) {
      FailAtField(number, 1,
                  "the row's name is " + QuotedForMessage(fields[0]) + ", but the header names " +
                      QuotedForMessage(name) + " in this place (line " + std::to_string(headerLine_) + ", field " +
                      std::to_string(i + 2) + ")",
                  fields[0]);
    }
    DistanceStorage::VisitDistances(matrix_, [&](auto& triangle) {
      const auto later = triangle.NewRow(static_cast<std::size_t>(n_ - i - 1));
      for (int j = i + 1; j < n_; ++j) later[static_cast<std::size_t>(j - i - 1)] = Cell(fields, number, j);
    });
    // The diagonal, read and ignored: any number will do, as in the other
    // layouts, infinity included.
    Cell(fields, number, i, true);
    for (int j = 0; j < i; ++j) DistanceStorage::AverageGiven(matrix_, j, i, Cell(fields, number, j));
  }

  // Whether the first row shows a header of names alone, as sourmash
  // writes its similarities: as many cells as the header, the first a
  // number (or missing) where the first name was expected.
  bool NamesOnly(const std::vector<std::string_view>& fields) const {
    if (firstCell_.empty() || fields.size() != static_cast<std::size_t>(n_) + 1 || fields[0] == matrix_.names()[0])
      return false;
    float value;
    return fields[0] == "NA" || ParseDistance(fields[0], value);
  }

  // The distance to taxon j in a row; negative when missing.
  float Cell(const std::vector<std::string_view>& fields, int line, int j, bool diagonal = false) const {
    const std::string_view text = fields[static_cast<std::size_t>(j + offset_)];
    if (text.empty() || text == "NA" || (dashes_ && text == "-")) return -1;
    return DistanceAt(text, line, j + offset_ + 1, diagonal);
  }

  LineReader& lines_;
  Separator separator_ = Separator::kTab;
  int headerLine_ = 0;
  int n_ = 0;
  DistanceMatrix matrix_;
  std::string firstCell_;  // the header's first cell: a label, or dashing's ##Names
  bool dashes_ = false;     // "-" is missing, as dashing writes below the diagonal
  int offset_ = 1;          // the cell of taxon 0 in a row: 0 when rows have no name
  std::deque<std::string> held_;  // the quoted fields of a line that held ""
};

}  // namespace

std::optional<DistanceMatrix> ReadTable(LineReader& lines) { return TableReader(lines).Read(); }

}  // namespace tritree
