// How a placement of a reused sheet finds the work of an earlier placement
// of the same definition that it can reuse, in the order it asks:
//  1. A sheet whose symbols no instance names connects alike in every
//     placement: it views the subgraphs of the last placement that keeps
//     its own (an owner), and names no pin.
//  2. Otherwise its symbols' instances are resolved. When they resolve as an
//     owner's did, or as those of a placement laid over others (by 2 to 5),
//     it views that one; when only to other references of the same units
//     and kinds as an owner's, it lays its own symbols over that owner's
//     subgraphs, naming again only those its pins named.
//  3. Otherwise, once an owner exists, the pins of its symbols that may vary
//     are named alone and laid over the sheet's fixed subgraphs: those
//     built once with the pins of every other symbol, which are alike in
//     every placement. Only the subgraphs the varying pins reach are made
//     again; every other subgraph, and its pins, are the fixed ones. When
//     an earlier placement so laid varying pins that stand where these do
//     (another unit's pins at the same places), it views that one's
//     subgraphs instead, with its own pins' texts in place of its, and
//     names again only the subgraphs those pins name; renamed subgraphs
//     that sort otherwise move to their places, unless the sheet has buses.
//     The buses' members are looked up again in its subgraphs, as the whole
//     build does; a varying power pin joins the subgraph of its text's
//     labels and fixed power pins; a fixed jumper's pins are joined in the
//     fixed subgraphs, a varying one's in each placement (which then views
//     no other). A hidden no-connect pin's place follows the count of those
//     before it: varying ones before fixed ones lay over fixed subgraphs
//     built with the fixed ones moved as far, once for each such count,
//     unless every such pin stands alone and in the same order wherever
//     the counts move it (keeps_fixed_places), or where each run of fixed
//     ones between two varying ones, which moves by one count, keeps apart
//     from every other and every varying pin (keeps_fixed_runs), where the
//     fixed ones stay;
//     or, where they would stand alone, or apart by such runs, if each
//     varying symbol had as many such pins as its library has pins
//     (keeps_spread_places, keeps_spread_runs), over fixed subgraphs built
//     once so, with the varying pins counted so too.
//  4. Otherwise all its pins are named. Pins equal to an owner's view it;
//     pins that differ only in references are laid over it as in 2.
//  5. Otherwise its pins are laid over the sheet's bare subgraphs (built
//     once without any pin): only the subgraphs its pins reach are made
//     again, at a cost in those pins and subgraphs, never in the drivers
//     the subgraphs hold.
//  6. Otherwise it builds its subgraphs whole and becomes an owner, unless
//     they equal the last owner's, whose subgraphs or pin pool it then
//     views.
// Each rule holds only where the placement would build the same subgraphs
// with the same charges; any doubt, or a limit near, falls through to the
// next rule, and the whole build gives the answer and the error.
//
// What a placement costs, stage by stage, for a sheet of S symbols, P pins
// and G subgraphs, of which V symbols may vary per placement:
//  - Resolving its path data: the varying symbols its path names (a symbol
//    of one instance takes it everywhere and varies nowhere).
//  - Connecting (rules 1 and 2): a view costs its G subgraphs' design
//    totals and one record; laid over an owner, a copy of the G subgraphs
//    and, per subgraph a varying pin names, one pin of each varying symbol.
//  - Connecting (rule 3): a copy of the fixed wire graph, the varying
//    symbols' pins, and the pins of the fixed subgraphs those reach; the
//    fixed subgraphs once, and once again for each count of varying
//    hidden no-connect pins before fixed ones that a placement gives,
//    where those pins do not keep their places apart, even spread: a
//    check over the varying pins' points, with a search per hidden
//    no-connect pin and one per varying symbol that holds such pins, and
//    where they do not stay, once more the varying
//    pins counted as spread and, once for the sheet, the spread fixed
//    subgraphs. A
//    varying pin that shares a point with K fixed pins costs those K in
//    the first placement of its pins' places; a later one views it, at a
//    cost in its G subgraphs and its own pins.
//  - Connecting (rules 4 to 6): every pin of the sheet, P; rule 6 also its
//    wire graph and drivers. The sheet's last placement keeps no copy of
//    its pins for later ones to compare with.
//  - Design stages: G per placement (the subgraphs' places, the union-find
//    and the nets' members); the sums of a subgraph of many pins, drivers
//    or elements are made once per subgraph that placements view, so a
//    "#" pin of no power symbol costs its sheet, not each placement; the
//    "#" sums take the pool's own answer in one pass over its pins, and
//    make and sort a table of their symbols only for the first placement
//    that replaces some of them. A
//    power pin costs each placement in the global-power merge, whose union
//    work refuses a design past its limit.
//  - Compiled graph: the pins that may make a terminal, by the digest of
//    the pool a placement views (made once); a subgraph a varying pin
//    reached reads the digest of its pins, made once for every placement
//    over them, with the ids of its own.
//  - Held: a sheet's placed symbols until its last placement is
//    connected, and then only those some placement may list as a
//    component; each placement's records, or its views of another's.
// So a placement pays for what differs in it, but for its power pins in
// the global-power merge, and, once per places of its varying pins, for
// the pins that share a point with them. The shapes of
// bench/shapes/reuse_varying.sh and reuse_placements.sh measure each term.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "contracts/keyed_hash.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_connectivity/connectivity_context.h"
#include "core/schematic_connectivity/pin_naming/pin_naming.h"
#include "core/schematic_connectivity/wire_union/wire_subgraphs.h"
#include "core/schematic_design/design_inputs.h"

