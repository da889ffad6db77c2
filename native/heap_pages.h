// The process heap on huge pages where the kernel grants them: filling a
// 2 MiB page takes one fault where 4 KiB pages take 512, and the heap is
// where nearly every byte of a large design-facts run lives.
#pragma once

namespace sarvel {

// Reserves the heap's first stretch in one piece, asks for huge pages over
// it, and keeps freed memory there for reuse rather than handing it back.
// Only advice: where the kernel or the allocator declines, the heap works
// as before. Call once, before the run's large allocations.
void prefer_huge_heap_pages();

}  // namespace sarvel
