// Fields that few records set, held apart behind one pointer: a record that
// sets none carries a null and reads them as their defaults. Each copy of a
// record has its own, made on the first edit.
#pragma once

#include <memory>

namespace sarvel {

template <class T>
class RareFields {
 public:
  RareFields() = default;
  RareFields(const RareFields& other) : fields_(other.fields_ ? std::make_unique<T>(*other.fields_) : nullptr) {}
  RareFields(RareFields&&) noexcept = default;
  RareFields& operator=(const RareFields& other) {
    if (this != &other) *this = RareFields(other);
    return *this;
  }
  RareFields& operator=(RareFields&&) noexcept = default;

  const T* operator->() const { return fields_ ? fields_.get() : &kNone; }
  T& edit() {
    if (!fields_) fields_ = std::make_unique<T>();
    return *fields_;
  }

 private:
  static inline const T kNone{};
  std::unique_ptr<T> fields_;
};

}  // namespace sarvel
