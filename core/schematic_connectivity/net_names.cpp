#include "core/schematic_connectivity/net_names.h"

#include <limits>

namespace sarvel {
namespace {

constexpr std::string_view kSlashEscape = "{slash}";
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

CoreError limit_error(const NetNamingContext& context, std::string_view message) {
  return make_core_error(CoreErrorKind::ResourceLimit, context.source_path, message);
}

// Bytes of the escaped form, counted before any text is built.
std::expected<std::uint64_t, CoreError> escaped_size(const NetNamingContext& context, std::string_view text) {
  std::uint64_t size = 0;
  for (char c : text) {
    const std::uint64_t add = (c == '\n' || c == '\r') ? 0 : c == '/' ? kSlashEscape.size() : 1;
    if (add > kU64Max - size) return std::unexpected(limit_error(context, kEscapedNameBytesOverflowMessage));
    size += add;
  }
  return size;
}

// a + b, or `message` on overflow.
std::expected<std::uint64_t, CoreError> add_bytes(const NetNamingContext& context, std::uint64_t a,
                                                  std::uint64_t b, std::string_view message) {
  if (b > kU64Max - a) return std::unexpected(limit_error(context, message));
  return a + b;
}

std::expected<void, CoreError> within_limit(const NetNamingContext& context, std::uint64_t size) {
  if (size > context.name_byte_limit) return std::unexpected(limit_error(context, kLocalNetNameBytesLimitMessage));
  return {};
}

}  // namespace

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
  auto size = escaped_size(context, text);
  if (!size) return std::unexpected(std::move(size.error()));
  if (auto fits = within_limit(context, *size); !fits) return std::unexpected(std::move(fits.error()));
  std::string out;
  out.reserve(*size);
  append_escaped_name(out, text);
  return out;
}

std::expected<std::string, CoreError> join_escaped_name(const NetNamingContext& context, std::string_view first,
                                                        std::string_view middle, std::string_view last) {
  auto first_size = escaped_size(context, first);
  if (!first_size) return std::unexpected(std::move(first_size.error()));
  auto last_size = escaped_size(context, last);
  if (!last_size) return std::unexpected(std::move(last_size.error()));
  auto total = add_bytes(context, middle.size(), *first_size, kAutoNameSuffixBytesOverflowMessage);
  if (total) total = add_bytes(context, *total, *last_size, kAutoNameSuffixBytesOverflowMessage);
  if (!total) return std::unexpected(std::move(total.error()));
  if (auto fits = within_limit(context, *total); !fits) return std::unexpected(std::move(fits.error()));
  std::string out;
  out.reserve(*total);
  append_escaped_name(out, first);
  out += middle;
  append_escaped_name(out, last);
  return out;
}

}  // namespace sarvel
