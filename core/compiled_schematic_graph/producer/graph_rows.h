// The graph producer's walk over a finished schematic design: per hierarchy
// occurrence its unit, page, hierarchy and component rows, then its local
// nets with their terminals and links; after the last occurrence the
// hierarchy terminal bindings; last the validation of the whole graph.
#pragma once

#include <cstdint>
#include <expected>
#include <iterator>  // empty
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/compiled_schematic_graph/producer/connectivity.h"
#include "core/compiled_schematic_graph/producer/graph_producer.h"
#include "core/compiled_schematic_graph/producer/occurrence_rows.h"
#include "core/views_into.h"

namespace sarvel {

// The rows of occurrence number k + 1 from its connectivity record's wire
// subgraphs. `record_count` is the number of records the design holds.
// `sole_ids_given` as produce_local_net_occurrences takes it.
std::expected<void, CoreError> produce_occurrence_graph_rows(GraphProducer& producer, std::size_t k,
                                                             std::size_t record_count,
                                                             std::uint64_t record_occurrence_number,
                                                             std::size_t subgraph_count,
                                                             const SubgraphViewOf& subgraph_view,
                                                             const NetAt& net_at,
                                                             const UnroutedNameOf& unrouted_name_of,
                                                             GraphLookupTables& lookups, bool sole_ids_given = false);

// Digests by pin pool, for the records of one graph build.
struct TerminalPinDigests {
  std::unordered_map<const void*, TerminalPinDigest> by_pool;
  // By pool of pins every placement of a sheet holds (its fixed pins): the
  // digest of its own subgraphs, and its drawn elements.
  struct Fixed {
    TerminalPinDigest digest;
    SoleSvgIds ids;
  };
  std::unordered_map<const void*, Fixed> fixed;
  // By pool of a placement's own pins beside the fixed ones, for the
  // records over it: its own pins (offsets in the pool); by subgraph the
  // fixed subgraph it views, or in `digest` the entries of its pins, with
  // those of its own marked in `own`.
  struct Laid {
    std::vector<std::size_t> own_pins;
    std::vector<std::uint32_t> fixed_of;
    TerminalPinDigest digest;
    std::vector<bool> own;
  };
  std::unordered_map<const void*, Laid> laid;
  TerminalPinDigest current;  // of a record over fixed pins, while its rows are made
};

// A pin's digest entry, when it may make a terminal: whether its id is
// the only one of `ids`.
template <class Pin>
void add_terminal_pin(TerminalPinDigest& digest, std::size_t offset, const Pin& pin, const SoleSvgIds& ids) {
  if (pin_makes_terminal(pin.reference(), pin.is_power)) {
    digest.pins.push_back({static_cast<std::uint32_t>(offset), !pin.svg_id.empty() && ids.sole(pin.svg_id)});
  }
}

// Whether `digest` was made over `subgraphs`' pins, each subgraph's where
// and as many.
template <class Subgraphs>
bool made_over(const TerminalPinDigest& digest, const Subgraphs& subgraphs) {
  if (digest.spans.size() != subgraphs.size()) return false;
  for (std::size_t i = 0; i < subgraphs.size(); ++i) {
    const auto pins = subgraphs[i].pins();
    if (digest.spans[i] != std::pair<const void*, std::size_t>(pins.data(), pins.size())) return false;
  }
  return true;
}

// The digest of a record whose subgraphs view its sheet's fixed pins and
// hold its own pins beside them: a fixed subgraph it views reads the
// fixed pool's digest, made once; a subgraph its own pins reach reads the
// entries of its pins, made once for every record over the same own pins
// and subgraphs, with the sole-ness of its own pins as the record names
// them. None when an own pin shares a drawn element with a fixed one.
template <class Record>
const TerminalPinDigest* fixed_pin_digest(TerminalPinDigests& digests, const Record& record) {
  const auto pool = record.wire_pools.pin_pool();
  const auto fixed_subgraphs = record.bare_subgraphs();
  const auto fixed_symbols = record.bare_symbols();
  const auto [at, added] = digests.fixed.try_emplace(pool.data());
  TerminalPinDigests::Fixed& fixed = at->second;
  if (added) {
    fixed.ids.reserve(pool.size());
    for (const auto& pin : pool) fixed.ids.add(pin.svg_id);
    fixed.ids.finish();
    for (const auto& subgraph : fixed_subgraphs) {
      fixed.digest.starts.push_back(fixed.digest.pins.size());
      const auto pins = subgraph.pins();
      for (std::size_t i = 0; i < pins.size(); ++i) {
        add_terminal_pin(fixed.digest, i, pins[i], fixed.ids);
      }
    }
    fixed.digest.starts.push_back(fixed.digest.pins.size());
  }
  const auto is_fixed = [&](const auto& pin) { return views_into(fixed_symbols, pin.symbol); };
  const auto& symbols = record.pin_symbols;
  const auto later = record.wire_pools.later_pins;
  const auto& subgraphs = record.wire_subgraphs;
  constexpr std::uint32_t kNone = UINT32_MAX;
  const auto [laid_at, laid_added] = digests.laid.try_emplace(later.data());
  TerminalPinDigests::Laid& laid = laid_at->second;
  if (laid_added || !made_over(laid.digest, subgraphs)) {
    laid = TerminalPinDigests::Laid();
    for (std::size_t k = 0; k < later.size(); ++k) {
      if (!is_fixed(later[k])) laid.own_pins.push_back(k);
    }
    const auto& places = *record.base_places;
    std::vector<std::uint32_t> fixed_at(subgraphs.size(), kNone);
    for (std::size_t b = 0; b < places.size() && b < fixed_subgraphs.size(); ++b) {
      if (places[b] < fixed_at.size()) fixed_at[places[b]] = static_cast<std::uint32_t>(b);
    }
    for (std::size_t i = 0; i < subgraphs.size(); ++i) {
      const auto pins = subgraphs[i].pins();
      laid.digest.spans.emplace_back(pins.data(), pins.size());
      laid.digest.starts.push_back(laid.digest.pins.size());
      const std::uint32_t b = fixed_at[i];
      if (b != kNone && fixed_subgraphs[b].pins().data() == pins.data() &&
          fixed_subgraphs[b].pins().size() == pins.size()) {
        laid.fixed_of.push_back(b);
        continue;
      }
      laid.fixed_of.push_back(kNone);
      for (std::size_t j = 0; j < pins.size(); ++j) {
        if (is_fixed(pins[j])) {
          add_terminal_pin(laid.digest, j, pins[j], fixed.ids);
          laid.own.resize(laid.digest.pins.size(), false);
        } else if (pin_makes_terminal(pins[j].reference(), pins[j].is_power)) {
          laid.digest.pins.push_back({static_cast<std::uint32_t>(j), false});
          laid.own.push_back(true);
        }
      }
    }
    laid.digest.starts.push_back(laid.digest.pins.size());
  }
  SoleSvgIds own_ids;
  for (const std::size_t k : laid.own_pins) {
    const std::string_view id = symbols.fields_of(later[k]).svg_id;
    if (id.empty()) continue;
    if (fixed.ids.count(id) != 0) return nullptr;
    own_ids.add(id);
  }
  own_ids.finish();
  TerminalPinDigest& digest = digests.current;
  digest.spans.clear();
  digest.starts.clear();
  digest.pins.clear();
  for (std::size_t i = 0; i < subgraphs.size(); ++i) {
    digest.spans.push_back(laid.digest.spans[i]);
    digest.starts.push_back(digest.pins.size());
    if (laid.fixed_of[i] != kNone) {
      const auto kept = fixed.digest.of(laid.fixed_of[i]);
      digest.pins.insert(digest.pins.end(), kept.begin(), kept.end());
      continue;
    }
    const auto pins = subgraphs[i].pins();
    for (std::size_t e = laid.digest.starts[i]; e < laid.digest.starts[i + 1]; ++e) {
      TerminalPinDigest::Pin entry = laid.digest.pins[e];
      if (laid.own[e]) {
        const std::string_view id = symbols.fields_of(pins[entry.offset]).svg_id;
        entry.sole_svg_id = !id.empty() && own_ids.sole(id);
      }
      digest.pins.push_back(entry);
    }
  }
  digest.starts.push_back(digest.pins.size());
  return &digest;
}

// The digest of `record`'s pins (see TerminalPinDigest), made by the first
// record over its pin pool and read by each later one it holds for; none
// for a record it does not hold for, whose views then hold every pin.
template <class Record>
const TerminalPinDigest* terminal_pin_digest(TerminalPinDigests& digests, const Record& record) {
  if constexpr (requires {
                  record.wire_pools.pin_pool();
                  record.pin_symbols;
                }) {
    const auto pool = record.wire_pools.pin_pool();
    if (pool.empty()) return nullptr;
    const bool kinds_kept = record.pin_symbols.all_given([](const auto& viewed, const auto& own) {
      return viewed.reference.starts_with('#') == own.reference.starts_with('#');
    });
    if (!kinds_kept) return nullptr;
    if (!record.wire_pools.later_pins.empty()) {
      if constexpr (requires {
                      record.bare_subgraphs();
                      *record.base_places;
                    }) {
        if (!record.bare_subgraphs().empty()) return fixed_pin_digest(digests, record);
      }
      return nullptr;  // its views hold every pin
    }
    // Pins read with texts of their own may make terminals of other ids.
    if (record.pin_symbols.gives_pins()) return nullptr;
    const auto& subgraphs = record.wire_subgraphs;
    const auto [at, added] = digests.by_pool.try_emplace(pool.data());
    TerminalPinDigest& digest = at->second;
    if (!added) return made_over(digest, subgraphs) ? &digest : nullptr;
    SoleSvgIds ids;
    ids.reserve(pool.size());
    for (const auto& subgraph : subgraphs) {
      for (const auto& pin : subgraph.pins()) ids.add(pin.svg_id);
    }
    ids.finish();
    // The pool's symbols start with "#" where the record's do.
    for (const auto& subgraph : subgraphs) {
      const auto pins = subgraph.pins();
      digest.spans.emplace_back(pins.data(), pins.size());
      digest.starts.push_back(digest.pins.size());
      for (std::size_t i = 0; i < pins.size(); ++i) add_terminal_pin(digest, i, pins[i], ids);
    }
    digest.starts.push_back(digest.pins.size());
    return &digest;
  } else {
    return nullptr;
  }
}

// Validates the finished graph and hands it out; a violation becomes a
// Schematic error reading "code at path: message". The producer's
// allocator and lookups are gone by then: the validation builds tables of
// its own.
std::expected<CompiledSchematicGraph, CoreError> finish_compiled_graph(CompiledSchematicGraph&& graph);

// The rows of every occurrence, then the bindings; the producer and its
// lookups are dropped on return.
// `design` has `nets` (each with `name` and `code`), `members(net)`,
// `occurrence_records` (each with `occurrence_number` and `wire_subgraphs`)
// and `hierarchy_bindings`; `unrouted(n, i)` gives the design's name for
// local subgraph i of occurrence n when its group produced no net.
template <class Design, class UnroutedLookup>
std::expected<CompiledSchematicGraph, CoreError> produce_all_rows(GraphProducer producer, const Design& design,
                                                                  UnroutedLookup unrouted) {
  GraphLookupTables lookups;
  lookups.index_terminals = !std::empty(design.hierarchy_bindings);
  index_nets_by_member(lookups, design.nets, [&](const auto& net) { return design.members(net); });
  const NetAt net_at = [&](std::size_t j) -> std::optional<NetNameView> {
    if (j >= design.nets.size()) return std::nullopt;
    return NetNameView{design.nets[j].name, design.nets[j].code};
  };
  const auto& records = design.occurrence_records;
  // The occurrences of a reused sheet read one digest of its pins: a "#"
  // pin of no power symbol costs its sheet, not each occurrence.
  TerminalPinDigests digests;
  for (std::size_t k = 0; k < producer.bundle->occurrences.size(); ++k) {
    const bool has_record = k < records.size();
    const std::uint64_t n = has_record ? records[k].occurrence_number : 0;
    const std::size_t subgraph_count = has_record ? std::size(records[k].wire_subgraphs) : 0;
    SubgraphViewOf views;
    const TerminalPinDigest* digest = nullptr;
    if (has_record) {
      digest = terminal_pin_digest(digests, records[k]);
      // A record whose pins may view another's names them by its own symbols.
      if constexpr (requires { records[k].pin_symbols; }) {
        views = wire_subgraph_views(records[k].wire_subgraphs, &records[k].pin_symbols, digest);
      } else {
        views = wire_subgraph_views(records[k].wire_subgraphs);
      }
    }
    const UnroutedNameOf unrouted_of = [&](std::size_t i) -> std::optional<std::string_view> { return unrouted(n, i); };
    auto rows = produce_occurrence_graph_rows(producer, k, records.size(), n, subgraph_count, views, net_at,
                                              unrouted_of, lookups, digest != nullptr);
    if (!rows) return std::unexpected(std::move(rows.error()));
  }
  if (auto r = produce_hierarchy_terminal_bindings(producer, design.hierarchy_bindings, lookups); !r) {
    return std::unexpected(std::move(r.error()));
  }
  return std::move(producer.graph);
}

template <class Design, class UnroutedLookup>
std::expected<CompiledSchematicGraph, CoreError> produce_graph_rows(GraphProducer producer, const Design& design,
                                                                    UnroutedLookup unrouted) {
  auto graph = produce_all_rows(std::move(producer), design, unrouted);
  if (!graph) return graph;
  return finish_compiled_graph(std::move(*graph));
}

}  // namespace sarvel
