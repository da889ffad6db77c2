// From the placed pins of one hierarchy occurrence to pin records: one per
// electrical pin after stacked numbers are expanded, with the texts that
// name it, the identifiers that tie it to its source, its position and its
// role as a driver. Every pin's position joins the occurrence's wire graph.
#pragma once

#include <algorithm>  // all_of, lower_bound
#include <cstdint>
#include <expected>
#include <functional>  // less
#include <string>
#include <span>
#include <string_view>
#include <tuple>  // tie
#include <utility>
#include <vector>

#include "core/core_error.h"
#include "core/same_text.h"
#include "core/schematic_connectivity/connectivity_context.h"
#include "core/schematic_connectivity/net_driver.h"
#include "core/schematic_connectivity/stacked_pins/stacked_pins.h"
#include "core/schematic_connectivity/wire_union/wire_graph.h"

namespace sarvel {

inline constexpr std::string_view kTerminalSymbolMissingMessage = "terminal effective symbol is missing";
inline constexpr std::string_view kSubpartSeparatorMessage = "schematic subpart separator is not a Unicode scalar";
inline constexpr std::string_view kSubpartLetterOverflowMessage = "schematic subpart letter overflows";
inline constexpr std::string_view kSubpartLetterScalarMessage = "schematic subpart letter is not a Unicode scalar";
inline constexpr std::string_view kPinNamingBytesMessage = "pin naming string bytes exceed their limit";
inline constexpr std::string_view kPinNamingBytesOverflowMessage = "pin naming retained string bytes overflow";
inline constexpr std::string_view kPinSvgIdOverflowMessage = "pin SVG identifier bytes overflow";
inline constexpr std::string_view kHiddenNoConnectSequenceMessage = "hidden no-connect sequence overflows";
inline constexpr std::string_view kHiddenNoConnectCoordinateMessage = "hidden no-connect coordinate overflows";
inline constexpr std::string_view kExpandedPinCountOverflowMessage = "expanded pin count overflows";
inline constexpr std::string_view kPinDriverCountMessage = "schematic pin driver count exceeds its limit";

// Hidden no-connect pins move this far to the left (plus one per earlier
// one), so that they touch nothing.
inline constexpr std::int64_t kHiddenNoConnectOffset = 1'000'000'000'000;

// What the pins of one placed symbol in one occurrence share: kept once for
// all of them, where each pin's record held a copy.
struct PinSymbol {
  std::string_view symbol_uuid;
  std::string_view reference;
  std::string_view unit_reference;
  // Both counts within one source, which holds fewer than 2^32 symbols or
  // pins: a sheet of one-pin symbols keeps one of these for each pin.
  std::uint32_t pin_count = 0;
  std::uint32_t symbol_index = 0;  // of the placed symbol in its sheet

  friend bool operator==(const PinSymbol&, const PinSymbol&) = default;
};

inline constexpr PinSymbol kNoPinSymbol{};

// What the pin stage tells apart in a reference beside its text: empty,
// starting with "#", or neither.
inline int reference_kind(std::string_view reference) {
  return reference.empty() ? 0 : reference.starts_with('#') ? 1 : 2;
}

// Its texts view the bundle's sources, or the design's texts for those made
// per occurrence (unit references, expanded numbers, SVG ids), each kept
// once. `symbol` is never null; the table it points into moves with the
// records (name_pins gives both, the wire subgraph pools hold both).
struct PinRecord {
  const PinSymbol* symbol = &kNoPinSymbol;
  std::string_view number;  // one expanded number; "~" is stored empty
  std::string_view pin_name;
  std::string_view electrical_type;
  std::string_view driver_name;  // power net name of a power pin; empty for a plain pin
  std::string_view pin_uuid;     // of the placed symbol's pin entry with the written number
  std::string_view svg_id;       // empty when the pin is not drawn
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint64_t sequence = 0;  // position in the output list
  bool hidden = false;
  bool name_shared = false;
  bool is_power = false;
  bool implicit_power = false;
  std::uint8_t kind = 0;  // plain, local power or global power pin
  std::uint8_t rank = 1;

  std::string_view symbol_uuid() const { return symbol->symbol_uuid; }
  std::string_view reference() const { return symbol->reference; }
  std::string_view unit_reference() const { return symbol->unit_reference; }
  std::uint64_t symbol_pin_count() const { return symbol->pin_count; }
  std::uint64_t symbol_index() const { return symbol->symbol_index; }
  // A power pin is named by its power net's name, a text of its sheet that
  // outlives the records; any other pin by a name made for it.
  bool named_by_power() const { return is_power && !driver_name.empty(); }

  // Two records are equal when what they name is: the symbols they point to
  // compare by value, and texts that view one place (those of a reused
  // sheet) compare unread.
  friend bool operator==(const PinRecord& a, const PinRecord& b) {
    const auto scalars = [](const PinRecord& r) {
      return std::tie(r.x, r.y, r.sequence, r.hidden, r.name_shared, r.is_power, r.implicit_power, r.kind, r.rank);
    };
    return *a.symbol == *b.symbol && same_text(a.number, b.number) && same_text(a.pin_name, b.pin_name) &&
           same_text(a.electrical_type, b.electrical_type) && same_text(a.driver_name, b.driver_name) &&
           same_text(a.pin_uuid, b.pin_uuid) && same_text(a.svg_id, b.svg_id) && scalars(a) == scalars(b);
  }
};

// Of one placed symbol, by its index in the sheet, the count of its hidden
// no-connect pins.
struct HiddenNoConnects {
  std::uint64_t symbol_index = 0;
  std::uint64_t count = 0;

