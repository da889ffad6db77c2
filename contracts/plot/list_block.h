// The heap block of a flat list, which may hold millions of items: a block
// that spans large pages is advised onto them where the system grants
// them, so that filling it faults once per 2 MiB rather than per 4 KiB.
// A block freed by ::operator delete.
#pragma once

#include <cstddef>

namespace sarvel::plot {

void* allocate_list_block(std::size_t bytes);

}  // namespace sarvel::plot
