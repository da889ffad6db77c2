#include "contracts/json/text_reader.h"

#include <charconv>

namespace sarvel::json {

TextReader::TextReader(std::string_view text, ParseOptions options) : text_(text), options_(options) {}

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

ReadError TextReader::error_here(std::string message) {
  peek();
  return ReadError{std::move(message), pos_};
}

Read<std::string> TextReader::read_string() {
  if (peek() != '"') return std::unexpected(syntax(pos_ >= text_.size() ? Syntax::EofWhileParsingValue : Syntax::ExpectedValue, pos_));
  std::string out;
  auto r = scan_string(text_, pos_, &out);
  if (!r) return std::unexpected(syntax(r.error().error, r.error().offset));
  pos_ = r->end;
  return out;
}

Read<NumberToken> TextReader::read_number() {
  char c = peek();
  if (!(c == '-' || (c >= '0' && c <= '9'))) {
    return std::unexpected(syntax(pos_ >= text_.size() ? Syntax::EofWhileParsingValue : Syntax::ExpectedValue, pos_));
  }
  auto r = scan_number(text_, pos_);
  if (!r) return std::unexpected(syntax(r.error().error, r.error().offset));
  NumberToken t;
  t.text = text_.substr(pos_, r->end - pos_);
  t.is_integer_text = r->is_integer_text;
  t.negative = r->negative;
  t.fits_64 = r->fits_64;
  if (t.fits_64) {
    std::string_view d = t.negative ? t.text.substr(1) : t.text;
    std::from_chars(d.data(), d.data() + d.size(), t.magnitude);
  }
  pos_ = r->end;
  return t;
}

namespace {
// Matches `word` at `pos`; the failure is the pre-scan's.
std::expected<void, ScanFailure> match_word(std::string_view text, std::size_t pos, std::string_view word) {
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
    return std::unexpected(syntax(pos_ >= text_.size() ? Syntax::EofWhileParsingValue : Syntax::ExpectedValue, pos_));
  }
  if (auto m = match_word(text_, pos_, word); !m) return std::unexpected(syntax(m.error().error, m.error().offset));
  pos_ += word.size();
  return c == 't';
}

Read<void> TextReader::read_null() {
  if (peek() != 'n') {
    return std::unexpected(syntax(pos_ >= text_.size() ? Syntax::EofWhileParsingValue : Syntax::ExpectedValue, pos_));
  }
  if (auto m = match_word(text_, pos_, "null"); !m) return std::unexpected(syntax(m.error().error, m.error().offset));
  pos_ += 4;
  return {};
}

Read<void> TextReader::enter() {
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

Read<bool> TextReader::next_element() {
  pos_ = skip_whitespace(text_, pos_);
  bool first = fresh_.back();
  fresh_.back() = false;
  if (pos_ >= text_.size()) return std::unexpected(syntax(Syntax::EofWhileParsingList, pos_));
  char c = text_[pos_];
  if (c == ']') {
    close_offset_ = pos_;
    ++pos_;
    fresh_.pop_back();
    return false;
  }
  if (first) return true;
  if (c != ',') return std::unexpected(syntax(Syntax::ExpectedListCommaOrEnd, pos_));
  ++pos_;
  pos_ = skip_whitespace(text_, pos_);
  if (pos_ >= text_.size()) return std::unexpected(syntax(Syntax::EofWhileParsingValue, pos_));
  if (text_[pos_] == ']') return std::unexpected(syntax(Syntax::TrailingComma, pos_));
  return true;
}

Read<void> TextReader::end_array_exact() {
  pos_ = skip_whitespace(text_, pos_);
  if (pos_ >= text_.size()) return std::unexpected(syntax(Syntax::EofWhileParsingList, pos_));
  char c = text_[pos_];
  if (c == ']') {
    close_offset_ = pos_;
    ++pos_;
    fresh_.pop_back();
    return {};
  }
  if (c == ',') {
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

Read<std::optional<std::string>> TextReader::next_key() {
  pos_ = skip_whitespace(text_, pos_);
  bool first = fresh_.back();
  fresh_.back() = false;
  if (pos_ >= text_.size()) return std::unexpected(syntax(Syntax::EofWhileParsingObject, pos_));
  char c = text_[pos_];
  if (c == '}') {
    close_offset_ = pos_;
    ++pos_;
    fresh_.pop_back();
    return std::optional<std::string>();
  }
  if (!first) {
    if (c != ',') return std::unexpected(syntax(Syntax::ExpectedObjectCommaOrEnd, pos_));
    ++pos_;
    pos_ = skip_whitespace(text_, pos_);
    if (pos_ >= text_.size()) return std::unexpected(syntax(Syntax::EofWhileParsingValue, pos_));
    if (text_[pos_] == '}') return std::unexpected(syntax(Syntax::TrailingComma, pos_));
  }
  if (text_[pos_] != '"') return std::unexpected(syntax(Syntax::KeyMustBeAString, pos_));
  key_offset_ = pos_;
  std::string key;
  auto r = scan_string(text_, pos_, &key);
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
  ParseOptions o{options_.nesting_limit > depth_ ? options_.nesting_limit - depth_ : 1};
  auto doc = parse_value_at(text_, pos_, end, o);
  if (!doc) return std::unexpected(syntax(doc.error().error, doc.error().offset));
  pos_ = end;
  return std::move(*doc);
}

Read<void> TextReader::skip_value() {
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
      auto r = scan_string(text_, pos_, &s);
      return r ? msg::found_string(s) : std::string("string");
    }
    default: break;
  }
  auto r = scan_number(text_, pos_);
  if (r && r->is_integer_text && r->fits_64) {
    std::string_view t = text_.substr(pos_, r->end - pos_);
    std::string_view d = r->negative ? t.substr(1) : t;
    std::uint64_t m = 0;
    std::from_chars(d.data(), d.data() + d.size(), m);
    if (r->negative) return msg::found_integer(static_cast<std::int64_t>(static_cast<std::uint64_t>(0) - m));
    return msg::found_integer(m);
  }
  return std::string(msg::kFoundNumber);
}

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
  std::size_t at = error.offset == ReadError::kNoOffset ? text.size() : error.offset;
  TextPosition p = position_of(text, at);
  return JsonError{error.message, p.line, p.column};
}

}  // namespace sarvel::json
