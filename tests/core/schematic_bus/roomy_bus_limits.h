// Bus limits far above what any test scene needs; tests lower one field.
#pragma once

#include <cstdint>

#include "core/schematic_bus/bus_records.h"

namespace sarvel::testing {

inline constexpr std::uint64_t kRoomyBusLimit = 1'000'000;

inline BusLimits roomy_bus_limits() {
  constexpr std::uint64_t n = kRoomyBusLimit;
  return BusLimits{{n, n, n, n, n, n, n, 256}, n, n, n, n, n, n, n, n, n};
}

}  // namespace sarvel::testing
