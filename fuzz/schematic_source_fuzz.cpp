// Fuzzes the schematic source reader: any UTF-8 text either reads into a
// record that keeps its invariants or fails with one error for the source,
// under limits small enough that the fuzzer reaches every limit check.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/schematic_bundle_indexes/library_lookup_index.h"
#include "core/schematic_source/schematic_source.h"
#include "core/source_bundle/text.h"
#include "native/stage_limits.h"

// Text that is not UTF-8 is dropped, and the rest is parsed under a fixed source name and cut-down
// limits. A refusal must carry that name and a message. An accepted source must name a file for
// each sheet, index without error into groups that split the points between them, and size its
// extends table to its library symbols.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sarvel;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (valid_utf8_prefix_length(text) != text.size()) return 0;

  SchematicSourceLimits limits = build_stage_limits({64, 1 << 20, 1 << 20, 256, 1 << 20}, false).schematic_source;
  limits.max_depth = 32;
  limits.max_string_bytes = 64;
  // The loop writes through the addresses, so a limit listed here must be a std::uint64_t field.
  // It runs after build_stage_limits, whose larger figures would otherwise stand.
  for (std::uint64_t* count : {&limits.max_sheets, &limits.max_sheet_pins, &limits.max_sheet_properties,
                               &limits.max_sheet_page_instances, &limits.max_placed_symbols,
                               &limits.max_symbol_properties, &limits.max_symbol_pins, &limits.max_library_symbols,
                               &limits.max_library_units, &limits.max_library_pins, &limits.max_jumper_groups,
                               &limits.max_jumper_members, &limits.max_symbol_instance_paths,
                               &limits.max_symbol_instance_projects, &limits.max_symbol_instance_variants,
                               &limits.max_symbol_variant_fields, &limits.max_legacy_symbol_instances,
                               &limits.max_bus_aliases, &limits.max_bus_alias_members, &limits.max_wires,
                               &limits.max_buses, &limits.max_labels, &limits.max_polyline_points}) {
    *count = 6;
  }
  limits.max_connectivity_points = 24;

  auto source = parse_schematic_source(text, "fuzz.vodur_sch", limits);
  if (!source) {
    if (source.error().source_path != "fuzz.vodur_sch" || source.error().message.empty()) std::abort();
    return 0;
  }
  for (const SchematicSheet& sheet : source->sheets) {
    if (sheet.file.empty()) std::abort();
  }
  auto indexed = index_connectivity_points(*source);
  if (!indexed) std::abort();
  const ConnectivityPointIndex& index = *indexed;
  if (index.group_of_point.size() != index.points.size()) std::abort();
  std::size_t grouped = 0;
  for (std::size_t g = 0; g < index.groups.size(); ++g) {
    for (const SchematicPoint& point : index.groups[g]) {
      // A point maps to one group, so a point listed in two groups fails here for at least one of
      // them.
      if (index.group_of_point.at(point) != g) std::abort();
      ++grouped;
    }
  }
  // The lookup above cannot see a point listed twice in the same group or left out of all groups.
  // The count can: five points in groups of three and two must add up to five.
  if (grouped != index.points.size()) std::abort();
  // One resolution per library symbol, or none when no symbol extends another.
  const bool extends = any_library_extends(source->library_symbols);
  // For three library symbols the table has three entries as soon as one extends another, and is
  // empty otherwise.
  if (source->library_extends.size() != (extends ? source->library_symbols.size() : 0)) std::abort();
  return 0;
}
