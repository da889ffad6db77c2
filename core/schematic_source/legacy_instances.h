// Record of one entry of the older top-level symbol_instances block.
#pragma once

#include <cstdint>
#include <string>

namespace sarvel {

struct LegacySymbolInstance {
  std::string path;       // as written
  std::string reference;
  std::int64_t unit = 1;
  std::string value;
  std::string footprint;
};

}  // namespace sarvel
