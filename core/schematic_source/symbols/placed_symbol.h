// Record of a symbol placed on a schematic sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/compact_vector.h"
#include "core/rare_fields.h"
#include "core/schematic_source/coordinates.h"
#include "core/schematic_source/symbol_instances/symbol_instance_index.h"
#include "core/schematic_source/symbols/symbol_instance.h"
#include "core/text_arena.h"

namespace sarvel {

// Its texts view the placed symbol's properties (SymbolProperties).
struct SymbolProperty {
  std::string_view name;
  std::string_view value;
};

// The properties of a placed symbol and their texts in one shared block:
// the ends of each name and value and of each extra text (a few), then the texts,
// names and values in turn, then the extras (the symbol's own texts). A
// list and a string of its own held a short symbol's few fields at several
// times their bytes. Copies share the block, so the views they give stay
// valid while any copy lives. A source is at most 64 MiB, so its texts'
// offsets fit 32 bits.
class SymbolProperties {
 public:
  // Room for the blocks of one sheet's symbols, in one arena: a block of
  // its own each, among the reader's passing lists, spread a sheet's
  // symbols over many more pages than they fill. Each block keeps the
  // arena alive.
  class Room {
   public:
    std::shared_ptr<std::byte[]> take(std::size_t bytes);

   private:
    std::shared_ptr<TextArena> arena_ = std::make_shared<TextArena>();
  };

  class Iterator {
   public:
    using value_type = SymbolProperty;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const SymbolProperties* list, std::size_t at) : list_(list), at_(at) {}
    SymbolProperty operator*() const { return (*list_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    const SymbolProperties* list_ = nullptr;
    std::size_t at_ = 0;
  };

  SymbolProperties() = default;
  // `texts` holds each property's name and value in turn; `sizes` their sizes.
  // In `room` when one is given, with `extras` after the properties.
  SymbolProperties(std::string_view texts, std::span<const std::pair<std::size_t, std::size_t>> sizes,
                   Room* room = nullptr, std::span<const std::string_view> extras = {});
  // From separate texts, which are copied, with `extras` after them.
  explicit SymbolProperties(std::span<const SymbolProperty> properties, std::span<const std::string_view> extras = {});

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  SymbolProperty operator[](std::size_t k) const {
    const std::uint32_t start = k == 0 ? 0 : end_at(2 * k - 1);
    const std::uint32_t name_end = end_at(2 * k);
    const char* texts = this->texts();
    return {std::string_view(texts + start, name_end - start),
            std::string_view(texts + name_end, end_at(2 * k + 1) - name_end)};
  }
  // Each text of the k-th alone, for a reader that wants one: the pair is
  // built on the stack and read back before its halves are stored.
  std::string_view name(std::size_t k) const {
    const std::uint32_t start = k == 0 ? 0 : end_at(2 * k - 1);
    return {texts() + start, end_at(2 * k) - start};
  }
  std::string_view value(std::size_t k) const {
    const std::uint32_t start = end_at(2 * k);
    return {texts() + start, end_at(2 * k + 1) - start};
  }
  std::size_t extras() const { return extras_; }
  // What keeps the texts alive: one arena's for every block of a room.
  const std::shared_ptr<const std::byte[]>& owner() const { return block_; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size_}; }
  // The k-th of the extras it was made with.
  std::string_view extra(std::size_t k) const {
    const std::size_t at = 2 * size_ + k;
    const std::uint32_t start = at > 0 ? end_at(at - 1) : 0;
    return {texts() + start, end_at(at) - start};
  }

 private:
  // The ends take two bytes each where the texts are under 64 KiB, as
  // nearly all are, and four past it.
  std::size_t end_bytes() const { return wide_ ? sizeof(std::uint32_t) : sizeof(std::uint16_t); }
  std::uint32_t end_at(std::size_t i) const {
    const std::byte* at = block_.get() + i * end_bytes();
    if (wide_) {
      std::uint32_t end = 0;
      std::memcpy(&end, at, sizeof end);
      return end;
    }
    std::uint16_t end = 0;
    std::memcpy(&end, at, sizeof end);
    return end;
  }
  const char* texts() const {
    return reinterpret_cast<const char*>(block_.get()) + end_bytes() * (2 * size_ + extras_);
  }

