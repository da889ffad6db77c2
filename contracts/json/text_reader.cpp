// The request-text cursor: tokens, array and object steps with their comma rules, type
// failures named after the next token, and the conversion to JsonError.
#include "contracts/json/text_reader.h"

#include "contracts/json/number.h"

namespace sarvel::json {

// Steps a cursor, pos_, through one JSON text so that a caller can read typed values without first
// building a tree. Token readers and the array and object steps skip white space, check the next
// byte and move pos_ past what they accept. The caller must read or skip each announced element or
// member value before asking for the next one. fresh_ holds a flag per open container, which tells
// the first member from those needing a comma. Failures travel as a message and a byte offset, and
// to_json_error() turns the offset into line and column at the end.
TextReader::TextReader(std::string_view text, ParseOptions options) : text_(text), options_(options) {}

TextReader::TextReader(std::string_view text, const Document* counted) : text_(text), counted_(counted) {
  // The tree is looked up by byte offset, so it is used only when it was built over the very same
  // bytes. An equal text at another address is dropped too, and parse_value() then parses for
  // itself.
  if (counted_ != nullptr && (counted_->text().data() != text.data() || counted_->text().size() != text.size())) {
    counted_ = nullptr;
  }
}

char TextReader::peek() {
  pos_ = skip_whitespace(text_, pos_);
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

ReadError TextReader::syntax(Syntax error, std::size_t offset) const {
  return ReadError{std::string(syntax_text(error)), offset};
}

ReadError TextReader::error_at(std::size_t offset, std::string message) const {
  return ReadError{std::move(message), offset};
}

// Tests pos_ rather than the byte peek() returned, because a zero byte inside the text also reads
// as '\0' there.
ReadError TextReader::not_this_value() const {
  return syntax(pos_ >= text_.size() ? Syntax::EofWhileParsingValue : Syntax::ExpectedValue, pos_);
}

ReadError TextReader::error_here(std::string message) {
  peek();
  return ReadError{std::move(message), pos_};
}

namespace {
// Scans the string at `pos` into `out`, its decoded text.
std::expected<StringScan, ScanFailure> string_text(std::string_view text, std::size_t pos, std::string& out) {
  auto r = scan_string(text, pos, &out);
  // scan_string() leaves `out` alone when there are no escapes, so the raw slice between the
  // quotation marks is copied here. For "ab" at pos 5 the end is 9, which gives substr(6, 2). With
  // escapes the text is appended, so `out` must come in empty.
  if (r && !r->has_escapes) out.assign(text.substr(pos + 1, r->end - pos - 2));
  return r;
}
}  // namespace

Read<std::string> TextReader::read_string() {
  if (peek() != '"') return std::unexpected(not_this_value());
  std::string out;
  auto r = string_text(text_, pos_, out);
  if (!r) return std::unexpected(syntax(r.error().error, r.error().offset));
  pos_ = r->end;
  return out;
}

namespace {
// The magnitude of an integer token that fits 64 bits.
std::uint64_t magnitude_of(std::string_view token, bool negative) {
  return parse_digits_u64(negative ? token.substr(1) : token).value_or(0);
}
}  // namespace

Read<NumberToken> TextReader::read_number() {
  char c = peek();
  if (!(c == '-' || (c >= '0' && c <= '9'))) {
    return std::unexpected(not_this_value());
  }
  auto r = scan_number(text_, pos_);
  if (!r) return std::unexpected(syntax(r.error().error, r.error().offset));
  NumberToken t;
  // The token is a view into the request text and must not outlive it.
  t.text = text_.substr(pos_, r->end - pos_);
  t.is_integer_text = r->is_integer_text;
  t.negative = r->negative;
  t.fits_64 = r->fits_64;
  if (t.fits_64) t.magnitude = magnitude_of(t.text, t.negative);
  pos_ = r->end;
  return t;
}

namespace {
// Matches `word` at `pos`; the failure is the pre-scan's.
std::expected<void, ScanFailure> match_word(std::string_view text, std::size_t pos, std::string_view word) {
  // Only the word itself is compared. In "truex" the match succeeds and the x is left for the next
  // step to reject. "trux" fails at offset 3 with ExpectedIdent, while "tru" fails there as end of
  // text.
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (pos + k >= text.size()) return std::unexpected(ScanFailure{Syntax::EofWhileParsingValue, text.size()});
    if (text[pos + k] != word[k]) return std::unexpected(ScanFailure{Syntax::ExpectedIdent, pos + k});
  }
  return {};
}
}  // namespace

Read<bool> TextReader::read_bool() {
  char c = peek();
  std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "";
  if (word.empty()) {
    return std::unexpected(not_this_value());
  }
  if (auto m = match_word(text_, pos_, word); !m) return std::unexpected(syntax(m.error().error, m.error().offset));
  pos_ += word.size();
  return c == 't';
}

Read<void> TextReader::read_null() {
  if (peek() != 'n') {
    return std::unexpected(not_this_value());
  }
  if (auto m = match_word(text_, pos_, "null"); !m) return std::unexpected(syntax(m.error().error, m.error().offset));
  pos_ += 4;
  return {};
}

Read<void> TextReader::enter() {
  // With a limit of 4, enter() succeeds at depths 0, 1 and 2 and fails at 3, the same test the
  // tree builder makes when it opens a container. A failed call leaves depth_ unchanged, so
  // leave() belongs only to a successful one.
  if (depth_ + 1 >= options_.nesting_limit) return std::unexpected(syntax(Syntax::RecursionLimitExceeded, pos_));
  ++depth_;
  return {};
}

Read<void> TextReader::begin_array() {
  if (peek() != '[') return std::unexpected(syntax(Syntax::ExpectedValue, pos_));
  ++pos_;
  fresh_.push_back(true);
  return {};
}

void TextReader::close_here() {
  close_offset_ = pos_;
  ++pos_;
  fresh_.pop_back();
}

// Needs an open container, as it reads fresh_.back(). In [1,2] the first call returns true at
// offset 1, the second steps over the comma to offset 3, and the third consumes the "]" at offset
// 4. In [,1] the first call still returns true, and the comma is left for the value reader to
// refuse.
Read<bool> TextReader::next_member(char close, Syntax eof_inside, Syntax expected_comma_or_end) {
  pos_ = skip_whitespace(text_, pos_);
  bool first = fresh_.back();
  fresh_.back() = false;
  if (pos_ >= text_.size()) return std::unexpected(syntax(eof_inside, pos_));
  char c = text_[pos_];
  if (c == close) {
    close_here();
    return false;
  }
  if (first) return true;
  if (c != ',') return std::unexpected(syntax(expected_comma_or_end, pos_));
  ++pos_;
  pos_ = skip_whitespace(text_, pos_);
  if (pos_ >= text_.size()) return std::unexpected(syntax(Syntax::EofWhileParsingValue, pos_));
  if (text_[pos_] == close) return std::unexpected(syntax(Syntax::TrailingComma, pos_));
  return true;
}

Read<bool> TextReader::next_element() {
  return next_member(']', Syntax::EofWhileParsingList, Syntax::ExpectedListCommaOrEnd);
}

Read<void> TextReader::end_array_exact() {
  pos_ = skip_whitespace(text_, pos_);
  if (pos_ >= text_.size()) return std::unexpected(syntax(Syntax::EofWhileParsingList, pos_));
  char c = text_[pos_];
  if (c == ']') {
    close_here();
    return {};
  }
  if (c == ',') {
    // Steps over the comma so that the error points at the surplus value: if two elements are
    // wanted, [1,2,3] fails at the 3.
    pos_ = skip_whitespace(text_, pos_ + 1);
    if (pos_ < text_.size() && text_[pos_] == ']') return std::unexpected(syntax(Syntax::TrailingComma, pos_));
  }
  return std::unexpected(syntax(Syntax::TrailingCharacters, pos_));
}

Read<void> TextReader::begin_object() {
  if (peek() != '{') return std::unexpected(syntax(Syntax::ExpectedValue, pos_));
  ++pos_;
  fresh_.push_back(true);
  return {};
}

// An empty optional means the object has closed, which is distinct from an empty name. Repeated
// names are returned each time they occur, so handling them is up to the caller.
Read<std::optional<std::string>> TextReader::next_key() {
  auto more = next_member('}', Syntax::EofWhileParsingObject, Syntax::ExpectedObjectCommaOrEnd);
  if (!more) return std::unexpected(std::move(more.error()));
  if (!*more) return std::optional<std::string>();
  // Indexing is in range because next_member() returns true only with pos_ inside the text.
  if (text_[pos_] != '"') return std::unexpected(syntax(Syntax::KeyMustBeAString, pos_));
  key_offset_ = pos_;
  std::string key;
  auto r = string_text(text_, pos_, key);
  if (!r) return std::unexpected(syntax(r.error().error, r.error().offset));
  pos_ = skip_whitespace(text_, r->end);
  if (pos_ >= text_.size()) return std::unexpected(syntax(Syntax::EofWhileParsingObject, pos_));
  if (text_[pos_] != ':') return std::unexpected(syntax(Syntax::ExpectedColon, pos_));
  ++pos_;
  return std::optional<std::string>(std::move(key));
}

Read<Document> TextReader::parse_value() {
  peek();
  std::size_t end = 0;
  // The counted parse has already read this value, within stricter limits
  // than the ones below, so parsing it again would give the same tree.
  if (counted_ != nullptr) {
    // A landmark must begin exactly at pos_. Short values and deeper ones have none and are parsed
    // below.
    if (auto doc = value_at(*counted_, pos_, end)) {
      pos_ = end;
      return std::move(*doc);
    }
  }
  // The value gets only the nesting that enter() has left over: limit 128 at depth 3 leaves 125.
  // The floor of 1 keeps the unsigned subtraction from wrapping, and at 1 scalars still parse but
  // any array or object fails.
  ParseOptions o{options_.nesting_limit > depth_ ? options_.nesting_limit - depth_ : 1};
  auto doc = parse_value_at(text_, pos_, end, o);
  if (!doc) return std::unexpected(syntax(doc.error().error, doc.error().offset));
  pos_ = end;
  return std::move(*doc);
}

Read<void> TextReader::skip_value() {
  // Parsing instead of hunting for the end means a skipped value still has its syntax and nesting
  // checked.
  auto doc = parse_value();
  if (!doc) return std::unexpected(std::move(doc.error()));
  return {};
}

std::string TextReader::found_next() {
  char c = peek();
  switch (c) {
    case 'n': return std::string(msg::kFoundNull);
    case 't': return msg::found_bool(true);
    case 'f': return msg::found_bool(false);
    case '[': return std::string(msg::kFoundSequence);
    case '{': return std::string(msg::kFoundMap);
    case '"': {
      std::string s;
      auto r = string_text(text_, pos_, s);
      return r ? msg::found_string(s) : std::string("string");
    }
    default: break;
  }
  auto r = scan_number(text_, pos_);
  if (r && r->is_integer_text && r->fits_64) {
    std::uint64_t m = magnitude_of(text_.substr(pos_, r->end - pos_), r->negative);
    // Negates in unsigned arithmetic because the magnitude of -2^63 does not fit a signed 64-bit
    // integer. For -5, 0 - 5 wraps to 2^64 - 5, which converts to -5.
    if (r->negative) return msg::found_integer(static_cast<std::int64_t>(static_cast<std::uint64_t>(0) - m));
    return msg::found_integer(m);
  }
  return std::string(msg::kFoundNumber);
}

// The token is checked before found_next() names it, since that goes by the first byte for words
// and has a fallback name for broken strings and numbers. Arrays and objects are judged by their
// opening byte alone, so an error inside them is not noticed here.
ReadError TextReader::invalid_type(std::string_view expected) {
  char c = peek();
  std::size_t at = pos_;
  if (c == 0) return syntax(Syntax::EofWhileParsingValue, at);
  // A malformed token is a syntax error, not a type error.
  if (c == '"') {
    if (auto r = scan_string(text_, pos_); !r) return syntax(r.error().error, r.error().offset);
  } else if (c == 't' || c == 'f' || c == 'n') {
    std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
    if (auto m = match_word(text_, pos_, word); !m) return syntax(m.error().error, m.error().offset);
  } else if (c == '-' || (c >= '0' && c <= '9')) {
    if (auto r = scan_number(text_, pos_); !r) return syntax(r.error().error, r.error().offset);
  } else if (c != '[' && c != '{') {
    return syntax(Syntax::ExpectedValue, at);
  }
  return ReadError{msg::invalid_type(found_next(), expected), at};
}

Read<void> TextReader::finish() {
  pos_ = skip_whitespace(text_, pos_);
  if (pos_ < text_.size()) return std::unexpected(syntax(Syntax::TrailingCharacters, pos_));
  return {};
}

JsonError to_json_error(std::string_view text, const ReadError& error) {
  // An error without an offset is placed at the end of the text. `text` must be the one the offset
  // was counted in.
  std::size_t at = error.offset == ReadError::kNoOffset ? text.size() : error.offset;
  TextPosition p = position_of(text, at);
  return JsonError{error.message, p.line, p.column};
}

}  // namespace sarvel::json
