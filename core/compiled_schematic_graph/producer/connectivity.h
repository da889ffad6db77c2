// Terminal occurrences, made on demand while the local nets of one hierarchy
// occurrence are built, and the hierarchy terminal bindings that join a
// parent sheet's pin to the port inside the child, made after the last
// occurrence.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/compiled_schematic_graph/producer/graph_producer.h"

namespace sarvel {

// One terminal of a net under construction; texts are borrowed.
struct TerminalSource {
  std::optional<std::string_view> component_ref;  // the owning component occurrence's id
  std::string_view source_uuid;
  std::string_view source_subobject;  // a pin number, may be empty
  std::string_view display_name;
  std::string_view pin_designator;
  std::string_view artifact_element;  // the drawn element, may be empty
  TerminalRole role = TerminalRole::ComponentPin;
  bool hierarchy_port = false;  // set only for hierarchical labels
};

// (occurrence number, role, source uuid): the key of a registered terminal.
struct TerminalIndexKey {
  std::uint64_t occurrence = 0;
  TerminalRole role = TerminalRole::ComponentPin;
  std::string source_uuid;
  friend bool operator==(const TerminalIndexKey&, const TerminalIndexKey&) = default;
};
struct TerminalIndexKeyHash {
  std::size_t operator()(const TerminalIndexKey& k) const;
};

// (occurrence number, display name) of a hierarchical label that needs a binding.
struct PortKey {
  std::uint64_t occurrence = 0;
  std::string display_name;
  friend bool operator==(const PortKey&, const PortKey&) = default;
};
struct PortKeyHash {
  std::size_t operator()(const PortKey& k) const;
};

// (occurrence number, local subgraph index) of a design net member.
struct NetMemberKey {
  std::uint64_t occurrence = 0;
  std::uint64_t subgraph = 0;
  friend bool operator==(const NetMemberKey&, const NetMemberKey&) = default;
};
struct NetMemberKeyHash {
  std::size_t operator()(const NetMemberKey& k) const;
};

// Shared by all occurrences of one graph build; lookups only.
struct GraphLookupTables {
  // To the position of the design net in the design's nets; the later net wins.
  std::unordered_map<NetMemberKey, std::size_t, NetMemberKeyHash> net_index_by_member;
  // A later registration replaces an earlier one.
  std::unordered_map<TerminalIndexKey, std::string, TerminalIndexKeyHash> terminal_index;
  // Terminal row id to its position in terminal_occurrences.
  std::unordered_map<std::string, std::size_t> terminal_positions;
  // The first registration of a key wins.
  std::unordered_map<PortKey, std::string, PortKeyHash> ports_to_bind;
};

// (role, component ref or "", source uuid, source subobject): equal keys in
// one occurrence are one terminal.
struct TerminalKey {
  TerminalRole role = TerminalRole::ComponentPin;
  std::string component_ref;
  std::string source_uuid;
  std::string source_subobject;
  friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};
struct TerminalKeyHash {
  std::size_t operator()(const TerminalKey& k) const;
};

// The local net being built: its terminals in call order (repeats kept) and
// the drawn elements they bring.
struct CurrentNet {
  std::vector<std::size_t> terminal_indexes;
  std::unordered_set<std::string> element_ids;
};

// One per hierarchy occurrence; terminal_keys spans all its nets.
struct TerminalBuildContext {
  std::string_view page_occurrence_id;
  GraphLookupTables* lookups = nullptr;
  std::unordered_map<TerminalKey, std::size_t, TerminalKeyHash> terminal_keys;
  CurrentNet current_net;
  std::uint64_t occurrence = 0;  // 1-based
};

// Makes the terminal row of `source` or finds the one made for the same
// terminal key, and registers it with the net and the lookup tables.
std::expected<void, CoreError> produce_terminal_occurrences(GraphProducer& producer, const TerminalSource& source,
                                                            TerminalBuildContext& context);

// Adds hierarchy_terminal_binding_unresolved to the terminal with `id` once;
// an unknown id does nothing.
void mark_binding_unresolved(std::vector<TerminalOccurrenceRow>& terminals, std::string_view id,
                             const GraphLookupTables& lookups);

// What the binding step reads of one hierarchy binding of the design.
struct HierarchyBindingView {
  std::uint64_t parent_occurrence = 0;
  std::uint64_t child_occurrence = 0;
  std::string_view sheet_pin_key;
  std::string_view pin_name;
  std::optional<std::string_view> label_uuid;  // the matched hierarchical label in the child
};

// The binding step over the design's bindings in list order, then the
// diagnostic on every port that needed a binding and got none.
std::expected<void, CoreError> produce_hierarchy_terminal_bindings(GraphProducer& producer,
                                                                   std::span<const HierarchyBindingView> bindings,
                                                                   GraphLookupTables& lookups);

// The same for any list of records with those five members.
template <class Bindings>
std::expected<void, CoreError> produce_hierarchy_terminal_bindings(GraphProducer& producer, const Bindings& bindings,
                                                                   GraphLookupTables& lookups) {
  std::vector<HierarchyBindingView> views;
  views.reserve(std::size(bindings));
  for (const auto& b : bindings) {
    HierarchyBindingView v{b.parent_occurrence, b.child_occurrence, b.sheet_pin_key, b.pin_name, std::nullopt};
    if (b.label_uuid) v.label_uuid = *b.label_uuid;
    views.push_back(v);
  }
  return produce_hierarchy_terminal_bindings(producer, std::span<const HierarchyBindingView>(views), lookups);
}

}  // namespace sarvel
