// The read loop that every system's ContainedFile::read_up_to shares: a
// file read from its start into one text, never past the budget.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>

namespace sarvel::platform::detail {

// `read_at(into, want, offset)` reads at most `want` bytes (at most 1 GiB)
// at `offset`: the count read, 0 at the end, or the failure's description.
// `announced` is the size the system reports, which sizes the first room.
template <typename ReadAt>
std::expected<std::string, std::string> read_from_start(std::uint64_t budget, std::uint64_t announced,
                                                        ReadAt&& read_at) {
  // Room for the announced size and one byte more, so that a file of the
  // expected size is read without growing the buffer.
  std::uint64_t capacity = std::min<std::uint64_t>(budget, announced + 1);
  // The room is not zeroed first: every byte that is kept is read into it.
  const auto grow = [](std::string& text, std::uint64_t size) {
    text.resize_and_overwrite(static_cast<std::size_t>(size), [](char*, std::size_t n) { return n; });
  };
  std::string out;
  grow(out, capacity);
  std::uint64_t length = 0;
  while (length < budget) {
    if (length == capacity) {
      capacity = std::min<std::uint64_t>(budget, std::max<std::uint64_t>(capacity * 2, 65536));
      grow(out, capacity);
    }
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity - length, 1u << 30));
    // At an explicit offset, from the start each time, so the file can be
    // read more than once.
    std::expected<std::size_t, std::string> got = read_at(out.data() + length, want, length);
    if (!got) return std::unexpected(std::move(got.error()));
    if (*got == 0) break;
    length += *got;
  }
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace sarvel::platform::detail
