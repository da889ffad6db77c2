// A list of texts with room for two text views in the record itself, for
// the layer lists of operations: nearly all name one or two layers, and a
// heap block each would cost an allocation per operation. A longer list
// keeps its texts in a text block (text_block.h) at eight bytes a text.
// Copies are deep; equality compares the texts.
//
// The two views of the record say which form it has: a first view with
// data is the inline form (one or two texts, a second text having data
// too); else a second view with data points at the block; else the list
// is empty. A stored text without data is kept as an empty text with
// data, which compares the same.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "contracts/json/text_ref.h"
#include "contracts/plot/text_block.h"

namespace sarvel::plot {

class ShortTextList {
 public:
  using value_type = std::string_view;
  using iterator = TextSpan::iterator;
  using const_iterator = iterator;

  ShortTextList() = default;
  ShortTextList(std::initializer_list<std::string_view> texts) { assign(texts.begin(), texts.size()); }
  ShortTextList(const std::vector<std::string_view>& texts) { assign(texts.data(), texts.size()); }
  ShortTextList(std::span<const std::string_view> texts) { assign(texts.data(), texts.size()); }
  ShortTextList(const ShortTextList& o) {
    if (const detail::TextBlock* b = o.block()) {
      set_block(detail::TextBlock::clone(*b));
    } else {
      room_[0] = o.room_[0];
      room_[1] = o.room_[1];
    }
  }
  ShortTextList(ShortTextList&& o) noexcept : room_{o.room_[0], o.room_[1]} { o.room_[0] = o.room_[1] = {}; }
  ShortTextList& operator=(ShortTextList o) noexcept {
    std::swap(room_, o.room_);
    return *this;
  }
  ~ShortTextList() { clear(); }

  // A list of `n` empty texts of `base`, to be filled by set().
  static ShortTextList of_size(std::size_t n, json::TextBase base) {
    ShortTextList out;
    if (n <= 2) {
      out.make_inline(n);
    } else {
      out.set_block(detail::TextBlock::make(n, base));
    }
    return out;
  }
  // Preconditions: i < size(), and a list of more than two texts lies in
  // the base it was made with.
  void set(std::size_t i, std::string_view text) {
    if (detail::TextBlock* b = block()) {
      b->refs()[i] = b->base.ref(text);
    } else {
      room_[i] = with_data(text);
    }
  }

  TextSpan span() const {
    if (const detail::TextBlock* b = block()) return TextSpan(b);
    return TextSpan(room_, size());
  }
  operator TextSpan() const { return span(); }
  std::size_t size() const {
    if (room_[0].data()) return room_[1].data() ? 2 : 1;
    if (const detail::TextBlock* b = block()) return b->size;
    return 0;
  }
  bool empty() const { return !room_[0].data() && !room_[1].data(); }
  iterator begin() const { return span().begin(); }
  iterator end() const { return span().end(); }
  std::string_view operator[](std::size_t i) const { return span()[i]; }

  void clear() {
    detail::TextBlock::destroy(block());
    room_[0] = room_[1] = {};
  }

  friend bool operator==(const ShortTextList& a, const ShortTextList& b) { return a.span() == b.span(); }
  friend bool operator==(const ShortTextList& a, const std::vector<std::string_view>& b) {
    return std::ranges::equal(a.span(), b);
  }

 private:
  static constexpr char kEmpty[1] = "";
  static std::string_view with_data(std::string_view v) { return v.data() ? v : std::string_view(kEmpty, 0); }

  detail::TextBlock* block() const {
    if (room_[0].data() || !room_[1].data()) return nullptr;
    return reinterpret_cast<detail::TextBlock*>(const_cast<char*>(room_[1].data()));
  }
  void set_block(detail::TextBlock* b) { room_[1] = std::string_view(reinterpret_cast<const char*>(b), 1); }
  // Room for `n` texts (n <= 2), each empty.
  void make_inline(std::size_t n) {
    if (n >= 1) room_[0] = with_data({});
    if (n == 2) room_[1] = with_data({});
  }
  void assign(const std::string_view* texts, std::size_t n) {
    if (n > 2) {
      set_block(detail::TextBlock::copy_of(texts, n));
      return;
    }
    make_inline(n);
    for (std::size_t i = 0; i < n; ++i) set(i, texts[i]);
  }

  std::string_view room_[2];
};

}  // namespace sarvel::plot
