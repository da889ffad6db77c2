// The project's schematic settings: project-wide bus aliases and the two
// unit-numbering settings, with the dotted-path lookup used for them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_error.h"
#include "core/project/project.h"

namespace sarvel {

struct ProjectBusAlias {
  std::string name;                  // trimmed, never empty
  std::vector<std::string> members;  // each trimmed and never empty, in order written
};

struct SchematicSettings {
  std::vector<ProjectBusAlias> bus_aliases;  // one per name, in order of each name's last definition
  std::uint32_t subpart_first_id = 65;
  std::uint32_t subpart_id_separator = 0;
};

inline constexpr std::uint32_t kDefaultSubpartFirstId = 65;
inline constexpr std::uint32_t kDefaultSubpartIdSeparator = 0;

// "schematic"."bus_aliases": alias name to an array of member texts. Shapes
// that do not fit are skipped; only the limits fail.
std::expected<std::vector<ProjectBusAlias>, ProjectError> read_project_bus_aliases(const ParsedProject& project);

// The value at a dotted key path such as "schematic.subpart_first_id".
std::optional<json::Value> lookup_project_path(json::Value root, std::string_view key_path);

// None for a missing or null value; the integer for a signed 64-bit integer
// text; else Project "<key path> must be an integer" at `source_path`.
std::expected<std::optional<std::int64_t>, CoreError> lookup_integer_setting(const ParsedProject& project,
                                                                             std::string_view key_path,
                                                                             std::string_view source_path);

// The default when absent; the value when below 2^32 as an unsigned number
// (so negative values are out of range); else Project
// "schematic.<short name> is outside the uint32 range".
std::expected<std::uint32_t, CoreError> read_uint32_setting(std::optional<std::int64_t> value,
                                                            std::uint32_t default_value,
                                                            std::string_view source_path,
                                                            std::string_view short_name);

}  // namespace sarvel
