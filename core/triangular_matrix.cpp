#include "tritree/triangular_matrix.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tritree::detail {
namespace {

constexpr std::size_t kHugePage = std::size_t{1} << 21;
constexpr std::size_t kChunkBytes = std::size_t{64} << 20;

}  // namespace

// Sized for the rows still to come, each one shorter than the last, up to
// 64 MiB but never less than the row at hand; whole huge pages when that is
// more than one.
void* NewTriangleChunk(std::size_t leastCells, std::size_t cellBytes, std::size_t& cells) {
  const std::size_t rowsToCome = leastCells * (leastCells + 1) / 2 * cellBytes;
  std::size_t bytes = std::max(std::min(kChunkBytes, rowsToCome), leastCells * cellBytes);
  if (bytes > kHugePage) bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* chunk = bytes > kHugePage ? std::aligned_alloc(kHugePage, bytes) : std::malloc(std::max(bytes, cellBytes));
  if (chunk == nullptr) throw std::bad_alloc();
#if defined(__linux__)
  if (bytes > kHugePage) madvise(chunk, bytes, MADV_HUGEPAGE);  // only advice
#endif
  cells = bytes / cellBytes;
  return chunk;
}

}  // namespace tritree::detail
