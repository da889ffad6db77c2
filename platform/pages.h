// Anonymous memory taken from the system a page at a time: only the pages
// written become resident, and a mapping grows without copying what it
// holds where the system can move pages.
#pragma once

#include <cstddef>

namespace sarvel::platform {

// The size of a page, in bytes.
std::size_t page_size();

// `bytes` (a whole number of pages) of zeroed, readable and writable
// memory; nullptr when refused.
void* map_pages(std::size_t bytes);

// Grows a mapping of map_pages from `bytes` to `new_bytes` (whole pages),
// keeping what it holds; it may move. nullptr when refused, and then the
// mapping is as it was.
void* grow_pages(void* data, std::size_t bytes, std::size_t new_bytes);

// Gives back a mapping of map_pages or grow_pages of `bytes`.
void unmap_pages(void* data, std::size_t bytes);

// Advice that the pages from `data` (page-aligned) for `bytes` be backed by
// large pages. Only advice: where refused, or where the system has no such
// advice, nothing changes.
void advise_huge_pages(const void* data, std::size_t bytes);

}  // namespace sarvel::platform
