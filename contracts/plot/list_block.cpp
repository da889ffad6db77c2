// Large pages over the whole large pages of a big list block.
#include "contracts/plot/list_block.h"

#include <new>

#include "contracts/large_pages.h"

namespace sarvel::plot {

void* allocate_list_block(std::size_t bytes) {
  void* block = ::operator new(bytes);
  advise_large_pages(block, bytes);
  return block;
}

}  // namespace sarvel::plot
