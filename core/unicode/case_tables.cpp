/*
 * Maps code points and UTF-8 texts by case. ASCII is answered by arithmetic, the rest by binary
 * search in a sorted table. One walk, map_text, serves both the functions that build a string and
 * the one that counts bytes, so both treat malformed input alike. The mapping is passed in as a
 * function pointer, and neighbouring characters have no say in it.
 */
#include "core/unicode/case_tables.h"

#include <algorithm>  // lower_bound
#include <span>

#include "contracts/text/unicode.h"
#include "core/unicode/case_tables_data.h"

namespace sarvel {
namespace {

using unicode_data::CaseMappingEntry;

// The search relies on the table being sorted by `from`. An unlisted code point comes back as
// itself with size 1, so callers need no case for a miss.
MappedChars look_up(std::span<const CaseMappingEntry> table, char32_t c) {
  auto it = std::lower_bound(table.begin(), table.end(), c,
                             [](const CaseMappingEntry& e, char32_t key) { return e.from < key; });
  if (it == table.end() || it->from != c) return MappedChars{{c, 0, 0}, 1};
  return MappedChars{{it->to[0], it->to[1], it->to[2]}, it->size};
}

std::span<const CaseMappingEntry> identity_table() {
  return {unicode_data::kIdentityFolding, unicode_data::kIdentityFolding_size};
}
std::span<const CaseMappingEntry> lower_table() {
  return {unicode_data::kLowerCase, unicode_data::kLowerCase_size};
}

// Has to agree with the length append_utf8 writes, or lower_case_text_size and lower_case_text
// drift apart.
std::size_t utf8_size(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Calls visit(mapped) for every code point of valid UTF-8 and visit_byte(b)
// for every byte that is not part of a valid sequence.
template <class Visit, class VisitByte>
void map_text(std::string_view text, MappedChars (*map)(char32_t), Visit visit, VisitByte visit_byte) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    // Keeps decode_valid_utf8 off invalid input. The walk moves on by a single byte: in E2 82 41
    // the first two bytes are copied and 41 is still mapped to 61.
    if (byte >= 0x80 && utf8_sequence_length(text, i) == 0) {
      visit_byte(text[i]);
      ++i;
      continue;
    }
    std::size_t length = 1;
    char32_t c = byte < 0x80 ? byte : decode_valid_utf8(text, i, length);
    visit(map(c));
    i += length;
  }
}

std::string map_to_string(std::string_view text, MappedChars (*map)(char32_t)) {
  std::string out;
  out.reserve(text.size());
  map_text(
      text, map,
      [&](const MappedChars& m) {
        for (std::uint8_t k = 0; k < m.size; ++k) append_utf8(out, m.chars[k]);
      },
      [&](char b) { out.push_back(b); });
  return out;
}

}  // namespace

MappedChars identity_case_fold(char32_t c) {
  if (c < 0x80) return MappedChars{{c >= 'A' && c <= 'Z' ? c + 0x20 : c, 0, 0}, 1};
  return look_up(identity_table(), c);
}

MappedChars default_lower_case(char32_t c) {
  if (c < 0x80) return MappedChars{{c >= 'A' && c <= 'Z' ? c + 0x20 : c, 0, 0}, 1};
  return look_up(lower_table(), c);
}

std::string fold_identity_case(std::string_view text) { return map_to_string(text, identity_case_fold); }

std::string lower_case_text(std::string_view text) { return map_to_string(text, default_lower_case); }

std::size_t lower_case_text_size(std::string_view text) {
  std::size_t size = 0;
  map_text(
      text, default_lower_case,
      [&](const MappedChars& m) {
        // The size can differ from the source's: U+0130 takes 2 bytes, but its "i" and U+0307 take
        // 1 + 2 = 3.
        for (std::uint8_t k = 0; k < m.size; ++k) size += utf8_size(m.chars[k]);
      },
      [&](char) { ++size; });
  return size;
}

}  // namespace sarvel
