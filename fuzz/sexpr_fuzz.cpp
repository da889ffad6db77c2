// Fuzzes the lexer, the string decoder and the projection reader: token
// positions must agree with a plain recount of the text, and every selected
// form must be a balanced form in its own right.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/sexpr/lexer.h"
#include "core/sexpr/projection.h"
#include "core/sexpr/string_decoder.h"
#include "core/source_bundle/text.h"

namespace {

using namespace sarvel::sexpr;

// check_tokens lexes the whole text and compares the lexer with the one-pass token array, while
// check_projection selects forms under several selectors and limits and reads each selected form
// again by itself. Both take their expected positions from Recount, a cursor that only moves
// forward, so offsets must reach it in rising order. Unlike an assert, require stays active in
// every build.
void require(bool condition) {
  if (!condition) std::abort();
}

// Line and column of a byte offset, counted the slow way.
class Recount {
 public:
  explicit Recount(std::string_view text) : text_(text) {}
  SourcePosition at(std::uint64_t offset) {
    // The cursor cannot go back, but asking for the same offset twice is fine. The end of the text
    // is a valid offset too, as the byte at the offset itself is not needed.
    require(offset >= offset_);
    while (offset_ < offset) {
      const char c = text_[offset_];
      if (c == '\n' || (c == '\r' && !(offset_ + 1 < text_.size() && text_[offset_ + 1] == '\n'))) {
        ++line_;
        // UTF-8 continuation bytes add no column, so columns count code points. After one two-byte
        // character the offset is 2 and the column is 2.
        column_ = 1;
      } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++column_;
      }
      ++offset_;
    }
    return {offset_, line_, column_};
  }

 private:
  std::string_view text_;
  std::uint64_t offset_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t column_ = 1;
};

void check_tokens(std::string_view text) {
  SexprLexer lexer(text);
  Recount recount(text);
  // The one-pass token array holds exactly the lexer's tokens and stops
  // where it stops.
  const TokenArray array = tokenize(text);
  std::size_t index = 0;
  std::uint64_t end_of_last = 0;
  for (;;) {
    auto next = lex_sexpr(lexer);
    // An unterminated string is the one error accepted, and it is reported at its opening quote,
    // not at the end of the text.
    if (!next) {
      require(index == array.size() && array.unterminated_at == next.error().position->offset);
      require(next.error().kind == SourceDiagnosticKind::UnterminatedString);
      require(next.error().position == recount.at(next.error().position->offset));
      require(text[next.error().position->offset] == '"');
      break;
    }
    if (!*next) {
      require(index == array.size() && !array.unterminated_at);
      break;
    }
    const SexprToken& token = **next;
    // The bound is tested first, so that an array shorter than the lexer's output fails here
    // instead of being read past its end.
    require(index < array.size() && array[index].offset == token.offset &&
            array.text_of(array[index]) == token.text && array.kind_of(array[index]) == token.kind);
    require(position_in(text, token.offset) == token.position());
    ++index;
    // Tokens may touch, as in "((", but may not overlap or be empty.
    require(token.offset >= end_of_last && !token.text.empty());
    require(text.substr(token.offset, token.text.size()) == token.text);
    require(token.position() == recount.at(token.offset));
    end_of_last = token.offset + token.text.size();
    switch (token.kind) {
      case SexprTokenKind::LParen: require(token.text == "("); break;
      case SexprTokenKind::RParen: require(token.text == ")"); break;
      case SexprTokenKind::String: {
        require(token.text.size() >= 2 && token.text.front() == '"' && token.text.back() == '"');
        const auto decoded = decode_quoted_string(token.text, kNoDecodedByteLimit);
        require(decoded.has_value());
        require(decode_quoted_string(token.text, decoded->size()) == decoded);
        // The limit is exact: the decoded size itself is enough and one byte less is refused. An
        // empty string is left out because size() - 1 would wrap round to a huge limit.
        if (!decoded->empty()) require(!decode_quoted_string(token.text, decoded->size() - 1));
        break;
      }
      default: require(classify_atom(token.text) == token.kind); break;
    }
  }
  // A finished lexer keeps answering with the end of the text, even when it stopped at an
  // unterminated string.
  require(lexer.finished);
  auto after = lex_sexpr(lexer);
  require(after.has_value() && !after->has_value());
}

