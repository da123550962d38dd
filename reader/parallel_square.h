#pragma once

// The records of a square matrix read on several threads from input that
// can be read at any place. Only text that reads without any problem is
// read here: anything that the one-thread reader would refuse, or would
// widen to double precision, makes it give up, for that reader to read the
// same text again and say what is wrong, in the same words.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "reader/text_source.h"
#include "tritree/distance_matrix.h"
#include "tritree/thread_pool.h"

namespace tritree {

struct ParallelRead {
  DistanceMatrix matrix;
  std::uint64_t length;  // of the text that the records took, up to the end of the last distance
};

// The n records that start at `start`, which is at white space (or at the
// end), cut into pieces of about `chunkBytes` at white space, which the
// pool's threads take in turn. Nothing when the input is too short, a name
// holds a control character, a distance is not a number or is infinite off
// the diagonal, or the mean of a pair's two entries is not a
// single-precision number. `progress`, when set, hears how
// many bytes of the records have been converted, on the calling thread.
std::optional<ParallelRead> ReadSquareRecordsInParallel(const PlacedSource& input, std::uint64_t start, int n,
                                                        ThreadPool& pool, std::size_t chunkBytes,
                                                        const std::function<void(std::uint64_t)>& progress = {});

}  // namespace tritree
