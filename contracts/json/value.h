// The parsed JSON value tree: one compact, immutable array of nodes that
// keeps object member order and the exact text of every number. Strings and
// number texts are views into the parsed text unless a string had escapes.
//
// Objects hold each member name once: a name repeated in the text keeps the
// place of its first occurrence and the value of its last.
//
// Usage:
//   auto doc = json::parse_document(text);          // text must outlive doc
//   if (!doc) return doc.error();                    // JsonError with line/column
//   for (json::Member m : doc->root().members()) { m.key; m.value.kind(); }
#pragma once

#include <cstddef>
#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/contract_error.h"
#include "contracts/json/scan.h"

namespace sarvel::json {

enum class Kind : std::uint8_t { Null, False, True, Number, String, Array, Object };

// How a number text is held once classified (done once, while parsing):
// a run of digits that fits 64 bits unsigned; a minus sign and digits that
// fit 64 bits signed (-0 included, as zero); an integer that needs more than
// 64 but at most 128 bits (a buffered element holding one fails); a text
// that is exactly the shortest or the plain form of a finite double; or any
// other text, which no numeric reader of a buffered element accepts.
enum class NumberClass : std::uint8_t { Unsigned, Signed, Wide, Float, ExactText };

namespace detail {
struct Node;
struct DocumentData;
}  // namespace detail

class Value;

struct Member;

// Forward iteration over the elements of an array.
class ElementIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  ElementIterator() = default;
  ElementIterator(const detail::DocumentData* doc, std::uint32_t index) : doc_(doc), index_(index) {}
  Value operator*() const;
  ElementIterator& operator++();
  ElementIterator operator++(int) {
    ElementIterator t = *this;
    ++*this;
    return t;
  }
  bool operator==(const ElementIterator& o) const { return index_ == o.index_; }

 private:
  const detail::DocumentData* doc_ = nullptr;
  std::uint32_t index_ = 0;
};

// Forward iteration over the members of an object, in document order.
class MemberIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Member;
  using difference_type = std::ptrdiff_t;
  MemberIterator() = default;
  MemberIterator(const detail::DocumentData* doc, std::uint32_t index) : doc_(doc), index_(index) {}
  Member operator*() const;
  MemberIterator& operator++();
  MemberIterator operator++(int) {
    MemberIterator t = *this;
    ++*this;
    return t;
  }
  bool operator==(const MemberIterator& o) const { return index_ == o.index_; }

 private:
  const detail::DocumentData* doc_ = nullptr;
  std::uint32_t index_ = 0;
};

template <class It>
struct Range {
  It first;
  It last;
  It begin() const { return first; }
  It end() const { return last; }
};

// A read-only view of one value of a Document. Cheap to copy; valid while
// the Document (or a DocumentRef of it) lives.
class Value {
 public:
  Value() = default;

  Kind kind() const;
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::False || kind() == Kind::True; }
  bool is_number() const { return kind() == Kind::Number; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  // Preconditions: the value has the kind the accessor names.
  bool as_bool() const { return kind() == Kind::True; }
  std::string_view as_string() const;      // decoded text
  std::string_view number_text() const;    // exact text as written
  NumberClass number_class() const;
  std::uint64_t as_unsigned() const;       // NumberClass::Unsigned
  std::int64_t as_signed() const;          // NumberClass::Signed
  double as_float() const;                 // NumberClass::Float

  // Elements of an array or members of an object.
  std::size_t size() const;
  Range<ElementIterator> elements() const;
  Range<MemberIterator> members() const;
  // The member named `key`, if any (a linear walk).
  std::optional<Value> find(std::string_view key) const;

  // True when an integer of more than 64 bits (NumberClass::Wide) lies
  // anywhere in this value; found in constant time.
  bool holds_wide_integer() const;
  // True when the text repeated a member name in this object (the tree
  // holds the name once).
  bool had_repeated_key() const;

  bool operator==(const Value& o) const { return doc_ == o.doc_ && index_ == o.index_; }

  // Internal.
  Value(const detail::DocumentData* doc, std::uint32_t index) : doc_(doc), index_(index) {}
  const detail::DocumentData* document_data() const { return doc_; }
  std::uint32_t node_index() const { return index_; }

 private:
  const detail::Node& node() const;
  std::string_view long_number_text() const;
  const detail::DocumentData* doc_ = nullptr;
  std::uint32_t index_ = 0;
};