namespace sarvel {

// What a placed symbol's instance gives the pin stage in one occurrence:
// the stage reads nothing else of the occurrence.
struct SymbolPathData {
  std::string_view reference;
  std::int64_t unit = 0;

  friend bool operator==(const SymbolPathData& a, const SymbolPathData& b) {
    return a.unit == b.unit && same_text(a.reference, b.reference);
  }
};

// The path data of one placement: of each symbol that instances may resolve
// per path and that resolves otherwise than its own fields give, its place
// among those symbols, ascending, and what it resolves to. A placement
// costs the symbols its path names, not every one that may vary.
using PathData = std::vector<std::pair<std::uint32_t, SymbolPathData>>;

// What the pin stage gave the occurrence whose subgraphs are the
// definition's own (the record that keeps them): its pin records, and the
// points its pins added to the wire graph (a pin that makes no record adds
// one too). The rest of an occurrence's subgraphs is its definition's, and
// what the stage charged follows from its records, so an occurrence whose
// pin stage gives the same builds the same subgraphs with the same charges,
// and views these.
struct PinStage {
  std::vector<PinRecord> records;
  std::vector<SchematicPoint> added_points;
  // What building the subgraphs charged to the occurrence's strings but
  // the names of their drivers.
  std::uint64_t list_bytes = 0;
  std::uint64_t layout = 0;  // layout_hash of the records and points
  // What naming the pins charged: the occurrence's strings once they were
  // named, and NamedPins' naming and terminal bytes; the records of each
  // symbol slot.
  std::uint64_t named_bytes = 0;
  std::uint64_t naming_bytes = 0;
  std::uint64_t terminal_bytes = 0;
  std::vector<std::uint32_t> records_per_slot;
  // The references and units of the sheet's symbols that instances may
  // give per path, when they were resolved, and their hash.
  std::optional<PathData> path_data;
  std::uint64_t path_hash = 0;

