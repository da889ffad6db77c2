// A growable byte text in an anonymous mapping of its own, for texts that
// may run to hundreds of megabytes (the SVG, the render result).
//
// Growing moves the mapping's pages, or commits more of the room reserved
// for it, instead of copying them, so a text that doubles never holds its
// old and new copies together, and only the pages written become resident.
// Reads go through view(); the few string-like members below are views too.
//
//   PageBuffer b;
//   b.append("<svg");
//   char* out = b.grow_tail(64);  // room for 64 more bytes
//   b.commit_tail(write_into(out));
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace sarvel {

class PageBuffer {
 public:
  PageBuffer() = default;
  explicit PageBuffer(std::string_view bytes) { append(bytes); }
  PageBuffer(const PageBuffer& other) : PageBuffer(other.view()) {}
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(const PageBuffer& other);
  PageBuffer& operator=(PageBuffer&& other) noexcept;
  PageBuffer& operator=(std::string_view bytes);
  ~PageBuffer();

  const char* data() const { return data_; }
  char* data() { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }
  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }
  // A copy of the text, for a caller that keeps a string of its own.
  operator std::string() const { return std::string(view()); }

  // Room for at least `bytes` in all, kept from then on. A mapping that
  // cannot be made or grown raises std::bad_alloc like any allocation.
  void reserve(std::size_t bytes);

  void append(std::string_view bytes) {
    const std::size_t n = bytes.size();
    if (n > capacity_ - size_) grow_for(n);
    if (n <= 16) {
      copy_short(data_ + size_, bytes.data(), n);
    } else {
      std::memcpy(data_ + size_, bytes.data(), n);
    }
    size_ += n;
  }

  // Room for `bytes` more past the end, to be written in place: returns
  // where they start; commit_tail(n) then adds the first n of them.
  char* grow_tail(std::size_t bytes) {
    if (bytes > capacity_ - size_) grow_for(bytes);
    return data_ + size_;
  }
  void commit_tail(std::size_t bytes) { size_ += bytes; }

  // Shortens the text to `bytes` (no larger than size()).
  void truncate(std::size_t bytes) { size_ = bytes; }
  void clear() { size_ = 0; }

  std::size_t find(std::string_view s, std::size_t pos = 0) const { return view().find(s, pos); }
  std::size_t rfind(std::string_view s, std::size_t pos = std::string_view::npos) const {
    return view().rfind(s, pos);
  }
  bool starts_with(std::string_view s) const { return view().starts_with(s); }
  bool ends_with(std::string_view s) const { return view().ends_with(s); }
  std::string_view substr(std::size_t pos, std::size_t n = std::string_view::npos) const {
    return view().substr(pos, n);
  }

  friend bool operator==(const PageBuffer& a, std::string_view b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& os, const PageBuffer& b);

 private:
  void grow_for(std::size_t more);

  // Most appends are a few bytes (a tag, an attribute name, a number): two
  // overlapping moves instead of a call. An empty view may have no data.
  static void copy_short(char* to, const char* from, std::size_t n) {
    if (n >= 8) {
      std::uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + n - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
      std::uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + n - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + n - 4, &tail, 4);
    } else if (n > 0) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    }
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // bytes mapped, a whole number of pages
};

}  // namespace sarvel
