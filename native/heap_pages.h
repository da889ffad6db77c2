// Room made on the heap, once per run, for what a large request builds
// there in many small blocks (the typed document of a render).
#pragma once

#include <cstddef>

namespace sarvel {

// Grows the heap by about `bytes` ahead of need and asks for large pages
// over it, so that the blocks carved from it later fault in two megabytes
// at a time instead of four kilobytes. Blocks below 32 MiB then come from
// the heap. A hint: when the heap cannot grow, nothing changes.
void reserve_heap_pages(std::size_t bytes);

}  // namespace sarvel
