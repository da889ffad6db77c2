// What every system's directory capability shares.
#include "platform/directory_capability.h"

namespace sarvel::platform {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    reset();
    value_ = other.value_;
    other.value_ = kInvalid;
  }
  return *this;
}

FileHandle::~FileHandle() { reset(); }

}  // namespace sarvel::platform
