// Readers of the contents of projected forms, shared by every schematic reader.
#include "core/schematic_source/form_helpers.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "core/sexpr/string_decoder.h"

namespace sarvel {
namespace {

// Tells whether a cut at this offset leaves whole UTF-8 characters on both sides. A continuation
// byte has the bits 10xxxxxx, so an offset on one is inside a character: in the two bytes C3 A9,
// offset 0 passes and offset 1 fails. The end of the text counts as a boundary, and anything past
// it does not.
bool is_char_boundary(std::string_view text, std::uint64_t offset) {
  if (offset >= text.size()) return offset == text.size();
  return (static_cast<unsigned char>(text[offset]) & 0xC0U) != 0x80U;
}

std::string_view ended_message(FormFamily family) {
  return family == FormFamily::SheetLevel ? "selected form ended before its header"
                                          : "selected schematic form ended before its header";
}

std::string_view invalid_header_message(FormFamily family) {
  return family == FormFamily::SheetLevel ? "selected form has an invalid header"
                                          : "selected schematic form has an invalid header";
}

// The two conversions differ for a Limit diagnostic alone: the sheet level turns it into
// ResourceLimit, the schematic object family keeps it Schematic. The diagnostics that
// visit_form_scalars passes here are of kind UnterminatedString, which becomes Schematic by either
// route.
CoreError lexer_error(std::string_view source_path, const sexpr::SourceDiagnostic& diagnostic, FormFamily family) {
  return family == FormFamily::SheetLevel ? core_error_from_diagnostic(source_path, diagnostic)
                                          : schematic_error_from_diagnostic(source_path, diagnostic);
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Folds just A to Z, by arithmetic on the bytes, so the result doesn't depend on the locale.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The power of ten of the first nonzero digit of a decimal text that has one:
// 0 for "5", 1 for "12.5", -2 for "0.05e0".
std::int64_t leading_digit_power(std::string_view body) {
  std::size_t i = 0;
  std::int64_t power = 0;
  bool found = false;
  // Leading zeros are passed over. Once a nonzero digit is found, each further integer digit lifts
  // it one place, so "0123" ends at 2.
  for (; i < body.size() && is_ascii_digit(body[i]); ++i) {
    if (found) {
      ++power;
    } else if (body[i] != '0') {
      found = true;
    }
  }
  if (i < body.size() && body[i] == '.') {
    std::int64_t place = 0;
    for (++i; i < body.size() && is_ascii_digit(body[i]); ++i) {
      --place;
      // Applies when the integer part was all zeros or missing. In "0.05" the 5 is at place -2.
      // After a digit has been found, the fraction no longer changes the power.
      if (!found && body[i] != '0') {
        found = true;
        power = place;
      }
    }
  }
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    const bool minus = i < body.size() && body[i] == '-';
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::int64_t exponent = 0;
    // Far past any double's range; held there so the sum keeps its sign.
    for (; i < body.size(); ++i) exponent = std::min<std::int64_t>(exponent * 10 + (body[i] - '0'), 1'000'000);
    power += minus ? -exponent : exponent;
  }
  return power;
}

}  // namespace

// Keeps a limit apart from a malformed source, so that a caller can tell the two by the error's
// kind. schematic_error_from_diagnostic drops that difference.
CoreError core_error_from_diagnostic(std::string_view source_path, const sexpr::SourceDiagnostic& diagnostic) {
  const CoreErrorKind kind = diagnostic.kind == sexpr::SourceDiagnosticKind::Limit ? CoreErrorKind::ResourceLimit
                                                                                  : CoreErrorKind::Schematic;
  return make_core_error(kind, source_path, sexpr::format_source_diagnostic(diagnostic));
}

CoreError schematic_error_from_diagnostic(std::string_view source_path,
                                          const sexpr::SourceDiagnostic& diagnostic) {
  return make_core_error(CoreErrorKind::Schematic, source_path, sexpr::format_source_diagnostic(diagnostic));
}

CoreError schematic_error(std::string_view source_path, std::string_view message) {
  return make_core_error(CoreErrorKind::Schematic, source_path, message);
}

CoreError resource_limit_error(std::string_view source_path, std::string_view message) {
  return make_core_error(CoreErrorKind::ResourceLimit, source_path, message);
}

// Unsigned addition wraps around, and a wrapped sum is smaller than either operand, so one
// comparison finds the overflow.
std::uint64_t saturating_add_u64(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

// A form's text starts at its "(": the reader starts there without a lookup.
FormTokens::FormTokens(const TokenText& text, const TokenForm& form)
    : array_(text.array),
      reader_(*text.array, form.open, text.base + form.span.start),
      end_(form.end),
      base_(text.base + form.span.start) {}

std::optional<sexpr::SourceDiagnostic> FormTokens::end_diagnostic() const {
  // A range that stops before the last token was lexed completely, so an unterminated string
  // further on doesn't concern this form. Just the range that reaches the end of the array can
  // have run into it.
  if (end_ != array_->size() || !array_->unterminated_at) return std::nullopt;
  const std::uint64_t at = *array_->unterminated_at;
  // The position is counted from the form's first byte, not from the start of the source: with the
  // form at byte 100 and the open string at byte 130, it is the position of offset 30 in the
  // form's text.
  return sexpr::SourceDiagnostic{
      .position = sexpr::position_in(array_->text.substr(base_), at - base_),
      .message = std::string(sexpr::kUnterminatedStringMessage),
      .near = std::nullopt,
      .kind = sexpr::SourceDiagnosticKind::UnterminatedString,
  };
}

// At the end of the range nothing is advanced, so calling again gives the same answer: the
// diagnostic, or an empty optional for a plain end.
std::expected<std::optional<sexpr::Token>, sexpr::SourceDiagnostic> FormTokens::next() {
  if (reader_.index() < end_) return reader_.next();
  if (auto diagnostic = end_diagnostic()) return std::unexpected(std::move(*diagnostic));
  return std::nullopt;
}

// Shares the token array and narrows the range, without copying tokens. The bases add up over
// nested cuts: a form spanning 20 to 50 in a text with base 100 gives base 120 and size 30. Spans
// within the cut text must then be read together with the cut text, not with the outer one.
TokenText cut_form_text(const TokenText& text, const TokenForm& form) {
  return TokenText{text.array, form.open, form.end, text.base + form.span.start, form.span.end - form.span.start};
}

// Lets a caller write the heads as a braced list. The span views the list's own array, which lives
// until the caller's full expression ends.
std::expected<sexpr::TokenProjection, CoreError> select_child_forms(
    const TokenText& form_text, std::initializer_list<std::string_view> heads, std::string_view source_path,
    std::uint64_t max_source_bytes, std::uint64_t max_depth, std::uint64_t max_selected_forms) {
  return select_child_forms(form_text, std::span<const std::string_view>(heads.begin(), heads.size()), source_path,
                            max_source_bytes, max_depth, max_selected_forms);
}

// Depth 0 of the result is the form itself and depth 1 its direct children, which is why
// find_root_form looks for 0 and read_at_child for 1. The plain text overload below sets the same
// depths, and the two have to stay alike for their readers to agree.
std::expected<sexpr::TokenProjection, CoreError> select_child_forms(
    const TokenText& form_text, std::span<const std::string_view> heads, std::string_view source_path,
    std::uint64_t max_source_bytes, std::uint64_t max_depth, std::uint64_t max_selected_forms) {
  const sexpr::CompiledSelector selector(heads, 0, 2);
  const sexpr::ProjectionLimits limits{max_source_bytes, max_depth, max_selected_forms,
                                       sexpr::kProjectionMaxHeadBytes};
  auto projected = sexpr::project_tokens(form_text, selector, limits);
  if (!projected) return std::unexpected(schematic_error_from_diagnostic(source_path, projected.error()));
  return std::move(*projected);
}

std::expected<void, CoreError> read_scalar_token_slowly(const sexpr::TokenArray& array, const sexpr::Token& token,
                                                        std::string_view source_path, std::uint64_t max_string_bytes,
                                                        ScalarText& scalar) {
  // Refuses an oversized token before any decoding is done. The 2 stands for the quotes: with a
  // limit of 5, a quoted string of 7 bytes goes on and one of 8 fails. The written length counts
  // here, so a string full of escapes can be refused although its decoded text would fit. The
  // addition saturates because a limit near the 64-bit maximum would otherwise wrap to a tiny one.
  if (token.length() > saturating_add_u64(max_string_bytes, 2)) {
    return std::unexpected(resource_limit_error(source_path, kDecodedStringLimitMessage));
  }
  scalar.text = array.text_of(token);
  scalar.is_decoded = false;
  if (token.is_string()) {
    const std::string_view inner = scalar.text.substr(1, scalar.text.size() - 2);
    // A byte loop: find_first_of searches its set once per byte.
    if (!array.strings_decode ||
        std::none_of(inner.begin(), inner.end(), [](char c) { return c == '\\' || c == '\r'; })) {
      // Without a backslash or a CR the text stands for itself.
      scalar.text = inner;
    } else {
      scalar.decoded = *sexpr::decode_quoted_string(scalar.text, sexpr::kNoDecodedByteLimit);
      // The view now points into this same object's decoded string, so it lasts only while that
      // string is neither changed nor moved. Code that moves the string must set the view again,
      // as read_form_scalar_texts does.
      scalar.text = scalar.decoded;
      scalar.is_decoded = true;
    }
  }
  // Catches what the first check lets through: a bare atom has no quotes, so with a limit of 5 one
  // of 6 or 7 bytes passes above and fails here. It also measures the decoded text itself.
  if (scalar.text.size() > max_string_bytes) {
    return std::unexpected(resource_limit_error(source_path, kDecodedStringLimitMessage));
  }
  return {};
}

namespace {

using FormScalar = ScalarText;

// Calls take(FormScalar&) for each direct scalar of the form, with the checks
// of read_form_scalars in its order.
template <class Take>
std::expected<void, CoreError> visit_form_scalars(const TokenText& text, const TokenForm& form,
                                                  std::uint64_t max_scalars, std::string_view source_path,
                                                  std::uint64_t max_string_bytes, FormFamily family, Take&& take) {
  FormTokens tokens(text, form);
  const sexpr::TokenArray& array = tokens.array();
  // The range is walked directly: only its end can hold a diagnostic.
  if (tokens.remaining() < 2) {
    // The lexer's own diagnostic comes first, as it says why the form is cut short. The general
    // message is for a range that simply has too few tokens.
    if (auto diagnostic = tokens.end_diagnostic()) {
      return std::unexpected(lexer_error(source_path, *diagnostic, family));
    }
    return std::unexpected(schematic_error(source_path, ended_message(family)));
  }
  // Elements of a braced list are evaluated from left to right, so the first is the opening token
  // and the second the head. The check above guarantees both tokens.
  const sexpr::Token header[2] = {tokens.take(), tokens.take()};
  // The head must be a symbol, so a form with another form in that place, such as ((a) 1), is
  // refused. The head isn't counted as a scalar.
  if (!header[0].is_open() || array.kind_of(header[1]) != sexpr::SexprTokenKind::Symbol) {
    return std::unexpected(schematic_error(source_path, invalid_header_message(family)));
  }

  std::uint64_t count = 0;
  // Counts open parentheses, starting at 1 for the form itself. In (at 1 (x 2) 3), the 1 is taken
  // at level 1, x and 2 are passed over at level 2, the inner close returns to level 1, and the 3
  // is taken: two scalars.
  std::uint64_t level = 1;
  FormScalar scalar;
  while (true) {
    if (tokens.remaining() == 0) {
      if (auto diagnostic = tokens.end_diagnostic()) {
        return std::unexpected(lexer_error(source_path, *diagnostic, family));
      }
      // Running out of tokens with no diagnostic counts as the end of the form, even without its
      // closing parenthesis.
      break;
    }
    const sexpr::Token token = tokens.take();
    if (token.is_open()) {
      if (level != std::numeric_limits<std::uint64_t>::max()) ++level;
      continue;
    }
    if (token.is_close()) {
      if (level == 1) break;
      --level;
      continue;
    }
    if (level != 1) continue;
    // Checked before the scalar is read, so one scalar too many reports the count limit even when
    // it is too long as well. This also keeps take from being called more than max_scalars times,
    // which read_form_scalar_texts relies on for its array bounds.
    if (count >= max_scalars) return std::unexpected(resource_limit_error(source_path, kDirectScalarLimitMessage));
    if (auto read = read_scalar_token(array, token, source_path, max_string_bytes, scalar); !read) {
      return std::unexpected(std::move(read.error()));
    }
    ++count;
    // The same scalar object is reused for the next token, so take must move or copy out what it
    // needs before it returns. An error can still follow later, so callers discard what they
    // collected when the visit fails.
    take(scalar);
  }
  return {};
}

}  // namespace

namespace {

// Bounds what a thread holds on to: at most 16 lists, each with room for at most 64 strings.
constexpr std::size_t kKeptScalarLists = 16;
constexpr std::size_t kKeptScalarListRoom = 64;

std::vector<std::vector<std::string>>& kept_scalar_lists() {
  // One store for each thread, so no lock is needed. A list destroyed on another thread than the
  // one it was made on goes to the store of the thread that destroys it.
  thread_local std::vector<std::vector<std::string>> lists;
  return lists;
}

}  // namespace

// Starts empty even with reused room, because the destructor clears a list before it is kept. With
// nothing kept, the vector starts without room and grows as usual.
FormScalars::FormScalars() {
  std::vector<std::vector<std::string>>& kept = kept_scalar_lists();
  if (!kept.empty()) {
    values_ = std::move(kept.back());
    kept.pop_back();
  }
}

FormScalars::~FormScalars() {
  // A list without room, such as one whose contents were moved away, is of no use to keep. One
  // with room for more than 64 is freed, since a single large form would otherwise hold that
  // memory until the thread ends.
  if (values_.capacity() == 0 || values_.capacity() > kKeptScalarListRoom) return;
  std::vector<std::vector<std::string>>& kept = kept_scalar_lists();
  if (kept.size() >= kKeptScalarLists) return;
  // Clearing destroys the strings but leaves the vector its capacity, which is the part worth
  // reusing.
  values_.clear();
  kept.push_back(std::move(values_));
}

std::expected<FormScalars, CoreError> read_form_scalars(const TokenText& text, const TokenForm& form,
                                                        std::uint64_t max_scalars, std::string_view source_path,
                                                        std::uint64_t max_string_bytes, FormFamily family) {
  FormScalars scalars;
  // Each value becomes a string of its own, moved if it was decoded and copied if it was a view,
  // so the list doesn't depend on the source text. On an error the partly filled list is dropped.
  auto read = visit_form_scalars(text, form, max_scalars, source_path, max_string_bytes, family,
                                 [&](FormScalar& scalar) { scalars.push_back(scalar.take()); });
  if (!read) return std::unexpected(read.error());
  return scalars;
}

const TokenForm* find_first_form(SelectedForms forms, std::uint64_t depth, std::string_view head) {
  for (const TokenForm& form : forms) {
    if (form.depth == depth && form.head == head) return &form;
  }
  return nullptr;
}

// Uses the same test as find_first_form, so a count of 0 goes with a nullptr there.
std::uint64_t count_forms(SelectedForms forms, std::uint64_t depth, std::string_view head) {
  std::uint64_t count = 0;
  for (const TokenForm& form : forms) count += form.depth == depth && form.head == head;
  return count;
}

const TokenForm* find_root_form(SelectedForms forms) {
  for (const TokenForm& form : forms) {
    if (form.depth == 0) return &form;
  }
  return nullptr;
}

// The size of out serves as the scalar limit: one scalar more is a ResourceLimit error, not a
// silent cut. Entries from the returned count onwards aren't written and must not be read as
// results. After an error, some entries may already have been changed.
std::expected<std::size_t, CoreError> read_form_scalar_texts(const TokenText& text, const TokenForm& form,
                                                             std::span<ScalarText> out, std::string_view source_path,
                                                             std::uint64_t max_string_bytes, FormFamily family) {
  std::size_t count = 0;
  auto read = visit_form_scalars(text, form, out.size(), source_path, max_string_bytes, family,
                                 [&](FormScalar& scalar) {
                                   FormScalar& kept = out[count++];
                                   kept.is_decoded = scalar.is_decoded;
                                   if (scalar.is_decoded) {
                                     kept.decoded = std::move(scalar.decoded);
                                     // The view has to be set anew after the move: a short string
                                     // keeps its characters inside the string object, so the old
                                     // view would still point into the visitor's reused scalar.
                                     kept.text = kept.decoded;
                                   } else {
                                     kept.text = scalar.text;
                                   }
                                 });
  if (!read) return std::unexpected(read.error());
  return count;
}

// X is parsed first, so when both are malformed the error is about X. A third scalar is neither
// parsed nor checked here.
std::expected<SchematicPoint, CoreError> schematic_point_from_texts(const ScalarText* scalars, std::size_t count,
                                                                    std::string_view source_path) {
  if (count < 2) return std::unexpected(schematic_error(source_path, "schematic point requires X and Y coordinates"));
  auto x = parse_schematic_coordinate(scalars[0].text, source_path);
  if (!x) return std::unexpected(x.error());
  auto y = parse_schematic_coordinate(scalars[1].text, source_path);
  if (!y) return std::unexpected(y.error());
  return SchematicPoint{*x, *y};
}

std::expected<SchematicPoint, CoreError> read_schematic_point(const TokenText& text, const TokenForm& form,
                                                              std::string_view source_path,
                                                              std::uint64_t max_string_bytes) {
  // Three slots leave room for X, Y and one more scalar; a fourth fails with ResourceLimit. The
  // views into this array end with the call, and the returned point holds just numbers.
  FormScalar scalars[3];
  auto count = read_form_scalar_texts(text, form, scalars, source_path, max_string_bytes, FormFamily::SchematicObject);
  if (!count) return std::unexpected(count.error());
  return schematic_point_from_texts(scalars, *count, source_path);
}

std::expected<SchematicPoint, CoreError> schematic_point_from_scalars(std::span<const std::string> scalars,
                                                                      std::string_view source_path) {
  if (scalars.size() < 2) {
    return std::unexpected(schematic_error(source_path, "schematic point requires X and Y coordinates"));
  }
  auto x = parse_schematic_coordinate(scalars[0], source_path);
  if (!x) return std::unexpected(x.error());
  auto y = parse_schematic_coordinate(scalars[1], source_path);
  if (!y) return std::unexpected(y.error());
  return SchematicPoint{*x, *y};
}

std::expected<SchematicPoint, CoreError> read_at_child(const TokenText& text, SelectedForms forms,
                                                       std::string_view source_path,
                                                       std::uint64_t max_string_bytes) {
  const TokenForm* at = find_first_form(forms, 1, "at");
  // A missing child gives the origin, so a caller that must tell it from a written (0, 0) has to
  // look with find_first_form itself.
  if (at == nullptr) return SchematicPoint{};
  return read_schematic_point(text, *at, source_path, max_string_bytes);
}

std::expected<std::optional<std::string>, CoreError> read_named_child_scalars(const TokenText& text,
                                                                              SelectedForms forms,
                                                                              std::string_view head,
                                                                              std::string_view source_path,
                                                                              std::uint64_t max_string_bytes) {
  const TokenForm* child = find_first_form(forms, 1, head);
  if (child == nullptr) return std::optional<std::string>{};
  std::optional<std::string> value;
  // The limit of 1 makes a second direct scalar an error instead of ignoring it. A child with no
  // scalar never calls the lambda, so value stays absent, just as when the child is missing.
  auto read = visit_form_scalars(text, *child, 1, source_path, max_string_bytes, FormFamily::SchematicObject,
                                 [&](FormScalar& scalar) { value = scalar.take(); });
  if (!read) return std::unexpected(read.error());
  return value;
}

std::expected<void, CoreError> check_form_span(std::string_view text, const sexpr::ProjectedForm& form,
                                               std::string_view source_path) {
  const std::uint64_t start = form.span.start;
  const std::uint64_t end = form.span.end;
  // With start <= end and end <= text.size(), start is in range too, so the cut in read_cut_form
  // can't throw or come out shorter than the span. The boundary tests keep it from splitting a
  // multi-byte character.
  if (start <= end && end <= text.size() && is_char_boundary(text, start) && is_char_boundary(text, end)) {
    return {};
  }
  sexpr::SourceDiagnostic diagnostic;
  diagnostic.position = form.start;
  diagnostic.message = std::string(sexpr::kInvalidSpanMessage);
  diagnostic.kind = sexpr::SourceDiagnosticKind::InvalidSpan;
  return std::unexpected(schematic_error_from_diagnostic(source_path, diagnostic));
}

// Works from the characters of form_text instead of an existing token range. As in the token
// version, an exceeded limit is reported as Schematic, not as ResourceLimit.
std::expected<std::vector<sexpr::ProjectedForm>, CoreError> select_child_forms(
    std::string_view form_text, std::initializer_list<std::string_view> heads, std::string_view source_path,
    std::uint64_t max_source_bytes, std::uint64_t max_depth, std::uint64_t max_selected_forms) {
  sexpr::ProjectionSelector selector;
  selector.match_heads = true;
  for (std::string_view head : heads) selector.heads.emplace(head);
  selector.min_depth = 0;
  selector.max_depth = 2;
  const sexpr::ProjectionLimits limits{max_source_bytes, max_depth, max_selected_forms,
                                       sexpr::kProjectionMaxHeadBytes};
  auto projected = sexpr::read_projection(form_text, selector, limits);
  if (!projected) return std::unexpected(schematic_error_from_diagnostic(source_path, projected.error()));
  return std::move(*projected);
}

std::expected<std::vector<std::string>, CoreError> read_form_scalars(std::string_view text,
                                                                     const sexpr::ProjectedForm& form,
                                                                     std::uint64_t max_scalars,
                                                                     std::string_view source_path,
                                                                     std::uint64_t max_string_bytes,
                                                                     FormFamily family) {
  // The token array made by read_cut_form lives only for this call, so the result must own its
  // strings. The inner call finds the token overload by its argument types.
  return read_cut_form(text, form, source_path,
                       [&](const TokenText& own, const TokenForm& whole) -> std::expected<std::vector<std::string>, CoreError> {
                         auto scalars = read_form_scalars(own, whole, max_scalars, source_path, max_string_bytes, family);
                         if (!scalars) return std::unexpected(scalars.error());
                         // Converting from an rvalue moves the strings out instead of copying
                         // them.
                         return std::vector<std::string>(std::move(*scalars));
                       });
}

std::expected<SchematicPoint, CoreError> read_schematic_point(std::string_view text,
                                                              const sexpr::ProjectedForm& form,
                                                              std::string_view source_path,
                                                              std::uint64_t max_string_bytes) {
  return read_cut_form(text, form, source_path, [&](const TokenText& own, const TokenForm& whole) {
    return read_schematic_point(own, whole, source_path, max_string_bytes);
  });
}

namespace {

const sexpr::ProjectedForm* find_first_projected(std::span<const sexpr::ProjectedForm> forms, std::string_view head) {
  for (const sexpr::ProjectedForm& form : forms) {
    // The projected head is optional, and an empty one compares unequal to any text, so a form
    // without a head is never matched.
    if (form.depth == 1 && form.head == head) return &form;
  }
  return nullptr;
}

}  // namespace

std::expected<SchematicPoint, CoreError> read_at_child(std::string_view text,
                                                       std::span<const sexpr::ProjectedForm> forms,
                                                       std::string_view source_path,
                                                       std::uint64_t max_string_bytes) {
  const sexpr::ProjectedForm* at = find_first_projected(forms, "at");
  if (at == nullptr) return SchematicPoint{};
  return read_schematic_point(text, *at, source_path, max_string_bytes);
}

std::expected<std::optional<std::string>, CoreError> read_named_child_scalars(
    std::string_view text, std::span<const sexpr::ProjectedForm> forms, std::string_view head,
    std::string_view source_path, std::uint64_t max_string_bytes) {
  const sexpr::ProjectedForm* child = find_first_projected(forms, head);
  if (child == nullptr) return std::optional<std::string>{};
  auto scalars = read_form_scalars(text, *child, 1, source_path, max_string_bytes, FormFamily::SchematicObject);
  if (!scalars) return std::unexpected(scalars.error());
  // Tested before front(), which needs at least one element. A child without scalars is thus
  // reported as absent.
  if (scalars->empty()) return std::optional<std::string>{};
  return std::optional<std::string>(std::move(scalars->front()));
}

// Returns nothing for text outside the grammar, such as "", "-", ".", "1e" or "+-5"; "5." and ".5"
// are accepted. A number too large or too small isn't a failure: it becomes infinity or zero, with
// its sign.
std::optional<double> parse_decimal_double(std::string_view text) {
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    // The sign is taken off here because std::from_chars accepts no leading plus. A second sign
    // stays in the body and fails the digit count below.
    body.remove_prefix(1);
  }
  double value = 0.0;
  // A short integer, as most angles are, is exact as a double.
  constexpr std::size_t kExactDigits = 15;
  if (!body.empty() && body.size() <= kExactDigits &&
      std::all_of(body.begin(), body.end(), [](char c) { return is_ascii_digit(c); })) {
    std::uint64_t integer = 0;
    for (const char c : body) integer = integer * 10 + static_cast<std::uint64_t>(c - '0');
    value = static_cast<double>(integer);
  } else if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity")) {
    value = std::numeric_limits<double>::infinity();
  } else if (equals_ignoring_ascii_case(body, "nan")) {
    value = std::numeric_limits<double>::quiet_NaN();
  } else {
    // digits [. digits] | . digits, then an optional exponent
    std::size_t i = 0;
    std::size_t int_digits = 0;
    std::size_t frac_digits = 0;
    while (i < body.size() && is_ascii_digit(body[i])) ++i, ++int_digits;
    if (i < body.size() && body[i] == '.') {
      ++i;
      while (i < body.size() && is_ascii_digit(body[i])) ++i, ++frac_digits;
    }
    // At least one digit is needed on either side of the point. This also refuses an empty body
    // and words other than the ones matched above.
    if (int_digits + frac_digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
      ++i;
      if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
      std::size_t exp_digits = 0;
      while (i < body.size() && is_ascii_digit(body[i])) ++i, ++exp_digits;
      if (exp_digits == 0) return std::nullopt;
    }
    // Anything left over, such as a unit or a space, makes the whole text invalid, so "1.5mm" is
    // not read as 1.5.
    if (i != body.size()) return std::nullopt;
    // The grammar is checked above, so from_chars reads the whole text, the
    // same in every locale. Out of range means beyond the largest double or
    // below the smallest: infinity when the first nonzero digit stands at or
    // above the units, else zero.
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
      // "1e400" has power 400 and becomes infinity, while "123e-400" has power -398 and becomes
      // zero. The power decides because the error code is the same for both directions.
      value = leading_digit_power(body) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
  }
  // The sign is applied last, to each kind of value alike: "-inf" gives negative infinity, and
  // "-0" gives negative zero, which compares equal to 0.0.
  return negative ? -value : value;
}

}  // namespace sarvel
