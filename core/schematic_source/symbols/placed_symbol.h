// Record of a symbol placed on a schematic sheet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/schematic_source/coordinates.h"
#include "core/schematic_source/symbol_instances/symbol_instance_index.h"
#include "core/schematic_source/symbols/symbol_instance.h"

namespace sarvel {

struct SymbolProperty {
  std::string name;
  std::string value;
};

struct SymbolPin {
  std::string number;
  std::string uuid;
  std::optional<std::string> alternate;
};

struct PlacedSymbol {
  std::string lib_id;
  std::string lib_name;
  SchematicPoint position;
  double angle = 0.0;  // degrees, as written
  std::optional<std::string> mirror;
  std::int64_t unit = 1;
  std::int64_t convert = 1;  // body style
  bool exclude_from_sim = false;
  bool in_bom = true;
  bool on_board = true;
  bool in_pos_files = true;
  bool dnp = false;
  bool fields_autoplaced = false;
  std::string uuid;
  std::vector<SymbolProperty> properties;
  std::vector<SymbolPin> pins;
  // Their texts live in the arena that instance_index.text keeps.
  std::vector<SymbolInstance> instances;
  // Built from `instances` while the symbol is read.
  SymbolInstanceIndex instance_index;
};

}  // namespace sarvel
