// One iterative walk over the grammar of a JSON text that builds no value.
// A visitor sees each value as it is entered, each member key before its
// text is scanned and each number after it, and may stop the walk; nesting
// is kept on a heap stack of one byte per open container, so any depth is
// walked without growing the call stack.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "contracts/json/scan.h"

namespace sarvel::json {

enum class WalkStop : std::uint8_t { None, Visitor, Syntax };

struct WalkResult {
  WalkStop stop = WalkStop::None;
  ScanFailure failure{Syntax::ExpectedValue, 0};  // set when stop is Syntax

  bool ok() const { return stop == WalkStop::None; }
};

// Visitor hooks, each returning false to stop the walk:
//   bool enter_value(std::uint64_t depth);  // before any byte of the value; the top level is 1
//   bool key();                             // before a member key is scanned
//   bool number(const NumberScan& number, std::uint64_t depth);  // after its text
// Only JSON white space may follow the top-level value.
template <class Visitor>
WalkResult walk_json(std::string_view text, Visitor& visitor) {
  const std::size_t n = text.size();
  std::string open;  // '[' or '{' for each open container
  std::size_t pos = skip_whitespace(text, 0);
  auto fail = [](Syntax e, std::size_t at) { return WalkResult{WalkStop::Syntax, {e, at}}; };
  const WalkResult stopped{WalkStop::Visitor, {}};

  // Reads a member key and its colon at `pos`; an empty result means success.
  auto member_key = [&]() -> WalkResult {
    if (text[pos] != '"') return fail(Syntax::KeyMustBeAString, pos);
    if (!visitor.key()) return stopped;
    auto r = scan_string(text, pos);
    if (!r) return fail(r.error().error, r.error().offset);
    pos = skip_whitespace(text, r->end);
    if (pos >= n) return fail(Syntax::EofWhileParsingObject, pos);
    if (text[pos] != ':') return fail(Syntax::ExpectedColon, pos);
    pos = skip_whitespace(text, pos + 1);
    return {};
  };

  for (;;) {
    // A value is due at `pos`.
    const std::uint64_t depth = open.size() + 1;
    if (!visitor.enter_value(depth)) return stopped;
    if (pos >= n) return fail(Syntax::EofWhileParsingValue, pos);
    const char c = text[pos];
    if (c == '"') {
      auto r = scan_string(text, pos);
      if (!r) return fail(r.error().error, r.error().offset);
      pos = r->end;
    } else if (c == 't' || c == 'f' || c == 'n') {
      std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
      for (std::size_t i = 0; i < word.size(); ++i) {
        if (pos + i >= n) return fail(Syntax::EofWhileParsingValue, n);
        if (text[pos + i] != word[i]) return fail(Syntax::ExpectedIdent, pos + i);
      }
      pos += word.size();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      auto r = scan_number(text, pos);
      if (!r) return fail(r.error().error, r.error().offset);
      pos = r->end;
      if (!visitor.number(*r, depth)) return stopped;
    } else if (c == '[') {
      pos = skip_whitespace(text, pos + 1);
      if (pos >= n) return fail(Syntax::EofWhileParsingList, pos);
      if (text[pos] != ']') {
        open.push_back('[');
        continue;  // the first element is due
      }
      ++pos;
    } else if (c == '{') {
      pos = skip_whitespace(text, pos + 1);
      if (pos >= n) return fail(Syntax::EofWhileParsingObject, pos);
      if (text[pos] != '}') {
        open.push_back('{');
        if (WalkResult r = member_key(); !r.ok()) return r;
        continue;  // the first member value is due
      }
      ++pos;
    } else {
      return fail(Syntax::ExpectedValue, pos);
    }

    // A value is complete: close the containers it completes, or move on to
    // the next element or member.
    for (;;) {
      pos = skip_whitespace(text, pos);
      if (open.empty()) {
        if (pos < n) return fail(Syntax::TrailingCharacters, pos);
        return {};
      }
      const bool in_list = open.back() == '[';
      const char close = in_list ? ']' : '}';
      if (pos >= n) return fail(in_list ? Syntax::EofWhileParsingList : Syntax::EofWhileParsingObject, pos);
      if (text[pos] == close) {
        ++pos;
        open.pop_back();
        continue;
      }
      if (text[pos] != ',') return fail(in_list ? Syntax::ExpectedListCommaOrEnd : Syntax::ExpectedObjectCommaOrEnd, pos);
      pos = skip_whitespace(text, pos + 1);
      if (pos >= n) return fail(Syntax::EofWhileParsingValue, pos);
      if (text[pos] == close) return fail(Syntax::TrailingComma, pos);
      if (!in_list) {
        if (WalkResult r = member_key(); !r.ok()) return r;
      }
      break;
    }
  }
}

}  // namespace sarvel::json
