// Records of hierarchical sheets, their pins and page instances.
#pragma once

#include <cstdint>
#include <memory>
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

// Its texts view the sheet's property texts (SchematicSheet::property_texts):
// one block per sheet instead of two strings per property.
struct SheetProperty {
  std::string_view name;
  std::string_view value;
};

struct SheetPin {
  std::string name;
  std::string uuid;            // empty when absent
  SchematicPoint at;           // the at form's angle is not kept
  LabelShape shape = LabelShape::Input;
};

// Its path views the page paths of its list's owner (SchematicSheet::page_paths,
// SchematicSource::sheet_instance_paths), where entries of one path share it.
struct SheetPageInstance {
  std::string_view path;       // as written, not normalised
  std::uint64_t page = 0;
};

// The entries of one instances or sheet_instances form and what they view.
struct SheetPageInstances {
  std::vector<SheetPageInstance> entries;
  std::shared_ptr<const std::string> paths;
};

struct SchematicSheet {
  std::string uuid;
  std::string name;            // first "Sheetname" / "Sheet name" property
  std::string file;            // first "Sheetfile" / "Sheet file" property, relative to the parent
  std::vector<SheetProperty> properties;
  std::shared_ptr<const std::string> property_texts;  // what the properties view
  std::vector<SheetPin> pins;
  std::vector<SheetPageInstance> page_instances;
  std::shared_ptr<const std::string> page_paths;  // what the page instances view
  bool in_bom = true;
  bool on_board = true;
  bool dnp = false;
  bool exclude_from_sim = false;
};

}  // namespace sarvel
