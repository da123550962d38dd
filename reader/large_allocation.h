#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace tritree {

// Memory for a large table, in whole huge pages when it spans more than
// one, so that walks across it do not miss the address translation cache
// at every step. Throws std::bad_alloc when memory runs out; release with
// std::free.
void* AllocateLarge(std::size_t bytes);

// An allocator for vectors of such tables.
template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(std::size_t count) { return static_cast<T*>(AllocateLarge(count * sizeof(T))); }
  void deallocate(T* pointer, std::size_t) { std::free(pointer); }
  template <typename U>
  bool operator==(const LargeAllocator<U>&) const { return true; }
};

}  // namespace tritree
