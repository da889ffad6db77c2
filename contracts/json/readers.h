// The value readers that record tables name: texts, booleans, unsigned
// 32-bit and JavaScript-safe integers, doubles, kind literals, lists,
// nullable wrappers, text maps and whole JSON values. Each reads from a
// parsed value (by its origin) and from request text.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/json/messages.h"
#include "contracts/json/node_access.h"
#include "contracts/json/text_reader.h"
#include "contracts/json/value.h"

namespace sarvel::json {

inline constexpr std::int64_t kJsSafeMax = 9007199254740991;  // 2^53 - 1

// The error "{} is outside the JavaScript safe-integer range".
ReadError format_js_safe_range_error(std::int64_t value);

// A JSON string, decoded; "a string".
struct StringReader {
  using value_type = std::string;
  Read<std::string> read(Value v, Origin origin) const;
  Read<std::string> read(TextReader& in) const;
};
inline constexpr StringReader string_reader{};

// A JSON string as a view of its decoded text, which lives as long as the
// document; "a string". Parsed values only: request text has no document
// to point into.
struct TextViewReader {
  using value_type = std::string_view;
  [[gnu::always_inline]] Read<std::string_view> read(Value v, Origin origin) const {
    if (v.is_string()) return detail::string_at(v.document_data(), v.node_index());
    return read_rest(v, origin);
  }
  [[gnu::always_inline]] bool try_read(Value v, Origin, std::string_view& out) const {
    if (!v.is_string()) return false;
    out = detail::string_at(v.document_data(), v.node_index());
    return true;
  }
  Read<std::string_view> read_rest(Value v, Origin origin) const;
};
inline constexpr TextViewReader text_view_reader{};

// JSON true or false; "a boolean".
struct BoolReader {
  using value_type = bool;
  [[gnu::always_inline]] Read<bool> read(Value v, Origin origin) const {
    if (v.is_bool()) return v.as_bool();
    return read_rest(v, origin);
  }
  [[gnu::always_inline]] bool try_read(Value v, Origin, bool& out) const {
    if (!v.is_bool()) return false;
    out = v.as_bool();
    return true;
  }
  Read<bool> read_rest(Value v, Origin origin) const;
  Read<bool> read(TextReader& in) const;
};
inline constexpr BoolReader bool_reader{};

// 0..4294967295. Buffered: any integer in range; a negative or larger one is
// an invalid value. Document: digits only, else "invalid number". Request
// text: an integer token in range; other integers within 64 bits are
// invalid values, any other number a type error.
struct U32Reader {
  using value_type = std::uint32_t;
  [[gnu::always_inline]] Read<std::uint32_t> read(Value v, Origin origin) const {
    std::uint32_t out;
    if (try_read(v, origin, out)) return out;
    return read_rest(v, origin);
  }
  // The common case alone, a buffered integer in range; false for every
  // other value (read() then gives the result).
  [[gnu::always_inline]] bool try_read(Value v, Origin origin, std::uint32_t& out) const {
    const detail::Node& n = v.document_data()->nodes[v.node_index()];
    if (origin != Origin::Buffered || detail::kind_of(n) != Kind::Number ||
        detail::number_class_of(n) != NumberClass::Unsigned) {
      return false;
    }
    std::uint64_t u = detail::magnitude_at(v.document_data(), v.node_index(), false);
    out = static_cast<std::uint32_t>(u);
    return u <= 0xFFFFFFFFu;
  }
  Read<std::uint32_t> read_rest(Value v, Origin origin) const;
  Read<std::uint32_t> read(TextReader& in) const;
};
inline constexpr U32Reader u32_reader{};

// A JavaScript-safe integer (-(2^53-1)..2^53-1). Buffered: any integer of
// the i64 range; document: an integer text within i64, else "invalid
// number"; then the range test.
struct JsSafeIntegerReader {
  using value_type = std::int64_t;
  // Inline for the common case, a buffered integer in range; every other
  // value, and every failure, takes read_rest.
  [[gnu::always_inline]] Read<std::int64_t> read(Value v, Origin origin) const {
    std::int64_t out;
    if (try_read(v, origin, out)) return out;
    return read_rest(v, origin);
  }
  // The common case alone; false for every other value.
  [[gnu::always_inline]] bool try_read(Value v, Origin origin, std::int64_t& out) const {
    const detail::Node& n = v.document_data()->nodes[v.node_index()];
    if (origin != Origin::Buffered || detail::kind_of(n) != Kind::Number) return false;
    NumberClass c = detail::number_class_of(n);
    if (c != NumberClass::Unsigned && c != NumberClass::Signed) return false;
    const bool negative = c == NumberClass::Signed;
    const std::uint64_t u = detail::magnitude_at(v.document_data(), v.node_index(), negative);
    // Negated unsigned: a magnitude out of range must not overflow before
    // it is refused.
    out = static_cast<std::int64_t>(negative ? 0 - u : u);
    return u <= static_cast<std::uint64_t>(kJsSafeMax);
  }
  Read<std::int64_t> read_rest(Value v, Origin origin) const;
  Read<std::int64_t> read(TextReader& in) const;
};
inline constexpr JsSafeIntegerReader js_safe_integer_reader{};

// A double. Buffered: an integer (converted) or a float; an exact-text
// number is refused as "map". Document and request text: any number text,
// the nearest double (infinity beyond the range).
struct F64Reader {
  using value_type = double;
  Read<double> read(Value v, Origin origin) const;
  Read<double> read(TextReader& in) const;
};
inline constexpr F64Reader f64_reader{};

// 1..2^64-1 written as an integer; "a nonzero u64".
struct NonzeroU64Reader {
  using value_type = std::uint64_t;
  Read<std::uint64_t> read(Value v, Origin origin) const;
  Read<std::uint64_t> read(TextReader& in) const;
};
inline constexpr NonzeroU64Reader nonzero_u64_reader{};

// A text that must equal `literal` byte for byte: "expected operation kind
// <literal>". Serves every kind check of operations and records.
struct KindLiteral {
  using value_type = std::string;
  std::string_view literal;
  Read<std::string> read(Value v, Origin origin) const;
  Read<std::string> read(TextReader& in) const;
};
constexpr KindLiteral kind_literal(std::string_view literal) { return KindLiteral{literal}; }

// The same check keeping a view of the literal itself, so the record holds
// no copy. Parsed values only.
struct KindLiteralView {
  using value_type = std::string_view;
  std::string_view literal;
  [[gnu::always_inline]] Read<std::string_view> read(Value v, Origin origin) const {
    if (v.is_string() && detail::string_at(v.document_data(), v.node_index()) == literal) return literal;
    return read_rest(v, origin);
  }
  [[gnu::always_inline]] bool try_read(Value v, Origin, std::string_view& out) const {
    if (!v.is_string() || detail::string_at(v.document_data(), v.node_index()) != literal) return false;
    out = literal;
    return true;
  }
  Read<std::string_view> read_rest(Value v, Origin origin) const;
};
constexpr KindLiteralView kind_literal_view(std::string_view literal) { return KindLiteralView{literal}; }

// A key that a producer family forbids: whatever its value (null included),
// reading it fails with `message` without looking at it. In a record table
// the key stays known, so it is refused where it stands: at its member in
// the object form, at its position in the array form.
template <class T>
struct RefusedKey {
  using value_type = T;
  std::string_view message;
  Read<T> read(Value, Origin) const { return std::unexpected(ReadError{std::string(message)}); }
};
template <class T>
constexpr RefusedKey<T> refused_key(std::string_view message) {
  return RefusedKey<T>{message};
}

// A text of at least one character: "shorter than 1 characters".
struct NonemptyTextReader {
  using value_type = std::string;
  Read<std::string> read(Value v, Origin origin) const;
  Read<std::string> read(TextReader& in) const;
};
inline constexpr NonemptyTextReader nonempty_text_reader{};

// The same check keeping a view of the decoded text. Parsed values only.
struct NonemptyTextViewReader {
  using value_type = std::string_view;
  Read<std::string_view> read(Value v, Origin origin) const;
};
inline constexpr NonemptyTextViewReader nonempty_text_view_reader{};

// Any JSON value, kept with its document.
struct AnyValueReader {
  using value_type = DocumentRef;
  Read<DocumentRef> read(Value v, Origin origin) const;
  Read<DocumentRef> read(TextReader& in) const;
};
inline constexpr AnyValueReader any_value_reader{};

// An object of texts, ordered by key; a repeated key replaces the value.
struct TextMapReader {
  using value_type = std::map<std::string, std::string>;
  Read<value_type> read(Value v, Origin origin) const;
  Read<value_type> read(TextReader& in) const;
};
inline constexpr TextMapReader text_map_reader{};

// Room reserved ahead for a list: at most what fits in 1 MiB.
constexpr std::size_t list_reservation(std::size_t length, std::size_t element_size) {
  std::size_t cap = (std::size_t{1} << 20) / (element_size ? element_size : 1);
  return length < cap ? length : cap;
}

// Room for a list of records that each span at least `min_nodes` tree
// nodes: all of a list that reads, so that it never grows, and no more
// records than the list's nodes could hold, so that a list of bare values
// reserves no more than a document of as many nodes could fill.
inline std::size_t record_list_room(Value list, std::size_t min_nodes) {
  if (!list.is_array()) return 0;
  const std::size_t nodes = list.document_data()->nodes[list.node_index()].offset - 1u;
  const std::size_t length = detail::container_size(list);
  return length < nodes / min_nodes ? length : nodes / min_nodes;
}

// The failure of a value that is not a JSON array: "a sequence".
ReadError not_a_sequence(Value v, Origin origin);

// An element reader whose values each span at least R::min_nodes tree
// nodes. A list of them reserves by record_list_room instead of the 1 MiB
// cap: a long list read whole then never grows, since a grown vector leaves
// its old blocks in the heap while the read lasts.
template <class R>
concept spans_min_nodes = requires {
  { R::min_nodes } -> std::convertible_to<std::size_t>;
};

// A JSON array of elements read by `element`; "a sequence". The first
// failing element ends the reading with its own error.
template <class R>
struct ListReader {
  using value_type = std::vector<typename R::value_type>;
  R element;