  // Whether this stage, whose records are `pins`, gave what `other` did.
  bool same_as(const PinStage& other, const std::vector<PinRecord>& pins) const;
  // Whether it did but for the references of the pins' symbols, which the
  // instances give per sheet path: each empty, or a "#" one, as the other.
  bool same_but_references(const PinStage& other, const std::vector<PinRecord>& pins) const;
};

// What naming again the subgraphs of an owner reads, built by the first
// occurrence laid over them: for each subgraph a pin names, the offsets of
// its pins whose symbols instances may resolve per path, and the preferred
// pin of the others.
struct PinNamingSplit {
  bool built = false;
  std::vector<bool> slot_varies;  // by symbol slot
  std::vector<std::uint64_t> starts;  // of each subgraph's offsets, and the end
  std::vector<std::uint64_t> offsets;
  std::vector<std::optional<std::uint64_t>> kept;
};

struct SubgraphOwner {
  std::size_t record = 0;
  PinStage pins;
  PinNamingSplit naming;
};

// What tells two pin stages' layouts apart: equal layouts
// (same_but_references) hash alike.
std::uint64_t layout_hash(const std::vector<PinRecord>& records, const std::vector<SchematicPoint>& added_points);

std::uint64_t path_data_hash(const PathData& data);

// A legacy instance's key is an occurrence path, "/" and a symbol's uuid: a
// symbol whose uuid ends in a part that ends no key has none in any
// occurrence. The parts view the bundle's records.
class LegacyKeyTails {
 public:
  explicit LegacyKeyTails(const SchematicBundle& bundle);
  bool may_match(std::string_view symbol_uuid) const;
  // The heads of the keys that end in "/" `tail`: the occurrence paths,
  // without a trailing "/", of the records a symbol of uuid `tail` has.
  std::span<const std::string_view> heads(std::string_view tail) const;