struct Member {
  std::string_view key;
  Value value;
};

struct ParseOptions {
  // A document with this many or more nested arrays and objects is refused
  // with "recursion limit exceeded".
  std::size_t nesting_limit = 128;
};

// A parsed document. Move-only; shares its storage with the DocumentRefs
// taken from it, so views stay valid while any of them lives.
class Document {
 public:
  Document() = default;
  Value root() const;
  // The text the document was parsed from.
  std::string_view text() const;
  bool empty() const { return data_ == nullptr; }

  // Internal.
  explicit Document(std::shared_ptr<const detail::DocumentData> data, std::uint32_t root = 0)
      : data_(std::move(data)), root_(root) {}
  const std::shared_ptr<const detail::DocumentData>& data() const { return data_; }

 private:
  std::shared_ptr<const detail::DocumentData> data_;
  std::uint32_t root_ = 0;  // a document may be one value of a larger tree
};

// A value that keeps its document alive: what a record member of type "any
// JSON value" holds.
class DocumentRef {
 public:
  DocumentRef() = default;
  DocumentRef(std::shared_ptr<const detail::DocumentData> data, std::uint32_t index)
      : data_(std::move(data)), index_(index) {}
  Value value() const { return Value(data_.get(), index_); }
  bool empty() const { return data_ == nullptr; }

 private:
  std::shared_ptr<const detail::DocumentData> data_;
  std::uint32_t index_ = 0;
};

// Keeps `v`'s document alive in the result.
DocumentRef retain(Value v);

// Frees the nodes of `v`'s document once only views into its text and
// decoded strings are still read (a typed value read from it): the text
// and the decoded strings stay. No Value of the document may be used after.
void release_nodes(Value v);

// Parses the whole of `text` (which must outlive the result) as one JSON
// value; only JSON white space may follow it. Texts of 4 GiB or more are
// refused. Errors carry the syntax texts of scan.h and the position.
std::expected<Document, JsonError> parse_document(std::string_view text, ParseOptions options = {});

// The same, taking the text over: the document owns it.
std::expected<Document, JsonError> parse_owned_document(std::string text, ParseOptions options = {});

// Parses the one value that starts at `pos` (white space before it is
// skipped) and stops after it; `end` receives the offset past the value.
std::expected<Document, ScanFailure> parse_value_at(std::string_view text, std::size_t pos, std::size_t& end,
                                                    ParseOptions options = {});

// The structural limits of a request, applied while its tree is built, in
// the order a plain walk of the text meets them: the depth when a value is
// entered, then its node; a key's node before its text; a number that is
// not a 64-bit integer as two more nodes (an object of one member, one
// level deeper).
struct CountedLimits {
  std::uint64_t node_limit;
  std::uint64_t depth_limit;  // the top-level value is at depth 1
};

enum class CountedStop : std::uint8_t { Syntax, NodeLimit, DepthLimit };

struct CountedFailure {
  CountedStop stop;
  ScanFailure failure;  // where and why, when stop is Syntax
};

// Parses the whole of `text` within `limits`, so a request is checked and
// its tree built in one pass. The values directly inside the top-level
// value can then be taken out with value_at.
std::expected<Document, CountedFailure> parse_counted_document(std::string_view text, CountedLimits limits);

