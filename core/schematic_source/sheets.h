// Records of hierarchical sheets, their pins and page instances.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/schematic_source/coordinates.h"

namespace sarvel {

// Electrical shape of a sheet pin; unknown keywords read as Input.
enum class LabelShape : std::uint8_t {
  Input = 0,
  Output = 1,
  Bidirectional = 2,
  TriState = 3,
  Passive = 4,
  Dot = 5,
  Round = 6,
  Diamond = 7,
  Rectangle = 8,
};

// Byte-exact keyword match ("input", "output", "bidirectional", "tri_state",
// "passive", "dot", "round", "diamond", "rectangle"); anything else, and no
// keyword, is Input.
LabelShape label_shape_from_keyword(std::optional<std::string_view> keyword);

struct SheetProperty {
  std::string name;
  std::string value;
};

struct SheetPin {
  std::string name;
  std::string uuid;            // empty when absent
  SchematicPoint at;           // the at form's angle is not kept
  LabelShape shape = LabelShape::Input;
};

struct SheetPageInstance {
  std::string path;            // as written, not normalised
  std::uint64_t page = 0;
};

struct SchematicSheet {
  std::string uuid;
  std::string name;            // first "Sheetname" / "Sheet name" property
  std::string file;            // first "Sheetfile" / "Sheet file" property, relative to the parent
  std::vector<SheetProperty> properties;
  std::vector<SheetPin> pins;
  std::vector<SheetPageInstance> page_instances;
  bool in_bom = true;
  bool on_board = true;
  bool dnp = false;
  bool exclude_from_sim = false;
};

}  // namespace sarvel