  Read<value_type> read(Value v, Origin origin) const {
    if (!v.is_array()) return std::unexpected(not_a_sequence(v, origin));
    value_type out;
    if constexpr (spans_min_nodes<R>) {
      out.reserve(record_list_room(v, R::min_nodes));
    } else {
      out.reserve(list_reservation(detail::container_size(v), sizeof(typename R::value_type)));
    }
    for (Value e : v.elements()) {
      if constexpr (has_try_read<R>) {
        typename R::value_type x;
        if (element.try_read(e, origin, x)) {
          out.push_back(x);
          continue;
        }
      }
      auto r = element.read(e, origin);
      if (!r) return std::unexpected(std::move(r.error()));
      out.push_back(std::move(*r));
    }
    return out;
  }

  Read<value_type> read(TextReader& in) const {
    if (in.peek() != '[') return std::unexpected(in.invalid_type(msg::kExpectSequence));
    if (auto d = in.enter(); !d) return std::unexpected(std::move(d.error()));
    if (auto b = in.begin_array(); !b) return std::unexpected(std::move(b.error()));
    value_type out;
    for (;;) {
      auto more = in.next_element();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      auto r = element.read(in);
      if (!r) return std::unexpected(std::move(r.error()));
      out.push_back(std::move(*r));
    }
    in.leave();
    return out;
  }
};
template <class R>
constexpr ListReader<R> list_of(R element) {
  return ListReader<R>{element};
}

// `inner`, or nothing for a JSON null.
template <class R>
struct NullableReader {
  using value_type = std::optional<typename R::value_type>;
  R inner;

