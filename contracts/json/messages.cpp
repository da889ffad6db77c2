// The failure texts assembled, the escaped form of a found string (unprintable and combining
// code points as \u{..}) and the names of found values by origin.
#include "contracts/json/messages.h"

#include <cstdio>

#include "contracts/json/number.h"
#include "contracts/json/value.h"

namespace sarvel::json {
namespace msg {
namespace {

// Sums the sizes first so that the result needs one allocation. The parts are only views; a
// temporary such as std::to_string(count) in the caller's braces lives until the full expression
// ends, which covers this call.
std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t n = 0;
  for (auto p : parts) n += p.size();
  std::string out;
  out.reserve(n);
  for (auto p : parts) out.append(p);
  return out;
}

// Decodes one UTF-8 sequence at `i` (the text is valid UTF-8 when it comes
// from JSON; a bad byte is taken as U+FFFD).
char32_t next_code_point(std::string_view s, std::size_t& i) {
  // char may be signed, and a byte such as 0xE2 would then compare as negative, so bytes are
  // widened as unsigned.
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  // The lead byte gives the length; a stray continuation byte (0x80 to 0xBF) falls through to 1
  // and is treated as bad below.
  std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (n == 1 || i + n > s.size()) {
    // A stray or cut-off sequence still advances one byte, which keeps the caller's loop moving.
    ++i;
    return 0xFFFD;
  }
  // The shift leaves just the payload bits of the lead byte: for three bytes 0x7F >> 3 is 0x0F.
  // Thus E2 82 AC gives 0x2, then 0x82, then 0x20AC.
  char32_t cp = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so the byte that broke the sequence is decoded again on its
      // own.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  i += n;
  return cp;
}

// Both ends are inclusive.
bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

// Marks that extend the grapheme before them (the common blocks).
bool is_combining(char32_t c) {
  return in(c, 0x0300, 0x036F) || in(c, 0x0483, 0x0489) || in(c, 0x0591, 0x05BD) || in(c, 0x0610, 0x061A) ||
         in(c, 0x064B, 0x065F) || c == 0x0670 || in(c, 0x06D6, 0x06DC) || in(c, 0x0900, 0x0903) ||
         in(c, 0x093A, 0x094F) || in(c, 0x1AB0, 0x1AFF) || in(c, 0x1DC0, 0x1DFF) || c == 0x200C ||
         in(c, 0x20D0, 0x20FF) || in(c, 0x302A, 0x302F) || in(c, 0x3099, 0x309A) || in(c, 0xFE00, 0xFE0F) ||
         in(c, 0xFE20, 0xFE2F) || in(c, 0x1F3FB, 0x1F3FF) || in(c, 0xE0020, 0xE007F) || in(c, 0xE0100, 0xE01EF);
}

// Control, format, private-use, separator (other than the blank) and
// noncharacter code points.
bool is_unprintable(char32_t c) {
  // The blank, 0x20, is just outside the first range and stays printable.
  if (c < 0x20 || in(c, 0x7F, 0x9F)) return true;
  if (c == 0xA0 || c == 0xAD || c == 0x1680 || in(c, 0x2000, 0x200F) || in(c, 0x2028, 0x202F) ||
      in(c, 0x205F, 0x206F) || c == 0x3000 || c == 0xFEFF || in(c, 0xFFF9, 0xFFFB)) {
    return true;
  }
  if (in(c, 0x0600, 0x0605) || c == 0x061C || c == 0x06DD || c == 0x070F || c == 0x180E) return true;
  // The second test takes in planes 15 and 16 and any larger value the decoder can produce.
  if (in(c, 0xE000, 0xF8FF) || c >= 0xF0000) return true;
  // The mask ignores the plane and the lowest bit, so it catches the last two code points of each
  // plane: 0xFFFE, 0xFFFF, 0x1FFFE, 0x1FFFF and so on.
  if (in(c, 0xFDD0, 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return true;
  return false;
}

}  // namespace

// One and two words have their own wording; three or more get the list form. An empty span would
// yield a bare "one of ", so unknown_field and unknown_variant handle that case before calling.
std::string backtick_list(std::span<const std::string_view> words) {
  std::string out;
  if (words.size() == 1) return concat({"`", words[0], "`"});
  if (words.size() == 2) return concat({"`", words[0], "` or `", words[1], "`"});
  out = "one of ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) out.append(", ");
    out.append("`").append(words[i]).append("`");
  }
  return out;
}

std::string unknown_field(std::string_view key, std::span<const std::string_view> keys) {
  if (keys.empty()) return concat({"unknown field `", key, "`, there are no fields"});
  return concat({"unknown field `", key, "`, expected ", backtick_list(keys)});
}
std::string duplicate_field(std::string_view key) { return concat({"duplicate field `", key, "`"}); }
std::string missing_field(std::string_view key) { return concat({"missing field `", key, "`"}); }
std::string invalid_length(std::uint64_t count, std::string_view expected) {
  return concat({"invalid length ", std::to_string(count), ", expected ", expected});
}
std::string invalid_type(std::string_view found, std::string_view expected) {
  return concat({"invalid type: ", found, ", expected ", expected});
}
std::string invalid_value(std::string_view found, std::string_view expected) {
  return concat({"invalid value: ", found, ", expected ", expected});
}
std::string no_variant(std::string_view union_name) {
  return concat({"data did not match any variant of untagged enum ", union_name});
}
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  if (names.empty()) return concat({"unknown variant `", name, "`, there are no variants"});
  return concat({"unknown variant `", name, "`, expected ", backtick_list(names)});
}
std::string wrong_kind(std::string_view literal) { return concat({"expected operation kind ", literal}); }
// Only words the failure; the range test belongs to the caller.
std::string js_safe_range(std::int64_t value) {
  return concat({std::to_string(value), " is outside the JavaScript safe-integer range"});
}
// Takes the digits as text because the number may not fit 64 bits. The leading minus alone decides
// between i128 and u128.
std::string wide_integer(std::string_view digits) {
  bool negative = !digits.empty() && digits[0] == '-';
  return concat({"invalid type: integer `", digits, negative ? "` as i128" : "` as u128", ", expected any value"});
}

std::string record_description(std::string_view type_name) { return concat({"struct ", type_name}); }
std::string record_length_description(std::string_view type_name, std::size_t key_count) {
  return concat(
      {"struct ", type_name, " with ", std::to_string(key_count), key_count == 1 ? " element" : " elements"});
}
std::string sequence_length_description(std::size_t count) {
  return concat({std::to_string(count), count == 1 ? " element in sequence" : " elements in sequence"});
}

// Walks the text by code point, escaping quotes, backslashes and invisible or combining characters
// so that the message shows them. Escapes can outgrow the reserve, which covers the plain text and
// its wrapper.
std::string found_string(std::string_view text) {
  std::string out = "string \"";
  out.reserve(text.size() + 10);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    char32_t c = next_code_point(text, i);
    switch (c) {
      // continue goes on with the while loop, not the switch; i has already moved past the
      // character.
      case '"': out.append("\\\""); continue;
      case '\\': out.append("\\\\"); continue;
      case '\t': out.append("\\t"); continue;
      case '\r': out.append("\\r"); continue;
      case '\n': out.append("\\n"); continue;
      case 0: out.append("\\0"); continue;
      default: break;
    }
    if (is_unprintable(c) || is_combining(c)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
      out.append(buf);
    } else {
      // Copies the source bytes, not the decoded value, so a bad byte decoded as U+FFFD appears as
      // it was in the input.
      out.append(text.substr(start, i - start));
    }
  }
  out.push_back('"');
  return out;
}
std::string found_integer(std::uint64_t value) { return concat({"integer `", std::to_string(value), "`"}); }
std::string found_integer(std::int64_t value) { return concat({"integer `", std::to_string(value), "`"}); }
std::string found_float(double value) { return concat({"floating point `", shortest_form(value), "`"}); }
std::string found_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

}  // namespace msg