  friend auto operator<=>(const HiddenNoConnects&, const HiddenNoConnects&) = default;
};

struct HiddenNoConnectPin {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint64_t sequence = 0;
};

// The records of one occurrence and the symbol table they point into; moving
// it keeps the pointers valid. With what naming them charged: the bytes of
// the names and identifiers made per terminal, and the terminals' bytes.
struct NamedPins {
  std::vector<PinRecord> records;
  std::vector<PinSymbol> symbols;
  std::uint64_t naming_bytes = 0;
  std::uint64_t terminal_bytes = 0;
  std::uint64_t terminals = 0;
  // The hidden no-connect pins, each moved off its place by one more than
  // the one before it, and by symbol (ascending) how many each has.
  std::uint64_t hidden_no_connects = 0;
  std::vector<HiddenNoConnects> hidden_by_symbol;
  // Each of them: its place before it moved, and the count it moved by
  // (those before it, of `others` too).
  std::vector<HiddenNoConnectPin> hidden_pins;
  // Where the caller interns the points (no graph given): each terminal's
  // point, in order.
  std::vector<SchematicPoint> terminal_points;
};

// The symbols of an occurrence whose pins view another occurrence's records:
// its own symbol in place of each of those records' symbols that it names
// otherwise (by reference), and its own record in place of each of those
// pins whose texts it names otherwise (a unit's pin at the place of
// another's). Empty where the records are its own.
class PinSymbolOverrides {
 public:
  // `viewed` must come in ascending order; `own` is kept.
  void add(const PinSymbol* viewed, const PinSymbol& own) { entries_.emplace_back(viewed, own); }
  void add_pin(const PinRecord* viewed, const PinRecord& own) { pins_.emplace_back(viewed, own); }
  bool empty() const { return entries_.empty() && pins_.empty(); }
  bool gives_pins() const { return !pins_.empty(); }
  // Whether `visit` holds for each symbol given another one.
  template <class Visit>
  bool all_viewed(Visit visit) const {
    return std::all_of(entries_.begin(), entries_.end(), [&](const auto& entry) { return visit(entry.first); });
  }
  // Whether `visit(viewed, own)` holds for each symbol given another one.
  template <class Visit>
  bool all_given(Visit visit) const {
    return std::all_of(entries_.begin(), entries_.end(),
                       [&](const auto& entry) { return visit(*entry.first, entry.second); });
  }
  // Of the symbols given another one.
  std::size_t size() const { return entries_.size(); }
  const PinSymbol& of(const PinRecord& pin) const { return of_symbol(pin.symbol); }
  // The symbol given in place of `viewed`, else `viewed` itself.
  const PinSymbol& of_symbol(const PinSymbol* viewed) const {
    if (entries_.empty()) return *viewed;
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), viewed,
                                     [](const auto& entry, const PinSymbol* symbol) {
                                       return std::less<const PinSymbol*>()(entry.first, symbol);
                                     });
    return at != entries_.end() && at->first == viewed ? at->second : *viewed;
  }
  // The record given in place of `pin`, else `pin` itself: its texts, with
  // its symbol still to be read through of().
  const PinRecord& fields_of(const PinRecord& pin) const {
    if (pins_.empty()) return pin;
    const auto at = std::lower_bound(pins_.begin(), pins_.end(), &pin, [](const auto& entry, const PinRecord* viewed) {
      return std::less<const PinRecord*>()(entry.first, viewed);
    });
    return at != pins_.end() && at->first == &pin ? at->second : pin;
  }
  // `pin` as the occurrence names it.
  PinRecord own(const PinRecord& pin) const {
    PinRecord out = fields_of(pin);
    out.symbol = &of(pin);
    return out;
  }

 private:
  std::vector<std::pair<const PinSymbol*, PinSymbol>> entries_;
  std::vector<std::pair<const PinRecord*, PinRecord>> pins_;  // ascending by the viewed record
};

// The decimal text of a positive unit number.
std::string format_u64_decimal(std::uint64_t value);

// The unit designation appended to a reference: the separator (when not 0)
// and the unit as letters in bijective base 26 from `first_id` ("A" .. "Z",
// "AA", "AB" ...), or as decimal digits when `first_id` is a digit.
std::expected<std::string, CoreError> format_unit_suffix(std::uint64_t unit, std::uint32_t first_id,
                                                         std::uint32_t separator, std::string_view source_path);

// The SVG identifier of a drawn pin without a pin uuid: the symbol uuid,
// "__pin__" and the identifier-safe number, or the symbol uuid alone when
// either is empty.
std::expected<std::string, CoreError> make_pin_svg_id(std::string_view symbol_uuid, std::string_view number,
                                                      std::string_view source_path);

std::expected<NamedPins, CoreError> name_pins(ConnectivityContext& context, WireGraph& graph);

// The records of the placed symbols at `symbols` (ascending) alone, as
// name_pins names them but for their places in its list; the counts and
// limits start from the context's, and the record and naming limits hold
// for these alone. A hidden no-connect pin's place also counts those of
// `others` (the rest of the sheet's, ascending) whose symbols stand before
// its own, as the whole sheet's list counts them. Where
// `others_reserve_own`, `others` hold the places of `symbols` too, as many
// as each may have: a pin counts those and its own symbol's pins before
// it. Without a graph the points are kept in `terminal_points` for the
// caller to intern.
std::expected<NamedPins, CoreError> name_pins_of(ConnectivityContext& context, WireGraph* graph,
                                                 std::span<const std::uint64_t> symbols,
                                                 std::span<const HiddenNoConnects> others = {},
                                                 bool others_reserve_own = false);

}  // namespace sarvel
