// A vector held by one pointer: its size and room live in one block with
// its items, so an empty one costs the pointer alone. For the lists of
// records kept by the hundred thousand, most of them empty.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace sarvel {

template <class T>
class CompactVector {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = T*;
  using const_iterator = const T*;

  CompactVector() = default;
  CompactVector(std::vector<T>&& items) { take(std::move(items)); }  // NOLINT: stands for the vector it takes
  // An empty source makes no block, since reserving zero returns at once.
  CompactVector(const CompactVector& other) {
    reserve(other.size());
    for (const T& item : other) push_back(item);
  }
  CompactVector(CompactVector&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  CompactVector& operator=(const CompactVector& other) {
    // The copy is finished before the old items go, so a copy that throws leaves this list as it
    // was.
    if (this != &other) *this = CompactVector(other);
    return *this;
  }
  CompactVector& operator=(CompactVector&& other) noexcept {
    if (this != &other) {
      release();
      block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
  }
  // The old block must go first, because take appends to whatever is held.
  CompactVector& operator=(std::vector<T>&& items) {
    release();
    take(std::move(items));
    return *this;
  }
  ~CompactVector() { release(); }

  size_type size() const { return block_ != nullptr ? block_->size : 0; }
  size_type capacity() const { return block_ != nullptr ? block_->capacity : 0; }
  bool empty() const { return size() == 0; }
  T* data() { return block_ != nullptr ? items() : nullptr; }
  const T* data() const { return block_ != nullptr ? items() : nullptr; }
  iterator begin() { return data(); }
  // With no block this is a null pointer plus zero, which C++ allows, so looping over an empty
  // list works.
  iterator end() { return data() + size(); }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }
  // Indexing, front and back do not test for a block; the item must exist.
  T& operator[](size_type k) { return items()[k]; }
  const T& operator[](size_type k) const { return items()[k]; }
  T& front() { return items()[0]; }
  const T& front() const { return items()[0]; }
  T& back() { return items()[size() - 1]; }
  const T& back() const { return items()[size() - 1]; }

  // Makes exactly the room asked for and does not shrink. Growth moves the items to a new block,
  // which ends the life of pointers, references and iterators into the old one.
  void reserve(size_type room) {
    if (room <= capacity()) return;
    Header* grown = allocate(room);
    if (block_ != nullptr) {
      T* from = items();
      T* to = reinterpret_cast<T*>(grown + 1);
      for (size_type k = 0; k < block_->size; ++k) {
        ::new (static_cast<void*>(to + k)) T(std::move(from[k]));
        from[k].~T();
      }
      grown->size = block_->size;
      ::operator delete(block_);
    }
    block_ = grown;
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    // From empty the room goes 4, 8, 16; after a reserve of 5 the next step is 10.
    if (size() == capacity()) reserve(std::max<size_type>(4, 2 * capacity()));
    T* at = ::new (static_cast<void*>(items() + block_->size)) T(std::forward<Args>(args)...);
    ++block_->size;
    return *at;
  }
  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  // Frees the block too, so the capacity drops to 0, unlike std::vector.
  void clear() { release(); }
  // Room for the items alone, or none when there are none.
  void shrink_to_fit() {
    if (size() == capacity()) return;
    // Five items in room for eight move to a block of exactly five. With no items left, `fitted`
    // has no block, and the list returns to a bare null pointer.
    CompactVector fitted;
    fitted.reserve(size());
    for (T& item : *this) fitted.push_back(std::move(item));
    *this = std::move(fitted);
  }

  friend bool operator==(const CompactVector& a, const CompactVector& b) {
    // The four-iterator form also checks the lengths, so a list does not equal its own longer
    // extension.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  // Items start right after the header. Its alignment pads its size to a multiple of the strictest
  // fundamental alignment, so the first item is aligned as well.
  struct alignas(alignof(std::max_align_t)) Header {
    size_type size = 0;
    size_type capacity = 0;
  };
  // Plain operator new gives no more than this alignment, so over-aligned item types are refused
  // at compile time.
  static_assert(alignof(T) <= alignof(Header));

  static Header* allocate(size_type room) {
    void* memory = ::operator new(sizeof(Header) + room * sizeof(T));
    return ::new (memory) Header{0, room};
  }
  T* items() const { return reinterpret_cast<T*>(block_ + 1); }
  void take(std::vector<T>&& items) {
    if (items.empty()) return;
    reserve(items.size());
    for (T& item : items) push_back(std::move(item));
    // Frees the source's buffer now instead of leaving it with moved-from items.
    items = std::vector<T>();
  }
  void release() {
    if (block_ == nullptr) return;
    std::destroy(items(), items() + block_->size);
    ::operator delete(block_);
    // Cleared so that a later release does nothing and the list can be filled again.
    block_ = nullptr;
  }

  Header* block_ = nullptr;
};

}  // namespace sarvel
