// The first design stage: the whole connectivity stage run once per
// hierarchy occurrence, its results kept per occurrence and every wire
// subgraph of the design numbered, with the sheet-pin targets and the
// design's bus aliases gathered beforehand.
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/core_error.h"
#include "core/long_text_memo.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_bus/bus_members.h"
#include "core/schematic_bus/bus_records.h"
#include "core/schematic_connectivity/point_graph.h"
#include "core/schematic_connectivity/wire_union/wire_subgraphs.h"
#include "core/schematic_design/subgraph_facts.h"
#include "core/schematic_design/union_find.h"
#include "core/stage_limits.h"
#include "core/text_arena.h"

namespace sarvel {

// Points to the index of what holds them, for lookups only: a sorted list,
// a third of a hash node's size per point. Filled with try_emplace, then
// finished before the first find.
class PointIndexMap {
 public:
  using Entry = std::pair<SchematicPoint, std::uint64_t>;
  PointIndexMap() = default;
  PointIndexMap(std::initializer_list<Entry> entries) : entries_(entries) { finish(); }

  void reserve(std::size_t count) { entries_.reserve(count); }
  // Maps the point unless it is mapped already (the first entry wins); the
  // values of one point must come in ascending order.
  void try_emplace(SchematicPoint point, std::uint64_t value) { entries_.emplace_back(point, value); }
  void finish();

  std::vector<Entry>::const_iterator find(SchematicPoint point) const;
  // The same points, each value `v` as places[v].
  PointIndexMap remapped(std::span<const std::uint32_t> places) const;
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<Entry> entries_;
};

// The wire subgraphs of one occurrence: its own, or a view of those of an
// earlier occurrence of the same sheet that equal them in every part (a
// sheet placed many times alike keeps its subgraphs once).
class OccurrenceSubgraphs {
 public:
  OccurrenceSubgraphs() = default;
  OccurrenceSubgraphs(std::vector<WireSubgraph> own) : own_(std::move(own)) {}

  std::span<const WireSubgraph> all() const { return shared_.empty() ? std::span(own_) : shared_; }
  std::size_t size() const { return all().size(); }
  bool empty() const { return all().empty(); }
  const WireSubgraph& operator[](std::size_t s) const { return all()[s]; }
  auto begin() const { return all().begin(); }
  auto end() const { return all().end(); }

  std::vector<WireSubgraph>& own() { return own_; }
  void push_back(const WireSubgraph& subgraph) { own_.push_back(subgraph); }
  // Views `kept` (not empty) and releases its own.
  void share(std::span<const WireSubgraph> kept) {
    shared_ = kept;
    own_ = std::vector<WireSubgraph>();
  }

 private:
  std::vector<WireSubgraph> own_;
  std::span<const WireSubgraph> shared_;
};

// The buses of one occurrence: its definition's, alike in every occurrence,
// so held once for all of them (a bus's label texts are copies).
class OccurrenceBuses {
 public:
  OccurrenceBuses() = default;
  OccurrenceBuses(std::shared_ptr<const std::vector<BusSubgraph>> shared) : buses_(std::move(shared)) {}

  const std::vector<BusSubgraph>& all() const {
    static const std::vector<BusSubgraph> kNone;
    return buses_ ? *buses_ : kNone;
  }
  std::size_t size() const { return all().size(); }
  bool empty() const { return all().empty(); }
  const BusSubgraph& operator[](std::size_t b) const { return all()[b]; }
  auto begin() const { return all().begin(); }
  auto end() const { return all().end(); }

 private:
  std::shared_ptr<const std::vector<BusSubgraph>> buses_;
};

// A table made by the record that builds its subgraphs and shared by every
// record that views them, not copied into each; empty until set.
template <class T>
class SharedTable {
 public:
  SharedTable() = default;
  explicit SharedTable(T table) : table_(std::make_shared<const T>(std::move(table))) {}

  const T& operator*() const {
    static const T kNone;
    return table_ ? *table_ : kNone;
  }
  const T* operator->() const { return &**this; }

 private:
  std::shared_ptr<const T> table_;
};

struct BareSheet;

// The connectivity of one hierarchy occurrence. Its sheet path ("/" for the
// root, else "/" and each sheet name with a "/" after it) and occurrence path
// (the same with sheet uuids) are not kept: a reused sheet deep down would
// hold long copies of its parents' paths in every occurrence. They are built
// from the bundle's occurrence when needed (record_sheet_path below).
struct ConnectivityRecord {
  std::string source_path;       // the definition's path; errors of the design stages carry it
  std::uint64_t sheet_depth = 0;  // '/' bytes of the sheet path
  OccurrenceSubgraphs wire_subgraphs;  // position = local subgraph index
  WireSubgraphPools wire_pools;        // what its own subgraphs view; only the pin pool's place when shared
  OccurrenceBuses bus_subgraphs;
  // Per bus, per member: the local wire subgraph that carries it.
  SharedTable<std::vector<std::vector<std::optional<std::uint64_t>>>> bus_member_subgraphs;
  SharedTable<PointIndexMap> point_subgraphs;
  SharedTable<PointIndexMap> point_bus_subgraphs;
  // Its own symbols where its pins are those of another record of its sheet.
  PinSymbolOverrides pin_symbols;
  // Set when its subgraphs are those of a base (its sheet's bare ones, or
  // an owner's) in another order: by base subgraph, its place here. A point
  // is looked up in `point_subgraphs` (then the points its pins add alone),
  // else in the base's lookup. Shared by the records that view it.
  SharedTable<std::vector<std::uint32_t>> base_places;
  SharedTable<PointIndexMap> base_point_subgraphs;
  // The bare subgraphs its own view, when it was laid over them.
  std::shared_ptr<const BareSheet> bare;
  std::uint64_t occurrence_number = 0;  // record k belongs to occurrence k + 1

