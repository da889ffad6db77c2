#include "core/compiled_schematic_graph/graph_storage.h"

#include "core/keyed_hash.h"

namespace sarvel {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// 0 to 15 for a lowercase hexadecimal digit, else -1.
int lower_hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

RowId RowId::of_text(std::string_view text) {
  RowId id;
  if (text.size() == 36) {
    RowIdBytes bytes{};
    std::size_t j = 0;
    bool form = true;
    for (std::size_t i = 0; i < 36 && form; ++i) {
      if (i == 8 || i == 13 || i == 18 || i == 23) {
        form = text[i] == '-';
        continue;
      }
      const int high = lower_hex_value(text[i]);
      const int low = lower_hex_value(text[i + 1]);
      form = high >= 0 && low >= 0;
      bytes[j++] = static_cast<std::uint8_t>(high << 4 | low);
      ++i;
    }
    if (form) return of_bytes(bytes);
  }
  id.text_ = {text.data(), text.size()};
  return id;
}

void write_row_id_text(const RowIdBytes& bytes, char* out) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
    *out++ = kHexDigits[bytes[i] >> 4];
    *out++ = kHexDigits[bytes[i] & 0x0F];
  }
}

char* RowId::write_text(char* out) const {
  if (uuid_) {
    write_row_id_text(bytes_, out);
    return out + 36;
  }
  if (text_.size != 0) std::memcpy(out, text_.data, text_.size);
  return out + text_.size;
}

std::uint64_t row_id_hash(const RowIdBytes& bytes) {
  std::uint64_t a, b;
  std::memcpy(&a, bytes.data(), 8);
  std::memcpy(&b, bytes.data() + 8, 8);
  return keyed_mix(a, b);
}

std::uint64_t row_id_hash(const RowId& id) { return id.is_bytes() ? row_id_hash(id.bytes()) : keyed_hash(id.view()); }

std::string RowId::text() const {
  std::string out(text_size(), '\0');
  write_text(out.data());
  return out;
}

}  // namespace sarvel