// Strings and booleans show their content, while null, arrays and objects give only their kind.
// Numbers leave the switch, since their name depends on the origin.
std::string found_name(Value v, Origin origin) {
  switch (v.kind()) {
    case Kind::Null: return std::string(msg::kFoundNull);
    case Kind::False: return msg::found_bool(false);
    case Kind::True: return msg::found_bool(true);
    case Kind::String: return msg::found_string(v.as_string());
    case Kind::Array: return std::string(msg::kFoundSequence);
    case Kind::Object: return std::string(msg::kFoundMap);
    case Kind::Number: break;
  }
  // Must come before the class is examined: a number read directly from a document is called just
  // "number", whatever its value.
  if (origin == Origin::Document) return std::string(msg::kFoundNumber);
  switch (v.number_class()) {
    case NumberClass::Unsigned: return msg::found_integer(v.as_unsigned());
    case NumberClass::Signed: return msg::found_integer(v.as_signed());
    // Uses the number's own text, as no 64-bit accessor could hold it.
    case NumberClass::Wide: return std::string("integer `").append(v.number_text()).append("`");
    case NumberClass::Float: return msg::found_float(v.as_float());
    case NumberClass::ExactText: break;
  }
  // A buffered number kept as exact text is named a map, in line with read_enum_index, which
  // treats it as an object of one member.
  return std::string(msg::kFoundMap);
}

}  // namespace sarvel::json