 private:
  std::unordered_map<std::string_view, std::vector<std::string_view>, KeyedTextHash, std::equal_to<>> heads_;
};

// What a placement takes from an owner: its subgraphs viewed, or laid over
// with the placement's own symbols in place of some.
struct OwnerReuse {
  std::size_t owner = 0;
  std::optional<std::vector<WireSubgraph>> subgraphs;  // none: viewed as they are
  PinSymbolOverrides symbols;
  // By owner subgraph its place in `subgraphs`, when the names its symbols
  // give sort them otherwise; empty in the owner's order.
  std::vector<std::uint32_t> owner_places;
};

// The sheet's bare subgraphs and the lookup of their points, shared by
// every record laid over them.
struct BareSheet {
  BareWireSubgraphs subgraphs;
  SharedTable<PointIndexMap> point_subgraphs;
};

// Of the pins of `subgraph` at `offsets` from `start` on (ascending), keeps
// only the preferred of each symbol of `symbols`: a pin's name is its
// reference, "-" and its number, or its power net's, which ranks apart, so
// any reference of the symbol orders its pins alike, and a symbol that
// varies is offered once per placement, not once per pin. A pin of no
// symbol of `symbols` is kept.
void keep_preferred_of_each_symbol(LongTextMemo& long_texts, const WireSubgraph& subgraph,
                                   std::span<const PinSymbol> symbols, std::vector<std::uint64_t>& offsets,
                                   std::size_t start);

// The subgraphs shared with the lookup of their points.
std::shared_ptr<const BareSheet> share_sheet(BareWireSubgraphs subgraphs);

// Rule 3's fixed subgraphs, with what naming their pins charged an
// occurrence: a placement's own pins start from these.
struct FixedSheet {
  std::shared_ptr<const BareSheet> sheet;
  std::uint64_t named_bytes = 0;  // the occurrence's strings
  std::uint64_t naming_bytes = 0;
  std::uint64_t terminal_bytes = 0;
  std::uint64_t terminals = 0;
  std::uint64_t records = 0;
  std::uint64_t expanded_pins = 0;
  std::uint64_t expanded_pin_bytes = 0;
  // Its hidden no-connect pins by symbol. The place of each follows the
  // count of those before it, the varying ones' too: a varying one named
  // alone counts these, and these were counted with the varying ones the
  // sheet was built for.
  std::vector<HiddenNoConnects> hidden_by_symbol;
  // Whether its hidden no-connect pins may stand where they are though
  // varying ones before them move them (keeps_fixed_places): where each
  // pin stood before it moved, with the count it moved by, ascending; the
  // least distance between two such places of other x, and the highest x
  // of those. Clear where no other point or marker stands among them; the
  // least x of those that stand above them.
  struct HiddenPlaces {
    bool clear = false;
    std::vector<std::pair<std::int64_t, std::uint64_t>> by_x;
    std::uint64_t least_gap = std::numeric_limits<std::uint64_t>::max();
    std::int64_t highest_x = std::numeric_limits<std::int64_t>::min();
    std::int64_t lowest_other_x = std::numeric_limits<std::int64_t>::max();
    // By symbol (as `hidden_by_symbol`), the least and the greatest x less
    // the count it moved by of its pins, as trees over runs of symbols:
    // leaf k at `leaves` + k, each node the least (greatest) of its two.
    std::size_t leaves = 0;
    std::vector<std::int64_t> least;
    std::vector<std::int64_t> greatest;
  };
  HiddenPlaces hidden_places;
  // The work of its jumpers' joins, and whether a varying symbol is one.
  std::uint64_t jumper_work = 0;
  bool varying_jumpers = false;
};

// Whether the varying pins `named`, counted with `reserved` (by varying
// symbol, the hidden no-connect pins its library may give), may lay over
// the spread fixed subgraphs whose hidden places are `fixed` (by symbol,
// `fixed_symbols`): where every such pin stands alone and those of other x
// stand farther apart than `span` (keeps_spread_places), or taken by runs
// (keeps_spread_runs). Both ask that the band of those pins be clear of
// every other point, which the caller checks.
bool keeps_spread_places(const FixedSheet::HiddenPlaces& fixed, std::uint64_t span,
                         std::span<const HiddenNoConnects> reserved, const NamedPins& named);
bool keeps_spread_runs(const FixedSheet::HiddenPlaces& fixed, std::span<const HiddenNoConnects> fixed_symbols,
                       std::span<const HiddenNoConnects> reserved, const NamedPins& named);

// What rule 3 lays over the fixed subgraphs: the subgraphs it makes, and
// the symbols of its own pins among them. Or, where an earlier placement
// laid pins that stand where the placement's own do (`viewed`, its record),
// that one's subgraphs, renamed where its pins name them, with the
// placement's symbols and pin texts in place of its.
struct FixedLay {
  std::shared_ptr<const BareSheet> sheet;
  PinsOverBare laid;
  std::vector<PinSymbol> symbols;
  std::optional<std::size_t> viewed;
  std::vector<WireSubgraph> subgraphs;
  // By position in the viewed one's, the place each of `subgraphs` takes;
  // empty where they stand in its order.
  std::vector<std::uint32_t> places;
  PinSymbolOverrides overrides;
  // What a later placement of the same varying pins reads of a laid one:
  // those pins as named (when none is kept for them yet), what laying them
  // charged the strings, and the hash of their places.
  std::optional<std::vector<PinRecord>> named;
  std::uint64_t lay_charged = 0;
  std::uint64_t shape = 0;
};

// Of the varying pins of two placements, whether the second's stand where
// the first's do, of the same kinds, and differ only in their texts (a
// unit's number, name and type in place of another's): laid over the
// fixed subgraphs they make the same subgraphs but for those texts and
// the names they give. A "#" pin is summed by its texts, so it never
// stands for another.
bool same_places_but_texts(const PinRecord& a, const PinRecord& b);
std::uint64_t varying_pins_hash(std::span<const PinRecord> pins);

// The sharing state of one definition: its owners and how they are found.
class PlacementSharing {
 public:
  // The symbols that instances may resolve per path: those with instances,
  // and those a legacy instance may name.
  void find_varying_symbols(const SchematicSource& source, const LegacyKeyTails& legacy_tails);
  const std::vector<std::uint64_t>& varying_symbols() const { return varying_symbols_; }
  // What the varying symbols resolve to in `occurrence`; none when a
  // resolution fails. Only the symbols of instances and those a legacy
  // record of the occurrence's path names are resolved: each other one
  // takes its own fields.
  std::optional<PathData> resolve_path_data(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence) const;

