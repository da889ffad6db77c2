// Net names inside one occurrence: driver names (sheet-local ones under the
// sheet path) and the automatic "Net-(...)" and "unconnected-(...)" names made
// from pins. A "/" inside a name is written "{slash}" so that "/" only
// separates sheet levels, and line breaks are dropped.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/core_error.h"
#include "core/text_ids.h"

namespace sarvel {

struct PinRecord;

inline constexpr std::string_view kEscapedNameBytesOverflowMessage = "escaped local net name bytes overflow";
inline constexpr std::string_view kLocalNetNameBytesOverflowMessage = "local net name bytes overflow";
inline constexpr std::string_view kAutoNameSuffixBytesOverflowMessage = "auto-name suffix bytes overflow";
inline constexpr std::string_view kLocalNetNameBytesLimitMessage = "local net name bytes exceed their limit";
inline constexpr std::string_view kAutoNameNoCandidateMessage = "auto-named net has no pin candidate";

// The escaped size of each long text by its place, and its escaped form
// where that is shorter: a label of a reused sheet is named in every
// occurrence, and one that is mostly line breaks gives a short name that no
// budget charges for the text's length. A longer form is made from the text
// each time, at the cost of the name it is part of. Only texts that stay put
// while the table lives may be fed to it.
class EscapedTexts {
 public:
  static constexpr std::size_t kLongBytes = 256;
  struct Escaped {
    std::uint64_t bytes = 0;
    std::optional<std::string> text;  // when shorter than the text it escapes
  };
  const Escaped& of(std::string_view text);

 private:
  std::unordered_map<ViewKey, Escaped, ViewKeyHash> by_place_;
};

struct NetNamingContext {
  std::string_view source_path;  // attached to every error
  std::string_view sheet_path;   // prefix of sheet-local names
  std::uint64_t name_byte_limit = 0;
  // When given, texts of EscapedTexts::kLongBytes or more are escaped through it.
  EscapedTexts* escaped = nullptr;
};

// What naming reads of a net: a wire subgraph, or several merged.
struct NetNameSubject {
  std::span<const PinRecord> pins;
  std::string_view driver_name;
  std::uint8_t driver_kind = 255;  // above 6: no driver
  bool no_connect = false;
  // Pins of the net left out of `pins`, beside at least one it holds: "#"
  // pins of no power symbol, each within the name limit and none preferred
  // to the pins `pins` holds. They count; they name the net only through
  // those.
  std::uint64_t unread_pins = 0;
};

// What an automatic net name takes from one pin: the text after "Net-(" or
// "unconnected-(" and what orders it among the others.
struct AutoNameCandidate {
  std::string text;  // reference, "-", suffix
  std::string_view reference;
  std::string_view number;
  bool pad_form = false;
  bool unconnected = false;
};

// Whether the pin's candidate takes its pin name, and so its unit's
// reference where it has one.
bool names_by_pin_name(const PinRecord& pin);

// The candidate of `pin` in a net that is unconnected or not; fails past
// the name limit.
// The part of a pin's candidate after its reference and "-", and what it
// tells of the candidate: the same for every pin of the same texts.
struct AutoNameSuffix {
  std::string text;
  bool pad_form = false;
  bool unconnected = false;
};
std::expected<AutoNameSuffix, CoreError> auto_name_suffix(const NetNamingContext& context, const PinRecord& pin,
                                                          bool net_unconnected);
// The candidate of `pin` from its suffix; fails past the name limit.
std::expected<AutoNameCandidate, CoreError> auto_name_candidate(const NetNamingContext& context, const PinRecord& pin,
                                                                const AutoNameSuffix& suffix);

std::expected<AutoNameCandidate, CoreError> auto_name_candidate(const NetNamingContext& context, const PinRecord& pin,
                                                                bool net_unconnected);

// Whether `a` is preferred to `b`: not in pad form first, then the smaller
// text, reference and number.
bool preferred_auto_candidate(const AutoNameCandidate& a, const AutoNameCandidate& b);

struct LocalNetName {
  std::string name;
  bool automatic = false;  // made from pins, or "unconnected"

  friend bool operator==(const LocalNetName&, const LocalNetName&) = default;
};

void append_escaped_name(std::string& buffer, std::string_view text);

std::expected<std::string, CoreError> escape_net_name(const NetNamingContext& context, std::string_view text);

// Escaped first, then middle as it is, then escaped last.
std::expected<std::string, CoreError> join_escaped_name(const NetNamingContext& context, std::string_view first,
                                                        std::string_view middle, std::string_view last);

std::expected<LocalNetName, CoreError> local_net_name(const NetNamingContext& context, const NetNameSubject& net);

// The steps of a sheet-local name's size, in local_net_name's order: the
// bytes of the text's escaped form, then of the whole name (the sheet path,
// a '/' unless the path ends in one, the escaped text) within the limit.
std::expected<std::uint64_t, CoreError> escaped_name_bytes(const NetNamingContext& context, std::string_view text);
std::expected<std::uint64_t, CoreError> sheet_local_name_bytes(const NetNamingContext& context,
                                                               std::uint64_t escaped);

}  // namespace sarvel
