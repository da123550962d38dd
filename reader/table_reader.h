#pragma once

// The table: a header row of names, then one row per taxon, its name and
// its distances, in CSV or TSV.

#include <optional>

#include "reader/line_reader.h"
#include "tritree/distance_matrix.h"

namespace tritree {

// The next table, from the next line that is not blank; nothing when only
// blank lines are left. Throws InputError, naming the line and field, for
// text that is not such a table.
std::optional<DistanceMatrix> ReadTable(LineReader& lines);

}  // namespace tritree
