/*
 * Decides whether a label text is a vector bus or a group bus and takes it apart. Each parser
 * decodes the text to scalar values and scans them from left to right; a character goes first to
 * the shared quoting and escaped-space step, and only if that leaves it alone can it act as a
 * brace, bracket or separator. A text that does not fit the form gives an empty result, whereas a
 * limit that is hit gives a BusError, so callers must keep the two apart. Alias questions go
 * through the member table in the context, and their errors are turned into CoreErrors there.
 */
#include "core/schematic_bus/bus_grammar.h"

#include <utility>

#include "contracts/text/unicode.h"
#include "core/core_result.h"
#include "core/schematic_bus/bus_members.h"

namespace sarvel {

namespace {

// '^', '_' and '~' before a '{' make it a text-markup opener ("~{RESET}").
bool is_markup_lead(char32_t c) { return c == U'^' || c == U'_' || c == U'~'; }

// Looks at the raw character before `pos`, not at the buffer, so a lead inside quotes does not
// count: in "~" followed by a brace, the character before the brace is the closing quote mark.
bool opens_markup(const std::vector<char32_t>& chars, std::size_t pos) {
  return pos > 0 && is_markup_lead(chars[pos - 1]);
}

bool escaped_space_at(const std::vector<char32_t>& chars, std::size_t pos) {
  return chars[pos] == U'\\' && pos + 1 < chars.size() && chars[pos + 1] == U' ';
}

// The steps every scan shares: quoting, then an escaped space. True when one
// of them took the character at `pos` and moved `pos` on.
bool take_shared_step(const std::vector<char32_t>& chars, std::size_t& pos, bool& in_quote, std::string& buffer) {
  // Quoting goes first: inside quotes it consumes every character, so the escaped-space test below
  // is only reached outside them.
  const QuotedStep quoted = read_quoted_bus_char(chars, pos, in_quote, buffer);
  if (quoted.consumed) {
    pos = quoted.next;
    return true;
  }
  if (escaped_space_at(chars, pos)) {
    buffer.push_back(' ');
    pos += 2;
    return true;
  }
  return false;
}

// Escaped member form: spaces as "\ ", "/" as "{slash}", CR and LF dropped.
std::string escape_bus_member(std::string_view member) {
  std::string out;
  // Only a starting size: a space grows to two bytes and a slash to seven, so the string may still
  // have to grow.
  out.reserve(member.size());
  for (char c : member) {
    if (c == ' ') {
      out += "\\ ";
    } else if (c == '/') {
      out += "{slash}";
    } else if (c != '\r' && c != '\n') {
      out.push_back(c);
    }
  }
  return out;
}

// Running state of one group's member list. `bytes` counts the escaped texts and stays 0 when
// `keep` is off; `count` grows either way.
struct GroupMembers {
  std::uint64_t member_limit = 0;
  std::uint64_t byte_limit = 0;
  bool keep = false;
  std::uint64_t count = 0;
  std::uint64_t bytes = 0;
  std::vector<std::string> members;
};

// Ends the member in `buffer`; an empty one counts nothing.
std::expected<void, BusError> push_bus_member(GroupMembers& group, std::string& buffer) {
  // Separators may follow each other: in "{A, B}" the comma ends A and the space then finds an
  // empty buffer.
  if (buffer.empty()) return {};
  // Tested before counting, so a limit of 2 accepts two members and fails on the third non-empty
  // one.
  if (group.count == group.member_limit) return std::unexpected(new_bus_error(kBusMemberCountMessage));
  if (group.keep) {
    std::string escaped = escape_bus_member(buffer);
    std::uint64_t total = 0;
    // The limit applies to the escaped size, and the sum is checked before anything is stored, so
    // `bytes` never passes the limit.
    if (__builtin_add_overflow(group.bytes, escaped.size(), &total)) {
      return std::unexpected(new_bus_error(kBusMemberBytesOverflowedMessage));
    }
    if (total > group.byte_limit) return std::unexpected(new_bus_error(kBusMemberBytesMessage));
    group.bytes = total;
    group.members.push_back(std::move(escaped));
  }
  ++group.count;
  buffer.clear();
  return {};
}

}  // namespace

// Gives the limit kind in every case; an error for a malformed design has to set its kind itself.
BusError new_bus_error(std::string_view message) { return BusError{std::string(message), kBusErrorLimit}; }

CoreError core_error_from_bus_error(std::string_view source_path, const BusError& error) {
  const CoreErrorKind kind = error.kind == kBusErrorMalformed ? CoreErrorKind::Schematic : CoreErrorKind::ResourceLimit;
  return make_core_error(kind, source_path, error.message);
}

BusExpansionLimits bus_expansion_limits(const DesignLimits& limits) {
  return BusExpansionLimits{
      .max_bus_expression_bytes = limits.max_bus_expression_bytes,
      .max_bus_group_members = limits.max_bus_group_members,
      .max_bus_members = limits.max_bus_members,
      .max_bus_group_member_bytes = limits.max_bus_group_member_bytes,
      .max_bus_expansion_work_items = limits.max_bus_expansion_work_items,
      .max_bus_expansion_work_bytes = limits.max_bus_expansion_work_bytes,
      .max_bus_member_bytes = limits.max_bus_member_bytes,
      .max_bus_expansion_nesting = limits.max_bus_expansion_nesting,
  };
}

BusLimits bus_limits(const DesignLimits& limits) {
  return BusLimits{
      .expansion = bus_expansion_limits(limits),
      .max_bus_query_work = limits.max_bus_query_work,
      .max_bus_subgraphs = limits.max_bus_subgraphs,
      .max_bus_drivers = limits.max_bus_drivers,
      .max_bus_taps = limits.max_bus_taps,
      .max_bus_graph_points = limits.max_bus_graph_points,
      .max_bus_retained_points = limits.max_bus_retained_points,
      .max_bus_retained_string_bytes = limits.max_bus_retained_string_bytes,
      .max_bus_member_total = limits.max_bus_member_total,
      .max_bus_member_bytes_total = limits.max_bus_member_bytes_total,
  };
}

std::vector<char32_t> decode_pattern_chars(std::string_view text) {
  // Positions in the result count characters, not bytes. The text's byte size is enough room,
  // since each scalar value takes at least one byte.
  std::vector<char32_t> chars;
  chars.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 1;
    chars.push_back(decode_valid_utf8(text, pos, length));
    pos += length;
  }
  return chars;
}

