// The limits and the error record of the project file readers, the byte
// pre-scan that runs before any JSON tree is built, and the typed-string
// byte counter that every reader charges.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace sarvel {

struct ProjectJsonLimits {
  std::uint64_t max_source_bytes = 0;
  std::uint64_t reserved_bytes = 0;  // no reader consults it
  std::uint64_t max_json_nodes = 0;
  std::uint64_t max_json_depth = 0;  // held to at most kProjectJsonDepthCeiling
  std::uint64_t max_text_variables = 0;
  std::uint64_t reserved_count_a = 0;  // no reader consults it
  std::uint64_t max_bus_aliases = 0;
  std::uint64_t max_bus_alias_members = 0;
  std::uint64_t max_net_classes = 0;
  std::uint64_t max_netclass_assignments = 0;
  std::uint64_t max_netclass_assignment_references = 0;
  std::uint64_t max_netclass_patterns = 0;
  std::uint64_t max_net_colors = 0;
  std::uint64_t reserved_count_b = 0;  // no reader consults it
  std::uint64_t max_typed_string_bytes = 0;

  friend bool operator==(const ProjectJsonLimits&, const ProjectJsonLimits&) = default;
};

inline constexpr std::uint64_t kProjectJsonDepthCeiling = 512;
// 64 MiB: the netlist reader's cap on source and typed-string bytes.
inline constexpr std::uint64_t kNetlistProjectByteCap = 67108864;

// The record the schematic bundle reads the schematic settings with: the
// source limit is the project entry's own length; the alias counts and the
// typed string bytes come from the schematic source limits of the run.
ProjectJsonLimits schematic_bundle_project_limits(std::uint64_t project_entry_bytes, std::uint64_t max_bus_aliases,
                                                  std::uint64_t max_bus_alias_members,
                                                  std::uint64_t max_string_bytes);

// The record the netlist stage reads net settings and text variables with,
// from the effective request limits.
ProjectJsonLimits netlist_project_limits(std::uint64_t max_source_bytes, std::uint64_t max_total_source_bytes);

// Only the split between Limit and the rest is observable to callers.
enum class ProjectErrorKind : std::uint8_t { Utf8, Json, RootShape, Limit, Io };

struct ProjectError {
  std::string message;
  ProjectErrorKind kind = ProjectErrorKind::Json;

  // A project error is shown as its message alone.
  const std::string& display() const { return message; }
};

ProjectError project_limit_error(std::string_view message);
// "project " + label + " exceed configured limit"
ProjectError project_limit_exceeded(std::string_view label);

// Counts JSON nodes and nesting depth byte by byte, without judging
// validity, so that an oversized or deeply nested text is refused after one
// linear pass. The depth ceiling is min(max_json_depth, 512).
std::expected<void, ProjectError> prescan_project_json(std::string_view text, const ProjectJsonLimits& limits);

// A running total of the bytes of the texts a reader keeps.
struct TypedStringCounter {
  std::uint64_t total = 0;
  std::uint64_t limit = 0;
};

// Adds `first`, then `second`; each addition is checked on its own.
std::expected<void, ProjectError> charge_typed_string_bytes(TypedStringCounter& counter, std::uint64_t first,
                                                            std::uint64_t second);
std::expected<void, ProjectError> charge_typed_string_bytes(TypedStringCounter& counter, std::uint64_t bytes);

}  // namespace sarvel