  std::shared_ptr<const std::byte[]> block_;
  std::uint32_t size_ = 0;
  std::uint16_t extras_ = 0;
  bool wide_ = false;
};

struct SymbolPin {
  std::string number;
  std::string uuid;
  std::optional<std::string> alternate;
};

// The pin entries of a placed symbol that share one number.
struct SymbolPinNumber {
  std::size_t last = 0;    // position in `pins` of the last entry: its uuid names the terminal
  bool alternate = false;  // some entry of the number selects an alternate
};

struct PlacedSymbol {
  // The symbol's own texts, kept after its properties in their block, which
  // every copy of the symbol shares; empty where the properties keep none.
  std::string_view lib_id() const { return own_text(kLibId); }
  std::string_view uuid() const { return own_text(kUuid); }
  // `properties` again, with these texts after them.
  void set_ids(std::string_view lib_id, std::string_view uuid);
  // "lib_name", absent as empty.
  std::string_view lib_name() const { return rare_->lib_name; }
  // The scalars of "mirror", when it is written.
  const std::optional<std::string>& mirror() const { return rare_->mirror; }
  void set_lib_name(std::string lib_name) { rare_.edit().lib_name = std::move(lib_name); }
  void set_mirror(std::optional<std::string> mirror) { rare_.edit().mirror = std::move(mirror); }
  SchematicPoint position;
  double angle = 0.0;  // degrees, as written
  std::int64_t unit = 1;
  std::int64_t convert = 1;  // body style
  bool exclude_from_sim = false;
  bool in_bom = true;
  bool on_board = true;
  bool in_pos_files = true;
  bool dnp = false;
  bool fields_autoplaced = false;

 private:
  // Position in `properties` of the designator, in what the flags leave of
  // their word: kNoDesignator for none, kFarDesignator for one at least as
  // far, which the rare fields then hold.
  static constexpr std::uint16_t kNoDesignator = 0xFFFF;
  static constexpr std::uint16_t kFarDesignator = 0xFFFE;
  std::uint16_t designator_ = kNoDesignator;
  static constexpr std::size_t kLibId = 0;
  static constexpr std::size_t kUuid = 1;
  std::string_view own_text(std::size_t k) const {
    return properties.extras() > k ? properties.extra(k) : std::string_view();
  }

 public:
  SymbolProperties properties;
  // The first "Reference" property's value, empty when there is none.
  std::string_view designator() const;
  // Finds it among the properties.
  void find_designator();
  // Positions in `properties` by name, the last of each name: the symbol's
  // fields, ordered once when it is read and viewed by every occurrence.
  std::span<const std::uint32_t> field_order() const;
  void set_field_order(std::vector<std::uint32_t> order);
  // Each list is one pointer, none at all when empty: most short symbols
  // write no pins or instances.
  CompactVector<SymbolPin> pins;
  // One per distinct number of `pins`, ordered by number; built from `pins`
  // while the symbol is read, so that no occurrence walks every entry.
  CompactVector<SymbolPinNumber> pin_numbers;
  // Their texts live in `instance_text()`.
  CompactVector<SymbolInstance> instances;
  const std::shared_ptr<const TextArena>& instance_text() const { return rare_->instance_text; }
  void set_instance_text(std::shared_ptr<const TextArena> text) { rare_.edit().instance_text = std::move(text); }
  // The index of `instances`, charged while the symbol is read and built at
  // its first lookup: the symbols of a sheet that no occurrence reaches
  // never pay for theirs. It views the records, which stay in place. Held
  // apart, so that a symbol never looked up carries one pointer of it.
  const SymbolInstanceIndex& instance_index() const;
  // Built at the first lookup over the records in place. A copy of the
  // symbol builds its own, over its own records.
  class LazyIndex {
   public:
    LazyIndex() = default;
    LazyIndex(const LazyIndex&) {}
    LazyIndex& operator=(const LazyIndex&) {
      built_.reset();
      return *this;
    }
    LazyIndex(LazyIndex&&) noexcept = default;
    LazyIndex& operator=(LazyIndex&&) noexcept = default;
    std::unique_ptr<const SymbolInstanceIndex> built_;
  };
  mutable LazyIndex built_instance_index;
  // Position in its source's library symbols of the one it names, found
  // once the source's library is read (see find_placed_library_symbol).
  // A source of at most 64 MiB holds fewer than 2^32 of them.
  std::optional<std::uint32_t> library;

 private:
  // What few symbols write, held apart: the others carry a null pointer.
  struct Rare {
    std::string lib_name;
    std::optional<std::string> mirror;
    std::string_view far_designator;  // a designator at kFarDesignator or past it
    std::shared_ptr<const TextArena> instance_text;
    // Empty where the order is that of `properties` (most symbols write a
    // few fields, in order): no list of its own then.
    CompactVector<std::uint32_t> field_order;
  };
  RareFields<Rare> rare_;
};

// What other records view of placed symbols that are themselves gone:
// their properties' and instances' texts (one block of each arena, as the
// symbols of one sheet share theirs), their pin entries and instances.
class PlacedSymbolTexts {
 public:
  void keep(PlacedSymbol&& symbol);

 private:
  void keep_owner(std::shared_ptr<const void> owner);
  std::vector<std::shared_ptr<const void>> owners_;
  std::vector<CompactVector<SymbolPin>> pins_;
  std::vector<CompactVector<SymbolInstance>> instances_;
};

// `field_order` of `properties`.
std::vector<std::uint32_t> order_symbol_fields(const SymbolProperties& properties);

// `pin_numbers` of `pins`.
std::vector<SymbolPinNumber> index_symbol_pins(std::span<const SymbolPin> pins);

// The entries of `symbol` with `number`, or null when it has none.
const SymbolPinNumber* find_symbol_pin_number(const PlacedSymbol& symbol, std::string_view number);

}  // namespace sarvel
