// How the compiled graph keeps its rows: row ids as 16-byte values, texts as
// views (into a TextArena the graph owns), optional texts without a second copy,
// and row tables that grow in blocks, so that no row is ever moved or copied
// once made and no table is grown by copying it whole.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sarvel {

using RowIdBytes = std::array<std::uint8_t, 16>;

// A row id or a reference to one. An id in the lowercase 8-4-4-4-12
// hexadecimal form (every id the producer makes) is kept as its 16 bytes;
// any other text, which only a graph built by hand can hold, is kept as a
// view of that text, whose owner must outlive the id. Two ids are equal
// exactly when their texts are; the default id is the empty text.
class RowId {
 public:
  constexpr RowId() : text_{nullptr, 0} {}
  static RowId of_bytes(const RowIdBytes& bytes) {
    RowId id;
    id.bytes_ = bytes;
    id.uuid_ = true;
    return id;
  }
  static RowId of_text(std::string_view text);
  // Literals and long-lived strings; a temporary string would leave a view
  // of freed text behind, so it is refused.
  template <std::size_t N>
  RowId(const char (&literal)[N]) : RowId(of_text(std::string_view(literal, N - 1))) {}
  RowId(const std::string& text) : RowId(of_text(text)) {}
  RowId(std::string&&) = delete;

  // Kept as 16 bytes: the text has the 36-byte hexadecimal form.
  bool is_bytes() const { return uuid_; }
  const RowIdBytes& bytes() const { return bytes_; }
  bool empty() const { return !uuid_ && text_.size == 0; }
  std::size_t text_size() const { return uuid_ ? 36 : text_.size; }
  // The text of a view-held id (empty for one held as bytes).
  std::string_view view() const { return uuid_ ? std::string_view() : std::string_view(text_.data, text_.size); }
  // Writes the id's text_size() bytes at `out`; returns the end.
  char* write_text(char* out) const;
  std::string text() const;

  friend bool operator==(const RowId& a, const RowId& b) {
    if (a.uuid_ != b.uuid_) return false;
    if (a.uuid_) return a.bytes_ == b.bytes_;
    return a.view() == b.view();
  }
  // The bytewise order of the texts (for ids held as bytes, the order of
  // the bytes, as hexadecimal digits sort like the values they stand for).
  friend bool operator<(const RowId& a, const RowId& b) {
    if (a.uuid_ && b.uuid_) return a.bytes_ < b.bytes_;
    return a.text() < b.text();
  }

 private:
  struct Text {
    const char* data;
    std::size_t size;
  };
  union {
    RowIdBytes bytes_;
    Text text_;
  };
  bool uuid_ = false;
};

// The 36-byte lowercase text of an id's bytes.
void write_row_id_text(const RowIdBytes& bytes, char* out);

// Hashes under the process key, for lookup tables keyed by ids.
std::uint64_t row_id_hash(const RowIdBytes& bytes);
std::uint64_t row_id_hash(const RowId& id);

// An optional text: absent, or present as a view (which may be empty).
class OptionalText {
 public:
  constexpr OptionalText() = default;
  constexpr OptionalText(std::nullopt_t) {}
  constexpr OptionalText(std::string_view text) : data_(text.data() ? text.data() : ""), size_(text.size()) {}
  constexpr OptionalText(const char* text) : OptionalText(std::string_view(text)) {}

  constexpr bool has_value() const { return data_ != nullptr; }
  constexpr explicit operator bool() const { return has_value(); }
  constexpr std::string_view operator*() const { return {data_, size_}; }
  constexpr std::string_view value_or(std::string_view fallback) const { return has_value() ? **this : fallback; }
  constexpr void reset() { *this = OptionalText(); }

