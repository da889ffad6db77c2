#include "native/json_prescan.h"

#include "contracts/json/scan.h"

namespace sarvel {
namespace {

using json::ScanFailure;
using json::Syntax;

enum class Stop : std::uint8_t { None, Syntax, NodeLimit, DepthLimit };

class Walker {
 public:
  Walker(std::string_view text, std::uint64_t node_limit) : text_(text), node_limit_(node_limit) {}

  // Walks the value at pos_ (whitespace already skipped) at `depth`.
  bool value(std::uint64_t depth) {
    if (depth > kJsonDepthLimit) return stop(Stop::DepthLimit);
    if (!count()) return false;
    if (pos_ >= text_.size()) return fail(Syntax::EofWhileParsingValue, pos_);
    char c = text_[pos_];
    switch (c) {
      case '"': return string();
      case '[': return array(depth);
      case '{': return object(depth);
      case 't': return ident("true");
      case 'f': return ident("false");
      case 'n': return ident("null");
      default: break;
    }
    if (c == '-' || (c >= '0' && c <= '9')) return number(depth);
    return fail(Syntax::ExpectedValue, pos_);
  }

  bool top_level() {
    pos_ = json::skip_whitespace(text_, pos_);
    return value(1);
  }

  bool trailing() {
    pos_ = json::skip_whitespace(text_, pos_);
    if (pos_ < text_.size()) return fail(Syntax::TrailingCharacters, pos_);
    return true;
  }

  Stop stopped() const { return stop_; }
  ScanFailure failure() const { return failure_; }

 private:
  bool stop(Stop s) {
    stop_ = s;
    return false;
  }
  bool fail(Syntax e, std::size_t at) {
    failure_ = {e, at};
    return stop(Stop::Syntax);
  }
  bool count() {
    if (nodes_ >= node_limit_) return stop(Stop::NodeLimit);
    ++nodes_;
    return true;
  }

  bool string() {
    auto r = json::scan_string(text_, pos_);
    if (!r) return fail(r.error().error, r.error().offset);
    pos_ = r->end;
    return true;
  }

  bool ident(std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (pos_ + i >= text_.size()) return fail(Syntax::EofWhileParsingValue, text_.size());
      if (text_[pos_ + i] != word[i]) return fail(Syntax::ExpectedIdent, pos_ + i);
    }
    pos_ += word.size();
    return true;
  }

  // A number that is not a 64-bit integer is counted as an object holding
  // one member whose value is a string.
  bool number(std::uint64_t depth) {
    auto r = json::scan_number(text_, pos_);
    if (!r) return fail(r.error().error, r.error().offset);
    pos_ = r->end;
    if (r->fits_64) return true;
    if (!count()) return false;
    if (depth + 1 > kJsonDepthLimit) return stop(Stop::DepthLimit);
    return count();
  }

  bool array(std::uint64_t depth) {
    ++pos_;
    pos_ = json::skip_whitespace(text_, pos_);
    if (pos_ >= text_.size()) return fail(Syntax::EofWhileParsingList, pos_);
    if (text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      if (!value(depth + 1)) return false;
      pos_ = json::skip_whitespace(text_, pos_);
      if (pos_ >= text_.size()) return fail(Syntax::EofWhileParsingList, pos_);
      char c = text_[pos_];
      if (c == ']') {
        ++pos_;
        return true;
      }
      if (c != ',') return fail(Syntax::ExpectedListCommaOrEnd, pos_);
      ++pos_;
      pos_ = json::skip_whitespace(text_, pos_);
      if (pos_ >= text_.size()) return fail(Syntax::EofWhileParsingValue, pos_);
      if (text_[pos_] == ']') return fail(Syntax::TrailingComma, pos_);
    }
  }

  bool object(std::uint64_t depth) {
    ++pos_;
    pos_ = json::skip_whitespace(text_, pos_);
    if (pos_ >= text_.size()) return fail(Syntax::EofWhileParsingObject, pos_);
    if (text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      if (text_[pos_] != '"') return fail(Syntax::KeyMustBeAString, pos_);
      if (!count()) return false;
      if (!string()) return false;
      pos_ = json::skip_whitespace(text_, pos_);
      if (pos_ >= text_.size()) return fail(Syntax::EofWhileParsingObject, pos_);
      if (text_[pos_] != ':') return fail(Syntax::ExpectedColon, pos_);
      ++pos_;
      pos_ = json::skip_whitespace(text_, pos_);
      if (!value(depth + 1)) return false;
      pos_ = json::skip_whitespace(text_, pos_);
      if (pos_ >= text_.size()) return fail(Syntax::EofWhileParsingObject, pos_);
      char c = text_[pos_];
      if (c == '}') {
        ++pos_;
        return true;
      }
      if (c != ',') return fail(Syntax::ExpectedObjectCommaOrEnd, pos_);
      ++pos_;
      pos_ = json::skip_whitespace(text_, pos_);
      if (pos_ >= text_.size()) return fail(Syntax::EofWhileParsingValue, pos_);
      if (text_[pos_] == '}') return fail(Syntax::TrailingComma, pos_);
    }
  }

  std::string_view text_;
  std::uint64_t node_limit_;
  std::uint64_t nodes_ = 0;
  std::size_t pos_ = 0;
  Stop stop_ = Stop::None;
  ScanFailure failure_{Syntax::ExpectedValue, 0};
};

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::expected<void, NativeError> check_json_structure(std::string_view text, std::uint64_t node_limit,
                                                      std::string_view label) {
  Walker w(text, node_limit);
  bool ok = w.top_level() && w.trailing();
  if (ok) return {};
  switch (w.stopped()) {
    case Stop::NodeLimit:
    case Stop::DepthLimit: {
      std::string message(label);
      message.append(" request exceeds the fixed structural ")
          .append(w.stopped() == Stop::NodeLimit ? "node" : "depth")
          .append(" limit");
      return std::unexpected(NativeError{std::move(message), NativeErrorKind::ResourceLimit});
    }
    default: {
      std::string message = "invalid native " + lower_ascii(label) + " request: ";
      message.append(json::describe_failure(text, w.failure()));
      return std::unexpected(NativeError{std::move(message), NativeErrorKind::Request});
    }
  }
}

}  // namespace sarvel
