// The limit records that the design-facts pipeline hands to each stage. All
// fields are unsigned 64-bit; the pipeline fills them once per request from
// the request's limits after its fixed ceilings (native/stage_limits.h) and
// no stage changes them. Field order is the stored order of each record.
#pragma once

#include <cstdint>

namespace sarvel {

struct SourceBundleLimits {
  std::uint64_t max_sources = 0;
  std::uint64_t max_source_bytes = 0;
  std::uint64_t max_total_bytes = 0;
  std::uint64_t max_path_bytes = 0;

  friend bool operator==(const SourceBundleLimits&, const SourceBundleLimits&) = default;
};

// The schematic readers and the hierarchy walk; the schematic bundle keeps a copy.
struct SchematicSourceLimits {
  std::uint64_t max_source_bytes = 0;
  std::uint64_t max_depth = 0;
  std::uint64_t max_selected_forms = 0;
  std::uint64_t max_sheets = 0;
  std::uint64_t max_sheet_page_instances = 0;
  std::uint64_t max_sheet_page_instance_path_bytes = 0;
  std::uint64_t max_sheet_properties = 0;
  std::uint64_t max_sheet_pins = 0;
  std::uint64_t max_title_block_children = 0;
  std::uint64_t max_title_block_comments = 0;
  std::uint64_t max_placed_symbols = 0;
  std::uint64_t max_symbol_properties = 0;
  std::uint64_t max_symbol_pins = 0;
  std::uint64_t max_library_symbols = 0;
  std::uint64_t max_library_symbol_properties = 0;
  std::uint64_t max_library_units = 0;
  std::uint64_t max_library_pins = 0;
  std::uint64_t max_jumper_groups = 0;
  std::uint64_t max_jumper_members = 0;
  std::uint64_t max_jumper_member_bytes = 0;
  std::uint64_t max_library_lookup_key_bytes = 0;
  std::uint64_t max_symbol_terminals = 0;
  std::uint64_t max_symbol_terminal_bytes = 0;
  std::uint64_t max_symbol_instance_projects = 0;
  std::uint64_t max_symbol_instance_paths = 0;
  std::uint64_t max_symbol_instance_index_bytes = 0;
  std::uint64_t max_symbol_instance_variants = 0;
  std::uint64_t max_symbol_variant_fields = 0;
  std::uint64_t max_legacy_symbol_instances = 0;
  std::uint64_t max_string_bytes = 0;
  std::uint64_t max_connectivity_objects = 0;
  std::uint64_t max_wires = 0;
  std::uint64_t max_buses = 0;
  std::uint64_t max_bus_entries = 0;
  std::uint64_t max_bus_aliases = 0;
  std::uint64_t max_bus_alias_members = 0;
  std::uint64_t max_junctions = 0;
  std::uint64_t max_no_connects = 0;
  std::uint64_t max_labels = 0;
  std::uint64_t max_polyline_points = 0;
  std::uint64_t max_connectivity_points = 0;
  std::uint64_t max_hierarchy_occurrences = 0;
  std::uint64_t max_path_bytes = 0;