  // Rule 1: the owner whose subgraphs every placement views, when no symbol
  // of the sheet has per-path data.
  std::optional<std::size_t> owner_for_every_path() const;

  // Rule 2's view of a placement laid over others (see keep_laid) whose
  // path data are `data`: its record.
  std::optional<std::size_t> laid_with_path_data(const PathData& data, std::uint64_t hash) const;

  // Rule 2, from the placement's resolved path data.
  std::optional<OwnerReuse> reuse_by_path_data(ConnectivityContext& context, const PathData& data, std::uint64_t hash,
                                               const std::vector<ConnectivityRecord>& records);

  // Rule 3, in `context`, which holds what the definition charged: the
  // varying symbols' pins over the fixed subgraphs, built from the
  // definition's `graph` and `drivers` at the first placement that asks
  // once an owner exists. None where any count or charge of the whole pin
  // stage and build would pass its limit, and for the pins and sheets rule
  // 3 leaves to the later rules.
  std::optional<FixedLay> lay_over_fixed(const ConnectivityContext& context, const WireGraph& graph,
                                         const std::vector<NetDriver>& drivers, const LabelTextFacts& facts,
                                         DerivedSheetTexts& pin_texts, const SheetElements& elements,
                                         const std::vector<BusSubgraph>& buses, BusMemberTable& bus_members,
                                         const std::vector<ConnectivityRecord>& records);

  // Rule 4, from its named pins and the points they added.
  std::optional<OwnerReuse> reuse_by_pins(ConnectivityContext& context, const PinStage& stage, const NamedPins& pins,
                                          const std::vector<ConnectivityRecord>& records);

  // Rule 5's bare subgraphs, built at the first placement that asks once an
  // owner exists; none for a sheet with buses (their members name
  // subgraphs by the order of their labels) or whose bare build a limit
  // refuses.
  std::shared_ptr<const BareSheet> bare_sheet(const ConnectivityContext& context, const WireGraph& graph,
                                              const std::vector<NetDriver>& drivers, const LabelTextFacts& facts,
                                              DerivedSheetTexts& pin_texts, const SheetElements& elements,
                                              bool has_buses);

  // Rule 6: `record` (to stand at `index`) built its own subgraphs with
  // `stage`. It views the last owner's subgraphs or pin pool when they are
  // equal, else it is kept as an owner.
  void keep(ConnectivityRecord& record, std::size_t index, PinStage stage,
            const std::vector<ConnectivityRecord>& records);
  const SubgraphOwner& owner(std::size_t k) const { return owners_[k]; }
  // `record` (at `index`) laid its pins over others' subgraphs, as its path
  // data `data` ask: a later placement of the same data views it.
  void keep_laid(std::size_t index, PathData data, std::uint64_t hash);
  // The record at `index` laid the varying pins `named` over the fixed
  // subgraphs (FixedLay): a later placement whose varying pins stand alike
  // views it.
  void keep_fixed_laid(std::size_t index, std::vector<PinRecord> named, std::uint64_t lay_charged, std::uint64_t shape);

 private:
  std::optional<OwnerReuse> lay_pins_over(ConnectivityContext& context, PinSymbolOverrides symbols,
                                          std::size_t owner, const std::vector<ConnectivityRecord>& records);
  // Rule 3's fixed subgraphs, their hidden no-connect pins counting the
  // varying ones of `varying` before them; none where a limit refuses them.
  // With `spread`, `varying` is the room left for them, and the sheet
  // keeps its pins' places.
  std::shared_ptr<const FixedSheet> fixed_sheet(const ConnectivityContext& context, const WireGraph& graph,
                                                const std::vector<NetDriver>& drivers, const LabelTextFacts& facts,
                                                DerivedSheetTexts& pin_texts, const SheetElements& elements,
                                                const std::vector<BusSubgraph>& buses, BusMemberTable& bus_members,
                                                std::span<const HiddenNoConnects> varying, bool spread = false);
  // Of the units and the kinds of reference alone.
  std::uint64_t units_hash(const PathData& data) const;
  // Rule 3's view of the earlier placement laid over `sheet` as `named`
  // would be, in `context`, which holds what naming them charged; none
  // where the lay would not come out as that one's.
  std::optional<FixedLay> view_fixed_laid(ConnectivityContext& context, const NamedPins& named,
                                          std::uint64_t shape, const BareSheet& sheet,
                                          const std::vector<ConnectivityRecord>& records);
  std::optional<PinSymbolOverrides> references_over(ConnectivityContext& context, const PinStage& owner_stage,
                                                    const std::vector<PinSymbol>& kept, const PathData& path_data,
                                                    std::uint64_t& connectivity_bytes) const;

