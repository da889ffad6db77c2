// A request read once from a descriptor into one buffer: never zero-filled,
// never copied when it grows, never larger than the caller's limit.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace sarvel {

// Owns an anonymous mapping that holds the bytes read. Move-only, so the
// request is never copied by accident.
class InputBuffer {
 public:
  InputBuffer() = default;
  InputBuffer(InputBuffer&& other) noexcept;
  InputBuffer& operator=(InputBuffer&& other) noexcept;
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;
  ~InputBuffer();

  std::string_view view() const { return {data_, size_}; }

 private:
  friend std::expected<InputBuffer, std::string> read_all_input(int fd, std::size_t limit);
  // Grows the mapping to hold `capacity` bytes, faulting the new pages in
  // at once with `populate`; throws std::bad_alloc when it cannot grow.
  void reserve(std::size_t capacity, bool populate);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped, a whole number of pages
};

// Reads `fd` to its end, but never more than `limit` bytes. A regular file
// is read into a buffer of its remaining size plus one byte, so its end is
// seen without growing; anything else grows geometrically by remapping the
// pages already read rather than copying them. A read failure gives the
// platform's description; a buffer that cannot be mapped raises
// std::bad_alloc like any other allocation.
std::expected<InputBuffer, std::string> read_all_input(int fd, std::size_t limit);

}  // namespace sarvel
