// The system's random source, which only keys the process's hash tables.
#pragma once

#include <cstddef>

namespace sarvel::platform {

// Fills `bytes` bytes at `data` from the system's random source; false when
// it could not give them all.
bool fill_random(void* data, std::size_t bytes);

}  // namespace sarvel::platform
