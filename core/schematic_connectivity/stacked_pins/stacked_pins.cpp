/*
 * Expands a pin number written as a bracketed list, such as [A1-A3,B], into its single numbers:
 * A1, A2, A3 and B. One walker splits the text into items and ranges; the expansion, the count of
 * items needed and the compact rewriting each hand it their own visitor, so all three read a text
 * alike. Text without brackets, or with a range that cannot be read, stands as one number,
 * brackets included. Item and byte limits are checked before a part's strings are made, and
 * exceeding one fails the whole expansion.
 */
#include "core/schematic_connectivity/stacked_pins/stacked_pins.h"

#include <algorithm>  // max
#include <limits>

#include "contracts/text/decimal.h"
#include "core/source_bundle/text.h"

namespace sarvel {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::unexpected<CoreError> limit_failure(std::optional<std::string_view> source_path, std::string_view message) {
  return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, source_path, message));
}

// The written text as one pin number.
std::expected<std::vector<std::string>, CoreError> single_number(std::string_view number, std::uint64_t item_limit,
                                                                 std::uint64_t byte_limit,
                                                                 std::optional<std::string_view> source_path,
                                                                 std::string_view count_message) {
  // Count before bytes, the same order as for the parts of a list. For a malformed list the
  // brackets and commas count as bytes too.
  if (item_limit == 0) return limit_failure(source_path, count_message);
  if (number.size() > byte_limit) return limit_failure(source_path, kExpandedPinBytesMessage);
  return std::vector<std::string>{std::string(number)};
}

