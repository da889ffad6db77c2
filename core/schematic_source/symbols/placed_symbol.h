// Record of a symbol placed on a schematic sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/rare_fields.h"
#include "core/schematic_source/coordinates.h"
#include "core/schematic_source/symbol_instances/symbol_instance_index.h"
#include "core/schematic_source/symbols/symbol_instance.h"

namespace sarvel {

// Its texts view the placed symbol's property texts (PlacedSymbol::property_texts).
struct SymbolProperty {
  std::string_view name;
  std::string_view value;
};

struct SymbolPin {
  std::string number;
  std::string uuid;
  std::optional<std::string> alternate;
};

// The pin entries of a placed symbol that share one number.
struct SymbolPinNumber {
  std::size_t last = 0;    // position in `pins` of the last entry: its uuid names the terminal
  bool alternate = false;  // some entry of the number selects an alternate
};

struct PlacedSymbol {
  std::string lib_id;
  // "lib_name", absent as empty.
  std::string_view lib_name() const { return rare_->lib_name; }
  // The scalars of "mirror", when it is written.
  const std::optional<std::string>& mirror() const { return rare_->mirror; }
  void set_lib_name(std::string lib_name) { rare_.edit().lib_name = std::move(lib_name); }
  void set_mirror(std::optional<std::string> mirror) { rare_.edit().mirror = std::move(mirror); }
  SchematicPoint position;
  double angle = 0.0;  // degrees, as written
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
  std::shared_ptr<const std::string> property_texts;  // what the properties view
  std::string_view designator;                        // the first "Reference" property's value
  // Positions in `properties` by name, the last of each name: the symbol's
  // fields, ordered once when it is read and viewed by every occurrence.
  std::span<const std::uint32_t> field_order() const;
  void set_field_order(std::vector<std::uint32_t> order);
  std::vector<SymbolPin> pins;
  // One per distinct number of `pins`, ordered by number; built from `pins`
  // while the symbol is read, so that no occurrence walks every entry.
  std::vector<SymbolPinNumber> pin_numbers;
  // Their texts live in `instance_text`.
  std::vector<SymbolInstance> instances;
  std::shared_ptr<const TextArena> instance_text;
  // The index of `instances`, charged while the symbol is read and built at
  // its first lookup: the symbols of a sheet that no occurrence reaches
  // never pay for theirs. It views the records, which stay in place. Held
  // apart, so that a symbol never looked up carries one pointer of it.
  const SymbolInstanceIndex& instance_index() const;
  mutable std::shared_ptr<const SymbolInstanceIndex> built_instance_index;
  // Position in its source's library symbols of the one it names, found
  // once the source's library is read (see find_placed_library_symbol).
  std::optional<std::uint64_t> library;

 private:
  // What few symbols write, held apart: the others carry a null pointer.
  struct Rare {
    std::string lib_name;
    std::optional<std::string> mirror;
  };
  RareFields<Rare> rare_;
  // Empty where the order is that of `properties` (most symbols write a
  // few fields, in order): no list of its own then.
  std::vector<std::uint32_t> field_order_;
};

// `field_order` of `properties`.
std::vector<std::uint32_t> order_symbol_fields(const std::vector<SymbolProperty>& properties);

// `pin_numbers` of `pins`.
std::vector<SymbolPinNumber> index_symbol_pins(const std::vector<SymbolPin>& pins);

// The entries of `symbol` with `number`, or null when it has none.
const SymbolPinNumber* find_symbol_pin_number(const PlacedSymbol& symbol, std::string_view number);

}  // namespace sarvel
