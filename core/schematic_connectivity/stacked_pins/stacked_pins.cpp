#include "core/schematic_connectivity/stacked_pins/stacked_pins.h"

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
  if (item_limit == 0) return limit_failure(source_path, count_message);
  if (number.size() > byte_limit) return limit_failure(source_path, kExpandedPinBytesMessage);
  return std::vector<std::string>{std::string(number)};
}

}  // namespace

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
  if (number.empty() || number.front() != '[' || number.back() != ']' || number.size() < 2) {
    return single_number(number, item_limit, byte_limit, source_path, count_message);
  }
  const std::string_view inner = number.substr(1, number.size() - 2);
  std::vector<std::string> items;
  std::uint64_t bytes = 0;
  std::size_t part_start = 0;
  for (;;) {
    const std::size_t comma = inner.find(',', part_start);
    const std::size_t part_end = comma == std::string_view::npos ? inner.size() : comma;
    const std::string_view part = trim_unicode_whitespace(inner.substr(part_start, part_end - part_start));
    part_start = part_end + 1;

    if (!part.empty()) {
      const std::size_t dash = part.find('-');
      if (dash == std::string_view::npos) {
        if (items.size() >= item_limit) return limit_failure(source_path, count_message);
        std::uint64_t total = 0;
        if (__builtin_add_overflow(bytes, part.size(), &total) || total > byte_limit) {
          return limit_failure(source_path, kExpandedPinBytesMessage);
        }
        items.emplace_back(part);
        bytes = total;
      } else {
        const auto from = split_pin_number_suffix(trim_unicode_whitespace(part.substr(0, dash)));
        const auto to = split_pin_number_suffix(trim_unicode_whitespace(part.substr(dash + 1)));
        if (!from || !to || from->first != to->first || from->second > to->second) {
          return single_number(number, item_limit, byte_limit, source_path, count_message);
        }
        const std::string_view prefix = from->first;
        const std::uint64_t low = from->second;
        const std::uint64_t high = to->second;
        std::uint64_t count = high - low + 1;
        if (count == 0) return limit_failure(source_path, kStackedPinRangeOverflowMessage);
        // Closed form, so that a range of 2^64 - 1 numbers is refused
        // without being walked.
        const std::optional<std::uint64_t> digits = decimal_digit_total(low, high);
        std::uint64_t size = 0;
        if (!digits || __builtin_mul_overflow(count, prefix.size(), &size) ||
            __builtin_add_overflow(size, *digits, &size)) {
          return limit_failure(source_path, kExpandedPinBytesOverflowMessage);
        }
        std::uint64_t item_total = 0;
        if (__builtin_add_overflow(items.size(), count, &item_total) || item_total > item_limit) {
          return limit_failure(source_path, count_message);
        }
        std::uint64_t byte_total = 0;
        if (__builtin_add_overflow(bytes, size, &byte_total) || byte_total > byte_limit) {
          return limit_failure(source_path, kExpandedPinBytesMessage);
        }
        items.reserve(item_total);
        for (std::uint64_t value = low;; ++value) {
          std::string item(prefix);
          item += std::to_string(value);
          items.push_back(std::move(item));
          if (value == high) break;
        }
        bytes = byte_total;
      }
    }
    if (comma == std::string_view::npos) break;
  }
  return items;
}

}  // namespace sarvel