  // Every record of the definition that keeps its subgraphs and pins, the
  // last one, and one of each pin layout: placements whose per-path data
  // alternate find the one they lay their pins over, or view.
  std::vector<SubgraphOwner> owners_;
  std::optional<std::size_t> last_owner_;
  std::unordered_map<std::uint64_t, std::size_t, KeyedWordHash> owner_of_layout_;
  std::unordered_map<std::uint64_t, std::size_t, KeyedWordHash> owner_of_path_data_;
  std::unordered_map<std::uint64_t, std::size_t, KeyedWordHash> owner_of_units_;  // by units and reference kinds
  // The placements laid over others, by the hash of their path data: the
  // record, and the data.
  std::unordered_map<std::uint64_t, std::pair<std::size_t, PathData>, KeyedWordHash> laid_of_path_data_;
  std::vector<std::uint64_t> varying_symbols_;
  // By varying symbol: its own fields' reference and unit, what it
  // resolves to without an instance or a record.
  std::vector<SymbolPathData> own_path_data_;
  // The varying symbols resolved in every placement (their places among
  // them), and by occurrence path those a legacy record names.
  std::vector<std::uint32_t> always_resolved_;
  std::unordered_map<std::string_view, std::vector<std::uint32_t>, KeyedTextHash, std::equal_to<>> named_by_records_;
  // No symbol of the sheet has an instance, and no legacy instance is
  // anywhere: its symbols resolve to their own fields in every occurrence,
  // and the pin stage reads nothing else of the occurrence.
  bool instance_free_ = false;
  std::shared_ptr<const BareSheet> bare_;
  bool bare_tried_ = false;
  std::shared_ptr<const FixedSheet> fixed_;
  bool fixed_tried_ = false;
  // The fixed subgraphs built again for varying hidden no-connect pins
  // before fixed ones, by how many they move the fixed ones (fixed_shifts).
  std::map<std::vector<HiddenNoConnects>, std::shared_ptr<const FixedSheet>> shifted_fixed_;
  // The fixed subgraphs built once with room before each fixed hidden
  // no-connect pin for as many as the varying symbols before it may have
  // (`reserved_`: by varying symbol, its library pins), and those with the
  // fixed ones' counts, the list a varying pin counts (keeps_spread_places).
  std::shared_ptr<const FixedSheet> spread_fixed_;
  bool spread_tried_ = false;
  std::vector<HiddenNoConnects> reserved_;
  std::vector<HiddenNoConnects> spread_others_;
  std::uint64_t spread_span_ = 0;
  // The placements laid over the fixed subgraphs, one of each hash of their
  // varying pins' places (FixedLay): what a later one of the same places
  // reads of it.
  struct FixedLaid {
    std::size_t record = 0;
    std::vector<PinRecord> named;
    std::uint64_t lay_charged = 0;
    // Read at the first view: by named pin, its record in the laid one's
    // pool; by subgraph, the offsets of those pins (from `starts`) and the
    // preferred of its other pins, where a pin names it.
    bool read = false;
    bool viewable = false;
    std::vector<const PinRecord*> pool_pins;
    std::vector<std::uint64_t> starts;
    std::vector<std::uint64_t> offsets;
    std::vector<std::optional<std::uint64_t>> kept;
  };
  std::unordered_map<std::uint64_t, FixedLaid, KeyedWordHash> fixed_laid_;
};

}  // namespace sarvel