  // The local subgraph that holds `point`, if any.
  std::optional<std::uint64_t> subgraph_at(SchematicPoint point) const;
  // The subgraphs of `bare` and the symbols their pins point to; empty
  // without.
  std::span<const WireSubgraph> bare_subgraphs() const;
  std::span<const PinSymbol> bare_symbols() const;
  // What this occurrence's pin `pin` names: its symbol, and the pin with it.
  const PinSymbol& symbol_of(const PinRecord& pin) const { return pin_symbols.of(pin); }
  PinRecord own_pin(const PinRecord& pin) const { return pin_symbols.own(pin); }
};

using TextMap = std::unordered_map<std::string, std::string, KeyedTextHash, std::equal_to<>>;  // lookups only

// The sheets one parent occurrence places: sheet-pin uuid, or position then
// pin name, to the sheet path of the occurrence the sheet places.
struct SheetPinTargetEntry {
  TextMap by_uuid;
  std::unordered_map<SchematicPoint, TextMap, SchematicPointHash> by_position;
};

// By parent occurrence number. The bundle numbers its occurrences, but an
// input picks which of them place sheets, so the numbers are keyed too.
using SheetPinTargets = std::unordered_map<std::uint64_t, SheetPinTargetEntry, KeyedWordHash>;

struct DesignInputs {
  std::vector<ConnectivityRecord> records;
  // (record index, local subgraph index); the position is the design subgraph id.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> design_subgraphs;
  std::vector<std::uint64_t> first_design_subgraph;  // one per record, then the total
  UnionFind union_find;
  const SchematicBundle* bundle = nullptr;
  SheetPinTargets sheet_pin_targets;
  // The design's bus aliases and what its bus members are made of; the
  // members of the records' buses are ids into it.
  std::shared_ptr<BusMemberTable> bus_members = std::make_shared<BusMemberTable>();
  std::uint64_t first_net_code = 1;
  DesignLimits limits;
  std::uint64_t union_work = 0;
  std::uint64_t retained_string_bytes = 0;
  // Texts the design keeps once for the records that view them: those the
  // connectivity stages make per occurrence, and the occurrence paths of the
  // endpoints (see record_occurrence_path).
  std::shared_ptr<TextArena> texts = std::make_shared<TextArena>();
  // Orders and joins of long texts of the records, made once for all occurrences.
  std::shared_ptr<LongTextMemo> long_texts = std::make_shared<LongTextMemo>();
  std::vector<std::string_view> occurrence_paths;  // per record, empty until asked for
  // Sums over the drivers and elements of subgraphs that hold many, by subgraph.
  SubgraphFactsTable subgraph_facts;
};

// The sheet path of record `r`'s occurrence, appended to `out`.
void append_record_sheet_path(std::string& out, const DesignInputs& inputs, std::uint64_t r);
std::string record_sheet_path(const DesignInputs& inputs, std::uint64_t r);

// The occurrence path of record `r`'s occurrence, kept in `inputs.texts` the
// first time it is asked for.
std::string_view record_occurrence_path(DesignInputs& inputs, std::uint64_t r);

CoreError make_overflow_error(std::optional<std::string_view> source_path, std::string_view quantity);

// The new total, or "<quantity> overflows" / "<quantity> exceeds its limit".
// A total equal to the limit passes.
std::expected<std::uint64_t, CoreError> check_design_count(std::uint64_t total, std::uint64_t added,
                                                           std::uint64_t limit,
                                                           std::optional<std::string_view> source_path,
                                                           std::string_view quantity);

// Adds `bytes` to a byte total: "<quantity> overflow" past 64 bits,
// "<quantity> exceed their limit" above `limit`; the total keeps the sum only
// when both pass.
std::expected<void, CoreError> charge_design_bytes(std::uint64_t& total, std::uint64_t bytes, std::uint64_t limit,
                                                   std::optional<std::string_view> source_path,
                                                   std::string_view quantity);

// The number of '/' bytes of a sheet path: the sheet's depth.
std::uint64_t sheet_depth(std::string_view sheet_path);

// The source path of the design stages' errors: record 0's, none without records.
std::optional<std::string_view> root_source_path(const std::vector<ConnectivityRecord>& records);

std::expected<DesignInputs, CoreError> collect_design_inputs(const SchematicBundle& bundle,
                                                             std::uint64_t first_net_code,
                                                             std::uint32_t subpart_first_id,
                                                             std::uint32_t subpart_id_separator,
                                                             const DesignLimits& limits);

// The same inputs; each sheet's labels are released as soon as its
// connectivity is built (the bundle keeps every other part).
std::expected<DesignInputs, CoreError> collect_design_inputs_releasing_labels(SchematicBundle& bundle,
                                                                              std::uint64_t first_net_code,
                                                                              std::uint32_t subpart_first_id,
                                                                              std::uint32_t subpart_id_separator,
                                                                              const DesignLimits& limits);

}  // namespace sarvel
