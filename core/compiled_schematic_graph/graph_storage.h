// How the compiled graph keeps its rows: texts as 8-byte handles into the
// graph's own storage, row ids as 16-byte values, and row tables that grow
// in blocks, so that rows stay small, no row is moved or copied once made,
// and no table is grown by copying it whole.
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

// A text a row keeps, in 8 bytes: the address of its first byte. A text the
// graph stores (see TextArena::add_counted) has its length in the 4 bytes
// before it; a text written in the code as a literal is marked, and its
// length is where its terminating NUL is (such a literal holds no NUL). The
// bytes are not owned: the graph's storage, or static storage for literals,
// outlives every row that views them.
class Text {
 public:
  constexpr Text() = default;  // the empty text
  template <std::size_t N>
  Text(const char (&literal)[N]) : bits_(reinterpret_cast<std::uintptr_t>(literal) | kLiteral) {}
  // `data` is preceded by its length as 4 bytes in host order.
  static Text counted(const char* data) {
    Text t;
    t.bits_ = reinterpret_cast<std::uintptr_t>(data);
    return t;
  }

  std::string_view view() const {
    if (bits_ == 0) return {};
    const char* data = reinterpret_cast<const char*>(bits_ & ~kLiteral);
    if ((bits_ & kLiteral) != 0) return std::string_view(data);
    std::uint32_t size;
    std::memcpy(&size, data - sizeof size, sizeof size);
    return {data, size};
  }
  operator std::string_view() const { return view(); }
  std::size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }
  friend bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }

 private:
  friend class OptionalText;
  // No user-space address has its top bit set.
  static constexpr std::uintptr_t kLiteral = std::uintptr_t{1} << 63;
  std::uintptr_t bits_ = 0;
};

// An optional text in 8 bytes: absent, or present (and possibly empty).
class OptionalText {
 public:
  constexpr OptionalText() = default;
  constexpr OptionalText(std::nullopt_t) {}
  template <std::size_t N>
  OptionalText(const char (&literal)[N]) : text_(literal) {}
  OptionalText(Text text) : text_(text) {
    if (text_.bits_ == 0) text_ = Text("");
  }

  bool has_value() const { return text_.bits_ != 0; }
  explicit operator bool() const { return has_value(); }
  std::string_view operator*() const { return text_.view(); }
  std::string_view value_or(std::string_view fallback) const { return has_value() ? text_.view() : fallback; }
  // The text, or the empty text when absent.
  Text text() const { return text_; }
  void reset() { text_ = Text(); }

  friend bool operator==(const OptionalText& a, const OptionalText& b) {
    return a.has_value() == b.has_value() && *a == *b;
  }
  friend bool operator==(const OptionalText& a, std::nullopt_t) { return !a.has_value(); }

 private:
  Text text_;
};

using RowIdBytes = std::array<std::uint8_t, 16>;

// A row id or a reference to one, in 16 bytes. An id in the form the
// producer makes (lowercase 8-4-4-4-12 hexadecimal with the version-7 and
// variant digits) is kept as its 16 bytes; any other text, which only a
// graph built by hand can hold, as a Text in the second half, with the
// version digit's place cleared to tell the two apart. Two ids are equal
// exactly when their texts are; the default id is the empty text.
class RowId {
 public:
  constexpr RowId() = default;
  static RowId of_bytes(const RowIdBytes& bytes);
  static RowId of_text(Text text);
  template <std::size_t N>
  RowId(const char (&literal)[N]) : RowId(of_text(Text(literal))) {}
  // An id in the producer's form, kept as bytes; the program stops on any
  // other text, which could not be kept without its owner.
  RowId(const std::string& text);

  // Kept as bytes: the text has the producer's form.
  bool is_bytes() const { return (bytes_[6] >> 4) == 7; }
  const RowIdBytes& bytes() const { return bytes_; }
  bool empty() const { return !is_bytes() && text_view().empty(); }
  std::size_t text_size() const { return is_bytes() ? 36 : text_view().size(); }
  // The text of an id not kept as bytes (empty for one that is).
  std::string_view view() const { return is_bytes() ? std::string_view() : text_view(); }
  Text kept_text() const;
  // Writes the id's text_size() bytes at `out`; returns the end.
  char* write_text(char* out) const;
  std::string text() const;

  friend bool operator==(const RowId& a, const RowId& b) {
    if (a.is_bytes() != b.is_bytes()) return false;
    if (a.is_bytes()) return a.bytes_ == b.bytes_;
    return a.text_view() == b.text_view();
  }
  // The bytewise order of the texts (for ids kept as bytes, the order of
  // the bytes, as hexadecimal digits sort like the values they stand for).
  friend bool operator<(const RowId& a, const RowId& b) {
    if (a.is_bytes() && b.is_bytes()) return a.bytes_ < b.bytes_;
    return a.text() < b.text();
  }

 private:
  std::string_view text_view() const;
  RowIdBytes bytes_{};
};

// Whether `text` is an id in the producer's form, and its bytes.
std::optional<RowIdBytes> producer_row_id_bytes(std::string_view text);

// The 36-byte lowercase text of an id's bytes.
void write_row_id_text(const RowIdBytes& bytes, char* out);

// Hashes under the process key, for lookup tables keyed by ids.
std::uint64_t row_id_hash(const RowIdBytes& bytes);
std::uint64_t row_id_hash(const RowId& id);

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
