// Advice that a large block be backed by large pages: a block filled in
// fresh memory takes a fault for every page it touches.
#pragma once

#include <cstddef>

namespace sarvel {

// Advises the whole 2 MiB pages inside a block of at least 4 MiB; only
// advice: where it is refused the block works the same.
void advise_large_pages(const void* data, std::size_t bytes);

}  // namespace sarvel
