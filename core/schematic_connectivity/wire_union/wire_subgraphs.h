// From the finished wire point graph of one occurrence to its wire subgraphs:
// same-name labels and bus-tapped labels are joined first, then every point
// group becomes one subgraph with its pins, drivers, element lists and the
// name of its preferred driver.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "contracts/keyed_hash.h"
#include "core/core_error.h"
#include "core/same_text.h"
#include "core/views_into.h"
#include "core/schematic_bus/bus_records.h"
#include "core/schematic_connectivity/connectivity_context.h"
#include "core/schematic_connectivity/net_driver.h"
#include "core/schematic_connectivity/pin_naming/pin_naming.h"
#include "core/schematic_connectivity/wire_union/wire_graph.h"

namespace sarvel {

inline constexpr std::string_view kRetainedSubgraphPointsMessage = "retained subgraph points exceed their limit";
inline constexpr std::string_view kWireSubgraphCountMessage = "schematic wire subgraph count exceeds its limit";
inline constexpr std::string_view kPinRootMissingMessage = "pin connectivity root is missing";
inline constexpr std::string_view kLabelRootMissingMessage = "label connectivity root is missing";

struct WireSubgraphPools;

// One group of an occurrence's wire points. Its lists view the pools of
// all the occurrence's subgraphs (WireSubgraphPools), one piece each, and
// its texts the bundle's sources or the design's texts: an occurrence's
// subgraphs cost a few allocations, not a few per subgraph. A list is kept
// as where it starts and a 32-bit count, and the six text lists as counts
// of two runs: a design keeps one record per subgraph of every occurrence.
// The stage limits bound every list far below 2^32 items.
struct WireSubgraph {
  std::span<const SchematicPoint> points() const { return {points_, point_count_}; }  // sorted by x, then y
  std::span<const PinRecord> pins() const { return {pins_, pin_count_}; }              // in pin list order
  std::span<const NetDriver> drivers() const { return {drivers_, driver_count_}; }     // in driver list order
  // Each list: no empty text, no repeat, in the order first met.
  std::span<const std::string_view> wire_uuids() const { return early(0); }
  std::span<const std::string_view> junction_uuids() const { return early(1); }
  std::span<const std::string_view> sheet_pin_keys() const { return late(2); }
  std::span<const std::string_view> hierarchical_label_uuids() const { return late(3); }
  std::span<const std::string_view> label_uuids() const { return late(4); }  // local and global labels
  std::span<const std::string_view> power_symbol_uuids() const { return late(5); }

  void set_points(std::span<const SchematicPoint> points) {
    points_ = points.data();
    point_count_ = static_cast<std::uint32_t>(points.size());
  }
  void set_pins(std::span<const PinRecord> pins) {
    pins_ = pins.data();
    pin_count_ = static_cast<std::uint32_t>(pins.size());
  }
  void set_drivers(std::span<const NetDriver> drivers) {
    drivers_ = drivers.data();
    driver_count_ = static_cast<std::uint32_t>(drivers.size());
  }
  // The six lists' sizes, in the order of the accessors above, set while
  // the pool they go in still grows; then where their two runs start once
  // it is complete: `early` holds the wire then the junction uuids, `late`
  // the sheet-pin keys, then the hierarchical label, label and power symbol
  // uuids.
  void set_text_counts(const std::array<std::uint32_t, 6>& counts) { text_counts_ = counts; }
  const std::array<std::uint32_t, 6>& text_counts() const { return text_counts_; }
  void place_texts(const std::string_view* early, const std::string_view* late) {
    early_texts_ = early;
    late_texts_ = late;
  }

  std::string_view driver_name;  // empty without a candidate

  // Whether `other`, viewing `other_pools`, holds its lists at the places of
  // `other_pools` where this one holds them in `pools`, with the same name
  // and flags: over equal pools, the two are one subgraph.
  bool same_places(const WireSubgraphPools& pools, const WireSubgraph& other,
                   const WireSubgraphPools& other_pools) const;

 private:
  std::span<const std::string_view> early(std::size_t list) const {
    return {early_texts_ + (list == 0 ? 0 : text_counts_[0]), text_counts_[list]};
  }
  std::span<const std::string_view> late(std::size_t list) const {
    std::size_t begin = 0;
    for (std::size_t k = 2; k < list; ++k) begin += text_counts_[k];
    return {late_texts_ + begin, text_counts_[list]};
  }

