// What every system's process input shares.
#include "platform/process_io.h"

#include <utility>

namespace sarvel::platform {

// The source is left null and zero-sized, so its destructor unmaps nothing.
InputBuffer::InputBuffer(InputBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      writable_(std::exchange(other.writable_, 0)) {}

InputBuffer& InputBuffer::operator=(InputBuffer&& other) noexcept {
  if (this != &other) {
    // The old mapping moves into a local, whose destructor unmaps it when this block ends, after
    // the new fields are set.
    InputBuffer dropped(std::move(*this));
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
    writable_ = std::exchange(other.writable_, 0);
  }
  return *this;
}

}  // namespace sarvel::platform
