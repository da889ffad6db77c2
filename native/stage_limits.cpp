// The values of every stage limit record.
#include "native/stage_limits.h"

#include <algorithm>

namespace sarvel {
namespace {

// Turns the five request limits into one record of limits per stage. Most tallies of objects and
// work get a fixed count, whatever the request says, while byte budgets are the smaller of a
// request limit and a fixed ceiling, so a request can tighten them but not lift them past the
// ceiling. The design limits are built first and then copied into both the graph and the netlist
// records. Nothing is validated or kept between calls: the result depends on the arguments alone.
constexpr std::uint64_t kCount = 250000;
constexpr std::uint64_t kMiB = 1048576;
constexpr std::uint64_t kGiB = 1073741824;

}  // namespace

// Reads just the three byte limits of the request; the source count and path length play no part
// here. A byte limit of zero passes through min as a zero budget, while the counts keep their
// fixed values.
DesignLimits build_design_limits(const EffectiveRequestLimits& r) {
  const std::uint64_t msb = r.max_source_bytes;
  const std::uint64_t mtsb = r.max_total_source_bytes;
  const std::uint64_t mob = r.max_output_bytes;
  DesignLimits d;
  // One expression lies within one source, so the per-source limit applies rather than the total.
  // A 10 MiB source limit gives 1 MiB here; a 4096-byte limit gives 4096.
  d.max_bus_expression_bytes = std::min(msb, kMiB);
  d.max_bus_group_members = kCount;
  d.max_bus_members = kCount;
  // Expansion can draw on text from the whole bundle, so the total source limit governs: a total
  // of 100 MiB is cut to 64 MiB, and one of 20 MiB stays 20 MiB.
  d.max_bus_group_member_bytes = std::min(mtsb, 64 * kMiB);
  d.max_bus_expansion_work_items = kCount;
  d.max_bus_expansion_work_bytes = std::min(mtsb, 64 * kMiB);
  d.max_bus_member_bytes = std::min(mtsb, 64 * kMiB);
  // A depth rather than a tally, hence far below kCount; the schematic source's max_depth has the
  // same value.
  d.max_bus_expansion_nesting = 256;
  d.max_schematic_segments = kCount;
  d.max_segment_index_nodes = kCount;
  d.max_bus_query_work = kCount;
  d.max_bus_subgraphs = kCount;
  d.max_bus_drivers = kCount;
  d.max_bus_taps = kCount;
  d.reserved_bus_limit = kCount;
  d.max_bus_graph_points = kCount;
  d.max_bus_retained_points = kCount;
  // Budgets for retained strings follow the output limit, not the source limits, here and in the
  // graph and netlist records. Lowering max_output_bytes therefore tightens them even when the
  // sources are small.
  d.max_bus_retained_string_bytes = std::min(mob, 512 * kMiB);
  d.max_bus_member_total = kCount;
  d.max_bus_member_bytes_total = std::min(mtsb, 512 * kMiB);
  d.max_bus_entry_segments = kCount;
  d.max_bus_entry_index_nodes = kCount;
  d.max_wire_query_work = kCount;
  d.max_wire_graph_points = kCount;
  d.max_pin_drivers = kCount;
  d.max_label_drivers = kCount;
  d.max_wire_subgraphs = kCount;
  d.max_retained_subgraph_points = kCount;
  d.max_connectivity_retained_string_bytes = std::min(mob, 512 * kMiB);
  d.max_expanded_pins = kCount;
  d.max_expanded_pin_bytes = std::min(mtsb, 256 * kMiB);
  d.max_jumper_union_work = kCount;
  d.max_design_subgraphs = kCount;
  d.max_indexed_coordinates = kCount;
  d.max_design_union_work = kCount;
  d.max_merge_keys = kCount;
  d.max_design_bus_aliases = kCount;
  d.max_design_bus_subgraphs = kCount;
  d.max_design_bus_members = kCount;
  d.max_design_bus_indexed_coordinates = kCount;
  d.max_design_bus_mapping_work_bytes = std::min(mtsb, kGiB);
  d.max_design_bus_union_work = kCount;
  d.max_design_bus_overrides = kCount;
  d.max_design_bus_override_refs = kCount;
  d.max_design_bus_override_string_bytes = std::min(mtsb, kGiB);
  d.max_sheet_pin_targets = kCount;
  d.max_sheet_pin_target_string_bytes = std::min(mtsb, kGiB);
  d.max_hierarchy_bindings = kCount;
  d.max_merged_design_drivers = kCount;
  d.max_design_nets = kCount;
  d.max_design_net_members = kCount;
  d.max_design_terminals = kCount;
  d.max_design_net_name_bytes = std::min(mtsb, 512 * kMiB);
  d.max_design_retained_string_bytes = std::min(mob, kGiB);
  d.max_design_work_string_bytes = std::min(mtsb, kGiB);
  d.max_merged_design_driver_bytes = std::min(mtsb, kGiB);
  return d;
}

// Fills the four records in turn from the same request. The `a1` flag changes a single value, the
// wildcard match budget; every other limit is the same with or without it.
StageLimits build_stage_limits(const EffectiveRequestLimits& r, bool a1) {
  const std::uint64_t msb = r.max_source_bytes;
  const std::uint64_t mtsb = r.max_total_source_bytes;
  const std::uint64_t mob = r.max_output_bytes;
  StageLimits out;

  SourceBundleLimits& b = out.source_bundle;
  // The type is spelled out because the plain literal is an int, and min cannot deduce one type
  // from an int and a 64-bit value.
  b.max_sources = std::min<std::uint64_t>(r.max_sources, 1000000);
  b.max_source_bytes = std::min(msb, 512 * kMiB);
  // 4 GiB is 4294967296, one more than 32 bits can hold; the 64-bit type of kGiB keeps the product
  // from wrapping.
  b.max_total_bytes = std::min(mtsb, 4 * kGiB);
  b.max_path_bytes = std::min<std::uint64_t>(r.max_path_bytes, 32768);

  SchematicSourceLimits& s = out.schematic_source;
  // The same value as in the source bundle record, and likewise max_path_bytes below. Change both
  // places together, or one stage will refuse what the other accepts.
  s.max_source_bytes = std::min(msb, 512 * kMiB);
  s.max_depth = 256;
  s.max_selected_forms = kCount;
  s.max_sheets = kCount;
  s.max_sheet_page_instances = kCount;
  s.max_sheet_page_instance_path_bytes = std::min(mtsb, 64 * kMiB);
  s.max_sheet_properties = kCount;
  s.max_sheet_pins = kCount;
  s.max_title_block_children = 4096;
  s.max_title_block_comments = 1024;
  s.max_placed_symbols = kCount;
  s.max_symbol_properties = kCount;
  s.max_symbol_pins = kCount;
  s.max_library_symbols = kCount;
  s.max_library_symbol_properties = kCount;
  s.max_library_units = kCount;
  s.max_library_pins = kCount;
  s.max_jumper_groups = kCount;
  s.max_jumper_members = kCount;
  s.max_jumper_member_bytes = std::min(mtsb, 256 * kMiB);
  s.max_library_lookup_key_bytes = std::min(mtsb, 64 * kMiB);
  s.max_symbol_terminals = kCount;
  s.max_symbol_terminal_bytes = std::min(mtsb, 512 * kMiB);
  s.max_symbol_instance_projects = kCount;
  s.max_symbol_instance_paths = kCount;
  s.max_symbol_instance_index_bytes = std::min(mtsb, 512 * kMiB);
  s.max_symbol_instance_variants = kCount;
  s.max_symbol_variant_fields = kCount;
  s.max_legacy_symbol_instances = kCount;
  s.max_string_bytes = std::min(mtsb, 64 * kMiB);
  s.max_connectivity_objects = kCount;
  s.max_wires = kCount;
  s.max_buses = kCount;
  s.max_bus_entries = kCount;
  s.max_bus_aliases = kCount;
  s.max_bus_alias_members = kCount;
  s.max_junctions = kCount;
  s.max_no_connects = kCount;
  s.max_labels = kCount;
  s.max_polyline_points = kCount;
  s.max_connectivity_points = kCount;
  s.max_hierarchy_occurrences = kCount;
  s.max_path_bytes = std::min<std::uint64_t>(r.max_path_bytes, 32768);

  // Built once and copied into both records below, so the graph and the netlist work under
  // identical design limits.
  const DesignLimits design = build_design_limits(r);

  CompiledGraphLimits& g = out.compiled_graph;
  g.design = design;
  g.max_unit_definitions = kCount;
  g.max_page_definitions = kCount;
  g.max_unit_occurrences = kCount;
  g.max_page_occurrences = kCount;
  g.max_hierarchy_occurrences = kCount;
  g.max_component_occurrences = kCount;
  g.max_local_net_occurrences = kCount;
  g.max_terminal_occurrences = kCount;
  g.max_hierarchy_terminal_bindings = kCount;
  g.max_graphical_artifact_links = kCount;
  g.max_graph_retained_string_bytes = std::min(mob, 4 * kGiB);

  VodurNetlistLimits& n = out.netlist;
  n.design = design;
  n.max_netlist_nets = kCount;
  n.max_netlist_terminals = kCount;
  n.max_netlist_components = kCount;
  n.max_netlist_component_candidates = kCount;
  n.max_netlist_component_fields = kCount;
  n.max_netlist_component_units = kCount;
  n.max_netlist_component_unit_pins = kCount;
  n.max_expanded_string_bytes = std::min(mtsb, 64 * kMiB);
  // Work is bounded by a byte budget here, not by kCount, so it shrinks with the request's total
  // source limit.
  n.max_variable_expansion_work = std::min(mtsb, kGiB);
  n.max_netlist_libparts = kCount;
  n.max_netlist_libpart_pins = kCount;
  n.max_netlist_sheets = kCount;
  // The a1 budget is eight times the usual one: 2000000 against 250000. Neither depends on the
  // request.
  n.max_wildcard_match_work = a1 ? 2000000 : kCount;
  n.max_netlist_retained_string_bytes = std::min(mob, 2 * kGiB);
  n.max_stacked_pin_expansion_bytes = std::min(mob, 2 * kGiB);
  return out;
}

}  // namespace sarvel
