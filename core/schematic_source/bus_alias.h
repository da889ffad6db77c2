// Record of a bus alias declared in a schematic file.
#pragma once

#include <string>
#include <vector>

namespace sarvel {

// Stored as written: not validated, de-duplicated or expanded.
struct SchematicBusAlias {
  std::string name;
  std::vector<std::string> members;
};

}  // namespace sarvel
