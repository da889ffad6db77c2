/*
 * Builds compact JSON piece by piece, with every byte passing through write_all, where the ceiling
 * is tested. An object runs from begin_object through its members to end_object, and its
 * ObjectState carries the comma decision between those calls. Nothing is rolled back on a refusal,
 * so bytes accepted earlier stay and the caller has to stop at the first error.
 */
#include "native/bounded_writer.h"

#include <bit>
#include <cassert>
#include <charconv>

#include "native/json_escape.h"

namespace sarvel {

BoundedWriter BoundedWriter::counting(std::uint64_t ceiling) {
  BoundedWriter w(ceiling);
  w.counting_ = true;
  return w;
}

WriteResult BoundedWriter::write_all(std::string_view bytes) {
  if (bytes.empty()) return {};
  // Comparing with the room left avoids a sum that could wrap near the 64-bit maximum. With
  // ceiling 10 and 8 bytes held, 2 more fit and 3 are refused. Earlier refusals are not looked at
  // here, so a shorter piece could still be accepted afterwards.
  if (bytes.size() > ceiling_ - size()) {
    exceeded_ = true;
    return std::unexpected(WriteError{kBoundedOutputExceeded});
  }
  if (counting_) {
    counted_ += bytes.size();
  } else {
    bytes_.append(bytes);
  }
  return {};
}

WriteResult BoundedWriter::write_json_string(std::string_view text) {
  if (auto r = write_all("\""); !r) return r;
  WriteResult result;
  // One write (and one ceiling test) per run of plain bytes and per escape.
  for_each_escaped_piece(text, [&](std::string_view piece) {
    result = write_all(piece);
    return result.has_value();
  });
  if (!result) return result;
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
  // Strict order also catches a repeated key. last_key owns a copy because the view may not
  // outlive this call.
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
  // The largest value, 18446744073709551615, has 20 digits, so the conversion cannot run out of
  // room.
  char digits[20];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;
  return write_all(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

WriteResult BoundedWriter::write_svg_bytes_member(ObjectState& state, std::string_view value) {
  return write_string_member(state, "svg_bytes", value);
}

WriteResult BoundedWriter::end_object(ObjectState& state) {
  // begin_object already wrote both braces for an empty object.
  if (state.phase == ObjectState::Phase::Empty) return {};
  return write_all("}");
}

}  // namespace sarvel
