/*
 * Turns the "net_settings" and "text_variables" members of a parsed project tree into records that
 * own their strings. For a list section the flow is the same: find it, compare its size with its
 * limit, reserve, convert the elements, charge their text bytes, then append. JSON values become
 * text through value_text, or optional numbers through finite_float and integer. The first limit
 * breached ends the read with an error, and the lists built so far are dropped with it.
 */
#include "core/project/net_settings.h"

#include <cmath>
#include <limits>

#include "contracts/json/number.h"
#include "contracts/text/decimal.h"
#include "core/project/schematic_settings.h"

namespace sarvel {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// A quoted number such as "0.2" is a string here and gives no value. A zero is a value like
// others: 0 comes back as 0.0, not as unset, unlike in value_text.
std::optional<double> finite_float(const std::optional<json::Value>& v) {
  if (!v || !v->is_number()) return std::nullopt;
  double d = json::nearest_double(v->number_text());
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

// Parses the number's text directly, not by way of a double, which would round integers beyond
// 2^53.
std::optional<std::int64_t> integer(const std::optional<json::Value>& v) {
  if (!v || !v->is_number()) return std::nullopt;
  return parse_decimal_i64(v->number_text());
}

void append_escaped(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char ch : s) {
    // Plain char may be signed. A UTF-8 byte such as 0xC3 would then be negative, pass the c <
    // 0x20 test and index kHex out of range.
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        if (c < 0x20) {
          out.append("\\u00");
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

// Compact JSON of `value`. The parsed tree is at most 127 levels deep, so
// the recursion is bounded.
void append_compact(std::string& out, json::Value value) {
  // Nested values keep their JSON spelling, unlike a top-level value in value_text: [0,null] comes
  // out as "[0,null]", while a lone 0 or null gives empty text there.
  switch (value.kind()) {
    case json::Kind::Null: out.append("null"); return;
    case json::Kind::False: out.append("false"); return;
    case json::Kind::True: out.append("true"); return;
    case json::Kind::Number: out.append(value.number_text()); return;
    case json::Kind::String: append_escaped(out, value.as_string()); return;
    case json::Kind::Array: {
      out.push_back('[');
      bool first = true;
      for (json::Value e : value.elements()) {
        if (!first) out.push_back(',');
        first = false;
        append_compact(out, e);
      }
      out.push_back(']');
      return;
    }
    case json::Kind::Object: {
      out.push_back('{');
      bool first = true;
      for (json::Member m : value.members()) {
        if (!first) out.push_back(',');
        first = false;
        append_escaped(out, m.key);
        out.push_back(':');
        append_compact(out, m.value);
      }
      out.push_back('}');
      return;
    }
  }
}

// An absent member gives the same empty text as a null, false or zero one, so callers can't tell
// these apart.
std::string member_text(json::Value object, std::string_view key) {
  auto v = object.find(key);
  return v ? value_text(*v) : std::string();
}

// Uses the same is_object test as the loops that build the records, so the limit check and the
// reserve fit the number of records exactly. Change one and the other must follow.
std::uint64_t count_objects(json::Value array) {
  std::uint64_t n = 0;
  for (json::Value e : array.elements()) {
    if (e.is_object()) ++n;
  }
  return n;
}

ProjectNetClass read_netclass(json::Value object) {
  // Members in one pass; a name repeated in the file is held once by the tree.
  ProjectNetClass c;
  std::optional<json::Value> values[18];
  // A key's position here is the index used for `values` below, so 13 is pcb_color and 15 is
  // line_style. Inserting or reordering a key means renumbering those reads and both array sizes.
  static constexpr std::string_view kKeys[18] = {
      "name",          "description",     "track_width",       "clearance",      "diff_pair_gap",
      "diff_pair_width", "diff_pair_via_gap", "via_diameter",    "via_drill",      "microvia_diameter",
      "microvia_drill", "bus_width",      "wire_width",        "pcb_color",      "schematic_color",
      "line_style",    "priority",        "tuning_profile"};
  for (json::Member m : object.members()) {
    for (std::size_t i = 0; i < 18; ++i) {
      if (m.key == kKeys[i]) {
        values[i] = m.value;
        break;
      }
    }
  }
  auto text = [&](std::size_t i) { return values[i] ? value_text(*values[i]) : std::string(); };
  c.name = text(0);
  c.description = text(1);
  NetClassDetails d;
  d.track_width = finite_float(values[2]);
  d.clearance = finite_float(values[3]);
  d.diff_pair_gap = finite_float(values[4]);
  d.diff_pair_width = finite_float(values[5]);
  d.diff_pair_via_gap = finite_float(values[6]);
  d.via_diameter = finite_float(values[7]);
  d.via_drill = finite_float(values[8]);
  d.microvia_diameter = finite_float(values[9]);
  d.microvia_drill = finite_float(values[10]);
  d.bus_width = finite_float(values[11]);
  d.wire_width = finite_float(values[12]);
  d.pcb_color = text(13);
  d.schematic_color = text(14);
  d.line_style = integer(values[15]);
  d.priority = integer(values[16]);
  d.tuning_profile = text(17);
  // Done once all members are filled in, as set_details decides from the whole record whether
  // anything needs to be allocated.
  c.set_details(std::move(d));
  return c;
}

// Every member of `object` as (name as written, value text), charged as pairs.
std::expected<std::vector<ProjectTextEntry>, ProjectError> read_text_entries(json::Value object,
                                                                             TypedStringCounter& typed) {
  std::vector<ProjectTextEntry> out;
  // Both callers have held the member count to their own list limit before this reserve.
  out.reserve(object.size());
  for (json::Member m : object.members()) {
    ProjectTextEntry e{std::string(m.key), value_text(m.value)};
    if (auto r = charge_typed_string_bytes(typed, e.name.size(), e.value.size()); !r) return std::unexpected(r.error());
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

// Gives a reference even when nothing is stored, so readers need no null test. Classes without
// details share the one static record; otherwise the reference lasts only until the details are
// replaced or the class goes away.
const NetClassDetails& ProjectNetClass::details() const {
  static const NetClassDetails kUnset;
  return details_ ? *details_ : kUnset;
}

void ProjectNetClass::set_details(NetClassDetails details) {
  // A member set to zero still counts as set: "priority": 0 differs from an empty optional, so the
  // record is kept. Resetting also drops details from an earlier call.
  if (details == NetClassDetails{}) {
    details_.reset();
  } else {
    details_ = std::make_unique<NetClassDetails>(std::move(details));
  }
}

std::string value_text(json::Value value) {
  switch (value.kind()) {
    case json::Kind::Null:
    case json::Kind::False: return {};
    case json::Kind::True: return "true";
    case json::Kind::Number: {
      std::string_view text = value.number_text();
      // Tests the value, not the spelling: 0, -0 and 0.00 all give empty text, as does 1e-400,
      // whose nearest double is zero. Other numbers keep their spelling, so 1.50 stays "1.50".
      if (json::nearest_double(text) == 0.0) return {};
      return std::string(text);
    }
    case json::Kind::String: return std::string(value.as_string());
    // Never empty, even for a container without elements, which gives "[]" or "{}".
    case json::Kind::Array:
    case json::Kind::Object: {
      std::string out;
      append_compact(out, value);
      return out;
    }
  }
  return {};
}

std::expected<NetSettings, ProjectError> read_project_net_settings(json::Value root, const ProjectJsonLimits& limits) {
  NetSettings out;
  auto settings = root.find("net_settings");
  if (!settings || !settings->is_object()) return out;
  // Shared by the four sections below, so they compete for one budget: with a limit of 100 bytes
  // and 60 spent on classes, 40 are left for assignments, patterns and colours together.
  TypedStringCounter typed{0, limits.max_typed_string_bytes};

  if (auto classes = settings->find("classes"); classes && classes->is_array()) {
    const std::uint64_t count = count_objects(*classes);
    if (count > limits.max_net_classes) return std::unexpected(project_limit_exceeded("net classes"));
    // Counted first, so the list is made once: a class takes over 300
    // bytes, and the text of an empty one three.
    out.net_classes.reserve(count);
    for (json::Value e : classes->elements()) {
      if (!e.is_object()) continue;
      ProjectNetClass c = read_netclass(e);
      const NetClassDetails& d = c.details();
      // Only texts are charged; the numeric members cost nothing against the byte limit. The
      // pointers refer into `c`, so the charging has to come before `c` is moved into the list.
      const std::string* charged[] = {&c.name, &c.description, &d.pcb_color, &d.schematic_color, &d.tuning_profile};
      for (const std::string* t : charged) {
        if (auto r = charge_typed_string_bytes(typed, t->size()); !r) return std::unexpected(r.error());
      }
      out.net_classes.push_back(std::move(c));
    }
  }

  if (auto assignments = settings->find("netclass_assignments"); assignments && assignments->is_object()) {
    if (assignments->size() > limits.max_netclass_assignments) {
      return std::unexpected(project_limit_exceeded("netclass assignments"));
    }
    out.netclass_assignments.reserve(assignments->size());
    // Runs across all nets, not per net: with a limit of 5, two nets of three classes each fail at
    // the sixth reference.
    std::uint64_t references = 0;
    for (json::Member m : assignments->members()) {
      // A member whose value is not an array still yields an entry, with its net name and no
      // classes.
      NetclassAssignment a{std::string(m.key), {}};
      if (m.value.is_array()) {
        for (json::Value e : m.value.elements()) {
          std::string text = value_text(e);
          // Null, false, zero and "" elements are dropped before counting, so they use up neither
          // references nor bytes.
          if (text.empty()) continue;
          // Can matter only when the limit is itself the largest uint64; with a lower one the
          // comparison below stops the read first.
          if (references == kMax) return std::unexpected(project_limit_error("assignment reference count overflows"));
          ++references;
          if (references > limits.max_netclass_assignment_references) {
            return std::unexpected(project_limit_exceeded("netclass assignment references"));
          }
          if (auto r = charge_typed_string_bytes(typed, text.size()); !r) return std::unexpected(r.error());
          a.netclasses.push_back(std::move(text));
        }
      }
      // The name is charged after its classes, so a net that breaks both the reference and the
      // byte limit through its name reports the references.
      if (auto r = charge_typed_string_bytes(typed, a.net.size()); !r) return std::unexpected(r.error());
      out.netclass_assignments.push_back(std::move(a));
    }
  }

  if (auto patterns = settings->find("netclass_patterns"); patterns && patterns->is_array()) {
    const std::uint64_t count = count_objects(*patterns);
    if (count > limits.max_netclass_patterns) return std::unexpected(project_limit_exceeded("netclass patterns"));
    out.netclass_patterns.reserve(count);
    for (json::Value e : patterns->elements()) {
      if (!e.is_object()) continue;
      // An object lacking either member is kept, with empty text in its place.
      NetclassPattern p{member_text(e, "pattern"), member_text(e, "netclass")};
      if (auto r = charge_typed_string_bytes(typed, p.pattern.size(), p.netclass.size()); !r) {
        return std::unexpected(r.error());
      }
      out.netclass_patterns.push_back(std::move(p));
    }
  }

  if (auto colors = settings->find("net_colors"); colors && colors->is_object()) {
    if (colors->size() > limits.max_net_colors) return std::unexpected(project_limit_exceeded("net colors"));
    auto entries = read_text_entries(*colors, typed);
    if (!entries) return std::unexpected(entries.error());
    out.net_colors = std::move(*entries);
  }
  return out;
}

std::expected<NetSettings, ProjectError> read_project_net_settings(const ParsedProject& project) {
  return read_project_net_settings(project.root(), project.limits());
}

std::expected<std::vector<ProjectTextEntry>, ProjectError> read_project_text_variables(
    json::Value root, const ProjectJsonLimits& limits) {
  auto variables = root.find("text_variables");
  if (!variables || !variables->is_object()) return std::vector<ProjectTextEntry>();
  // Has to precede read_text_entries, which reserves room for the full member count without a
  // check of its own.
  if (variables->size() > limits.max_text_variables) return std::unexpected(project_limit_exceeded("text variables"));
  TypedStringCounter typed{0, limits.max_typed_string_bytes};
  return read_text_entries(*variables, typed);
}

std::expected<std::vector<ProjectTextEntry>, ProjectError> read_project_text_variables(const ParsedProject& project) {
  return read_project_text_variables(project.root(), project.limits());
}

}  // namespace sarvel
