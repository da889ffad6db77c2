// Records of the library symbols embedded in a schematic's lib_symbols form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/rare_fields.h"
#include "core/schematic_source/coordinates.h"
#include "core/text_arena.h"

namespace sarvel {

// The texts every placement of a pin derives from its stacked number
// ("[1,2,5-8]"), read once: its compact form (compact_stacked_pins), which
// expands as the number does, and its identifier-safe form.
struct StackedPinTexts {
  std::string compact;
  std::string safe;
};

// Its texts view the symbol's `pin_texts`, or text that lives as long as
// the program (the usual type and shape keywords).
struct LibraryPin {
  std::string_view electrical_type = "unspecified";
  std::string_view graphic_shape = "line";
  std::string_view name;
  std::string_view number;
  // Its uuid and angle are checked when read but kept by no record: nothing
  // placed from a library pin names or turns it.
  SchematicPoint at;
  bool length_is_zero = false;
  bool name_has_size = true;
  bool number_has_size = true;
  bool hidden = false;
  // Set for a stacked number that holds more than its expansion reads
  // (empty items, white space, leading zeros), so that no placement walks it.
  std::shared_ptr<const StackedPinTexts> stacked;
};

// One sub-symbol. A unit or body style of 0 stands for every unit or style.
struct LibraryUnit {
  std::string name;
  std::vector<LibraryPin> pins;
  std::int64_t unit = 1;
  std::int64_t body_style = 0;
};

struct LibraryProperty {
  std::string name;
  std::string value;
};

// One member of a library symbol's jumper pin groups, by position.
struct JumperMember {
  std::size_t group = 0;
  std::size_t member = 0;
};

// What few library symbols have: held apart, so that the record of a plain
// symbol stays small (a symbol form can be a dozen bytes).
struct LibrarySymbolExtras {
  std::vector<std::vector<std::string>> jumper_pin_groups;  // each non-empty
  // Every member of `jumper_pin_groups`, ordered by its text, then group,
  // then position; built when the groups are read.
  std::vector<JumperMember> jumper_members;
  std::optional<std::string> extends;
  // Derived from `units` while the symbol is read, so that no terminal or
  // occurrence walks them all: the largest unit number (0 without units),
  // and the positions of the units that hold pins, ordered by unit number,
  // then body style, then position.
  std::int64_t largest_unit = 0;
  std::vector<std::size_t> pin_units;
  std::optional<std::string_view> power_scope;  // "local" or "global", as literals
  // What its pins' texts view, shared by every copy of the symbol; null
  // for a symbol without units.
  std::shared_ptr<const TextArena> pin_texts;
};

struct LibrarySymbol {
  std::string name;  // library identifier as written, e.g. Device:R
  std::vector<LibraryProperty> properties;
  RareFields<LibrarySymbolExtras> extras;  // jumper groups, extends, units' index, pin texts, power scope
  std::vector<LibraryUnit> units;
  bool is_power = false;
  bool duplicate_pin_numbers_are_jumpers = false;
  bool pin_names_hidden = false;
  bool pin_numbers_hidden = false;
};

// Sets the extras' `largest_unit` and `pin_units` from `units`.
void index_library_units(LibrarySymbol& symbol);

// Sets the extras' `jumper_members` from their `jumper_pin_groups`.
void index_jumper_members(LibrarySymbol& symbol);

// The members of `symbol`'s jumper groups whose text is `number`, ordered by
// group, then position.
std::span<const JumperMember> find_jumper_members(const LibrarySymbol& symbol, std::string_view number);

// Appends to `out` the positions of the units of `symbol` that hold pins and
// serve a placement of unit `unit` and body style `body_style` (the unit and
// style numbers 0 serve every one), in unit order.
void find_placed_units(const LibrarySymbol& symbol, std::int64_t unit, std::int64_t body_style,
                       std::vector<std::size_t>& out);

}  // namespace sarvel