  const SchematicPoint* points_ = nullptr;
  const PinRecord* pins_ = nullptr;
  const NetDriver* drivers_ = nullptr;
  const std::string_view* early_texts_ = nullptr;
  const std::string_view* late_texts_ = nullptr;
  std::uint32_t point_count_ = 0;
  std::uint32_t pin_count_ = 0;
  std::uint32_t driver_count_ = 0;
  std::array<std::uint32_t, 6> text_counts_{};

 public:
  bool no_connect = false;
  std::uint8_t driver_kind = kNoDriverKind;
  std::uint8_t driver_rank = kNoDriverRank;
};
static_assert(sizeof(WireSubgraph) <= 96);

// What the subgraphs of one occurrence view, in subgraph order.
struct WireSubgraphPools {
  std::vector<SchematicPoint> points;
  std::vector<PinRecord> pins;
  std::vector<PinSymbol> symbols;  // what `pins` point to
  std::vector<NetDriver> drivers;
  std::vector<std::string_view> texts;
  // Set (and `pins` empty) when the subgraphs view an equal pool another
  // occurrence keeps.
  std::span<const PinRecord> shared_pins;
  // Set when the subgraphs view a shared pool and hold pins of their own
  // besides: those, after the shared ones.
  std::span<const PinRecord> later_pins;