  friend bool operator==(const SchematicSourceLimits&, const SchematicSourceLimits&) = default;
};

// The connectivity and design stages.
struct DesignLimits {
  std::uint64_t max_bus_expression_bytes = 0;
  std::uint64_t max_bus_group_members = 0;
  // Members produced by one bus label; max_bus_member_total below bounds them
  // all together.
  std::uint64_t max_bus_members = 0;
  std::uint64_t max_bus_group_member_bytes = 0;
  std::uint64_t max_bus_expansion_work_items = 0;
  std::uint64_t max_bus_expansion_work_bytes = 0;
  std::uint64_t max_bus_member_bytes = 0;  // member bytes produced by one bus label
  std::uint64_t max_bus_expansion_nesting = 0;
  // Schematic segments of one definition ("schematic segment count exceeds its limit").
  std::uint64_t max_schematic_segments = 0;
  std::uint64_t max_segment_index_nodes = 0;
  std::uint64_t max_bus_query_work = 0;
  std::uint64_t max_bus_subgraphs = 0;
  std::uint64_t max_bus_drivers = 0;
  std::uint64_t max_bus_taps = 0;
  // The record keeps this slot open at its place, with its value; no
  // design stage reads it.
  std::uint64_t reserved_bus_limit = 0;
  std::uint64_t max_bus_graph_points = 0;
  std::uint64_t max_bus_retained_points = 0;
  std::uint64_t max_bus_retained_string_bytes = 0;
  std::uint64_t max_bus_member_total = 0;        // all bus labels of one definition
  std::uint64_t max_bus_member_bytes_total = 0;  // all bus labels of one definition
  std::uint64_t max_bus_entry_segments = 0;
  std::uint64_t max_bus_entry_index_nodes = 0;
  std::uint64_t max_wire_query_work = 0;
  std::uint64_t max_wire_graph_points = 0;
  std::uint64_t max_pin_drivers = 0;
  std::uint64_t max_label_drivers = 0;
  std::uint64_t max_wire_subgraphs = 0;
  std::uint64_t max_retained_subgraph_points = 0;
  std::uint64_t max_connectivity_retained_string_bytes = 0;
  std::uint64_t max_expanded_pins = 0;
  std::uint64_t max_expanded_pin_bytes = 0;
  std::uint64_t max_jumper_union_work = 0;
  std::uint64_t max_design_subgraphs = 0;
  std::uint64_t max_indexed_coordinates = 0;
  std::uint64_t max_design_union_work = 0;
  std::uint64_t max_merge_keys = 0;
  std::uint64_t max_design_bus_aliases = 0;
  std::uint64_t max_design_bus_subgraphs = 0;
  std::uint64_t max_design_bus_members = 0;
  std::uint64_t max_design_bus_indexed_coordinates = 0;
  std::uint64_t max_design_bus_mapping_work_bytes = 0;
  std::uint64_t max_design_bus_union_work = 0;
  std::uint64_t max_design_bus_overrides = 0;
  std::uint64_t max_design_bus_override_refs = 0;
  std::uint64_t max_design_bus_override_string_bytes = 0;
  std::uint64_t max_sheet_pin_targets = 0;
  std::uint64_t max_sheet_pin_target_string_bytes = 0;
  std::uint64_t max_hierarchy_bindings = 0;
  std::uint64_t max_merged_design_drivers = 0;
  std::uint64_t max_design_nets = 0;
  std::uint64_t max_design_net_members = 0;
  std::uint64_t max_design_terminals = 0;
  std::uint64_t max_design_net_name_bytes = 0;
  std::uint64_t max_design_retained_string_bytes = 0;
  std::uint64_t max_design_work_string_bytes = 0;
  std::uint64_t max_merged_design_driver_bytes = 0;

  friend bool operator==(const DesignLimits&, const DesignLimits&) = default;
};

// The compiled graph producer: the design limits, then the row limits.
struct CompiledGraphLimits {
  DesignLimits design;
  std::uint64_t max_unit_definitions = 0;
  std::uint64_t max_page_definitions = 0;
  std::uint64_t max_unit_occurrences = 0;
  std::uint64_t max_page_occurrences = 0;
  std::uint64_t max_hierarchy_occurrences = 0;
  std::uint64_t max_component_occurrences = 0;
  std::uint64_t max_local_net_occurrences = 0;
  std::uint64_t max_terminal_occurrences = 0;
  std::uint64_t max_hierarchy_terminal_bindings = 0;
  std::uint64_t max_graphical_artifact_links = 0;
  // The graph's three literals are charged 93 bytes (31 + 34 + 28) before any row.
  std::uint64_t max_graph_retained_string_bytes = 0;

  friend bool operator==(const CompiledGraphLimits&, const CompiledGraphLimits&) = default;
};

// The netlist export: the design limits, then the netlist's own.
struct VodurNetlistLimits {
  DesignLimits design;
  std::uint64_t max_netlist_nets = 0;
  std::uint64_t max_netlist_terminals = 0;
  std::uint64_t max_netlist_components = 0;
  std::uint64_t max_netlist_component_candidates = 0;
  std::uint64_t max_netlist_component_fields = 0;
  std::uint64_t max_netlist_component_units = 0;
  std::uint64_t max_netlist_component_unit_pins = 0;
  std::uint64_t max_expanded_string_bytes = 0;
  std::uint64_t max_variable_expansion_work = 0;
  std::uint64_t max_netlist_libparts = 0;
  std::uint64_t max_netlist_libpart_pins = 0;
  std::uint64_t max_netlist_sheets = 0;
  std::uint64_t max_wildcard_match_work = 0;  // the one field that differs between a0 and a1
  std::uint64_t max_netlist_retained_string_bytes = 0;
  // Same value as the retained-string limit; free for the byte bound of
  // stacked pin expansion.
  std::uint64_t max_stacked_pin_expansion_bytes = 0;

  friend bool operator==(const VodurNetlistLimits&, const VodurNetlistLimits&) = default;
};

// The stored field counts of the records.
static_assert(sizeof(SourceBundleLimits) == 4 * sizeof(std::uint64_t));
static_assert(sizeof(SchematicSourceLimits) == 43 * sizeof(std::uint64_t));
static_assert(sizeof(DesignLimits) == 56 * sizeof(std::uint64_t));
static_assert(sizeof(CompiledGraphLimits) == 67 * sizeof(std::uint64_t));
static_assert(sizeof(VodurNetlistLimits) == 71 * sizeof(std::uint64_t));

}  // namespace sarvel