QuotedStep read_quoted_bus_char(const std::vector<char32_t>& chars, std::size_t pos, bool& in_quote,
                                std::string& buffer) {
  if (chars[pos] == U'"') {
    // Each backslash run is walked only by the character right after it,
    // so the scan stays linear.
    std::size_t run = 0;
    while (run < pos && chars[pos - 1 - run] == U'\\') ++run;
    // An odd run means the quote mark itself is escaped. With one backslash before it the mark
    // does not toggle; with two, the backslashes pair up and it does.
    if (run % 2 == 0) {
      in_quote = !in_quote;
      return {true, pos + 1};
    }
  }
  // Outside quotes only a toggling quote mark is consumed here; an escaped one goes back to the
  // caller, which treats it as an ordinary character.
  if (!in_quote) return {false, pos};
  // A backslash that ends the text has nothing to escape and is added as itself by the lines
  // below.
  if (chars[pos] == U'\\' && pos + 1 < chars.size()) {
    append_utf8(buffer, chars[pos + 1]);
    return {true, pos + 2};
  }
  append_utf8(buffer, chars[pos]);
  return {true, pos + 1};
}

std::optional<std::uint32_t> read_bus_number(const std::vector<char32_t>& chars, std::size_t& pos,
                                             bool first_bound) {
  constexpr std::uint64_t kBoundCeiling = 2'147'483'648;  // 2^31: bounds stay below it
  // Scans with a copy, so `pos` stays where it was on every failure. In "D[0..7]" the first bound
  // leaves `pos` on the 7 and the second leaves it after the "]".
  std::size_t end = pos;
  std::uint64_t value = 0;
  while (end < chars.size() && chars[end] >= U'0' && chars[end] <= U'9') {
    value = value * 10 + (chars[end] - U'0');
    // Checked after each digit, so the value is below 2^31 before the next multiplication and
    // cannot overflow 64 bits, however many digits follow.
    if (value >= kBoundCeiling) return std::nullopt;
    ++end;
  }
  if (end == pos) return std::nullopt;
  if (first_bound) {
    if (end + 2 > chars.size() || chars[end] != U'.' || chars[end + 1] != U'.') return std::nullopt;
    pos = end + 2;
  } else {
    if (end >= chars.size() || chars[end] != U']') return std::nullopt;
    pos = end + 1;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<VectorBus> parse_vector_bus(std::string_view text) {
  const std::vector<char32_t> chars = decode_pattern_chars(text);
  // Just an early exit: the shortest vector, such as "D[0..1]", has seven characters.
  if (chars.size() < 4) return std::nullopt;

  VectorBus bus;
  bool in_quote = false;
  std::uint64_t depth = 0;
  std::size_t pos = 0;
  bool found_range = false;
  while (pos < chars.size()) {
    if (take_shared_step(chars, pos, in_quote, bus.prefix)) continue;
    const char32_t c = chars[pos];
    if (c == U'{') {
      // A brace without a markup lead can only open a group's member list, so the text is no
      // vector.
      if (!opens_markup(chars, pos)) return std::nullopt;
      ++depth;
    } else if (c == U'}') {
      if (depth == 0) return std::nullopt;
      --depth;
    } else if (c == U' ' || c == U']') {
      return std::nullopt;
    } else if (c == U'[') {
      // `pos` is left on the first digit of the range. An open quote cannot get here, because it
      // would have consumed the "[".
      found_range = true;
      ++pos;
      break;
    }
    append_utf8(bus.prefix, c);
    ++pos;
  }
  if (!found_range || bus.prefix.empty()) return std::nullopt;

  // Closing braces after the range belong to a markup group opened inside
  // the prefix ("~{D[0..3]}" keeps its "}"); a group opened right before the
  // range wraps the whole vector and is dropped ("A_{[0..3]}" is "A[0..3]").
  bool keep_closers = false;
  if (depth > 0) {
    const std::size_t brace = bus.prefix.rfind('{');
    if (brace != std::string::npos && brace > 0 && is_markup_lead(static_cast<unsigned char>(bus.prefix[brace - 1]))) {
      keep_closers = true;
      // For "A_{[0..3]}" the prefix is "A_{" with the brace at 2, so it is cut to "A" and the
      // closer is not kept. For "~{D[0..3]}" the prefix "~{D" goes on after its brace and stays
      // whole.
      if (brace + 1 == bus.prefix.size()) {
        bus.prefix.resize(brace - 1);
        keep_closers = false;
        // The cut can use up the whole prefix: "_{[0..3]}" leaves nothing, and a vector must have
        // a prefix.
        if (bus.prefix.empty()) return std::nullopt;
      }
    }
  }

  const std::optional<std::uint32_t> first = read_bus_number(chars, pos, true);
  if (!first) return std::nullopt;
  const std::optional<std::uint32_t> second = read_bus_number(chars, pos, false);
  if (!second) return std::nullopt;

  // After the range only polarity characters and closing braces are allowed, in any order; quoting
  // no longer applies.
  for (; pos < chars.size(); ++pos) {
    const char32_t c = chars[pos];
    if (c == U'+' || c == U'-' || c == U'N' || c == U'P') {
      bus.suffix.push_back(static_cast<char>(c));
    } else if (c == U'}') {
      if (depth == 0) return std::nullopt;
      --depth;
      if (keep_closers) bus.suffix.push_back('}');
    } else {
      return std::nullopt;
    }
  }
  // Each markup group must be closed by now, and a range of one number, such as "D[3..3]", is no
  // vector.
  if (depth != 0 || *first == *second) return std::nullopt;
  // The order of the bounds in the text is not kept: "D[7..0]" and "D[0..7]" both give low 0 and
  // high 7.
  bus.low = std::min(*first, *second);
  bus.high = std::max(*first, *second);
  return bus;
}

std::expected<std::optional<GroupBus>, BusError> parse_group_bus(std::string_view text, std::uint64_t member_limit,
                                                                 std::uint64_t member_byte_limit,
                                                                 bool keep_members) {
  const std::vector<char32_t> chars = decode_pattern_chars(text);
  if (chars.size() < 3) return std::nullopt;

  GroupBus bus;
  bool in_quote = false;
  std::uint64_t depth = 0;
  std::size_t pos = 0;
  bool opened = false;
  while (pos < chars.size()) {
    if (take_shared_step(chars, pos, in_quote, bus.prefix)) continue;
    const char32_t c = chars[pos];
    if (c == U'{') {
      // The first brace without a markup lead starts the member list. It may not stand inside a
      // markup group, so `depth` is 0 once the loop breaks here.
      if (!opens_markup(chars, pos)) {
        if (depth != 0) return std::nullopt;
        opened = true;
        ++pos;
        break;
      }
      ++depth;
    } else if (c == U'}') {
      if (depth == 0) return std::nullopt;
      --depth;
    } else if (c == U'[' || c == U']' || c == U' ') {
      return std::nullopt;
    }
    append_utf8(bus.prefix, c);
    ++pos;
  }
  if (!opened) return std::nullopt;

  GroupMembers group{member_limit, member_byte_limit, keep_members, 0, 0, {}};
  std::string member;
  in_quote = false;
  std::uint64_t member_depth = 0;
  while (pos < chars.size()) {
    if (take_shared_step(chars, pos, in_quote, member)) continue;
    const char32_t c = chars[pos];
    if (c == U' ' || c == U',') {
      // A limit can fail before the text has proved to be a group: with a member limit of 2, "{A B
      // C " reports the count error although the closing brace never comes.
      SARVEL_TRY(push_bus_member(group, member));
      ++pos;
      continue;
    }
    if (c == U'{') {
      if (!opens_markup(chars, pos)) return std::nullopt;
      ++member_depth;
    } else if (c == U'}') {
      if (member_depth == 0) {
        SARVEL_TRY(push_bus_member(group, member));
        // The closing brace must be the last character and the list must hold a member, so "{A}x"
        // and "{ }" are no groups.
        if (pos + 1 != chars.size() || group.count == 0) return std::nullopt;
        bus.members = std::move(group.members);
        return bus;
      }
      --member_depth;
    }
    // Brackets have no meaning inside the list, so "{D[0..3] CLK}" keeps "D[0..3]" as one member
    // that can be expanded later.
    append_utf8(member, c);
    ++pos;
  }
  return std::nullopt;
}

std::expected<bool, BusError> parse_bus_expression(std::string_view text, const BusExpansionLimits& limits) {
  // Checked before any decoding, so the length limit also bounds the work of both parsers.
  if (text.size() > limits.max_bus_expression_bytes) return std::unexpected(new_bus_error(kBusExpressionBytesMessage));
  if (parse_vector_bus(text)) return true;
  auto group = parse_group_bus(text, limits.max_bus_group_members, limits.max_bus_group_member_bytes, false);
  if (!group) return std::unexpected(std::move(group.error()));
  return group->has_value();
}

std::expected<bool, CoreError> lookup_bus_alias_members(const BusContext& context, std::string_view text) {
  // Asking the table rather than the parser lets a bus text seen before be answered from its kept
  // parse.
  auto answer = context.members.names_bus(text, context.limits.expansion);
  if (!answer) return std::unexpected(core_error_from_bus_error(context.source_path, answer.error()));
  return *answer;
}


}  // namespace sarvel