  std::span<const PinRecord> pin_pool() const { return shared_pins.empty() ? std::span(pins) : shared_pins; }
  // A pin's place among the pool's pins and the later ones, and back.
  std::size_t pin_position(const PinRecord& pin) const {
    const std::span<const PinRecord> first = pin_pool();
    if (!later_pins.empty() && !views_into(first, &pin)) {
      return first.size() + static_cast<std::size_t>(&pin - later_pins.data());
    }
    return static_cast<std::size_t>(&pin - first.data());
  }
  const PinRecord& pin_at(std::size_t position) const {
    const std::span<const PinRecord> first = pin_pool();
    return position < first.size() ? first[position] : later_pins[position - first.size()];
  }
};

inline bool WireSubgraph::same_places(const WireSubgraphPools& pools, const WireSubgraph& other,
                                      const WireSubgraphPools& other_pools) const {
  // An empty list may view nothing at all.
  const auto at = [](const auto* item, const auto* base) {
    return item == nullptr ? std::ptrdiff_t{-1} : item - base;
  };
  return at(points_, pools.points.data()) == at(other.points_, other_pools.points.data()) &&
         at(pins_, pools.pin_pool().data()) == at(other.pins_, other_pools.pin_pool().data()) &&
         at(drivers_, pools.drivers.data()) == at(other.drivers_, other_pools.drivers.data()) &&
         at(early_texts_, pools.texts.data()) == at(other.early_texts_, other_pools.texts.data()) &&
         at(late_texts_, pools.texts.data()) == at(other.late_texts_, other_pools.texts.data()) &&
         point_count_ == other.point_count_ && pin_count_ == other.pin_count_ &&
         driver_count_ == other.driver_count_ && text_counts_ == other.text_counts_ &&
         same_text(driver_name, other.driver_name) && no_connect == other.no_connect && driver_kind == other.driver_kind &&
         driver_rank == other.driver_rank;
}

struct WireSubgraphs {
  std::vector<WireSubgraph> subgraphs;
  WireSubgraphPools pools;  // moving it keeps the views valid
};

// Its name views the driver's text, or a pin's name built by the caller.
struct NameCandidate {
  std::string_view name;
  std::uint64_t ordinal = 0;
  bool implicit_power = false;
  std::uint8_t kind = 0;
  std::uint8_t rank = 0;
  bool made = false;  // a name built for the offer, gone after it
};

// What the joins below take from a sheet's label drivers' texts alone, in
// driver order: made once for every occurrence of the sheet, where a long
// label was hashed and unescaped again in each one.
struct LabelTextFacts {
  std::vector<std::uint64_t> name_hashes;  // keyed hash of each text the name join reads, else 0
  // Each local label's bus member name (none when no member has it); empty
  // when no bus has members.
  std::vector<std::optional<std::uint32_t>> member_names;
  // With a bus on the sheet: each local and hierarchical label's unescaped
  // text as its number among the sheet's distinct ones (by driver), and by
  // number the text's bytes and its member name.
  std::vector<std::uint32_t> name_classes;
  std::vector<std::uint64_t> class_bytes;
  std::vector<std::optional<std::uint32_t>> class_member_names;
};

// The buses' members are ids into `members`, which already names them all.
LabelTextFacts label_text_facts(const std::vector<NetDriver>& drivers, const std::vector<BusSubgraph>& buses,
                                const BusMemberTable& members);

// Local labels, hierarchical labels and power pins of one text end in one set;
// texts compare as stored. `facts` are those of `drivers`; the power pins'
// names are hashed through `pin_texts`, their sheet's.
// Long texts are compared through `long_texts` when given.
void join_labels_by_name(WireGraph& graph, const std::vector<NetDriver>& drivers,
                         const std::vector<PinRecord>& pins, const LabelTextFacts& facts,
                         DerivedSheetTexts& pin_texts, LongTextMemo* long_texts = nullptr);
void join_labels_by_name(WireGraph& graph, const std::vector<NetDriver>& drivers,
                         const std::vector<PinRecord>& pins);

// Wires tapped off one bus whose first local labels name one member of that
// bus are joined. The buses' members are ids into `members`; `facts` are
// those of `drivers` and `buses`.
void join_bus_tap_labels(WireGraph& graph, const std::vector<NetDriver>& drivers,
                         const std::vector<BusSubgraph>& buses, BusMemberTable& members,
                         const LabelTextFacts& facts);
void join_bus_tap_labels(WireGraph& graph, const std::vector<NetDriver>& drivers,
                         const std::vector<BusSubgraph>& buses, BusMemberTable& members);

// What a definition's wires, junctions and no-connects give each of its
// subgraphs, gathered once for all its occurrences: the wire uuids by the
// first point of their wire and the junction uuids by their point, in
// source order without empty uuids and without a repeat of a point and
// uuid (a repeat lands in the same subgraph, whose lists keep a text once),
// and the no-connect points.
struct SheetElements {
  std::vector<std::pair<SchematicPoint, std::string_view>> wire_uuids;
  std::vector<std::pair<SchematicPoint, std::string_view>> junction_uuids;
  std::unordered_set<SchematicPoint, SchematicPointHash> no_connects;
};

SheetElements gather_sheet_elements(const SchematicSource& source);

// Takes the pins, the drivers and the graph's points over into the
// subgraphs, ordered by driver name and then by smallest point; `elements`
// are those of the context's source. The graph is left empty.
std::expected<WireSubgraphs, CoreError> build_wire_subgraphs(ConnectivityContext& context, WireGraph& graph,
                                                             std::vector<PinRecord> pins,
                                                             std::vector<NetDriver> drivers,
                                                             const SheetElements& elements);
std::expected<WireSubgraphs, CoreError> build_wire_subgraphs(ConnectivityContext& context, WireGraph& graph,
                                                             std::vector<PinRecord> pins,
                                                             std::vector<NetDriver> drivers);

// A sheet's subgraphs built without any pin, once for all its occurrences,
// from its wire graph after its labels joined by name: an occurrence whose
// pins each join at most one of them lays its pins over them, and only the
// subgraphs its pins reach are made again.
struct BareWireSubgraphs {
  WireGraph joined;  // the graph they were built from, before any pin
  WireSubgraphs built;
  std::vector<std::uint32_t> subgraph_of_point;  // by point number of `joined`
  // The point of the first label of each text joined by name, and over
  // fixed pins of the first power pin of a text no label has: a power pin
  // of that text joins its subgraph.
  std::unordered_map<std::string_view, std::uint64_t, KeyedTextHash, std::equal_to<>> label_points;
  std::uint64_t charged = 0;  // what their lists and names charged the strings
};

// Built from the definition's graph and drivers, with its own charges;
// none (never an error) when a limit refuses: occurrences then build their
// subgraphs whole.
std::optional<BareWireSubgraphs> build_bare_wire_subgraphs(ConnectivityContext context, WireGraph graph,
                                                           std::vector<NetDriver> drivers, const LabelTextFacts& facts,
                                                           DerivedSheetTexts& pin_texts, const SheetElements& elements);

// The same subgraphs built with `pins`, the records of the symbols whose
// pins no occurrence names otherwise, and their `symbols`, the labels
// tapped off the sheet's `buses` joined as the whole build joins them: an
// occurrence lays over them the pins of the others alone. Each text's
// first label or power pin keeps its point, which a power pin laid over
// them joins. Charges the context as build_wire_subgraphs does.
std::optional<BareWireSubgraphs> build_fixed_wire_subgraphs(ConnectivityContext& context, WireGraph graph,
                                                            NamedPins pins, std::vector<NetDriver> drivers,
                                                            const LabelTextFacts& facts, DerivedSheetTexts& pin_texts,
                                                            const SheetElements& elements,
                                                            const std::vector<BusSubgraph>& buses,
                                                            BusMemberTable& bus_members);

// An occurrence's subgraphs as `bare` with its pins laid over: each bare
// subgraph in its place among them, the ones the pins reach with those
// pins (and the points only the pins add), and the pins' own groups.
struct PinsOverBare {
  std::vector<WireSubgraph> subgraphs;  // in build_wire_subgraphs' order
  std::vector<std::uint32_t> bare_places;  // by bare subgraph, its place in `subgraphs`
  std::vector<bool> own_lists;  // by bare subgraph: its place holds element lists of its own
  // The points only the pins add, each with its place.
  std::vector<std::pair<SchematicPoint, std::uint32_t>> added_points;
  WireSubgraphPools pools;  // the pins, and the points and lists made here
};

// `graph` is `bare.joined` with the occurrence's pins added and its jumpers
// joined; `pins` its pin records, taken over when laid: over subgraphs that
// hold pins, the other pins, each subgraph's in symbol order. None when a pin
// joins two bare subgraphs or a limit of the build would refuse: the whole
// build then gives the answer and the error. Charges what
// build_wire_subgraphs would on top of what the context holds.
std::optional<PinsOverBare> lay_pins_over_bare(ConnectivityContext& context, WireGraph& graph,
                                               std::vector<PinRecord>& pins, const BareWireSubgraphs& bare,
                                               const SheetElements& elements);

// Names again, as build_wire_subgraphs does, a subgraph whose preferred
// candidate was one of its pins, whose references `symbols` now give: no
// driver ranks with a pin, so its drivers stay beaten. A made name is kept
// in the context's texts.
void name_subgraph_by_pins(ConnectivityContext& context, WireSubgraph& subgraph, const PinSymbolOverrides& symbols);

// The offset of the preferred pin of `subgraph` among those whose offsets
// `skipped` (ascending) does not hold; none when no other pin is there.
std::optional<std::uint64_t> preferred_pin_but(ConnectivityContext& context, const WireSubgraph& subgraph,
                                               std::span<const std::uint64_t> skipped);

// The offset of the preferred pin of `subgraph` among those at `offsets`
// (not empty), as the pool's symbols name them.
std::uint64_t preferred_pin_among(LongTextMemo& long_texts, const WireSubgraph& subgraph,
                                  std::span<const std::uint64_t> offsets);

// As above, when only the pins at the offsets `offered` may have other
// symbols in `symbols`, and `kept` is preferred_pin_but of those offsets:
// the cost is in the pins offered.
void name_subgraph_by_pins(ConnectivityContext& context, WireSubgraph& subgraph, const PinSymbolOverrides& symbols,
                           std::optional<std::uint64_t> kept, std::span<const std::uint64_t> offered);

// Whether the subgraphs stand in the order build_wire_subgraphs sorts them to.
bool subgraphs_in_order(std::span<const WireSubgraph> subgraphs, LongTextMemo& long_texts);

// Puts back in that order `subgraphs`, which stand in it but for those at
// the positions `renamed` (ascending); by position before, the place each
// takes. The cost is in the renamed ones and one pass over the others.
std::vector<std::uint32_t> restore_subgraph_order(std::vector<WireSubgraph>& subgraphs,
                                                  std::span<const std::uint32_t> renamed, LongTextMemo& long_texts);

// Appends to `target` the texts not yet in it (from `first` on), each once,
// and charges their bytes; a failed charge leaves `target` as it was. The
// texts are kept by the bundle or the design, so the charge pays for their
// copy without one being made.
std::expected<void, CoreError> retain_connectivity_strings(ConnectivityContext& context,
                                                           std::vector<std::string_view>& target, std::size_t first,
                                                           const std::vector<std::string_view>& texts);

// Higher rank, then explicit over implicit power, then the smaller name, then
// the smaller ordinal; otherwise the preferred one stays.
// Names not made for the offer are compared through `long_texts` when given.
void keep_preferred_candidate(std::optional<NameCandidate>& preferred, NameCandidate candidate,
                              LongTextMemo* long_texts = nullptr);

}  // namespace sarvel
