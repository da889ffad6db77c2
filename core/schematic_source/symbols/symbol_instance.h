// Records of the per-project instance data of a placed symbol.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/schematic_source/symbols/instance_texts.h"

namespace sarvel {

struct VariantField {
  std::string name;
  std::string value;
};

// Flags are unset unless the variant states them.
struct SymbolVariant {
  std::string name;
  std::optional<bool> dnp;
  std::optional<bool> exclude_from_sim;
  std::optional<bool> in_bom;
  std::optional<bool> on_board;
  std::optional<bool> in_pos_files;
  std::vector<VariantField> fields;
};

// A list that most records leave empty, kept out of line: one pointer in the
// record, the items on the heap only when there are some.
template <class T>
class RareList {
 public:
  RareList() = default;
  RareList(const RareList& other)
      : items_(other.items_ ? std::make_unique<std::vector<T>>(*other.items_) : nullptr) {}
  RareList& operator=(const RareList& other) {
    if (this != &other) items_ = other.items_ ? std::make_unique<std::vector<T>>(*other.items_) : nullptr;
    return *this;
  }
  RareList(RareList&&) noexcept = default;
  RareList& operator=(RareList&&) noexcept = default;

  std::size_t size() const { return items_ ? items_->size() : 0; }
  bool empty() const { return size() == 0; }
  const T& operator[](std::size_t i) const { return (*items_)[i]; }
  T& operator[](std::size_t i) { return (*items_)[i]; }
  const T* begin() const { return items_ ? items_->data() : nullptr; }
  const T* end() const { return items_ ? items_->data() + items_->size() : nullptr; }
  void push_back(T item) {
    if (!items_) items_ = std::make_unique<std::vector<T>>();
    items_->push_back(std::move(item));
  }

 private:
  std::unique_ptr<std::vector<T>> items_;
};

// Variant name to position, sorted by name; the first variant of a name wins.
class VariantIndex {
 public:
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::uint64_t* find(std::string_view name) const {
    const auto* it = std::lower_bound(entries_.begin(), entries_.end(), name,
                                      [](const auto& entry, std::string_view n) { return entry.first < n; });
    if (it == entries_.end() || it->first != name) return nullptr;
    return &it->second;
  }
  // The position of a name that is in the index; any other name ends the process.
  std::uint64_t at(std::string_view name) const {
    const std::uint64_t* position = find(name);
    if (position == nullptr) {
      std::fputs("variant name is in the index\n", stderr);
      std::abort();
    }
    return *position;
  }
  // Names in ascending order, each once.
  void assign(std::vector<std::pair<std::string, std::uint64_t>> sorted) {
    entries_ = RareList<std::pair<std::string, std::uint64_t>>();
    for (auto& entry : sorted) entries_.push_back(std::move(entry));
  }

 private:
  RareList<std::pair<std::string, std::uint64_t>> entries_;
};

// The variants of one instance record, in document order, and their index.
struct SymbolVariants {
  std::vector<SymbolVariant> list;
  VariantIndex index;
};

// One per sheet a symbol is placed in, so kept narrow (24 bytes): its
// texts live in the text arena of the placed symbol's instance index (the
// path with its reference after it and a unit other than 1 before them, as
// InstanceTexts views them, with a pointer to its rare variants as their
// word; the project's name once for all its paths, its length in the 4
// bytes before it). The variants belong to the reader's store, kept with
// the arena.
struct SymbolInstance {
  // In document order, and by name.
  std::span<const SymbolVariant> variants() const {
    const SymbolVariants* variants = variants_of();
    if (variants == nullptr) return {};
    return variants->list;
  }
  const VariantIndex& variant_index() const {
    static const VariantIndex kNone;
    const SymbolVariants* variants = variants_of();
    return variants != nullptr ? variants->index : kNone;
  }

  // Shared by every path of one project form.
  std::string_view project() const {
    if (project_ == nullptr) return {};
    std::uint32_t size = 0;
    std::memcpy(&size, project_ - sizeof size, sizeof size);
    return {project_, size};
  }
  std::string_view path() const { return texts_.path(); }  // as written
  std::string_view reference() const { return texts_.reference(); }
  std::int64_t unit() const { return texts_.unit(); }

  // `project` as TextArena::add_counted keeps it (null for none); `texts`
  // as InstanceTexts takes them, its word the address of the variants
  // when `with_variants`.
  void set_project(const char* project) { project_ = project; }
  void set_texts(std::string_view texts, std::size_t path_size, bool with_unit = false, bool with_variants = false) {
    texts_ = InstanceTexts(texts, path_size, with_unit, with_variants);
  }
  static constexpr std::size_t kUnitBytes = InstanceTexts::kUnitBytes;
  static constexpr std::size_t kVariantsBytes = InstanceTexts::kWordBytes;

 private:
  const SymbolVariants* variants_of() const {
    return reinterpret_cast<const SymbolVariants*>(static_cast<std::uintptr_t>(texts_.word()));
  }

  const char* project_ = nullptr;
  InstanceTexts texts_;
};

}  // namespace sarvel
