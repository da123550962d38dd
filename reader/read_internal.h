#pragma once

// The reader's parts that its tests reach directly.

#include <memory>

#include "reader/file_sources.h"
#include "reader/text.h"
#include "tritree/distance_matrix.h"
#include "tritree/read.h"

namespace tritree {

// The first matrix of the source, as ReadMatrix reads it.
DistanceMatrix ReadMatrix(std::unique_ptr<ByteSource> source, const ReadOptions& options = {});

}  // namespace tritree
