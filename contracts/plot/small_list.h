// A list of plain values with room for N of them in the record itself; a
// longer list keeps them in one heap block. For a list member that nearly
// always holds one or two values, where a heap block each would cost an
// allocation per record. Copies are deep; equality compares the values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace sarvel::plot {

template <class T, std::size_t N>
class SmallList {
  static_assert(std::is_trivially_copyable_v<T> && N * sizeof(T) >= sizeof(T*));

 public:
  using value_type = T;
  using iterator = const T*;
  using const_iterator = const T*;

  SmallList() = default;
  SmallList(std::initializer_list<T> items) { assign(items.begin(), items.size()); }
  SmallList(const std::vector<T>& items) { assign(items.data(), items.size()); }
  SmallList(const SmallList& o) { assign(o.data(), o.size()); }
  SmallList(SmallList&& o) noexcept : size_(std::exchange(o.size_, 0)) { std::memcpy(room_, o.room_, sizeof room_); }
  SmallList& operator=(SmallList o) noexcept {
    std::swap(size_, o.size_);
    std::swap(room_, o.room_);
    return *this;
  }
  ~SmallList() { clear(); }

  // A list of `n` values T{}, to be filled by set().
  static SmallList of_size(std::size_t n) {
    SmallList out;
    out.make(n);
    return out;
  }
  // Preconditions: i < size().
  void set(std::size_t i, const T& value) { std::memcpy(items() + i, &value, sizeof(T)); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* data() const { return size_ <= N ? reinterpret_cast<const T*>(room_) : heap(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  operator std::span<const T>() const { return {data(), size_}; }

  void clear() {
    if (size_ > N) ::operator delete(const_cast<T*>(heap()));
    size_ = 0;
  }

  friend bool operator==(const SmallList& a, const SmallList& b) { return std::ranges::equal(a, b); }
  friend bool operator==(const SmallList& a, const std::vector<T>& b) { return std::ranges::equal(a, b); }

 private:
  T* heap() const {
    T* p;
    std::memcpy(&p, room_, sizeof p);
    return p;
  }
  T* items() { return const_cast<T*>(data()); }
  void make(std::size_t n) {
    if (n > N) {
      T* p = static_cast<T*>(::operator new(n * sizeof(T)));
      std::memcpy(room_, &p, sizeof p);
    }
    size_ = n;
    const T none{};
    for (std::size_t i = 0; i < n; ++i) set(i, none);
  }
  void assign(const T* items, std::size_t n) {
    make(n);
    for (std::size_t i = 0; i < n; ++i) set(i, items[i]);
  }

  // The values themselves, or a pointer to their block.
  alignas(T) alignas(T*) unsigned char room_[N * sizeof(T)] = {};
  std::size_t size_ = 0;
};

}  // namespace sarvel::plot
