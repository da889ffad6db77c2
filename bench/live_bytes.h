// Counts the live heap bytes of a benchmark while g_counting is set, by
// replacing the global operator new and delete. Include it from exactly one
// file of a benchmark executable.
#pragma once

#include <malloc.h>  // malloc_usable_size

#include <cstddef>
#include <cstdlib>
#include <new>

inline long long g_live = 0;
inline long long g_peak = 0;  // the highest g_live reached while counting
inline bool g_counting = false;
void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  if (g_counting) {
    g_live += static_cast<long long>(malloc_usable_size(p));
    if (g_live > g_peak) g_peak = g_live;
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  if (g_counting) g_live -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
