// Each value reader twice, once for a parsed value by its origin and once for request text,
// grouped by the type read.
#include "contracts/json/readers.h"

#include "contracts/json/number.h"

#include <cstdlib>
#include <limits>

namespace sarvel::json {
namespace {

// Turns JSON values into C++ values, or into a ReadError that carries the message to show. Reading
// from a parsed value branches on its origin: a document number is parsed again from its text,
// while a buffered one is handled by its number class, so the same bad number can give different
// messages. Reading from request text peeks at the first character to settle the type, notes the
// offset, consumes the token and then tests its range. The read_rest methods take what the inline
// fast paths in the header leave over, so they must handle good values as well as failures.
constexpr std::uint64_t kU32Max = 4294967295u;
constexpr std::uint64_t kI64Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

std::unexpected<ReadError> type_error(Value v, Origin origin, std::string_view expected) {
  return std::unexpected(ReadError{msg::invalid_type(found_name(v, origin), expected)});
}

std::unexpected<ReadError> plain(std::string message) { return std::unexpected(ReadError{std::move(message)}); }
// Used for request text, where a failure can name its position; failures on parsed values go
// through plain and carry no offset.
std::unexpected<ReadError> at(std::size_t offset, std::string message) {
  return std::unexpected(ReadError{std::move(message), offset});
}

// Both bounds are inclusive: 9007199254740991 passes and 9007199254740992 fails. The error has no
// offset, so a caller reading request text must add it.
inline Read<std::int64_t> js_safe(std::int64_t v) {
  if (v < -kJsSafeMax || v > kJsSafeMax) return std::unexpected(format_js_safe_range_error(v));
  return v;
}

// Subtracting in unsigned arithmetic avoids signed overflow for 2^63, whose negation is the lowest
// int64 but which has no positive int64 form. For 5 the difference is 2^64 - 5, which converts to
// -5. Above 2^63 the sign would come out wrong, so callers must keep the magnitude within that.
std::int64_t negate(std::uint64_t magnitude) { return static_cast<std::int64_t>(static_cast<std::uint64_t>(0) - magnitude); }

}  // namespace

// Shared with the ListReader template in the header, which cannot reach type_error in the unnamed
// namespace.
ReadError not_a_sequence(Value v, Origin origin) {
  return ReadError{msg::invalid_type(found_name(v, origin), msg::kExpectSequence)};
}

ReadError format_js_safe_range_error(std::int64_t value) { return ReadError{msg::js_safe_range(value)}; }

// ---- texts and booleans ----

Read<std::string_view> TextViewReader::read_rest(Value v, Origin origin) const {
  if (!v.is_string()) return type_error(v, origin, msg::kExpectString);
  return v.as_string();
}
Read<std::string> StringReader::read(Value v, Origin origin) const {
  auto s = text_view_reader.read(v, origin);
  if (!s) return std::unexpected(std::move(s.error()));
  // The view points into the document's text; copying it lets the result outlive the document.
  return std::string(*s);
}
Read<std::string> StringReader::read(TextReader& in) const {
  if (in.peek() != '"') return std::unexpected(in.invalid_type(msg::kExpectString));
  return in.read_string();
}

Read<bool> BoolReader::read_rest(Value v, Origin origin) const {
  if (!v.is_bool()) return type_error(v, origin, msg::kExpectBool);
  return v.as_bool();
}
Read<bool> BoolReader::read(TextReader& in) const {
  char c = in.peek();
  // The first character only settles the type; the rest of the word is left to read_bool.
  if (c != 't' && c != 'f') return std::unexpected(in.invalid_type(msg::kExpectBool));
  return in.read_bool();
}

// ---- unsigned 32-bit ----

Read<std::uint32_t> U32Reader::read_rest(Value v, Origin origin) const {
  if (!v.is_number()) return type_error(v, origin, msg::kExpectU32);
  if (origin == Origin::Document) {
    // Document numbers must be plain digits, so 4294967296 and -1 both give the bare "invalid
    // number", whereas the buffered branch below names the value it found.
    auto x = parse_digits_u64(v.number_text());
    if (!x || *x > kU32Max) return plain(std::string(msg::kInvalidNumber));
    return static_cast<std::uint32_t>(*x);
  }
  switch (v.number_class()) {
    case NumberClass::Unsigned:
      if (v.as_unsigned() > kU32Max) return plain(msg::invalid_value(found_name(v, origin), msg::kExpectU32));
      return static_cast<std::uint32_t>(v.as_unsigned());
    case NumberClass::Signed:
      // A signed zero still counts as 0; any other signed value is negative and out of range.
      if (v.as_signed() == 0) return 0u;
      return plain(msg::invalid_value(found_name(v, origin), msg::kExpectU32));
    case NumberClass::Wide: return plain(msg::invalid_value(found_name(v, origin), msg::kExpectU32));
    // Float and ExactText end here: they are the wrong type, not an integer out of range.
    default: return type_error(v, origin, msg::kExpectU32);
  }
}
Read<std::uint32_t> U32Reader::read(TextReader& in) const {
  char c = in.peek();
  if (!(c == '-' || (c >= '0' && c <= '9'))) return std::unexpected(in.invalid_type(msg::kExpectU32));
  // Taken before read_number consumes the token, so that range errors point at the number's start
  // and not past its end.
  std::size_t start = in.offset();
  auto t = in.read_number();
  if (!t) return std::unexpected(std::move(t.error()));
  // Must come before the magnitude is used, since the tests below rely on an integer that fits 64
  // bits.
  if (!t->is_integer_text || !t->fits_64) return at(start, msg::invalid_type(msg::kFoundNumber, msg::kExpectU32));
  if (t->negative) {
    if (t->magnitude == 0) return 0u;
    return at(start, msg::invalid_value(msg::found_integer(negate(t->magnitude)), msg::kExpectU32));
  }
  if (t->magnitude > kU32Max) return at(start, msg::invalid_value(msg::found_integer(t->magnitude), msg::kExpectU32));
  return static_cast<std::uint32_t>(t->magnitude);
}

// ---- JavaScript-safe integers ----

Read<std::int64_t> JsSafeIntegerReader::read_rest(Value v, Origin origin) const {
  if (!v.is_number()) return type_error(v, origin, msg::kExpectI64);
  if (origin == Origin::Document) {
    std::string_view t = v.number_text();
    bool negative = t[0] == '-';
    std::string_view d = negative ? t.substr(1) : t;
    auto m = parse_digits_u64(d);
    // A negative number may have a magnitude one larger. So -9223372036854775808 passes here and
    // is then refused by js_safe with the safe-range message, while 9223372036854775808 is already
    // an "invalid number". The sum is unsigned and cannot overflow.
    if (!m || *m > kI64Max + (negative ? 1 : 0)) return plain(std::string(msg::kInvalidNumber));
    return js_safe(negative ? negate(*m) : static_cast<std::int64_t>(*m));
  }
  switch (v.number_class()) {
    case NumberClass::Unsigned:
      // Tested before the cast, which would turn 2^63 into a negative number and make the range
      // message show the wrong value.
      if (v.as_unsigned() > kI64Max) return plain(msg::invalid_value(found_name(v, origin), msg::kExpectI64));
      return js_safe(static_cast<std::int64_t>(v.as_unsigned()));
    case NumberClass::Signed: return js_safe(v.as_signed());
    case NumberClass::Wide: return plain(msg::wide_integer(v.number_text()));
    default: return type_error(v, origin, msg::kExpectI64);
  }
}
Read<std::int64_t> JsSafeIntegerReader::read(TextReader& in) const {
  char c = in.peek();
  if (!(c == '-' || (c >= '0' && c <= '9'))) return std::unexpected(in.invalid_type(msg::kExpectI64));
  std::size_t start = in.offset();
  auto t = in.read_number();
  if (!t) return std::unexpected(std::move(t.error()));
  if (!t->is_integer_text || !t->fits_64) return at(start, msg::invalid_type(msg::kFoundNumber, msg::kExpectI64));
  if (!t->negative && t->magnitude > kI64Max) {
    return at(start, msg::invalid_value(msg::found_integer(t->magnitude), msg::kExpectI64));
  }
  auto r = js_safe(t->negative ? negate(t->magnitude) : static_cast<std::int64_t>(t->magnitude));
  // js_safe knows nothing of the text position, so the offset is filled in here.
  if (!r) r.error().offset = start;
  return r;
}

// ---- doubles ----

Read<double> F64Reader::read(Value v, Origin origin) const {
  if (!v.is_number()) return type_error(v, origin, msg::kExpectF64);
  if (origin == Origin::Document) return nearest_double(v.number_text());
  switch (v.number_class()) {
    // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
    case NumberClass::Unsigned: return static_cast<double>(v.as_unsigned());
    case NumberClass::Signed: return static_cast<double>(v.as_signed());
    case NumberClass::Float: return v.as_float();
    case NumberClass::Wide: return plain(msg::wide_integer(v.number_text()));
    case NumberClass::ExactText: break;
  }
  return type_error(v, origin, msg::kExpectF64);
}
Read<double> F64Reader::read(TextReader& in) const {
  char c = in.peek();
  if (!(c == '-' || (c >= '0' && c <= '9'))) return std::unexpected(in.invalid_type(msg::kExpectF64));
  auto t = in.read_number();
  if (!t) return std::unexpected(std::move(t.error()));
  // Neither is_integer_text nor fits_64 is tested, because fractions and long digit runs are valid
  // doubles too.
  return nearest_double(t->text);
}

// ---- nonzero unsigned 64-bit ----

Read<std::uint64_t> NonzeroU64Reader::read(Value v, Origin origin) const {
  if (!v.is_number()) return type_error(v, origin, msg::kExpectNonzeroU64);
  if (origin == Origin::Document) {
    auto x = parse_digits_u64(v.number_text());
    if (!x) return plain(std::string(msg::kInvalidNumber));
    if (*x == 0) return plain(msg::invalid_value(msg::found_integer(*x), msg::kExpectNonzeroU64));
    return *x;
  }
  switch (v.number_class()) {
    case NumberClass::Unsigned:
      if (v.as_unsigned() == 0) return plain(msg::invalid_value(found_name(v, origin), msg::kExpectNonzeroU64));
      return v.as_unsigned();
    // No zero test is needed as in U32Reader: negative values and a signed zero both lie outside
    // 1..2^64-1.
    case NumberClass::Signed:
    case NumberClass::Wide: return plain(msg::invalid_value(found_name(v, origin), msg::kExpectNonzeroU64));
    default: return type_error(v, origin, msg::kExpectNonzeroU64);
  }
}
Read<std::uint64_t> NonzeroU64Reader::read(TextReader& in) const {
  char c = in.peek();
  if (!(c == '-' || (c >= '0' && c <= '9'))) return std::unexpected(in.invalid_type(msg::kExpectNonzeroU64));
  std::size_t start = in.offset();
  auto t = in.read_number();
  if (!t) return std::unexpected(std::move(t.error()));
  if (!t->is_integer_text || !t->fits_64) {
    return at(start, msg::invalid_type(msg::kFoundNumber, msg::kExpectNonzeroU64));
  }
  if (t->negative) {
    // A negative zero is refused here as well, and is reported as 0.
    return at(start, msg::invalid_value(msg::found_integer(negate(t->magnitude)), msg::kExpectNonzeroU64));
  }
  if (t->magnitude == 0) return at(start, msg::invalid_value(msg::found_integer(t->magnitude), msg::kExpectNonzeroU64));
  return t->magnitude;
}

// ---- kind literals and non-empty texts ----

Read<std::string_view> KindLiteralView::read_rest(Value v, Origin origin) const {
  if (!v.is_string()) return type_error(v, origin, msg::kExpectString);
  if (v.as_string() != literal) return plain(msg::wrong_kind(literal));
  // Returns the literal, not the equal text in the document, so the view depends on the literal's
  // storage and not on the document.
  return literal;
}
Read<std::string> KindLiteral::read(Value v, Origin origin) const {
  auto s = kind_literal_view(literal).read(v, origin);
  if (!s) return std::unexpected(std::move(s.error()));
  return std::string(*s);
}
Read<std::string> KindLiteral::read(TextReader& in) const {
  // The comma fixes the order: peek runs first, so the offset is that of the text's opening quote.
  std::size_t start = (in.peek(), in.offset());
  auto s = string_reader.read(in);
  if (!s) return s;
  if (*s != literal) return at(start, msg::wrong_kind(literal));
  return s;
}

namespace {
// Looks for a UTF-8 byte that starts a character, meaning one whose top two bits are not 10. For
// C3 A9 the first byte already answers true; an empty text, or one of continuation bytes alone,
// gives false.
bool has_a_character(std::string_view s) {
  for (char c : s) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) return true;
  }
  return false;
}
}  // namespace

