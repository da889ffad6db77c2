// Reading typed records straight from a request text in one pass, with no
// tree in between: the cursor the record and value readers drive, and the
// entry point that reads one whole request.
//
// Failures carry the byte offset where reading stopped and become a
// JsonError whose display ends in " at line L column C".
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/contract_error.h"
#include "contracts/json/messages.h"
#include "contracts/json/scan.h"
#include "contracts/json/value.h"

namespace sarvel::json {

template <class T>
using Read = std::expected<T, ReadError>;

// A JSON number token of the request text.
struct NumberToken {
  std::string_view text;
  bool is_integer_text = false;  // no fraction and no exponent
  bool negative = false;
  bool fits_64 = false;          // an integer text within u64 (or i64 when negative)
  std::uint64_t magnitude = 0;   // the value's magnitude when fits_64
};

class TextReader {
 public:
  explicit TextReader(std::string_view text, ParseOptions options = {});
  // `counted`, when given, is the tree parse_counted_document built of the
  // same text: parse_value() then takes the values directly inside the
  // top-level value from it instead of parsing them again.
  TextReader(std::string_view text, const Document* counted);

  std::string_view text() const { return text_; }
  std::size_t offset() const { return pos_; }

  // Skips white space and returns the first byte of the next value (0 at
  // the end of the text).
  char peek();

  // Token readers; each expects the next value to be of its kind (call
  // peek() first) and fails with a syntax error otherwise.
  Read<std::string> read_string();
  Read<NumberToken> read_number();
  Read<bool> read_bool();
  Read<void> read_null();

  // Arrays: begin_array() consumes "["; each next_element() returns true
  // when an element follows (the cursor is then at it) and false after
  // consuming "]".
  Read<void> begin_array();
  Read<bool> next_element();
  // After the last element a record wants: "]" must follow. A further value
  // is "trailing characters", a "," before "]" is "trailing comma".
  Read<void> end_array_exact();

  // Objects: begin_object() consumes "{"; next_key() reads the next member
  // name and its ":" and returns it, or nothing after consuming "}".
  // key_offset() is where the last key started.
  Read<void> begin_object();
  Read<std::optional<std::string>> next_key();
  std::size_t key_offset() const { return key_offset_; }
  // Offset of the last "]" or "}" consumed.
  std::size_t close_offset() const { return close_offset_; }

  // Skips one whole value.
  Read<void> skip_value();
  // Parses the next value into a tree of its own.
  Read<Document> parse_value();

  // The name of the next value as a found value, without consuming it.
  std::string found_next();
  // Failure helpers: at the next value, or at `offset`.
  ReadError invalid_type(std::string_view expected);
  ReadError error_here(std::string message);
  ReadError error_at(std::size_t offset, std::string message) const;
  ReadError syntax(Syntax error, std::size_t offset) const;

  // Checks that only white space is left.
  Read<void> finish();

  // Nesting depth guard for readers that recurse into the text.
  Read<void> enter();
  void leave() { --depth_; }

 private:
  // The failure when the next value is not of the kind a token reader wants.
  ReadError not_this_value() const;
  // Consumes the "]" or "}" at the cursor and closes its array or object.
  void close_here();
  // The step shared by arrays and objects: true when a member follows (the
  // cursor is then at it), false after consuming `close`.
  Read<bool> next_member(char close, Syntax eof_inside, Syntax expected_comma_or_end);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t key_offset_ = 0;
  std::size_t close_offset_ = 0;
  std::size_t depth_ = 0;
  std::vector<bool> fresh_;  // per open array or object: nothing read yet
  ParseOptions options_;
  const Document* counted_ = nullptr;
};

// Turns a failure of the request-text reader into a JsonError.
JsonError to_json_error(std::string_view text, const ReadError& error);

// Reads the whole request `text` as one value of `reader` (a record reader
// of record.h, typically): white space may surround it and nothing else.
// `counted` is as for TextReader.
template <class R>
std::expected<typename R::value_type, JsonError> read_request_text(std::string_view text, const R& reader,
                                                                   const Document* counted = nullptr) {
  TextReader in(text, counted);
  if (in.peek() == 0) return std::unexpected(to_json_error(text, in.syntax(Syntax::EofWhileParsingValue, in.offset())));
  auto value = reader.read(in);
  if (!value) return std::unexpected(to_json_error(text, value.error()));
  if (auto end = in.finish(); !end) return std::unexpected(to_json_error(text, end.error()));
  return std::move(*value);
}

}  // namespace sarvel::json
