#pragma once

#include <algorithm>
#include <cstddef>

#include "tritree/thread_pool.h"

namespace tritree {

// Work over a whole triangle of `count` rows (loading, copying, filling)
// is shared out by rows, about 2^17 cells a piece: a few hundred
// microseconds. The rows of such a piece, one at least.
inline std::size_t TriangleRowsEach(std::size_t count) {
  constexpr std::size_t kCells = std::size_t{1} << 17;
  return std::max<std::size_t>(1, kCells / std::max<std::size_t>(count, 1));
}

// How many pieces InPieces cuts `count` items into.
inline std::size_t PiecesOf(const ThreadPool* pool, std::size_t count, std::size_t size) {
  return pool != nullptr && count > size ? (count + size - 1) / size : 1;
}

// Calls work(piece, first, last) on consecutive ranges [first, last) that
// cover [0, count), `size` items each (the last one shorter), numbered
// from 0: on the pool's threads, in any order, when there is a pool and
// more than one piece; otherwise once, as piece 0, on this thread. Each
// call may write only what its range owns.
template <class Work>
void InPieces(ThreadPool* pool, std::size_t count, std::size_t size, const Work& work) {
  if (count == 0) return;
  if (PiecesOf(pool, count, size) == 1) {
    work(std::size_t{0}, std::size_t{0}, count);
    return;
  }
  pool->ForEach((count + size - 1) / size, [&](std::size_t piece) {
    const std::size_t first = piece * size;
    work(piece, first, std::min(count, first + size));
  });
}

}  // namespace tritree