// The element or member value of `whole`'s top-level value that starts at
// byte `pos` of its text, as a document of its own (sharing the tree);
// `end` receives the offset past it. Nothing when there is none, when the
// value is short (under 64 bytes of text: parse it again), or when `whole`
// did not come from parse_counted_document.
std::optional<Document> value_at(const Document& whole, std::size_t pos, std::size_t& end);

}  // namespace sarvel::json

// The accessors the typed readers call for every value, inline: they are
// a load or two each.
#include "contracts/json/value_data.h"

namespace sarvel::json {

inline const detail::Node& Value::node() const { return doc_->nodes[index_]; }
inline Kind Value::kind() const { return detail::kind_of(node()); }

namespace detail {
// The decoded text of the string node `n` of `doc`: it reads only the text
// and the arena, so a copy of the node serves once the nodes are released.
inline std::string_view string_text(const DocumentData& doc, const Node& n) {
  std::size_t pos = n.offset;
  std::size_t len = extra_of(n);
  if (n.head & kLongString) [[unlikely]] {
    std::uint32_t record[2];
    std::memcpy(record, doc.arena.data() + n.offset, sizeof record);
    pos = record[0];
    len = record[1];
  }
  if (n.head & kInArena) return std::string_view(doc.arena).substr(pos, len);
  return doc.text.substr(pos, len);
}
}  // namespace detail

inline std::string_view Value::as_string() const { return detail::string_text(*doc_, node()); }

inline std::string_view Value::number_text() const {
  const detail::Node& n = node();
  std::uint32_t len = detail::extra_of(n);
  if (len == detail::kExtraFull) [[unlikely]] return long_number_text();
  return doc_->text.substr(n.offset, len);
}

inline NumberClass Value::number_class() const {
  return static_cast<NumberClass>((node().head & detail::kClassMask) >> detail::kClassShift);
}

namespace detail {
// The value of a run of decimal digits that fits 64 bits, eight digits at
// a time (the bytes of eight ASCII digits, little-endian, folded pairwise).
inline std::uint64_t digits_value(std::string_view t) {
  std::uint64_t v = 0;
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= t.size(); i += 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, t.data() + i, 8);
      chunk -= 0x3030303030303030ULL;
      chunk = (chunk * 10) + (chunk >> 8);
      chunk = (((chunk & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
               (((chunk >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
              32;
      v = v * 100000000ULL + chunk;
    }
  }
  for (; i < t.size(); ++i) v = v * 10 + static_cast<std::uint64_t>(t[i] - '0');
  return v;
}
}  // namespace detail

// Integer values are worked out again from the text, which the
// classification has already proven to hold them exactly.
inline std::uint64_t Value::as_unsigned() const { return detail::digits_value(number_text()); }
inline std::int64_t Value::as_signed() const {
  std::uint64_t v = detail::digits_value(number_text().substr(1));
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(0) - v);
}

inline Range<ElementIterator> Value::elements() const {
  std::uint32_t end = is_array() ? index_ + node().offset : index_ + 1;
  return {ElementIterator(doc_, index_ + 1), ElementIterator(doc_, end)};
}
inline Range<MemberIterator> Value::members() const {
  std::uint32_t end = is_object() ? index_ + node().offset : index_ + 1;
  return {MemberIterator(doc_, index_ + 1), MemberIterator(doc_, end)};
}

inline bool Value::holds_wide_integer() const { return (node().head & detail::kHoldsWide) != 0; }

inline Value ElementIterator::operator*() const { return Value(doc_, index_); }
inline ElementIterator& ElementIterator::operator++() {
  index_ += detail::subtree_size(doc_->nodes[index_]);
  return *this;
}

inline Member MemberIterator::operator*() const {
  Value key(doc_, index_);
  return Member{key.as_string(), Value(doc_, index_ + 1)};
}
inline MemberIterator& MemberIterator::operator++() {
  index_ += 1 + detail::subtree_size(doc_->nodes[index_ + 1]);
  return *this;
}

}  // namespace sarvel::json
