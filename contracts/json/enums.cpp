// Reading an enum's word from a parsed value and from request text: a string, or an object of
// one key whose value is null.
#include "contracts/json/enums.h"

namespace sarvel::json {

// The comparison is exact, case included, and the first match wins. The returned index doubles as
// the enum's numeric value, and a miss lists the whole table in its message.
Read<std::size_t> match_enum_word(std::string_view name, std::span<const std::string_view> words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == name) return i;
  }
  return std::unexpected(ReadError{msg::unknown_variant(name, words)});
}

// The key is matched before its value is looked at, so an unknown word is reported even when the
// value is also not null.
Read<std::size_t> read_enum_index(Value v, Origin origin, std::span<const std::string_view> words) {
  if (v.is_string()) return match_enum_word(v.as_string(), words);
  if (v.is_object()) {
    if (v.size() != 1) return std::unexpected(ReadError{msg::invalid_value(msg::kFoundMap, msg::kExpectSingleKey)});
    // The size test above guarantees that begin() points at a member.
    Member m = *v.members().begin();
    auto i = match_enum_word(m.key, words);
    if (!i) return i;
    if (!m.value.is_null()) {
      return std::unexpected(ReadError{msg::invalid_type(found_name(m.value, origin), msg::kExpectUnit)});
    }
    return i;
  }
  // A number a buffered element keeps as text stands for an object of one
  // member, whose name matches no word.
  if (origin == Origin::Buffered && v.is_number() && v.number_class() == NumberClass::ExactText) {
    return match_enum_word(v.number_text(), words);
  }
  return std::unexpected(ReadError{msg::invalid_type(found_name(v, origin), msg::kExpectEnum)});
}

Read<std::size_t> read_enum_index(TextReader& in, std::span<const std::string_view> words) {
  char c = in.peek();
  // Kept because an object with no key or with a second key is reported at the start of the value,
  // not where reading stopped.
  std::size_t start = in.offset();
  if (c == '"') {
    auto s = in.read_string();
    if (!s) return std::unexpected(std::move(s.error()));
    auto i = match_enum_word(*s, words);
    // match_enum_word knows no position, so its error gets one here.
    if (!i) i.error().offset = start;
    return i;
  }
  if (c != '{') return std::unexpected(in.invalid_type(msg::kExpectEnum));
  if (auto d = in.enter(); !d) return std::unexpected(std::move(d.error()));
  if (auto b = in.begin_object(); !b) return std::unexpected(std::move(b.error()));
  auto key = in.next_key();
  if (!key) return std::unexpected(std::move(key.error()));
  if (!*key) return std::unexpected(in.error_at(start, msg::invalid_value(msg::kFoundMap, msg::kExpectSingleKey)));
  auto i = match_enum_word(**key, words);
  if (!i) {
    // Inside an object the wrong word is the key, so the error points there and not at the brace.
    i.error().offset = in.key_offset();
    return i;
  }
  // Peeking first makes another kind of value fail as a type error that expects unit, before
  // read_null is tried.
  if (in.peek() != 'n') return std::unexpected(in.invalid_type(msg::kExpectUnit));
  if (auto n = in.read_null(); !n) return std::unexpected(std::move(n.error()));
  // A second key is noticed only now, after the first has matched; the overload for parsed values
  // checks the member count first and so may report a different error for the same input.
  auto more = in.next_key();
  if (!more) return std::unexpected(std::move(more.error()));
  if (*more) return std::unexpected(in.error_at(start, msg::invalid_value(msg::kFoundMap, msg::kExpectSingleKey)));
  in.leave();
  return i;
}

}  // namespace sarvel::json
