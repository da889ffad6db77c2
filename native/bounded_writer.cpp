#include "native/bounded_writer.h"

#include <bit>
#include <cassert>
#include <charconv>

#include "core/json_special_bytes.h"

namespace sarvel {
namespace {

// Escape form of a byte below 0x20, a quotation mark or a reverse solidus;
// empty for bytes written as they are.
std::string_view escape_of(unsigned char c, char (&buf)[6]) {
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

}  // namespace

WriteResult BoundedWriter::write_all(std::string_view bytes) {
  if (bytes.empty()) return {};
  if (bytes.size() > ceiling_ - bytes_.size()) {
    exceeded_ = true;
    return std::unexpected(WriteError{kBoundedOutputExceeded});
  }
  bytes_.append(bytes);
  return {};
}

WriteResult BoundedWriter::write_json_string(std::string_view text) {
  if (auto r = write_all("\""); !r) return r;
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
    std::string_view esc = escape_of(static_cast<unsigned char>(text[i]), buf);
    if (esc.empty()) continue;
    if (auto r = write_all(text.substr(run_start, i - run_start)); !r) return r;
    if (auto r = write_all(esc); !r) return r;
    run_start = i + 1;
  }
  if (auto r = write_all(text.substr(run_start)); !r) return r;
  return write_all("\"");
}

std::expected<ObjectState, WriteError> BoundedWriter::begin_object(bool has_members) {
  ObjectState state;
  if (!has_members) {
    state.phase = ObjectState::Phase::Empty;
    if (auto r = write_all("{}"); !r) return std::unexpected(r.error());
    return state;
  }
  if (auto r = write_all("{"); !r) return std::unexpected(r.error());
  return state;
}

WriteResult BoundedWriter::write_key(ObjectState& state, std::string_view key) {
  assert(state.phase != ObjectState::Phase::Empty);
#ifndef NDEBUG
  assert(state.phase == ObjectState::Phase::First || state.last_key < key);
  state.last_key = std::string(key);
#endif
  if (state.phase == ObjectState::Phase::Rest) {
    if (auto r = write_all(","); !r) return r;
  }
  state.phase = ObjectState::Phase::Rest;
  if (auto r = write_json_string(key); !r) return r;
  return write_all(":");
}

WriteResult BoundedWriter::write_string_member(ObjectState& state, std::string_view key,
                                               std::string_view value) {
  if (auto r = write_key(state, key); !r) return r;
  return write_json_string(value);
}

WriteResult BoundedWriter::write_u32_member(ObjectState& state, std::string_view key, std::uint32_t value) {
  return write_u64_member(state, key, value);
}

WriteResult BoundedWriter::write_u64_member(ObjectState& state, std::string_view key, std::uint64_t value) {
  if (auto r = write_key(state, key); !r) return r;
  char digits[20];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;
  return write_all(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

WriteResult BoundedWriter::write_svg_bytes_member(ObjectState& state, std::string_view value) {
  return write_string_member(state, "svg_bytes", value);
}

WriteResult BoundedWriter::end_object(ObjectState& state) {
  if (state.phase == ObjectState::Phase::Empty) return {};
  return write_all("}");
}

}  // namespace sarvel
