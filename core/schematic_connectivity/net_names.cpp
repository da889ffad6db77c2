/*
 * Makes the local name of a net from its strongest driver or, where no label, sheet pin or power
 * pin drives it, from its pins. Driver names are escaped, and those of sheet scope get the sheet
 * path in front. Automatic names go through a suffix for each pin, a candidate with the pin's
 * reference, and a choice of the preferred candidate. Sizes are worked out and held to the name
 * byte limit before the final text is built, so an oversized name fails without being assembled.
 */
#include "core/schematic_connectivity/net_names.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "core/core_result.h"
#include "core/schematic_connectivity/net_driver.h"
#include "core/schematic_connectivity/pin_naming/pin_naming.h"

namespace sarvel {
namespace {

constexpr std::string_view kSlashEscape = "{slash}";
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

CoreError limit_error(const NetNamingContext& context, std::string_view message) {
  return make_core_error(CoreErrorKind::ResourceLimit, context.source_path, message);
}

// The bytes a character of a name escapes to: line breaks are dropped.
constexpr std::uint64_t escaped_bytes(char c) {
  // "A/B" counts 1 + 7 + 1 = 9 bytes. This must agree with append_escaped_name, because buffers
  // are reserved and limits checked from this count.
  return (c == '\n' || c == '\r') ? 0 : c == '/' ? kSlashEscape.size() : 1;
}

// a + b, or `message` on overflow.
std::expected<std::uint64_t, CoreError> add_bytes(const NetNamingContext& context, std::uint64_t a,
                                                  std::uint64_t b, std::string_view message) {
  // Compared by subtraction, since a + b could already have wrapped. A sum of exactly the maximum
  // still passes.
  if (b > kU64Max - a) return std::unexpected(limit_error(context, message));
  return a + b;
}

// A size equal to the limit passes.
std::expected<void, CoreError> within_limit(const NetNamingContext& context, std::uint64_t size) {
  if (size > context.name_byte_limit) return std::unexpected(limit_error(context, kLocalNetNameBytesLimitMessage));
  return {};
}

// The escaped form of `text` appended to `out`, its size counted before.
void append_escaped(const NetNamingContext& context, std::string& out, std::string_view text) {
  // Only long texts are looked up. When the memo kept no escaped copy, the text is escaped again
  // straight into `out`.
  if (context.escaped != nullptr && text.size() >= EscapedTexts::kLongBytes) {
    if (const std::optional<std::string>& kept = context.escaped->of(text).text) {
      out += *kept;
      return;
    }
  }
  append_escaped_name(out, text);
}

}  // namespace

std::expected<std::uint64_t, CoreError> escaped_name_bytes(const NetNamingContext& context, std::string_view text) {
  // A long text is measured once and its count reused, while short ones are cheap enough to walk
  // each time.
  if (context.escaped != nullptr && text.size() >= EscapedTexts::kLongBytes) return context.escaped->of(text).bytes;
  std::uint64_t size = 0;
  for (char c : text) {
    const std::uint64_t add = escaped_bytes(c);
    if (add > kU64Max - size) return std::unexpected(limit_error(context, kEscapedNameBytesOverflowMessage));
    size += add;
  }
  return size;
}

const EscapedTexts::Escaped& EscapedTexts::of(std::string_view text) {
  const auto [at, added] = by_place_.try_emplace(ViewKey(text));
  Escaped& escaped = at->second;
  if (added) {
    // A text in memory escapes to at most seven times its size: no overflow.
    for (char c : text) escaped.bytes += escaped_bytes(c);
    // A copy is kept only if escaping made the text shorter. A slash adds six bytes and a line
    // break takes one away, so one slash needs at least seven line breaks to get there; other
    // texts keep just their count.
    if (escaped.bytes < text.size()) {
      escaped.text.emplace();
      escaped.text->reserve(static_cast<std::size_t>(escaped.bytes));
      append_escaped_name(*escaped.text, text);
    }
  }
  return escaped;
}

void append_escaped_name(std::string& buffer, std::string_view text) {
  // Line feed, carriage return and "/" are single bytes that never occur
  // inside a multi-byte UTF-8 character, so a byte walk is a character walk.
  for (char c : text) {
    if (c == '\n' || c == '\r') continue;
    if (c == '/') {
      buffer += kSlashEscape;
    } else {
      buffer += c;
    }
  }
}

std::expected<std::string, CoreError> escape_net_name(const NetNamingContext& context, std::string_view text) {
  auto size = escaped_name_bytes(context, text);
  if (!size) return std::unexpected(std::move(size.error()));
  // The limit applies to the escaped size, and is checked before the reservation so that the
  // name's memory stays within it.
  SARVEL_TRY(within_limit(context, *size));
  std::string out;
  out.reserve(*size);
  append_escaped(context, out, text);
  return out;
}

// `middle` goes in as it is, while the two ends are escaped. "A/B", "-Pad" and "3" take 9 + 4 + 1
// = 14 bytes and give "A{slash}B-Pad3".
std::expected<std::string, CoreError> join_escaped_name(const NetNamingContext& context, std::string_view first,
                                                        std::string_view middle, std::string_view last) {
  auto first_size = escaped_name_bytes(context, first);
  if (!first_size) return std::unexpected(std::move(first_size.error()));
  auto last_size = escaped_name_bytes(context, last);
  if (!last_size) return std::unexpected(std::move(last_size.error()));
  auto total = add_bytes(context, middle.size(), *first_size, kAutoNameSuffixBytesOverflowMessage);
  if (total) total = add_bytes(context, *total, *last_size, kAutoNameSuffixBytesOverflowMessage);
  if (!total) return std::unexpected(std::move(total.error()));
  SARVEL_TRY(within_limit(context, *total));
  std::string out;
  out.reserve(*total);
  append_escaped(context, out, first);
  out += middle;
  append_escaped(context, out, last);
  return out;
}

}  // namespace sarvel