Read<std::string_view> NonemptyTextViewReader::read(Value v, Origin origin) const {
  auto s = text_view_reader.read(v, origin);
  // A failed read skips this test and is returned unchanged below.
  if (s && !has_a_character(*s)) return plain(std::string(msg::kShorterThanOne));
  return s;
}
Read<std::string> NonemptyTextReader::read(Value v, Origin origin) const {
  auto s = nonempty_text_view_reader.read(v, origin);
  if (!s) return std::unexpected(std::move(s.error()));
  return std::string(*s);
}
Read<std::string> NonemptyTextReader::read(TextReader& in) const {
  std::size_t start = (in.peek(), in.offset());
  auto s = string_reader.read(in);
  if (s && !has_a_character(*s)) return at(start, std::string(msg::kShorterThanOne));
  return s;
}

// ---- whole values and text maps ----

Read<DocumentRef> AnyValueReader::read(Value v, Origin) const { return retain(v); }
Read<DocumentRef> AnyValueReader::read(TextReader& in) const {
  auto doc = in.parse_value();
  if (!doc) return std::unexpected(std::move(doc.error()));
  // Node 0 is the root of the document just parsed.
  return DocumentRef(doc->data(), 0);
}

Read<TextMapReader::value_type> TextMapReader::read(Value v, Origin origin) const {
  if (!v.is_object()) return type_error(v, origin, msg::kExpectMap);
  value_type out;
  for (Member m : v.members()) {
    if (!m.value.is_string()) return type_error(m.value, origin, msg::kExpectString);
    // Key and value are copied out of the document. With {"a":"1","a":"2"} the later member wins
    // and "a" maps to "2".
    out.insert_or_assign(std::string(m.key), std::string(m.value.as_string()));
  }
  return out;
}
Read<TextMapReader::value_type> TextMapReader::read(TextReader& in) const {
  if (in.peek() != '{') return std::unexpected(in.invalid_type(msg::kExpectMap));
  // Paired with the leave after the loop, which only a complete read reaches; every failure
  // returns at once.
  if (auto d = in.enter(); !d) return std::unexpected(std::move(d.error()));
  if (auto b = in.begin_object(); !b) return std::unexpected(std::move(b.error()));
  value_type out;
  for (;;) {
    auto key = in.next_key();
    if (!key) return std::unexpected(std::move(key.error()));
    // Two layers are tested: the outer one says whether reading the key failed, the inner one is
    // empty once the object has closed.
    if (!*key) break;
    auto value = string_reader.read(in);
    if (!value) return std::unexpected(std::move(value.error()));
    out.insert_or_assign(std::move(**key), std::move(*value));
  }
  in.leave();
  return out;
}

}  // namespace sarvel::json
