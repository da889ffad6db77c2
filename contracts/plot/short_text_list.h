// A list of text views with room for two in the record itself, for the
// layer lists of operations: nearly all name one or two layers, and a heap
// block each would cost an allocation per operation. A longer list keeps
// its views in one heap block. Copies are deep; equality compares the texts.
//
// The two views of the record say which form it has: a first view with
// data is the inline form (one or two texts, a second text having data
// too); else a second view with data points at the heap block and gives
// its length; else the list is empty. A stored text without data is kept
// as an empty text with data, which compares the same.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace sarvel::plot {

class ShortTextList {
 public:
  using value_type = std::string_view;
  using iterator = const std::string_view*;
  using const_iterator = const std::string_view*;

  ShortTextList() = default;
  ShortTextList(std::initializer_list<std::string_view> texts) { assign(texts.begin(), texts.size()); }
  ShortTextList(const std::vector<std::string_view>& texts) { assign(texts.data(), texts.size()); }
  ShortTextList(std::span<const std::string_view> texts) { assign(texts.data(), texts.size()); }
  ShortTextList(const ShortTextList& o) { assign(o.data(), o.size()); }
  ShortTextList(ShortTextList&& o) noexcept : room_{o.room_[0], o.room_[1]} { o.room_[0] = o.room_[1] = {}; }
  ShortTextList& operator=(ShortTextList o) noexcept {
    std::swap(room_, o.room_);
    return *this;
  }
  ~ShortTextList() { clear(); }

  // A list of `n` empty texts, to be filled by set().
  static ShortTextList of_size(std::size_t n) {
    ShortTextList out;
    out.make(n);
    return out;
  }
  // Preconditions: i < size().
  void set(std::size_t i, std::string_view text) { items()[i] = with_data(text); }

  std::size_t size() const {
    if (room_[0].data()) return room_[1].data() ? 2 : 1;
    return room_[1].size();  // 0 when empty: the view has no data
  }
  bool empty() const { return !room_[0].data() && !room_[1].data(); }
  const std::string_view* data() const { return heap() ? heap_items() : room_; }
  const std::string_view* begin() const { return data(); }
  const std::string_view* end() const { return data() + size(); }
  const std::string_view& operator[](std::size_t i) const { return data()[i]; }
  operator std::span<const std::string_view>() const { return {data(), size()}; }

  void clear() {
    if (heap()) ::operator delete(const_cast<std::string_view*>(heap_items()));
    room_[0] = room_[1] = {};
  }

  friend bool operator==(const ShortTextList& a, const ShortTextList& b) { return std::ranges::equal(a, b); }
  friend bool operator==(const ShortTextList& a, const std::vector<std::string_view>& b) {
    return std::ranges::equal(a, b);
  }

 private:
  static constexpr char kEmpty[1] = "";
  static std::string_view with_data(std::string_view v) { return v.data() ? v : std::string_view(kEmpty, 0); }

  bool heap() const { return !room_[0].data() && room_[1].data(); }
  const std::string_view* heap_items() const { return reinterpret_cast<const std::string_view*>(room_[1].data()); }
  std::string_view* items() { return const_cast<std::string_view*>(data()); }

  // Room for `n` texts, each empty; the list starts empty.
  void make(std::size_t n) {
    if (n == 0) return;
    if (n <= 2) {
      room_[0] = with_data({});
      if (n == 2) room_[1] = with_data({});
      return;
    }
    auto* block = static_cast<std::string_view*>(::operator new(n * sizeof(std::string_view)));
    std::uninitialized_fill_n(block, n, with_data({}));
    // The block holds n views, so n of its bytes are a valid range.
    room_[1] = std::string_view(reinterpret_cast<const char*>(block), n);
  }
  void assign(const std::string_view* texts, std::size_t n) {
    make(n);
    for (std::size_t i = 0; i < n; ++i) set(i, texts[i]);
  }

  std::string_view room_[2];
};

}  // namespace sarvel::plot