void check_projection(std::string_view text, const ProjectionSelector& selector,
                      const ProjectionLimits& limits) {
  auto result = read_projection(text, selector, limits);
  // A refusal is a valid outcome, and its diagnostic is formatted just to exercise the formatter.
  if (!result) {
    (void)format_source_diagnostic(result.error());
    return;
  }
  require(result->size() <= limits.max_selected_forms);
  Recount recount(text);
  std::uint64_t previous_start = 0;
  bool first = true;
  for (const ProjectedForm& form : *result) {
    // Only the starts must rise, so a nested form may follow the one around it. This is also the
    // order recount.at needs.
    require(first || form.span.start > previous_start);
    first = false;
    previous_start = form.span.start;
    require(form.span.start < form.span.end && form.span.end <= text.size());
    require(text[form.span.start] == '(' && text[form.span.end - 1] == ')');
    require(form.depth <= limits.max_depth);
    require(form.start == recount.at(form.span.start));
    // Only the offset of the end is compared. Moving recount to the end of an outer form would
    // take it past the start of a nested one, and the next call would abort.
    require(form.end.offset == form.span.end);
    if (form.head) require(!form.path.empty() && form.path.back() == *form.head);
    if (selector.min_depth) require(form.depth >= *selector.min_depth);
    if (selector.max_depth) require(form.depth <= *selector.max_depth);
    if (selector.match_heads) require(form.head && selector.heads.contains(*form.head));

    // A selected form cut out of the text is a balanced text of its own.
    const std::string_view own = text.substr(form.span.start, form.span.end - form.span.start);
    // Depth 0 is the outermost level, so the cut-out text must yield exactly one form covering all
    // of it: "(b)" gives the span 0 to 3. The old depth limit still suffices, as cutting a form
    // out cannot deepen what it holds.
    ProjectionSelector top;
    top.max_depth = 0;
    const ProjectionLimits roomy{own.size(), limits.max_depth, 1, kProjectionMaxHeadBytes};
    auto again = read_projection(own, top, roomy);
    require(again.has_value() && again->size() == 1);
    require((*again)[0].span == (SourceSpan{0, own.size()}) && (*again)[0].head == form.head);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Own copy, so that reads past the end are caught.
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The lexer's callers hand it valid UTF-8 only.
  if (sarvel::valid_utf8_prefix_length(text) != text.size()) return 0;
  check_tokens(text);

  // An empty input has no first byte to read. Otherwise that byte, which is also part of the text,
  // sets the tight limits: '(' is 40, so small is 0, allowing depth 0, one form and heads of two
  // bytes.
  const std::uint64_t small = size == 0 ? 0 : data[0] % 8;
  const ProjectionLimits roomy{size, 4096, 4096, kProjectionMaxHeadBytes};
  const ProjectionLimits tight{size, small, small + 1, small + 2};

  ProjectionSelector everything;
  check_projection(text, everything, roomy);

  ProjectionSelector heads;
  heads.match_heads = true;
  // "teardrops" and "max_width" have nine bytes, the most that the tight head limit of 2 to 9 can
  // reach, while "a" and "b" fit under any of its values.
  heads.heads = {"a", "b", "symbol", "pin", "teardrops", "max_width"};
  heads.min_depth = 0;
  heads.max_depth = 2;
  check_projection(text, heads, roomy);
  check_projection(text, heads, tight);

  ProjectionSelector paths;
  paths.paths = std::vector<std::vector<std::string>>{
      {"vodur_sch"}, {"vodur_sch", "sheet"}, {"vodur_sch", "sheet", "pin"}, {"a", "b"}};
  // Outermost forms have depth 0, so this minimum leaves them out whatever the path list holds.
  paths.min_depth = 1;
  paths.max_depth = 2;
  check_projection(text, paths, roomy);
  check_projection(text, paths, tight);
  return 0;
}
