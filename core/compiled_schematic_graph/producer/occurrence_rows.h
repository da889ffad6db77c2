// The rows of one placement of a schematic in the sheet tree: its unit and
// page definitions (the first time the file is met), its unit and page
// occurrences, the hierarchy occurrence tying it to its parent page, its
// component occurrences, and their drawing links.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/compiled_schematic_graph/producer/graph_producer.h"

namespace sarvel {

// Called once per hierarchy occurrence, in bundle order; `occurrence_number`
// is 1-based.
std::expected<void, CoreError> produce_occurrence_rows(GraphProducer& producer, const HierarchyOccurrence& occurrence,
                                                       std::uint64_t occurrence_number);

// `path` without the bundle's base directory and the "/" after it; whole
// when it does not start that way.
std::string_view project_relative_path(std::string_view base_directory, std::string_view path);

// The file name of `path` without its last extension; the whole file name
// when the only "." starts it; `fallback` when the file name is empty.
std::string_view source_display_name(std::string_view path, std::string_view fallback);

}  // namespace sarvel
