// The values every stage limit record gets from the request's limits.
#include "native/stage_limits.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace sarvel {
namespace {

// Builds the stage limit records from request limits and compares the resulting numbers. Every
// test starts from ceilings(), and most change a few request limits before calling
// build_stage_limits or build_design_limits. A derived byte field comes out as the smaller of a
// request limit and its own fixed cap, so the inputs are placed above or below those caps to show
// which one decides. Other tests compare whole records, which catches a difference in a field that
// nobody listed by name.
constexpr std::uint64_t kMiB = 1048576;

// The five values are given by position, so they must follow the order in which
// EffectiveRequestLimits declares its fields.
EffectiveRequestLimits ceilings() { return {4096, 64 * kMiB, 256 * kMiB, 4096, 256 * kMiB}; }

TEST(StageLimits, TotalSourceBytesAtItsCeilingMeetsTheFixedCaps) {
  const StageLimits l = build_stage_limits(ceilings(), false);
  // The total of 256 MiB is above this field's own cap, so the field stops at 64 MiB. The next two
  // fields let the full 256 MiB through.
  EXPECT_EQ(l.schematic_source.max_sheet_page_instance_path_bytes, 64 * kMiB);
  EXPECT_EQ(l.schematic_source.max_jumper_member_bytes, 256 * kMiB);
  EXPECT_EQ(l.schematic_source.max_symbol_terminal_bytes, 256 * kMiB);
  EXPECT_EQ(l.schematic_source.max_path_bytes, 4096u);
  EXPECT_EQ(l.source_bundle.max_path_bytes, 4096u);
  EXPECT_EQ(l.source_bundle.max_sources, 4096u);
  EXPECT_EQ(l.source_bundle.max_total_bytes, 256 * kMiB);
  EXPECT_EQ(l.schematic_source.max_depth, 256u);
  EXPECT_EQ(l.schematic_source.max_title_block_children, 4096u);
  EXPECT_EQ(l.schematic_source.max_title_block_comments, 1024u);
}

TEST(StageLimits, SmallTotalSourceBytesBindsEveryDerivedField) {
  EffectiveRequestLimits r = ceilings();
  // 1000 is below the fixed cap of each field looped over here, so all of them must come out as
  // exactly 1000. A field that ignored this limit would keep a larger number.
  r.max_total_source_bytes = 1000;
  const StageLimits l = build_stage_limits(r, false);
  const SchematicSourceLimits& s = l.schematic_source;
  for (std::uint64_t v : {s.max_sheet_page_instance_path_bytes, s.max_jumper_member_bytes,
                          s.max_library_lookup_key_bytes, s.max_symbol_terminal_bytes,
                          s.max_symbol_instance_index_bytes, s.max_string_bytes}) {
    EXPECT_EQ(v, 1000u);
  }
  const DesignLimits& d = l.compiled_graph.design;
  for (std::uint64_t v : {d.max_bus_group_member_bytes, d.max_bus_expansion_work_bytes,
                          d.max_bus_member_bytes, d.max_bus_member_bytes_total, d.max_expanded_pin_bytes,
                          d.max_design_bus_mapping_work_bytes, d.max_design_bus_override_string_bytes,
                          d.max_sheet_pin_target_string_bytes, d.max_design_net_name_bytes,
                          d.max_design_work_string_bytes, d.max_merged_design_driver_bytes}) {
    EXPECT_EQ(v, 1000u);
  }
  EXPECT_EQ(l.netlist.max_expanded_string_bytes, 1000u);
  // The fields that follow other limits stay put.
  EXPECT_EQ(d.max_bus_retained_string_bytes, 256 * kMiB);
  EXPECT_EQ(d.max_bus_expression_bytes, kMiB);
}

TEST(StageLimits, DesignFieldsFollowTheirOwnRequestLimit) {
  EffectiveRequestLimits r = ceilings();
  // The three limits are set far apart, so a field tied to the wrong one gives a clearly different
  // number.
  r.max_source_bytes = 2000000;
  r.max_total_source_bytes = 100000000;
  r.max_output_bytes = 50;
  const StageLimits l = build_stage_limits(r, false);
  const DesignLimits& d = l.compiled_graph.design;
  // The smaller of 2000000 and the 1048576 cap, so the cap decides.
  EXPECT_EQ(d.max_bus_expression_bytes, kMiB);
  // The smaller of the 100000000 total and the 64 MiB cap, which is 67108864. The total fields
  // further down have no cap that low and keep 100000000.
  EXPECT_EQ(d.max_bus_group_member_bytes, 64 * kMiB);
  EXPECT_EQ(d.max_bus_expansion_work_bytes, 64 * kMiB);
  EXPECT_EQ(d.max_bus_member_bytes, 64 * kMiB);
  EXPECT_EQ(d.max_bus_member_bytes_total, 100000000u);
  EXPECT_EQ(d.max_design_net_name_bytes, 100000000u);
  EXPECT_EQ(d.max_design_work_string_bytes, 100000000u);
  EXPECT_EQ(d.max_expanded_pin_bytes, 100000000u);
  // These retained-string and pin expansion fields follow max_output_bytes, so 50 must reach the
  // graph and netlist records as well as the design one.
  for (std::uint64_t v : {d.max_bus_retained_string_bytes, d.max_connectivity_retained_string_bytes,
                          d.max_design_retained_string_bytes, l.compiled_graph.max_graph_retained_string_bytes,
                          l.netlist.max_netlist_retained_string_bytes, l.netlist.max_stacked_pin_expansion_bytes}) {
    EXPECT_EQ(v, 50u);
  }
  // Now the request limit is below the 1 MiB cap and decides. The limits must be built again,
  // because l was computed from the earlier values.
  r.max_source_bytes = 1000;
  EXPECT_EQ(build_stage_limits(r, false).compiled_graph.design.max_bus_expression_bytes, 1000u);
}

TEST(StageLimits, BothConsumersGetTheSameDesignLimits) {
  const StageLimits l = build_stage_limits(ceilings(), true);
  EXPECT_EQ(l.compiled_graph.design, l.netlist.design);
  // build_design_limits takes no profile flag, so equality with a record built with true also
  // shows that the flag leaves the design limits alone.
  EXPECT_EQ(l.compiled_graph.design, build_design_limits(ceilings()));
  // Equality alone would also hold if both records carried the same wrong numbers, so a few values
  // are pinned here.
  EXPECT_EQ(l.compiled_graph.design.max_bus_expansion_nesting, 256u);
  EXPECT_EQ(l.compiled_graph.design.max_design_nets, 250000u);
  EXPECT_EQ(l.compiled_graph.max_graphical_artifact_links, 250000u);
}

TEST(StageLimits, A1DiffersFromA0InTheWildcardBudgetOnly) {
  // Not const, because its wildcard budget is overwritten below.
  StageLimits a0 = build_stage_limits(ceilings(), false);
  const StageLimits a1 = build_stage_limits(ceilings(), true);
  EXPECT_EQ(a0.netlist.max_wildcard_match_work, 250000u);
  EXPECT_EQ(a1.netlist.max_wildcard_match_work, 2000000u);
  // Levels the one expected difference so that whole records can be compared. Any other netlist
  // field that came to depend on the flag would then fail the next check. This must stay after the
  // two budget checks, which need the original values.
  a0.netlist.max_wildcard_match_work = a1.netlist.max_wildcard_match_work;
  EXPECT_EQ(a0.netlist, a1.netlist);
  EXPECT_EQ(a0.compiled_graph, a1.compiled_graph);
  EXPECT_EQ(a0.schematic_source, a1.schematic_source);
  EXPECT_EQ(a0.source_bundle, a1.source_bundle);
}

// Every design field at a request whose three limits sit below their ceilings
// and apart from the fixed caps, so each field shows which limit it follows.
TEST(StageLimits, EveryDesignFieldFollowsItsRule) {
  EffectiveRequestLimits r = ceilings();
  // 2000000 is above the 1 MiB cap and 100000000 is above the 64 MiB cap, so both caps show in the
  // table. The 200000000 for output is below its 256 MiB ceiling and shows unchanged.
  r.max_source_bytes = 2000000;
  r.max_total_source_bytes = 100000000;
  r.max_output_bytes = 200000000;
  const DesignLimits d = build_design_limits(r);
  // Pairs a pointer to member with the expected value, so one loop can read every field. The value
  // tells the rule: 100000000 follows the total source bytes, 200000000 follows the output bytes,
  // and 250000 is a fixed count cap below all three limits.
  const std::pair<std::uint64_t DesignLimits::*, std::uint64_t> fields[] = {
      {&DesignLimits::max_bus_expression_bytes, 1048576},
      {&DesignLimits::max_bus_group_members, 250000},
      {&DesignLimits::max_bus_members, 250000},
      {&DesignLimits::max_bus_group_member_bytes, 67108864},
      {&DesignLimits::max_bus_expansion_work_items, 250000},
      {&DesignLimits::max_bus_expansion_work_bytes, 67108864},
      {&DesignLimits::max_bus_member_bytes, 67108864},
      {&DesignLimits::max_bus_expansion_nesting, 256},
      {&DesignLimits::max_schematic_segments, 250000},
      {&DesignLimits::max_segment_index_nodes, 250000},
      {&DesignLimits::max_bus_query_work, 250000},
      {&DesignLimits::max_bus_subgraphs, 250000},
      {&DesignLimits::max_bus_drivers, 250000},
      {&DesignLimits::max_bus_taps, 250000},
      {&DesignLimits::reserved_bus_limit, 250000},
      {&DesignLimits::max_bus_graph_points, 250000},
      {&DesignLimits::max_bus_retained_points, 250000},
      {&DesignLimits::max_bus_retained_string_bytes, 200000000},
      {&DesignLimits::max_bus_member_total, 250000},
      {&DesignLimits::max_bus_member_bytes_total, 100000000},
      {&DesignLimits::max_bus_entry_segments, 250000},
      {&DesignLimits::max_bus_entry_index_nodes, 250000},
      {&DesignLimits::max_wire_query_work, 250000},
      {&DesignLimits::max_wire_graph_points, 250000},
      {&DesignLimits::max_pin_drivers, 250000},
      {&DesignLimits::max_label_drivers, 250000},
      {&DesignLimits::max_wire_subgraphs, 250000},
      {&DesignLimits::max_retained_subgraph_points, 250000},
      {&DesignLimits::max_connectivity_retained_string_bytes, 200000000},
      {&DesignLimits::max_expanded_pins, 250000},
      {&DesignLimits::max_expanded_pin_bytes, 100000000},
      {&DesignLimits::max_jumper_union_work, 250000},
      {&DesignLimits::max_design_subgraphs, 250000},
      {&DesignLimits::max_indexed_coordinates, 250000},
      {&DesignLimits::max_design_union_work, 250000},
      {&DesignLimits::max_merge_keys, 250000},
      {&DesignLimits::max_design_bus_aliases, 250000},
      {&DesignLimits::max_design_bus_subgraphs, 250000},
      {&DesignLimits::max_design_bus_members, 250000},
      {&DesignLimits::max_design_bus_indexed_coordinates, 250000},
      {&DesignLimits::max_design_bus_mapping_work_bytes, 100000000},
      {&DesignLimits::max_design_bus_union_work, 250000},
      {&DesignLimits::max_design_bus_overrides, 250000},
      {&DesignLimits::max_design_bus_override_refs, 250000},
      {&DesignLimits::max_design_bus_override_string_bytes, 100000000},
      {&DesignLimits::max_sheet_pin_targets, 250000},
      {&DesignLimits::max_sheet_pin_target_string_bytes, 100000000},
      {&DesignLimits::max_hierarchy_bindings, 250000},
      {&DesignLimits::max_merged_design_drivers, 250000},
      {&DesignLimits::max_design_nets, 250000},
      {&DesignLimits::max_design_net_members, 250000},
      {&DesignLimits::max_design_terminals, 250000},
      {&DesignLimits::max_design_net_name_bytes, 100000000},
      {&DesignLimits::max_design_retained_string_bytes, 200000000},
      {&DesignLimits::max_design_work_string_bytes, 100000000},
      {&DesignLimits::max_merged_design_driver_bytes, 100000000},
  };
  // Fails when a field is added to DesignLimits without a row here: 56 rows of 8 bytes make 448,
  // which must be the size of the whole struct. It compares sizes and not names, so each field
  // must be listed only once, and each must be a uint64.
  ASSERT_EQ(std::size(fields) * sizeof(std::uint64_t), sizeof(DesignLimits));
  // The index counts from 0 in table order, so "field 7" is max_bus_expansion_nesting.
  for (std::size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(d.*fields[i].first, fields[i].second) << "field " << i;
}

TEST(StageLimits, VariableWorkIsTheTotalSourceBytesUpToOneGiB) {
  constexpr std::uint64_t kGiB = 1024 * kMiB;
  struct Case {
    std::uint64_t total_source_bytes, work;
  };
  // The rows step across the cap: 1073741823 and 1073741824 pass unchanged, and 1073741825 comes
  // back as 1073741824. Zero stays zero and does not mean unlimited. Case is spelled out in each
  // element because bare braces would give the loop no type to deduce.
  for (const Case& c : {Case{256 * kMiB, 256 * kMiB}, Case{kGiB - 1, kGiB - 1}, Case{kGiB, kGiB}, Case{kGiB + 1, kGiB},
                        Case{0, 0}}) {
    EffectiveRequestLimits r = ceilings();
    // Totals above the 256 MiB from ceilings() are set directly, since the builder applies only
    // the 1 GiB cap to this field.
    r.max_total_source_bytes = c.total_source_bytes;
    EXPECT_EQ(build_stage_limits(r, false).netlist.max_variable_expansion_work, c.work) << c.total_source_bytes;
  }
}

}  // namespace
}  // namespace sarvel