// One non-empty part of a stacked number, as the expansion reads it.
struct StackedPart {
  enum class Kind { Item, Range, Malformed };
  Kind kind = Kind::Item;
  std::string_view text;    // an item, trimmed
  std::string_view prefix;  // a range's
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

// Calls `visit` with each non-empty part of the stacked text `number`, in
// order, until it returns false; a malformed range is the last part.
template <typename Visit>
void for_each_stacked_part(std::string_view number, Visit&& visit) {
  // Needs text that passed is_stacked_pin_number, or the length here could wrap. [] leaves an
  // empty inner text, whose one empty part is skipped, so nothing is visited.
  const std::string_view inner = number.substr(1, number.size() - 2);
  std::size_t part_start = 0;
  for (;;) {
    const std::size_t comma = inner.find(',', part_start);
    const std::size_t part_end = comma == std::string_view::npos ? inner.size() : comma;
    const std::string_view part = trim_unicode_whitespace(inner.substr(part_start, part_end - part_start));
    // Passes the end of `inner` by one after the last part, where the loop returns before using
    // it. In [1,] it equals the length after the comma, which still gives a valid empty part.
    part_start = part_end + 1;
    if (!part.empty()) {
      StackedPart read;
      read.text = part;
      // The first dash splits the part, so a prefix holding a dash cannot form a range: A-1-A-3
      // splits into A and 1-A-3, and A has no final digits.
      if (const std::size_t dash = part.find('-'); dash != std::string_view::npos) {
        const auto from = split_pin_number_suffix(trim_unicode_whitespace(part.substr(0, dash)));
        const auto to = split_pin_number_suffix(trim_unicode_whitespace(part.substr(dash + 1)));
        // Prefixes must match exactly and the numbers must not fall: A1-B3 and A5-A3 are
        // malformed, while A3-A3 is a range of one.
        if (!from || !to || from->first != to->first || from->second > to->second) {
          read.kind = StackedPart::Kind::Malformed;
          visit(read);
          return;
        }
        read.kind = StackedPart::Kind::Range;
        read.prefix = from->first;
        read.low = from->second;
        read.high = to->second;
      }
      if (!visit(read)) return;
    }
    if (comma == std::string_view::npos) return;
  }
}

// The items of the stacked text `walked`: `number` itself or its compact
// form, which reads the same; a malformed range gives `number` whole.
std::expected<std::vector<std::string>, CoreError> expand_parts(std::string_view walked, std::string_view number,
                                                                std::uint64_t item_limit, std::uint64_t byte_limit,
                                                                std::optional<std::string_view> source_path,
                                                                std::string_view count_message) {
  std::vector<std::string> items;
  std::uint64_t bytes = 0;
  // Set when the walk stops early, to a failure or to the whole text as one number; it then
  // replaces the items gathered so far. [1,A5-A3] gives the single number [1,A5-A3], without a
  // separate 1.
  std::optional<std::expected<std::vector<std::string>, CoreError>> ended;
  for_each_stacked_part(walked, [&](const StackedPart& part) {
    if (part.kind == StackedPart::Kind::Malformed) {
      ended = single_number(number, item_limit, byte_limit, source_path, count_message);
      return false;
    }
    if (part.kind == StackedPart::Kind::Item) {
      if (items.size() >= item_limit) {
        ended = limit_failure(source_path, count_message);
        return false;
      }
      std::uint64_t total = 0;
      if (__builtin_add_overflow(bytes, part.text.size(), &total) || total > byte_limit) {
        ended = limit_failure(source_path, kExpandedPinBytesMessage);
        return false;
      }
      items.emplace_back(part.text);
      bytes = total;
      return true;
    }
    const std::uint64_t count = part.high - part.low + 1;
    // The count wraps to 0 only for the range from 0 to 2^64 - 1, whose 2^64 numbers do not fit
    // the type.
    if (count == 0) {
      ended = limit_failure(source_path, kStackedPinRangeOverflowMessage);
      return false;
    }
    // Closed form, so that a range of 2^64 - 1 numbers is refused without
    // being walked.
    const std::optional<std::uint64_t> digits = decimal_digit_total(part.low, part.high);
    std::uint64_t size = 0;
    // Prefix bytes plus digits: A9-A11 has 3 prefix bytes and 1 + 2 + 2 digits, 8 in all.
    if (!digits || __builtin_mul_overflow(count, part.prefix.size(), &size) ||
        __builtin_add_overflow(size, *digits, &size)) {
      ended = limit_failure(source_path, kExpandedPinBytesOverflowMessage);
      return false;
    }
    std::uint64_t item_total = 0;
    if (__builtin_add_overflow(items.size(), count, &item_total) || item_total > item_limit) {
      ended = limit_failure(source_path, count_message);
      return false;
    }
    std::uint64_t byte_total = 0;
    if (__builtin_add_overflow(bytes, size, &byte_total) || byte_total > byte_limit) {
      ended = limit_failure(source_path, kExpandedPinBytesMessage);
      return false;
    }
    // Reserved only once the count is known to fit the item limit, so a huge range asks for no
    // memory.
    items.reserve(item_total);
    for (std::uint64_t value = part.low;; ++value) {
      std::string item(part.prefix);
      item += std::to_string(value);
      items.push_back(std::move(item));
      // Tested before the increment: a range may end at 2^64 - 1, where a `value <= part.high`
      // loop condition would never turn false.
      if (value == part.high) break;
    }
    bytes = byte_total;
    return true;
  });
  if (ended) return std::move(*ended);
  return items;
}

}  // namespace

