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
#include <cstdint>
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
  explicit Document(std::shared_ptr<const detail::DocumentData> data) : data_(std::move(data)) {}
  const std::shared_ptr<const detail::DocumentData>& data() const { return data_; }

 private:
  std::shared_ptr<const detail::DocumentData> data_;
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

}  // namespace sarvel::json