  Read<value_type> read(Value v, Origin origin) const {
    if (v.is_null()) return value_type{};
    auto r = inner.read(v, origin);
    if (!r) return std::unexpected(std::move(r.error()));
    return value_type(std::move(*r));
  }
  Read<value_type> read(TextReader& in) const {
    if (in.peek() == 'n') {
      if (auto r = in.read_null(); !r) return std::unexpected(std::move(r.error()));
      return value_type{};
    }
    auto r = inner.read(in);
    if (!r) return std::unexpected(std::move(r.error()));
    return value_type(std::move(*r));
  }
};
template <class R>
constexpr NullableReader<R> nullable(R inner) {
  return NullableReader<R>{inner};
}

// The readers by the names the document families use: a buffered element,
// or (the *_value forms) a value standing directly in a document object.
inline Read<std::string> read_text(Value v) { return string_reader.read(v, Origin::Buffered); }
inline Read<bool> read_bool(Value v) { return bool_reader.read(v, Origin::Buffered); }
inline Read<std::uint32_t> read_u32(Value v) { return u32_reader.read(v, Origin::Buffered); }
inline Read<double> read_f64(Value v) { return f64_reader.read(v, Origin::Buffered); }
inline Read<std::string> read_text_value(Value v) { return string_reader.read(v, Origin::Document); }
inline Read<std::uint32_t> read_u32_value(Value v) { return u32_reader.read(v, Origin::Document); }
inline Read<double> read_f64_value(Value v) { return f64_reader.read(v, Origin::Document); }

}  // namespace sarvel::json
