#include "tritree/triangular_matrix.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tritree {
namespace {

constexpr std::size_t kHugePage = std::size_t{1} << 21;
constexpr std::size_t kChunkBytes = std::size_t{64} << 20;

}  // namespace

// Sized for the rows still to come, each one shorter than the last, up to
// 64 MiB but never less than the row at hand; whole huge pages when that is
// more than one.
void TriangularMatrix::NewChunk(std::size_t leastCells) {
  const std::size_t rowsToCome = leastCells * (leastCells + 1) / 2 * sizeof(double);
  std::size_t bytes = std::max(std::min(kChunkBytes, rowsToCome), leastCells * sizeof(double));
  if (bytes > kHugePage) bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  auto* chunk = static_cast<double*>(bytes > kHugePage ? std::aligned_alloc(kHugePage, bytes)
                                                       : std::malloc(std::max(bytes, sizeof(double))));
  if (chunk == nullptr) throw std::bad_alloc();
#if defined(__linux__)
  if (bytes > kHugePage) madvise(chunk, bytes, MADV_HUGEPAGE);  // only advice
#endif
  chunks_.emplace_back(chunk);
  next_ = chunk;
  room_ = bytes / sizeof(double);
}

}  // namespace tritree
