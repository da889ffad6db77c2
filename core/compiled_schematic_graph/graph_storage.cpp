/*
 * Converts row ids between their text and the 16 bytes a RowId holds. Text in the producer's form
 * is packed to bytes; other text is kept as an 8-byte handle in the second half. Writing, sizing
 * and hashing all branch on which of the two forms is held, so the version digit in byte 6 must
 * stay a reliable mark.
 */
#include "core/compiled_schematic_graph/graph_storage.h"

#include <cstdlib>

#include "contracts/keyed_hash.h"

namespace sarvel {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// 0 to 15 for a lowercase hexadecimal digit, else -1.
int lower_hex_value(char c) {
  // Upper case is refused because bytes are written back in lower case, which would change the
  // text.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<RowIdBytes> producer_row_id_bytes(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  RowIdBytes bytes{};
  std::size_t j = 0;
  for (std::size_t i = 0; i < 36; ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const int high = lower_hex_value(text[i]);
    // The groups have 8, 4, 4, 4 and 12 digits, all even, so a pair does not straddle a hyphen and
    // the last one ends at index 35.
    const int low = lower_hex_value(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[j++] = static_cast<std::uint8_t>(high << 4 | low);
    ++i;
  }
  // The variant test takes the top two bits 10, that is a digit of 8, 9, a or b.
  if ((bytes[6] >> 4) != 7 || (bytes[8] >> 6) != 2) return std::nullopt;
  return bytes;
}

RowId RowId::of_bytes(const RowIdBytes& bytes) {
  RowId id;
  id.bytes_ = bytes;
  return id;
}

RowId RowId::of_text(Text text) {
  if (auto bytes = producer_row_id_bytes(text.view())) return of_bytes(*bytes);
  RowId id;
  // The first half stays zero, so byte 6 cannot read as version 7.
  std::memcpy(id.bytes_.data() + 8, &text, sizeof text);
  return id;
}

RowId::RowId(const std::string& text) {
  auto bytes = producer_row_id_bytes(text);
  if (!bytes) std::abort();
  bytes_ = *bytes;
}

Text RowId::kept_text() const {
  Text text;
  if (!is_bytes()) std::memcpy(&text, bytes_.data() + 8, sizeof text);
  return text;
}

std::string_view RowId::text_view() const { return kept_text().view(); }

void write_row_id_text(const RowIdBytes& bytes, char* out) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
    if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
    *out++ = kHexDigits[bytes[i] >> 4];
    *out++ = kHexDigits[bytes[i] & 0x0F];
  }
}

char* RowId::write_text(char* out) const {
  if (is_bytes()) {
    write_row_id_text(bytes_, out);
    return out + 36;
  }
  const std::string_view text = text_view();
  // An empty view may have a null pointer, which memcpy must not be given.
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

std::uint64_t row_id_hash(const RowIdBytes& bytes) {
  std::uint64_t a, b;
  std::memcpy(&a, bytes.data(), 8);
  std::memcpy(&b, bytes.data() + 8, 8);
  return keyed_mix(a, b);
}

// The two forms may hash differently, since ids of different forms do not compare equal.
std::uint64_t row_id_hash(const RowId& id) { return id.is_bytes() ? row_id_hash(id.bytes()) : keyed_hash(id.view()); }

std::string RowId::text() const {
  std::string out(text_size(), '\0');
  write_text(out.data());
  return out;
}

}  // namespace sarvel