// The smallest item limit under which expand_stacked_pins, given the same byte limit, does not
// fail on its count. [A1-A3,B] needs 4 and [] needs 0.
std::uint64_t stacked_pin_item_need(std::string_view number, std::uint64_t byte_limit) {
  if (!is_stacked_pin_number(number)) return 1;
  // The count checks of the expansion, in its order, up to where it ends
  // without regard to the item limit.
  std::uint64_t need = 0;
  std::uint64_t items = 0;
  std::uint64_t bytes = 0;
  for_each_stacked_part(number, [&](const StackedPart& part) {
    if (part.kind == StackedPart::Kind::Malformed) {
      // The whole text becomes one number and needs room for one. The items before it already had
      // to pass the count check, so a greater need stands.
      need = std::max<std::uint64_t>(need, 1);
      return false;
    }
    if (part.kind == StackedPart::Kind::Item) {
      // Raised before the byte check, because the expansion tests the count first: even an item
      // that is too long needs room to reach its byte failure.
      need = items + 1;
      std::uint64_t total = 0;
      if (__builtin_add_overflow(bytes, part.text.size(), &total) || total > byte_limit) return false;
      ++items;
      bytes = total;
      return true;
    }
    const std::uint64_t count = part.high - part.low + 1;
    // The expansion fails on such a range before its count check, so the need stays as it was.
    if (count == 0) return false;
    const std::optional<std::uint64_t> digits = decimal_digit_total(part.low, part.high);
    std::uint64_t size = 0;
    if (!digits || __builtin_mul_overflow(count, part.prefix.size(), &size) ||
        __builtin_add_overflow(size, *digits, &size)) {
      return false;
    }
    std::uint64_t item_total = 0;
    if (__builtin_add_overflow(items, count, &item_total)) {
      need = std::numeric_limits<std::uint64_t>::max();  // no limit passes
      return false;
    }
    need = item_total;
    std::uint64_t byte_total = 0;
    if (__builtin_add_overflow(bytes, size, &byte_total) || byte_total > byte_limit) return false;
    items = item_total;
    bytes = byte_total;
    return true;
  });
  return need;
}

bool is_stacked_pin_number(std::string_view number) {
  return number.size() >= 2 && number.front() == '[' && number.back() == ']';
}

// A12 gives A and 12; 12 gives an empty prefix and 12. Text without final digits, or with digits
// that parse_digits_u64 gives no value for, gives nothing, which makes a range malformed. The
// prefix is a view into `text`.
std::optional<std::pair<std::string_view, std::uint64_t>> split_pin_number_suffix(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0 && is_ascii_digit(text[start - 1])) --start;
  if (start == text.size()) return std::nullopt;
  const std::optional<std::uint64_t> value = parse_digits_u64(text.substr(start));
  if (!value) return std::nullopt;
  return std::pair{text.substr(0, start), *value};
}

std::expected<std::vector<std::string>, CoreError> expand_stacked_pins(std::string_view number,
                                                                       std::uint64_t item_limit,
                                                                       std::uint64_t byte_limit,
                                                                       std::optional<std::string_view> source_path,
                                                                       std::string_view count_message) {
  if (!is_stacked_pin_number(number)) return single_number(number, item_limit, byte_limit, source_path, count_message);
  return expand_parts(number, number, item_limit, byte_limit, source_path, count_message);
}

// Drops empty parts and the whitespace around parts and range ends: [ A1 - A3 , , B ] becomes
// [A1-A3,B]. Ranges stay ranges, so a long one costs no more than its two ends.
std::string compact_stacked_pins(std::string_view number) {
  if (!is_stacked_pin_number(number)) return std::string(number);
  std::string compact = "[";
  for_each_stacked_part(number, [&](const StackedPart& part) {
    // Each part writes at least one character, so a length above 1 means that another part stands
    // before this one.
    if (compact.size() > 1) compact += ',';
    if (part.kind == StackedPart::Kind::Item) {
      compact += part.text;
    } else if (part.kind == StackedPart::Kind::Range) {
      compact.append(part.prefix).append(std::to_string(part.low)).append("-");
      compact.append(part.prefix).append(std::to_string(part.high));
    } else {
      // A lone dash has no digits on either side, so it reads as malformed again. The walk ends
      // here and later parts are lost, which is why expanding the compact form also takes the
      // original number.
      compact += '-';  // malformed, as the part it stands for
    }
    return true;
  });
  compact += ']';
  return compact;
}

// `compact` must be what compact_stacked_pins gives for `number`. The limits apply to the items,
// not to the walked text, so the outcome matches expand_stacked_pins on `number`. Without brackets
// `compact` is not read.
std::expected<std::vector<std::string>, CoreError> expand_compact_stacked_pins(
    std::string_view compact, std::string_view number, std::uint64_t item_limit, std::uint64_t byte_limit,
    std::optional<std::string_view> source_path, std::string_view count_message) {
  if (!is_stacked_pin_number(number)) return single_number(number, item_limit, byte_limit, source_path, count_message);
  return expand_parts(compact, number, item_limit, byte_limit, source_path, count_message);
}

}  // namespace sarvel
