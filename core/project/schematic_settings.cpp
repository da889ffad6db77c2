/*
 * Reads bus aliases and single settings from a parsed project. The alias reader walks
 * "schematic.bus_aliases", trims names and members, and keeps the last definition of a name.
 * Settings are found by a dotted path: lookup_integer_setting turns the value into an optional
 * integer, and read_uint32_setting takes such an optional, fills in a default and checks the
 * range. Alias failures are ProjectErrors, while setting failures are CoreErrors that carry the
 * source path.
 */
#include "core/project/schematic_settings.h"

#include <limits>
#include <unordered_map>

#include "contracts/keyed_hash.h"
#include "contracts/text/decimal.h"
#include "core/source_bundle/text.h"

namespace sarvel {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

}  // namespace

std::expected<std::vector<ProjectBusAlias>, ProjectError> read_project_bus_aliases(const ParsedProject& project) {
  std::vector<ProjectBusAlias> none;
  auto schematic = project.root().find("schematic");
  if (!schematic || !schematic->is_object()) return none;
  auto aliases = schematic->find("bus_aliases");
  if (!aliases || !aliases->is_object()) return none;

  const ProjectJsonLimits& limits = project.limits();
  TypedStringCounter typed{0, limits.max_typed_string_bytes};
  std::uint64_t alias_count = 0;
  std::uint64_t member_count = 0;
  // A redefined name drops its earlier alias; the slot stays empty until the
  // end so that each redefinition costs constant time.
  std::vector<std::optional<ProjectBusAlias>> slots;
  std::unordered_map<std::string, std::size_t, KeyedTextHash> slot_of_name;

  for (json::Member m : aliases->members()) {
    if (!m.value.is_array()) continue;
    // Names are compared after trimming, so the distinct JSON members "A" and " A" define the same
    // alias, and the later one wins.
    std::string_view name = trim_unicode_whitespace(m.key);
    if (name.empty()) continue;
    if (alias_count == kMax) return std::unexpected(project_limit_error("project bus alias count overflows"));
    // Counts definitions, not surviving aliases. A redefined name uses up the limit twice, and the
    // bytes of the dropped alias stay charged.
    ++alias_count;
    if (alias_count > limits.max_bus_aliases) return std::unexpected(project_limit_exceeded("bus aliases"));
    if (auto r = charge_typed_string_bytes(typed, name.size()); !r) return std::unexpected(r.error());
    ProjectBusAlias alias{std::string(name), {}};
    for (json::Value element : m.value.elements()) {
      if (!element.is_string()) continue;
      std::string_view member = trim_unicode_whitespace(element.as_string());
      if (member.empty()) continue;
      // The member count runs over all aliases together, and blank or non-string elements have
      // been skipped before it.
      if (member_count == kMax) return std::unexpected(project_limit_error("project bus alias member count overflows"));
      ++member_count;
      if (member_count > limits.max_bus_alias_members) {
        return std::unexpected(project_limit_exceeded("bus alias members"));
      }
      if (auto r = charge_typed_string_bytes(typed, member.size()); !r) return std::unexpected(r.error());
      alias.members.emplace_back(member);
    }
    // slots.size() is the index the alias gets from emplace_back below, so nothing may be appended
    // in between. For "A", "B", " A" the third definition empties slot 0 and points the name at
    // slot 2, giving B, then A. The map copies the name, so moving the alias afterwards is fine.
    auto [it, inserted] = slot_of_name.try_emplace(alias.name, slots.size());
    if (!inserted) {
      slots[it->second].reset();
      it->second = slots.size();
    }
    slots.emplace_back(std::move(alias));
  }

  std::vector<ProjectBusAlias> out;
  // Each name has exactly one filled slot, so the map's size is the final count.
  out.reserve(slot_of_name.size());
  for (auto& slot : slots) {
    if (slot) out.push_back(std::move(*slot));
  }
  return out;
}

// Follows one member per dot-separated piece: "a.b" finds "a" in the root, then "b" in that. A
// member whose own name holds a dot can't be reached.
std::optional<json::Value> lookup_project_path(json::Value root, std::string_view key_path) {
  json::Value current = root;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = key_path.find('.', start);
    std::string_view piece = key_path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!current.is_object()) return std::nullopt;
    auto next = current.find(piece);
    if (!next) return std::nullopt;
    current = *next;
    // The last piece may have any kind, null included; callers sort that out.
    if (dot == std::string_view::npos) return current;
    start = dot + 1;
  }
}

std::expected<std::optional<std::int64_t>, CoreError> lookup_integer_setting(const ParsedProject& project,
                                                                             std::string_view key_path,
                                                                             std::string_view source_path) {
  auto value = lookup_project_path(project.root(), key_path);
  // Absent and null both mean "not set" and are no error, which leaves the default to the caller.
  if (!value || value->is_null()) return std::optional<std::int64_t>();
  if (value->is_number()) {
    // A number that does not parse as a 64-bit integer falls through to the same error as a string
    // or a boolean.
    if (auto n = parse_decimal_i64(value->number_text())) return n;
  }
  std::string message(key_path);
  message.append(" must be an integer");
  return std::unexpected(make_core_error(CoreErrorKind::Project, source_path, message));
}

std::expected<std::uint32_t, CoreError> read_uint32_setting(std::optional<std::int64_t> value,
                                                            std::uint32_t default_value,
                                                            std::string_view source_path,
                                                            std::string_view short_name) {
  if (!value) return default_value;
  // The cast lets one comparison cover both ends: -1 becomes 2^64 - 1 and is refused, 4294967295
  // passes and 4294967296 does not.
  std::uint64_t as_unsigned = static_cast<std::uint64_t>(*value);
  if (as_unsigned < (std::uint64_t{1} << 32)) return static_cast<std::uint32_t>(as_unsigned);
  std::string message = "schematic.";
  message.append(short_name).append(" is outside the uint32 range");
  return std::unexpected(make_core_error(CoreErrorKind::Project, source_path, message));
}

}  // namespace sarvel
