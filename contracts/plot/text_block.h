// Lists of texts at eight bytes a text: a heap block of the list's length,
// the base its texts resolve in and one json::TextRef per text. A list
// read from a document points into the document's text, which must
// outlive it; a list built from views elsewhere keeps their characters in
// its block. TextSpan views either such a block or an array of views, and
// ThinTextList owns a block in one word, for a list member that most
// records leave empty.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "contracts/json/text_ref.h"

namespace sarvel::plot {

namespace detail {

// [length, base, refs..., own characters...]
struct TextBlock {
  std::size_t size;
  json::TextBase base;

  json::TextRef* refs() { return reinterpret_cast<json::TextRef*>(this + 1); }
  const json::TextRef* refs() const { return reinterpret_cast<const json::TextRef*>(this + 1); }

  // `n` empty texts of `base`, to be set; n > 0.
  static TextBlock* make(std::size_t n, json::TextBase base);
  // `n` texts copied, characters and all; n > 0.
  static TextBlock* copy_of(const std::string_view* texts, std::size_t n);
  // A deep copy: the same refs into a document, or the characters again.
  static TextBlock* clone(const TextBlock& block);
  static void destroy(TextBlock* block);
};

}  // namespace detail

// A view of texts: `size` views, or the refs of a block. Valid while the
// list it was taken from lives. Its elements are texts by value.
class TextSpan {
 public:
  // Random access, its texts by value, as std::vector<bool>'s bits are.
  class iterator {
   public:
    using value_type = std::string_view;
    using reference = std::string_view;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::random_access_iterator_tag;
    iterator() = default;
    iterator(const void* at, const json::TextBase* base) : at_(static_cast<const char*>(at)), base_(base) {}
    std::string_view operator*() const {
      if (base_) {
        json::TextRef r;
        std::memcpy(&r, at_, sizeof r);
        return (*base_)[r];
      }
      return *reinterpret_cast<const std::string_view*>(at_);
    }
    std::string_view operator[](difference_type n) const { return *(*this + n); }
    iterator& operator+=(difference_type n) {
      at_ += n * stride();
      return *this;
    }
    iterator& operator-=(difference_type n) { return *this += -n; }
    iterator& operator++() { return *this += 1; }
    iterator& operator--() { return *this -= 1; }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    iterator operator--(int) {
      iterator old = *this;
      --*this;
      return old;
    }
    friend iterator operator+(iterator i, difference_type n) { return i += n; }
    friend iterator operator+(difference_type n, iterator i) { return i += n; }
    friend iterator operator-(iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const iterator& a, const iterator& b) { return (a.at_ - b.at_) / a.stride(); }
    bool operator==(const iterator& o) const { return at_ == o.at_; }
    auto operator<=>(const iterator& o) const { return at_ <=> o.at_; }

   private:
    difference_type stride() const {
      return base_ ? difference_type{sizeof(json::TextRef)} : difference_type{sizeof(std::string_view)};
    }
    const char* at_ = nullptr;
    const json::TextBase* base_ = nullptr;  // none: views
  };
  using const_iterator = iterator;
  using value_type = std::string_view;

  TextSpan() = default;
  TextSpan(const std::string_view* views, std::size_t n) : items_(views), size_(n) {}
  TextSpan(const std::vector<std::string_view>& views) : TextSpan(views.data(), views.size()) {}
  explicit TextSpan(const detail::TextBlock* block)
      : items_(block ? block->refs() : nullptr), base_(block ? &block->base : nullptr), size_(block ? block->size : 0) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  iterator begin() const { return at(0); }
  iterator end() const { return at(size_); }
  std::string_view operator[](std::size_t i) const { return *at(i); }
  std::string_view front() const { return *begin(); }

  friend bool operator==(TextSpan a, TextSpan b) { return std::ranges::equal(a, b); }

 private:
  iterator at(std::size_t i) const {
    if (base_) return {static_cast<const json::TextRef*>(items_) + i, base_};
    return {static_cast<const std::string_view*>(items_) + i, nullptr};
  }

  const void* items_ = nullptr;
  const json::TextBase* base_ = nullptr;
  std::size_t size_ = 0;
};

// A list of texts in one word: null when empty, else its block. Copies
// are deep; equality compares the texts.
class ThinTextList {
 public:
  using value_type = std::string_view;
  using iterator = TextSpan::iterator;
  using const_iterator = iterator;

  ThinTextList() = default;
  ThinTextList(std::initializer_list<std::string_view> texts) : ThinTextList(texts.begin(), texts.size()) {}
  ThinTextList(const std::vector<std::string_view>& texts) : ThinTextList(texts.data(), texts.size()) {}
  ThinTextList(const ThinTextList& o) : block_(o.block_ ? detail::TextBlock::clone(*o.block_) : nullptr) {}
  ThinTextList(ThinTextList&& o) noexcept : block_(std::exchange(o.block_, nullptr)) {}
  ThinTextList& operator=(ThinTextList o) noexcept {
    std::swap(block_, o.block_);
    return *this;
  }
  ~ThinTextList() { clear(); }

  // `n` empty texts of `base`, to be filled by set().
  static ThinTextList of_size(std::size_t n, json::TextBase base) {
    ThinTextList out;
    if (n) out.block_ = detail::TextBlock::make(n, base);
    return out;
  }
  // Preconditions: i < size(), and `text` lies in the base of of_size.
  void set(std::size_t i, std::string_view text) { block_->refs()[i] = block_->base.ref(text); }

  TextSpan span() const { return TextSpan(block_); }
  operator TextSpan() const { return span(); }
  std::size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return block_ == nullptr; }
  iterator begin() const { return span().begin(); }
  iterator end() const { return span().end(); }
  std::string_view operator[](std::size_t i) const { return span()[i]; }

  void clear() {
    detail::TextBlock::destroy(block_);
    block_ = nullptr;
  }

  friend bool operator==(const ThinTextList& a, const ThinTextList& b) { return a.span() == b.span(); }
  friend bool operator==(const ThinTextList& a, const std::vector<std::string_view>& b) {
    return std::ranges::equal(a.span(), b);
  }

 private:
  ThinTextList(const std::string_view* texts, std::size_t n)
      : block_(n ? detail::TextBlock::copy_of(texts, n) : nullptr) {}

  detail::TextBlock* block_ = nullptr;
};

}  // namespace sarvel::plot
