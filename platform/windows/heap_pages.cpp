// The system's heap keeps no settings that these hints could change, and
// gives large pages only to a privileged allocation made for them: both
// hints are kept and do nothing, as is the release, which the system's
// heap makes of its own accord.
#include "platform/heap_pages.h"

namespace sarvel::platform {

HeapRoom::HeapRoom(std::size_t) {}

HeapRoom::~HeapRoom() = default;

void prefer_huge_heap_pages() {}

void release_free_heap_pages() {}

}  // namespace sarvel::platform
