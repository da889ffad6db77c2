// The standard JSON escaping of the response writers, by spans: a run of
// bytes that need no escape is handed on whole, found sixteen bytes at a
// time. The quotation mark, the reverse solidus and the named controls take
// their two-character escapes, every other byte below 0x20 the form \u00XX;
// everything else, 0x7F and UTF-8 included, is written as it is.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json_special_bytes.h"

namespace sarvel {

// The escape form of a byte below 0x20, a quotation mark or a reverse
// solidus; empty for a byte written as it is. `buf` holds a \u00XX form.
inline std::string_view json_escape_of(unsigned char c, char (&buf)[6]) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
  }
  if (c >= 0x20) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  buf[0] = '\\';
  buf[1] = 'u';
  buf[2] = '0';
  buf[3] = '0';
  buf[4] = kHex[c >> 4];
  buf[5] = kHex[c & 0x0F];
  return {buf, 6};
}

// Hands `out` the escaped form of `text` (quotes not included) as runs and
// escapes, in order; stops early when `out` returns false, and returns
// whether it ran to the end.
template <class Out>
bool for_each_escaped_piece(std::string_view text, Out&& out) {
  std::size_t run_start = 0;
  char buf[6];
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Plain bytes are skipped sixteen at a time, up to the next special one.
    while (i + 16 <= text.size()) {
      const JsonSpecialMasks m = json_special_masks16(text.data() + i);
      const std::uint32_t special = m.quote_or_backslash | m.control;
      if (special != 0) {
        i += static_cast<std::size_t>(std::countr_zero(special));
        break;
      }
      i += 16;
    }
    if (i >= text.size()) break;
    const std::string_view esc = json_escape_of(static_cast<unsigned char>(text[i]), buf);
    if (esc.empty()) continue;
    if (i > run_start && !out(text.substr(run_start, i - run_start))) return false;
    if (!out(esc)) return false;
    run_start = i + 1;
  }
  return run_start >= text.size() || out(text.substr(run_start));
}

// The length of the escaped form of `text`, quotes not included.
inline std::uint64_t json_escaped_size(std::string_view text) {
  std::uint64_t size = text.size();
  std::size_t i = 0;
  for (; i + 16 <= text.size(); i += 16) {
    const JsonSpecialMasks m = json_special_masks16(text.data() + i);
    if ((m.quote_or_backslash | m.control) == 0) continue;
    // Two-character escapes add one byte, the \u00XX form five.
    size += static_cast<std::uint64_t>(std::popcount(m.quote_or_backslash) + std::popcount(m.named_control) +
                                       5 * std::popcount(m.control & ~m.named_control));
  }
  char buf[6];
  for (; i < text.size(); ++i) {
    const std::string_view esc = json_escape_of(static_cast<unsigned char>(text[i]), buf);
    if (!esc.empty()) size += esc.size() - 1;
  }
  return size;
}

}  // namespace sarvel
