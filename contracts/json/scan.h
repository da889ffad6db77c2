// Low-level JSON scanning shared by the structural pre-scan and the reader:
// strict RFC 8259 strings and numbers, whitespace, and the reader's syntax
// error texts. Positions are byte offsets; line and column are worked out
// only when something has failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace sarvel::json {

enum class Syntax : std::uint8_t {
  EofWhileParsingValue,
  EofWhileParsingList,
  EofWhileParsingObject,
  EofWhileParsingString,
  ExpectedValue,
  ExpectedIdent,
  ExpectedListCommaOrEnd,
  ExpectedObjectCommaOrEnd,
  ExpectedColon,
  KeyMustBeAString,
  TrailingComma,
  TrailingCharacters,
  ControlCharacterInString,
  InvalidEscape,
  InvalidUnicodeCodePoint,
  InvalidUtf8InString,
  InvalidNumber,
  RecursionLimitExceeded,
  TextTooLarge,  // a value tree holds texts below 4 GiB
};

std::string_view syntax_text(Syntax error);

struct ScanFailure {
  Syntax error;
  std::size_t offset;  // the byte where reading stopped
};

struct TextPosition {
  std::size_t line;    // from 1
  std::size_t column;  // from 1, in bytes of the line
};

// Line and column of `offset`; LF ends a line.
TextPosition position_of(std::string_view text, std::size_t offset);

// "<error text> at line L column C"
std::string describe_failure(std::string_view text, ScanFailure failure);

inline bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline std::size_t skip_whitespace(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_whitespace(text[pos])) ++pos;
  return pos;
}

struct StringScan {
  std::size_t end;   // offset just past the closing quotation mark
  bool has_escapes;  // the raw text differs from the decoded text
};

// How much room a decoded text is given at a time (a decoded text is never
// longer than its source).
enum class DecodeRoom : std::uint8_t {
  // Four times what is decoded so far: a string of its own.
  Growing,
  // Growing, and once a string has decoded 1 MiB, all the rest of the
  // text: for a buffer that takes every decoded string of one whole text,
  // which it can never outgrow, so a long text is not moved again.
  RestOfText,
};

// Scans the string whose opening quotation mark is at `pos`. When `decoded`
// is given and the string has escapes, its decoded text is appended to it
// in the same pass; a string without escapes is its raw text, which is
// left where it is. On failure `decoded` is as it was.
std::expected<StringScan, ScanFailure> scan_string(std::string_view text, std::size_t pos,
                                                   std::string* decoded = nullptr,
                                                   DecodeRoom room = DecodeRoom::Growing);

struct NumberScan {
  std::size_t end;        // offset just past the number text
  bool is_integer_text;   // no fraction and no exponent
  bool negative;
  // An integer text whose value fits 0..2^64-1 (no minus) or -2^63..0 (minus).
  bool fits_64;
};

// Scans the number that starts at `pos` (a minus sign or a digit).
std::expected<NumberScan, ScanFailure> scan_number(std::string_view text, std::size_t pos);

}  // namespace sarvel::json
