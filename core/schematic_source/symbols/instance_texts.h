// The texts of one instance record, viewed in a block its reader keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace sarvel {

// A path with its reference after it, and a unit other than 1 in the 8
// bytes before them: a record that gives no unit keeps none. A text is
// shorter than 2^30 bytes (longer ones are not tokenized), which leaves the
// top bit of the path's size for the unit's presence.
class InstanceTexts {
 public:
  static constexpr std::size_t kUnitBytes = sizeof(std::int64_t);

  InstanceTexts() = default;
  // `texts` the path and the reference, after the unit's kUnitBytes when
  // `with_unit`.
  InstanceTexts(std::string_view texts, std::size_t path_size, bool with_unit) {
    if (with_unit) texts.remove_prefix(kUnitBytes);
    texts_ = texts.data();
    path_size_ = static_cast<std::uint32_t>(path_size) | (with_unit ? kUnitBit : 0);
    reference_size_ = static_cast<std::uint32_t>(texts.size() - path_size);
  }

  std::string_view path() const { return {texts_, path_size_ & ~kUnitBit}; }  // as written
  std::string_view reference() const { return {texts_ + (path_size_ & ~kUnitBit), reference_size_}; }
  std::int64_t unit() const {
    if ((path_size_ & kUnitBit) == 0) return 1;
    std::int64_t unit = 0;
    std::memcpy(&unit, texts_ - kUnitBytes, kUnitBytes);
    return unit;
  }

 private:
  static constexpr std::uint32_t kUnitBit = std::uint32_t{1} << 31;
  const char* texts_ = nullptr;
  std::uint32_t path_size_ = 0;
  std::uint32_t reference_size_ = 0;
};

}  // namespace sarvel
