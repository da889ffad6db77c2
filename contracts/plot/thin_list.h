// A list in one word: a pointer to a block that holds its length and then
// its items (none at all when empty). For a list member that most records
// leave empty, where std::vector's three words would widen every record.
// Copies are deep; equality compares the items.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace sarvel::plot {

template <class T>
class ThinList {
  static_assert(alignof(T) <= alignof(std::max_align_t));
  // The header keeps the items aligned.
  static constexpr std::size_t kHeader = alignof(T) > sizeof(std::size_t) ? alignof(T) : sizeof(std::size_t);

 public:
  using value_type = T;
  using iterator = const T*;
  using const_iterator = const T*;

  ThinList() = default;
  ThinList(std::initializer_list<T> items) { assign(items.begin(), items.size(), [](const T& t) { return T(t); }); }
  ThinList(std::vector<T>&& items) { assign(items.data(), items.size(), [](T& t) { return T(std::move(t)); }); }
  ThinList(const std::vector<T>& items) { assign(items.data(), items.size(), [](const T& t) { return T(t); }); }
  ThinList(const ThinList& o) { assign(o.begin(), o.size(), [](const T& t) { return T(t); }); }
  ThinList(ThinList&& o) noexcept : block_(std::exchange(o.block_, nullptr)) {}
  ThinList& operator=(ThinList o) noexcept {
    std::swap(block_, o.block_);
    return *this;
  }
  ~ThinList() { clear(); }

  // A list of `n` values T{}, to be filled by set().
  static ThinList of_size(std::size_t n)
    requires std::default_initializable<T>
  {
    ThinList out;
    if (n == 0) return out;
    auto* block = static_cast<unsigned char*>(::operator new(kHeader + n * sizeof(T)));
    std::uninitialized_value_construct_n(reinterpret_cast<T*>(block + kHeader), n);
    *reinterpret_cast<std::size_t*>(block) = n;
    out.block_ = block;
    return out;
  }
  // Preconditions: i < size().
  void set(std::size_t i, T value) { const_cast<T*>(data())[i] = std::move(value); }

  std::size_t size() const { return block_ ? *reinterpret_cast<const std::size_t*>(block_) : 0; }
  bool empty() const { return block_ == nullptr; }
  const T* data() const { return block_ ? std::launder(reinterpret_cast<const T*>(block_ + kHeader)) : nullptr; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  const T& operator[](std::size_t i) const { return data()[i]; }
  operator std::span<const T>() const { return {data(), size()}; }

  void clear() {
    if (!block_) return;
    std::size_t n = size();
    T* items = std::launder(reinterpret_cast<T*>(block_ + kHeader));
    for (std::size_t i = 0; i < n; ++i) items[i].~T();
    ::operator delete(block_);
    block_ = nullptr;
  }

  friend bool operator==(const ThinList& a, const ThinList& b) { return std::ranges::equal(a, b); }
  friend bool operator==(const ThinList& a, const std::vector<T>& b) { return std::ranges::equal(a, b); }

 private:
  template <class P, class Make>
  void assign(P* items, std::size_t n, Make make) {
    if (n == 0) return;
    auto* block = static_cast<unsigned char*>(::operator new(kHeader + n * sizeof(T)));
    T* out = reinterpret_cast<T*>(block + kHeader);
    std::size_t done = 0;
    for (; done < n; ++done) new (out + done) T(make(items[done]));
    *reinterpret_cast<std::size_t*>(block) = n;
    block_ = block;
  }

  unsigned char* block_ = nullptr;
};

}  // namespace sarvel::plot
