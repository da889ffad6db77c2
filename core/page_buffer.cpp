#include "core/page_buffer.h"

#include <algorithm>
#include <new>
#include <ostream>
#include <utility>

#include "platform/pages.h"

namespace sarvel {
namespace {

// The first mapping is one page: a small text costs one call and one page.
constexpr std::size_t kFirstCapacity = std::size_t{1} << 12;
constexpr std::size_t kLargePageFrom = std::size_t{4} << 20;

std::size_t round_to_pages(std::size_t bytes) {
  const std::size_t page = platform::page_size();
  if (bytes > SIZE_MAX - page) throw std::bad_alloc();
  return (bytes + page - 1) / page * page;
}

}  // namespace

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  if (this != &other) {
    PageBuffer dropped(std::move(*this));
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

PageBuffer& PageBuffer::operator=(const PageBuffer& other) {
  if (this != &other) *this = other.view();
  return *this;
}

PageBuffer& PageBuffer::operator=(std::string_view bytes) {
  clear();
  append(bytes);
  return *this;
}

PageBuffer::~PageBuffer() {
  if (data_ != nullptr) platform::unmap_pages(data_, capacity_);
}

void PageBuffer::reserve(std::size_t bytes) {
  if (bytes <= capacity_) return;
  const std::size_t mapped = round_to_pages(bytes);
  void* p = data_ == nullptr ? platform::map_pages(mapped) : platform::grow_pages(data_, capacity_, mapped);
  if (p == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(p);
  capacity_ = mapped;
  // A large text is written from one end to the other: large pages take
  // one fault (and one zeroing) where small ones take five hundred. Only a
  // hint; a system without them keeps small pages.
  if (mapped >= kLargePageFrom) platform::advise_huge_pages(data_, mapped);
}

void PageBuffer::grow_for(std::size_t more) {
  if (more > SIZE_MAX / 2 - size_) throw std::bad_alloc();
  reserve(std::max({size_ + more, capacity_ * 2, kFirstCapacity}));
}

std::ostream& operator<<(std::ostream& os, const PageBuffer& b) { return os << b.view(); }

}  // namespace sarvel
