/*
 * Supplies the bounds used while reading a project and the errors for breaking them. Two builders
 * fill the limits record, one for the schematic bundle and one for the netlist stage. The pre-scan
 * applies the node and depth limits to raw text before a tree exists, and the typed-string counter
 * later applies the byte limit to the texts taken from that tree. Counters are guarded against
 * wrapping as well as against their limits.
 */
#include "core/project/project_limits.h"

#include <algorithm>
#include <limits>

namespace sarvel {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

}  // namespace

ProjectJsonLimits schematic_bundle_project_limits(std::uint64_t project_entry_bytes, std::uint64_t max_bus_aliases,
                                                  std::uint64_t max_bus_alias_members,
                                                  std::uint64_t max_string_bytes) {
  // The fields default to 0, which as a limit refuses the first item, so a limit added to the
  // record needs a value in both builders.
  ProjectJsonLimits l;
  l.max_source_bytes = project_entry_bytes;
  l.reserved_bytes = project_entry_bytes;
  l.max_json_nodes = 8000000;
  l.max_json_depth = 256;
  l.max_text_variables = 1000000;
  l.reserved_count_a = 1000000;
  l.max_bus_aliases = max_bus_aliases;
  l.max_bus_alias_members = max_bus_alias_members;
  l.max_net_classes = 1000000;
  l.max_netclass_assignments = 1000000;
  l.max_netclass_assignment_references = 4000000;
  l.max_netclass_patterns = 1000000;
  l.max_net_colors = 1000000;
  l.reserved_count_b = 1000000;
  l.max_typed_string_bytes = max_string_bytes;
  return l;
}

ProjectJsonLimits netlist_project_limits(std::uint64_t max_source_bytes, std::uint64_t max_total_source_bytes) {
  ProjectJsonLimits l;
  // A request can lower the cap but not raise it: 1 MiB stays 1 MiB, while 100 MiB becomes
  // 67108864.
  l.max_source_bytes = std::min(max_source_bytes, kNetlistProjectByteCap);
  l.reserved_bytes = l.max_source_bytes;
  l.max_json_nodes = 250000;
  l.max_json_depth = 256;
  l.max_text_variables = 250000;
  l.reserved_count_a = 250000;
  l.max_bus_aliases = 250000;
  l.max_bus_alias_members = 250000;
  l.max_net_classes = 250000;
  l.max_netclass_assignments = 250000;
  l.max_netclass_assignment_references = 250000;
  l.max_netclass_patterns = 250000;
  l.max_net_colors = 250000;
  l.reserved_count_b = 250000;
  // Bounded by the request's total source budget, not by the size allowed for this one source.
  l.max_typed_string_bytes = std::min(max_total_source_bytes, kNetlistProjectByteCap);
  return l;
}

ProjectError project_limit_error(std::string_view message) {
  return ProjectError{std::string(message), ProjectErrorKind::Limit};
}

ProjectError project_limit_exceeded(std::string_view label) {
  std::string message = "project ";
  message.append(label).append(" exceed configured limit");
  return ProjectError{std::move(message), ProjectErrorKind::Limit};
}

std::expected<void, ProjectError> prescan_project_json(std::string_view text, const ProjectJsonLimits& limits) {
  if (text.empty()) return {};
  const std::uint64_t depth_ceiling = std::min(limits.max_json_depth, kProjectJsonDepthCeiling);
  std::uint64_t nodes = 0;
  std::uint64_t depth = 0;
  // Tests before adding, so exactly max_json_nodes nodes pass: with a limit of 2 the third is
  // refused.
  auto count_node = [&]() -> std::expected<void, ProjectError> {
    if (nodes == kMax) return std::unexpected(project_limit_error("project JSON node count overflows"));
    if (nodes >= limits.max_json_nodes) return std::unexpected(project_limit_exceeded("project JSON nodes"));
    ++nodes;
    return {};
  };
  auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };

  const std::size_t n = text.size();
  std::size_t i = 0;
  // For {"a":[1,true]} the count is 4: the object, the array, 1 and true. The key is not counted,
  // and the depth peaks at 2.
  while (i < n) {
    char c = text[i];
    if (c == '{' || c == '[') {
      if (auto r = count_node(); !r) return r;
      if (depth == kMax) return std::unexpected(project_limit_error("project JSON depth overflows"));
      // Also tested before adding, so a ceiling of 256 lets 256 open levels through and refuses
      // the 257th.
      if (depth >= depth_ceiling) return std::unexpected(project_limit_exceeded("project JSON depth"));
      ++depth;
      ++i;
    } else if (c == '}' || c == ']') {
      // A stray closer must not take the unsigned depth below zero, where it would wrap to a huge
      // value. Judging the mismatch is left to the parser.
      if (depth > 0) --depth;
      ++i;
    } else if (c == 't' || c == 'f' || c == 'n') {
      if (auto r = count_node(); !r) return r;
      ++i;
      while (i < n && is_letter(text[i])) ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      if (auto r = count_node(); !r) return r;
      ++i;
      while (i < n) {
        char d = text[i];
        // The ending byte is not consumed, so the outer loop still sees a ']' or '}' and lowers
        // the depth.
        if (d == '\t' || d == '\n' || d == '\r' || d == ' ' || d == ',' || d == ']' || d == '}') break;
        ++i;
      }
    } else if (c == '"') {
      ++i;
      while (i < n) {
        char d = text[i];
        // Steps over the escaped byte too, so \" does not end the string, and brackets inside
        // strings are never taken for structure.
        if (d == '\\') {
          i += 2;
          continue;
        }
        ++i;
        if (d == '"') break;
      }
      if (i > n) i = n;  // a backslash as the last byte
      // Looks ahead with a separate index for the colon that marks a key. A key adds no node,
      // since its value is counted when the scan gets there.
      std::size_t k = i;
      while (k < n && (text[k] == '\t' || text[k] == '\n' || text[k] == '\f' || text[k] == '\r' || text[k] == ' ')) {
        ++k;
      }
      bool is_key = k < n && text[k] == ':';
      if (!is_key) {
        if (auto r = count_node(); !r) return r;
      }
    } else {
      ++i;
    }
  }
  return {};
}

std::expected<void, ProjectError> charge_typed_string_bytes(TypedStringCounter& counter, std::uint64_t bytes) {
  // Written as a subtraction because total + bytes could wrap and slip under the limit; kMax -
  // total cannot.
  if (bytes > kMax - counter.total) return std::unexpected(project_limit_error("project typed string bytes overflow"));
  // The total keeps the added bytes even when the limit test then fails, so a counter is not
  // reusable after an error. The readers stop at the first one.
  counter.total += bytes;
  if (counter.total > counter.limit) return std::unexpected(project_limit_exceeded("typed string bytes"));
  return {};
}

std::expected<void, ProjectError> charge_typed_string_bytes(TypedStringCounter& counter, std::uint64_t first,
                                                            std::uint64_t second) {
  // Charging in two steps avoids summing the sizes first, a sum that could itself wrap.
  if (auto r = charge_typed_string_bytes(counter, first); !r) return r;
  return charge_typed_string_bytes(counter, second);
}

}  // namespace sarvel
