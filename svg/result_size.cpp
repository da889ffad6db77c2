/*
 * Adds up the length of a result's JSON text member by member, counting braces, commas, colons and
 * quoted strings, so that nothing has to be built and a sum past 64 bits ends in an error.
 */
#include "svg/result_size.h"

#include <string>

namespace sarvel::svg {

std::uint64_t json_string_length(std::string_view text) {
  // Starts at the two enclosing quotes: the three characters a"b give 2 + 1 + 2 + 1 = 6.
  std::uint64_t n = 2;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
      n += 2;
    } else if (c < 0x20) {
      n += 6;
    } else {
      // Valid UTF-8: every byte of a character counts once.
      n += 1;
    }
  }
  return n;
}

SvgResult<std::uint64_t> estimate_result_size(std::string_view code, std::string_view document_id,
                                              std::string_view svg) {
  const std::string digits = std::to_string(svg.size());
  // A digest's length doesn't depend on its digits, so none is computed here.
  const std::string_view zeros = "0000000000000000000000000000000000000000000000000000000000000000";
  // In the writer's order; the engine version is the command layer's.
  const std::pair<std::string_view, std::string_view> members[] = {
      {"document_id", document_id},
      {"engine_version", "2026.9.1"},
      {"profile", "plotter-base-a0"},
      {"source_kind", code},
      {"svg_bytes", digits},
      {"svg_sha256", zeros},
      {"svg_utf8", svg},
      {"type", "sarvel.native.svg.result"},
      {"version", "a0"},
  };
  std::uint64_t size = 2;
  bool first = true;
  for (const auto& [key, value] : members) {
    // A comma before all but the first member, the quoted key and its colon: document_id takes 0 +
    // 13 + 1 = 14.
    const std::uint64_t member = (first ? 0 : 1) + json_string_length(key) + 1;
    first = false;
    if (__builtin_add_overflow(size, member, &size) ||
        __builtin_add_overflow(size, json_string_length(value), &size))
      return std::unexpected(overflow_error("result bytes"));
  }
  return size;
}

}  // namespace sarvel::svg