  friend constexpr bool operator==(const OptionalText& a, const OptionalText& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }
  friend constexpr bool operator==(const OptionalText& a, std::nullopt_t) { return !a.has_value(); }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// A table of rows in blocks of 16, 32, ... 4096 rows, then 4096 each: rows
// keep their place as the table grows, and a large table wastes at most one
// block. Indexed and iterated like a vector.
template <class Row>
class RowTable {
 public:
  RowTable() = default;
  RowTable(std::initializer_list<Row> rows) { assign(rows.begin(), rows.end()); }
  RowTable(const RowTable& other) { assign(other.begin(), other.end()); }
  RowTable(RowTable&& other) noexcept
      : blocks_(std::exchange(other.blocks_, {})), size_(std::exchange(other.size_, 0)) {}
  RowTable& operator=(const RowTable& other) {
    if (this != &other) {
      clear();
      assign(other.begin(), other.end());
    }
    return *this;
  }
  RowTable& operator=(RowTable&& other) noexcept {
    if (this != &other) {
      release();
      blocks_ = std::exchange(other.blocks_, {});
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  RowTable& operator=(std::initializer_list<Row> rows) {
    clear();
    assign(rows.begin(), rows.end());
    return *this;
  }
  ~RowTable() { release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Row& operator[](std::size_t i) { return *at_index(i); }
  const Row& operator[](std::size_t i) const { return *at_index(i); }
  Row& back() { return (*this)[size_ - 1]; }
  const Row& back() const { return (*this)[size_ - 1]; }

  template <class... Args>
  Row& emplace_back(Args&&... args) {
    const auto [block, offset] = locate(size_);
    if (block == blocks_.size()) blocks_.push_back(std::allocator<Row>().allocate(block_rows(block)));
    Row* row = new (blocks_[block] + offset) Row(std::forward<Args>(args)...);
    ++size_;
    return *row;
  }
  void push_back(const Row& row) { emplace_back(row); }
  void push_back(Row&& row) { emplace_back(std::move(row)); }
  void clear() {
    for (std::size_t i = size_; i > 0; --i) at_index(i - 1)->~Row();
    size_ = 0;
  }

  template <class Table, class Value>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Row;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;
    Iterator() = default;
    Iterator(Table* table, std::size_t i) : table_(table), i_(i) {}
    Value& operator*() const { return (*table_)[i_]; }
    Value* operator->() const { return &(*table_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++i_;
      return was;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }

   private:
    Table* table_ = nullptr;
    std::size_t i_ = 0;
  };
  using iterator = Iterator<RowTable, Row>;
  using const_iterator = Iterator<const RowTable, const Row>;
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

 private:
  static constexpr std::size_t kFirstShift = 4;
  static constexpr std::size_t kGrowingBlocks = 9;  // 16 << 8 = 4096 rows in the last of them
  static constexpr std::size_t kFullBlockRows = std::size_t{1} << (kFirstShift + kGrowingBlocks - 1);
  static constexpr std::size_t kGrowingRows = (std::size_t{1} << kFirstShift) * ((std::size_t{1} << kGrowingBlocks) - 1);

  static std::size_t block_rows(std::size_t block) {
    return std::size_t{1} << (kFirstShift + std::min(block, kGrowingBlocks - 1));
  }
  static std::pair<std::size_t, std::size_t> locate(std::size_t i) {
    if (i < kGrowingRows) {
      const std::size_t block = static_cast<std::size_t>(std::bit_width((i >> kFirstShift) + 1)) - 1;
      return {block, i - (((std::size_t{1} << block) - 1) << kFirstShift)};
    }
    return {kGrowingBlocks + (i - kGrowingRows) / kFullBlockRows, (i - kGrowingRows) % kFullBlockRows};
  }
  Row* at_index(std::size_t i) const {
    const auto [block, offset] = locate(i);
    return blocks_[block] + offset;
  }
  template <class It>
  void assign(It first, It last) {
    for (; first != last; ++first) emplace_back(*first);
  }
  void release() {
    clear();
    for (std::size_t b = 0; b < blocks_.size(); ++b) std::allocator<Row>().deallocate(blocks_[b], block_rows(b));
    blocks_.clear();
  }

  std::vector<Row*> blocks_;
  std::size_t size_ = 0;
};

}  // namespace sarvel
