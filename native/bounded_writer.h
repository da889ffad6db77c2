// The byte sink of every response: compact JSON into memory, with a ceiling
// that no write may cross.
#pragma once

#include <algorithm>
#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <string_view>

namespace sarvel {

// The only error a writer step produces: "bounded output exceeded".
struct WriteError {
  std::string_view text;
};

using WriteResult = std::expected<void, WriteError>;

inline constexpr std::string_view kBoundedOutputExceeded = "bounded output exceeded";

// State of one JSON object being written. Members must come in ascending
// byte order of their keys; debug builds check it.
struct ObjectState {
  enum class Phase : std::uint8_t { Empty, First, Rest };
  Phase phase = Phase::First;
#ifndef NDEBUG
  std::string last_key;
#endif
};

// Keeps the response text in memory and refuses every write that would make
// it longer than the ceiling. A refused write copies nothing and sets the
// exceeded flag for good. Move-only.
class BoundedWriter {
 public:
  explicit BoundedWriter(std::uint64_t ceiling) : ceiling_(ceiling) {}
  BoundedWriter(BoundedWriter&&) = default;
  BoundedWriter& operator=(BoundedWriter&&) = default;

  [[nodiscard]] WriteResult write_all(std::string_view bytes);
  [[nodiscard]] WriteResult write_json_string(std::string_view text);
  [[nodiscard]] std::expected<ObjectState, WriteError> begin_object(bool has_members = true);
  [[nodiscard]] WriteResult write_key(ObjectState& state, std::string_view key);
  [[nodiscard]] WriteResult write_string_member(ObjectState& state, std::string_view key,
                                                std::string_view value);
  // `values` is any range of texts.
  template <class Texts>
  [[nodiscard]] WriteResult write_string_list_member(ObjectState& state, std::string_view key,
                                                     const Texts& values);
  [[nodiscard]] WriteResult write_u32_member(ObjectState& state, std::string_view key, std::uint32_t value);
  [[nodiscard]] WriteResult write_u64_member(ObjectState& state, std::string_view key, std::uint64_t value);
  [[nodiscard]] WriteResult write_svg_bytes_member(ObjectState& state, std::string_view value);
  [[nodiscard]] WriteResult end_object(ObjectState& state);

  // Room for `bytes` (at most the ceiling), when the length is known ahead.
  void reserve(std::uint64_t bytes) { bytes_.reserve(static_cast<std::size_t>(std::min(bytes, ceiling_))); }

  bool exceeded() const { return exceeded_; }
  std::size_t size() const { return bytes_.size(); }
  std::string into_bytes() && { return std::move(bytes_); }

 private:
  std::string bytes_;
  std::uint64_t ceiling_;
  bool exceeded_ = false;
};

template <class Texts>
WriteResult BoundedWriter::write_string_list_member(ObjectState& state, std::string_view key,
                                                    const Texts& values) {
  if (auto r = write_key(state, key); !r) return r;
  if (auto r = write_all("["); !r) return r;
  bool first = true;
  for (const auto& value : values) {
    if (!first) {
      if (auto r = write_all(","); !r) return r;
    }
    first = false;
    if (auto r = write_json_string(value); !r) return r;
  }
  return write_all("]");
}

// An unbounded writer, for texts such as the error envelope and handshakes.
inline BoundedWriter unbounded_writer() { return BoundedWriter(std::numeric_limits<std::uint64_t>::max()); }

}  // namespace sarvel