namespace sarvel {

// A full tie prefers neither: of a list's candidates the earlier stays.
bool preferred_auto_candidate(const AutoNameCandidate& a, const AutoNameCandidate& b) {
  // A name without a pad form beats one with it, whatever their texts. After that the comparison
  // is by bytes, not by numeric value: "R10-Pad1" comes before "R2-Pad1" because '1' sorts before
  // '2'. Reference and number only settle equal texts.
  if (a.pad_form != b.pad_form) return !a.pad_form;
  if (a.text != b.text) return a.text < b.text;
  if (a.reference != b.reference) return a.reference < b.reference;
  return a.number < b.number;
}

// An empty name, "~" or a name equal to the number tells nothing beyond the number, so such a pin
// is named by its pad.
bool names_by_pin_name(const PinRecord& pin) {
  return !pin.pin_name.empty() && pin.pin_name != "~" && pin.pin_name != pin.number;
}

std::expected<AutoNameSuffix, CoreError> auto_name_suffix(const NetNamingContext& context, const PinRecord& pin,
                                                          bool net_unconnected) {
  AutoNameSuffix out;
  // Either the whole net or the pin's own type can make it unconnected, so pins of one net may
  // differ here.
  out.unconnected = net_unconnected || pin.electrical_type == "no_connect";
  const bool named = names_by_pin_name(pin);
  // For pin 8, an unusable name gives "Pad8". The name "VCC" gives "VCC-Pad8" when the pin is
  // unconnected or shares its name, since the name alone would not single it out, and plain "VCC"
  // otherwise.
  std::expected<std::string, CoreError> suffix =
      !named                                 ? join_escaped_name(context, "Pad", "", pin.number)
      : out.unconnected || pin.name_shared ? join_escaped_name(context, pin.pin_name, "-Pad", pin.number)
                                             : escape_net_name(context, pin.pin_name);
  if (!suffix) return std::unexpected(std::move(suffix.error()));
  // Judged from the finished text, so a pin whose own name starts with "Pad" counts as pad form
  // too.
  out.pad_form = suffix->find("-Pad") != std::string::npos || suffix->starts_with("Pad");
  out.text = std::move(*suffix);
  return out;
}

// The suffix does not depend on the reference, so one already made for the pin can be passed in
// without escaping its name again.
std::expected<AutoNameCandidate, CoreError> auto_name_candidate(const NetNamingContext& context, const PinRecord& pin,
                                                                const AutoNameSuffix& suffix) {
  AutoNameCandidate candidate;
  candidate.unconnected = suffix.unconnected;
  candidate.pad_form = suffix.pad_form;
  const bool named = names_by_pin_name(pin);
  // The unit's reference is used only for a pin with a usable name and only if there is one. Pins
  // named by pad alone take the plain reference.
  candidate.reference = named && !pin.unit_reference().empty() ? pin.unit_reference() : pin.reference();
  candidate.number = pin.number;
  // The 1 is the dash: "U1" and "VCC" make 2 + 1 + 3 = 6 bytes. The suffix is already escaped, and
  // the reference is added unchanged.
  const std::uint64_t size = candidate.reference.size() + 1 + suffix.text.size();
  SARVEL_TRY(within_limit(context, size));
  candidate.text.reserve(size);
  candidate.text += candidate.reference;
  candidate.text += '-';
  candidate.text += suffix.text;
  return candidate;
}

std::expected<AutoNameCandidate, CoreError> auto_name_candidate(const NetNamingContext& context, const PinRecord& pin,
                                                                bool net_unconnected) {
  auto suffix = auto_name_suffix(context, pin, net_unconnected);
  if (!suffix) return std::unexpected(std::move(suffix.error()));
  return auto_name_candidate(context, pin, *suffix);
}

namespace {

// A no-connect mark decides at once. Otherwise only a net with a single pin, unread ones counted,
// can be unconnected, and then only if that pin's type allows it or its symbol has no other pin.
bool net_is_unconnected(const NetNameSubject& net) {
  if (net.no_connect) return true;
  if (net.pins.size() + net.unread_pins != 1) return false;
  const PinRecord& pin = net.pins.front();
  return pin.electrical_type == "unspecified" || pin.electrical_type == "passive" ||
         pin.electrical_type.find("no_connect") != std::string::npos || pin.symbol_pin_count() == 1;
}

std::expected<LocalNetName, CoreError> automatic_name(const NetNamingContext& context, const NetNameSubject& net) {
  // With no pin at all there is nothing to build a name from, so this fixed text is shared by all
  // such nets.
  if (net.pins.empty() && net.unread_pins == 0) return LocalNetName{"unconnected", true};
  const bool net_unconnected = net_is_unconnected(net);
  // The unread pins start with "#".
  const bool all_power = std::all_of(net.pins.begin(), net.pins.end(),
                                     [](const PinRecord& pin) { return pin.reference().starts_with('#'); });
  std::optional<AutoNameCandidate> best;
  for (const PinRecord& pin : net.pins) {
    if (!all_power && pin.reference().starts_with('#')) continue;
    auto candidate = auto_name_candidate(context, pin, net_unconnected);
    if (!candidate) return std::unexpected(std::move(candidate.error()));
    // Replaced only by a strictly preferred candidate, so on a full tie the earlier pin keeps its
    // place.
    if (!best || preferred_auto_candidate(*candidate, *best)) best = std::move(*candidate);
  }
  // Reached only when `net.pins` is empty and the net has unread pins: otherwise at least one pin
  // gets past the skip above.
  if (!best) {
    return std::unexpected(make_core_error(CoreErrorKind::Schematic, context.source_path, kAutoNameNoCandidateMessage));
  }
  // The opening follows the chosen candidate, not the net, so a pin of type "no_connect" can bring
  // "unconnected-(" by itself. "Net-(" with "R1-Pad2" and the closing bracket takes 5 + 7 + 1 = 13
  // bytes.
  const std::string_view opening = best->unconnected ? "unconnected-(" : "Net-(";
  const std::uint64_t size = opening.size() + best->text.size() + 1;
  SARVEL_TRY(within_limit(context, size));
  std::string name;
  name.reserve(size);
  name += opening;
  name += best->text;
  name += ')';
  return LocalNetName{std::move(name), true};
}

}  // namespace

// `escaped` is a byte count after escaping. Three bytes under "/cpu" need 4 + 1 + 3 = 8, and under
// "/cpu/" also 8, because the slash is added only when the path lacks it.
std::expected<std::uint64_t, CoreError> sheet_local_name_bytes(const NetNamingContext& context,
                                                               std::uint64_t escaped) {
  const bool separator = !context.sheet_path.ends_with('/');
  auto size = add_bytes(context, escaped, context.sheet_path.size(), kLocalNetNameBytesOverflowMessage);
  if (size) size = add_bytes(context, *size, separator ? 1 : 0, kLocalNetNameBytesOverflowMessage);
  if (!size) return std::unexpected(std::move(size.error()));
  SARVEL_TRY(within_limit(context, *size));
  return *size;
}

std::expected<LocalNetName, CoreError> local_net_name(const NetNamingContext& context, const NetNameSubject& net) {
  // Power pins and global labels give the same name on every sheet, so no path is added. The
  // sheet-scoped kinds take it unescaped: "A/B" under "/cpu/" becomes "/cpu/A{slash}B", which
  // keeps the driver's own slash apart from the path's. Plain pins and nets without a driver fall
  // to the automatic name, the only case that sets the flag to true.
  switch (net.driver_kind) {
    case kLocalPowerPinDriver:
    case kGlobalPowerPinDriver:
    case kGlobalLabelDriver: {
      auto name = escape_net_name(context, net.driver_name);
      if (!name) return std::unexpected(std::move(name.error()));
      return LocalNetName{std::move(*name), false};
    }
    case kLocalLabelDriver:
    case kHierarchicalLabelDriver:
    case kSheetPinDriver: {
      auto escaped = escaped_name_bytes(context, net.driver_name);
      if (!escaped) return std::unexpected(std::move(escaped.error()));
      auto size = sheet_local_name_bytes(context, *escaped);
      if (!size) return std::unexpected(std::move(size.error()));
      std::string name;
      name.reserve(*size);
      name += context.sheet_path;
      // The same test as in sheet_local_name_bytes, so the text written matches the size reserved.
      if (!context.sheet_path.ends_with('/')) name += '/';
      append_escaped(context, name, net.driver_name);
      return LocalNetName{std::move(name), false};
    }
    default: return automatic_name(context, net);
  }
}

}  // namespace sarvel
