#include "core/source_bundle/json_check.h"

#include <string>

namespace sarvel {
namespace {

using json::ScanFailure;
using json::Syntax;

std::unexpected<JsonCheckFailure> fail(Syntax e, std::size_t at) {
  return std::unexpected(JsonCheckFailure{ScanFailure{e, at}, false});
}

}  // namespace

std::expected<void, JsonCheckFailure> check_json_well_formed(std::string_view text) {
  const std::size_t n = text.size();
  std::string open;  // one byte per open container: '[' or '{'
  std::size_t pos = json::skip_whitespace(text, 0);

  // Each turn reads one value at `pos`, then climbs out of every container
  // the value completes until another value is due or the text is done.
  for (;;) {
    if (pos >= n) return fail(Syntax::EofWhileParsingValue, pos);
    char c = text[pos];
    bool scalar_done = true;
    if (c == '"') {
      auto r = json::scan_string(text, pos);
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
      auto r = json::scan_number(text, pos);
      if (!r) return fail(r.error().error, r.error().offset);
      pos = r->end;
    } else if (c == '[') {
      pos = json::skip_whitespace(text, pos + 1);
      if (pos >= n) return fail(Syntax::EofWhileParsingList, pos);
      if (text[pos] == ']') {
        ++pos;
      } else {
        open.push_back('[');
        scalar_done = false;  // the first element is due
      }
    } else if (c == '{') {
      pos = json::skip_whitespace(text, pos + 1);
      if (pos >= n) return fail(Syntax::EofWhileParsingObject, pos);
      if (text[pos] == '}') {
        ++pos;
      } else {
        open.push_back('{');
        scalar_done = false;
        // The first key is due.
        if (text[pos] != '"') return fail(Syntax::KeyMustBeAString, pos);
        auto r = json::scan_string(text, pos);
        if (!r) return fail(r.error().error, r.error().offset);
        pos = json::skip_whitespace(text, r->end);
        if (pos >= n) return fail(Syntax::EofWhileParsingObject, pos);
        if (text[pos] != ':') return fail(Syntax::ExpectedColon, pos);
        pos = json::skip_whitespace(text, pos + 1);
      }
    } else {
      return fail(Syntax::ExpectedValue, pos);
    }
    if (!scalar_done) continue;

    // A value is complete: close containers or move to the next element.
    for (;;) {
      if (open.empty()) {
        pos = json::skip_whitespace(text, pos);
        if (pos < n) return std::unexpected(JsonCheckFailure{ScanFailure{Syntax::TrailingCharacters, pos}, true});
        return {};
      }
      pos = json::skip_whitespace(text, pos);
      bool in_list = open.back() == '[';
      if (pos >= n) return fail(in_list ? Syntax::EofWhileParsingList : Syntax::EofWhileParsingObject, pos);
      char d = text[pos];
      if (d == (in_list ? ']' : '}')) {
        ++pos;
        open.pop_back();
        continue;
      }
      if (d != ',') return fail(in_list ? Syntax::ExpectedListCommaOrEnd : Syntax::ExpectedObjectCommaOrEnd, pos);
      pos = json::skip_whitespace(text, pos + 1);
      if (pos >= n) return fail(Syntax::EofWhileParsingValue, pos);
      if (text[pos] == (in_list ? ']' : '}')) return fail(Syntax::TrailingComma, pos);
      if (!in_list) {
        if (text[pos] != '"') return fail(Syntax::KeyMustBeAString, pos);
        auto r = json::scan_string(text, pos);
        if (!r) return fail(r.error().error, r.error().offset);
        pos = json::skip_whitespace(text, r->end);
        if (pos >= n) return fail(Syntax::EofWhileParsingObject, pos);
        if (text[pos] != ':') return fail(Syntax::ExpectedColon, pos);
        pos = json::skip_whitespace(text, pos + 1);
      }
      break;  // the next value is due
    }
  }
}

}  // namespace sarvel
