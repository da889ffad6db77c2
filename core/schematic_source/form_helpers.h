// Readers of the contents of projected forms, shared by every schematic reader.
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/text/decimal.h"
#include "core/core_error.h"
#include "core/schematic_source/coordinates.h"
#include "core/sexpr/diagnostic.h"
#include "core/sexpr/lexer.h"
#include "core/sexpr/projection.h"
#include "core/sexpr/token_array.h"

namespace sarvel {

// The readers walk the tokens of the one lexing pass over the source: a
// selected form is a range of them, and its children are projected from
// that range without lexing again.
using sexpr::TokenForm;
using sexpr::TokenText;
using SelectedForms = std::span<const TokenForm>;

// Name and value texts read end to end into `texts`, with the sizes of each
// pair in turn: kept as one block in `owner` (copied, so that it keeps no
// room to grow) and viewed by one {name, value} record per pair appended to
// `out`, made by `make(name, value, k)` for the k-th pair. One block a
// list, not two strings a record.
template <class Record, class Make>
void keep_text_pairs(const std::string& texts, std::span<const std::pair<std::size_t, std::size_t>> sizes,
                     std::shared_ptr<const std::string>& owner, std::vector<Record>& out, Make make) {
  if (!texts.empty()) owner = std::make_shared<const std::string>(texts);
  const std::string_view kept = owner ? std::string_view(*owner) : std::string_view();
  out.reserve(out.size() + sizes.size());
  std::size_t next = 0;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    const auto [name, value] = sizes[k];
    out.push_back(make(kept.substr(next, name), kept.substr(next + name, value), k));
    next += name + value;
  }
}
template <class Pair>
void keep_text_pairs(const std::string& texts, std::span<const std::pair<std::size_t, std::size_t>> sizes,
                     std::shared_ptr<const std::string>& owner, std::vector<Pair>& out) {
  keep_text_pairs(texts, sizes, owner, out,
                  [](std::string_view name, std::string_view value, std::size_t) { return Pair{name, value}; });
}

// The two families differ only in their header messages and in how a lexer
// diagnostic becomes an error.
enum class FormFamily : std::uint8_t {
  SheetLevel,       // root scalars, sheets, title block
  SchematicObject,  // points, sheet pins, aliases, connectivity, symbols
};

inline constexpr std::string_view kDirectScalarLimitMessage = "direct scalar count exceeds its limit";
inline constexpr std::string_view kDecodedStringLimitMessage = "decoded string exceeds its limit";

// Limit diagnostics of a projection become ResourceLimit, all others Schematic.
CoreError core_error_from_diagnostic(std::string_view source_path, const sexpr::SourceDiagnostic& diagnostic);

// A Schematic error carrying the rendered diagnostic, whatever its kind.
CoreError schematic_error_from_diagnostic(std::string_view source_path,
                                          const sexpr::SourceDiagnostic& diagnostic);

CoreError schematic_error(std::string_view source_path, std::string_view message);
CoreError resource_limit_error(std::string_view source_path, std::string_view message);

// a + b, held at the largest unsigned 64-bit value.
std::uint64_t saturating_add_u64(std::uint64_t a, std::uint64_t b);

// The tokens of one form's text, in order, as lexing that text alone would
// give them: the lexer's diagnostic when it stopped inside the form.
// One scalar as the form readers read it: a view of the atom as written,
// or of its decoded text.
struct ScalarText {
  std::string_view text;
  std::string decoded;
  bool is_decoded = false;

  std::string take() { return is_decoded ? std::move(decoded) : std::string(text); }
};

// read_scalar_token for the tokens it cannot take as written.
std::expected<void, CoreError> read_scalar_token_slowly(const sexpr::TokenArray& array, const sexpr::Token& token,
                                                        std::string_view source_path, std::uint64_t max_string_bytes,
                                                        ScalarText& scalar);

// Reads the scalar `token` of `array` into `scalar`, with the string limit
// checks of read_form_scalars. Inline for the usual token, which stands for
// itself within the limit: every scalar of a sheet is read here.
inline std::expected<void, CoreError> read_scalar_token(const sexpr::TokenArray& array, const sexpr::Token& token,
                                                       std::string_view source_path, std::uint64_t max_string_bytes,
                                                       ScalarText& scalar) {
  if (token.length() > max_string_bytes || (token.is_string() && array.strings_decode)) {
    return read_scalar_token_slowly(array, token, source_path, max_string_bytes, scalar);
  }
  const std::string_view text = array.text_of(token);
  scalar.text = token.is_string() ? text.substr(1, text.size() - 2) : text;
  scalar.is_decoded = false;
  return {};
}

class FormTokens {
 public:
  FormTokens(const TokenText& text, const TokenForm& form);
  std::expected<std::optional<sexpr::Token>, sexpr::SourceDiagnostic> next();
  const sexpr::TokenArray& array() const { return *array_; }
  // For readers that walk the range directly: the tokens left, and the next
  // of them (there must be one).
  std::uint64_t remaining() const { return end_ - reader_.index(); }
  sexpr::Token take() { return reader_.next(); }
  // What next() reports once the range is used up: the lexer's diagnostic
  // when it stopped just after the range.
  std::optional<sexpr::SourceDiagnostic> end_diagnostic() const;

 private:
  const sexpr::TokenArray* array_;
  sexpr::TokenReader reader_;
  std::uint64_t end_;
  std::uint64_t base_;  // where the form's text starts in the source
};

// Asks the memory for the start of a form's tokens and bytes: the readers
// visit forms far apart in a large array.
inline void prefetch_form(const TokenText& text, const TokenForm& form) {
  text.array->prefetch(form.open);
  __builtin_prefetch(text.array->text.data() + text.base + form.span.start);
  __builtin_prefetch(text.array->text.data() + text.base + form.span.start + 64);
}

// Prefetches the form `ahead` places after `at` in `forms`, when there is one.
inline void prefetch_ahead(const TokenText& text, SelectedForms forms, std::size_t at, std::size_t ahead = 4) {
  if (at + ahead < forms.size()) prefetch_form(text, forms[at + ahead]);
}

// The form's own text, its positions counted from its first byte.
TokenText cut_form_text(const TokenText& text, const TokenForm& form);

// Projects one form's text by head names at depths 0 to 2; every diagnostic,
// limits included, is a Schematic error.
std::expected<sexpr::TokenProjection, CoreError> select_child_forms(
    const TokenText& form_text, std::initializer_list<std::string_view> heads, std::string_view source_path,
    std::uint64_t max_source_bytes, std::uint64_t max_depth, std::uint64_t max_selected_forms);
std::expected<sexpr::TokenProjection, CoreError> select_child_forms(
    const TokenText& form_text, std::span<const std::string_view> heads, std::string_view source_path,
    std::uint64_t max_source_bytes, std::uint64_t max_depth, std::uint64_t max_selected_forms);

// The direct scalars of one form. Nearly every form is read this way, so the
// list's room is taken from, and given back to, a few kept on the thread.
class FormScalars {
 public:
  FormScalars();
  ~FormScalars();
  FormScalars(FormScalars&&) = default;
  FormScalars& operator=(FormScalars&&) = default;

  std::size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  std::string& operator[](std::size_t i) { return values_[i]; }
  const std::string& operator[](std::size_t i) const { return values_[i]; }
  std::string& front() { return values_.front(); }
  auto begin() const { return values_.begin(); }
  auto end() const { return values_.end(); }
  operator std::span<const std::string>() const { return values_; }
  // The scalars as a list of their own (nothing is kept).
  operator std::vector<std::string>() && { return std::move(values_); }
  void push_back(std::string value) { values_.push_back(std::move(value)); }

 private:
  std::vector<std::string> values_;
};

// The form's direct atoms as texts (strings decoded), at most `max_scalars`
// of them, each at most `max_string_bytes` long.
std::expected<FormScalars, CoreError> read_form_scalars(const TokenText& text, const TokenForm& form,
                                                                     std::uint64_t max_scalars,
                                                                     std::string_view source_path,
                                                                     std::uint64_t max_string_bytes,
                                                                     FormFamily family);

// The form's direct scalars into `out`, at most its size (up to three),
// with the checks of read_form_scalars in its order; how many there were.
// A scalar views the source where it needs no decoding.
std::expected<std::size_t, CoreError> read_form_scalar_texts(const TokenText& text, const TokenForm& form,
                                                             std::span<ScalarText> out, std::string_view source_path,
                                                             std::uint64_t max_string_bytes, FormFamily family);

// X and Y from the first two of `count` scalar texts.
std::expected<SchematicPoint, CoreError> schematic_point_from_texts(const ScalarText* scalars, std::size_t count,
                                                                    std::string_view source_path);

// First selected form of the depth with the head, or nullptr.
const TokenForm* find_first_form(SelectedForms forms, std::uint64_t depth, std::string_view head);

// How many selected forms of the depth have the head: the size of a list to
// be read from them, so that it is sized once.
std::uint64_t count_forms(SelectedForms forms, std::uint64_t depth, std::string_view head);

// First selected form at depth 0 (the form a child projection was run on), or nullptr.
const TokenForm* find_root_form(SelectedForms forms);

// X and Y from the scalars of a point form (a third scalar is allowed), so a
// caller that also needs the third scalar reads the form once.
std::expected<SchematicPoint, CoreError> schematic_point_from_scalars(std::span<const std::string> scalars,
                                                                      std::string_view source_path);

// X and Y of a point form such as at or xy (a third scalar is allowed).
std::expected<SchematicPoint, CoreError> read_schematic_point(const TokenText& text, const TokenForm& form,
                                                              std::string_view source_path,
                                                              std::uint64_t max_string_bytes);

// The point of the first depth-1 "at" child; (0, 0) without one.
std::expected<SchematicPoint, CoreError> read_at_child(const TokenText& text, SelectedForms forms,
                                                       std::string_view source_path,
                                                       std::uint64_t max_string_bytes);

// The single scalar of the first depth-1 child named `head`; absent when
// there is no such child or it has no scalar.
std::expected<std::optional<std::string>, CoreError> read_named_child_scalars(const TokenText& text,
                                                                              SelectedForms forms,
                                                                              std::string_view head,
                                                                              std::string_view source_path,
                                                                              std::uint64_t max_string_bytes);

// The same readers over a plain text and forms of read_projection: the form's
// text is cut out (after the span check) and lexed on its own.

// Ok when start <= end <= text.size() and both ends lie on character
// boundaries; else the span diagnostic at the form's position (Schematic).
std::expected<void, CoreError> check_form_span(std::string_view text, const sexpr::ProjectedForm& form,
                                               std::string_view source_path);

std::expected<std::vector<sexpr::ProjectedForm>, CoreError> select_child_forms(
    std::string_view form_text, std::initializer_list<std::string_view> heads, std::string_view source_path,
    std::uint64_t max_source_bytes, std::uint64_t max_depth, std::uint64_t max_selected_forms);

std::expected<std::vector<std::string>, CoreError> read_form_scalars(std::string_view text,
                                                                     const sexpr::ProjectedForm& form,
                                                                     std::uint64_t max_scalars,
                                                                     std::string_view source_path,
                                                                     std::uint64_t max_string_bytes,
                                                                     FormFamily family);

std::expected<SchematicPoint, CoreError> read_schematic_point(std::string_view text,
                                                              const sexpr::ProjectedForm& form,
                                                              std::string_view source_path,
                                                              std::uint64_t max_string_bytes);

std::expected<SchematicPoint, CoreError> read_at_child(std::string_view text,
                                                       std::span<const sexpr::ProjectedForm> forms,
                                                       std::string_view source_path,
                                                       std::uint64_t max_string_bytes);

std::expected<std::optional<std::string>, CoreError> read_named_child_scalars(
    std::string_view text, std::span<const sexpr::ProjectedForm> forms, std::string_view head,
    std::string_view source_path, std::uint64_t max_string_bytes);

// Runs `read(text, form)` on the form's own text, lexed on its own.
template <class Read>
auto read_cut_form(std::string_view text, const sexpr::ProjectedForm& form, std::string_view source_path,
                   Read&& read) -> decltype(read(std::declval<const TokenText&>(), std::declval<const TokenForm&>())) {
  if (auto checked = check_form_span(text, form, source_path); !checked) return std::unexpected(checked.error());
  const std::string_view cut = text.substr(form.span.start, form.span.end - form.span.start);
  const sexpr::TokenArray array = sexpr::tokenize(cut);
  const TokenText whole = sexpr::whole_text(array);
  TokenForm own;
  if (form.head) own.head = *form.head;
  own.depth = form.depth;
  own.span = {0, cut.size()};
  own.end = array.size();
  return read(whole, own);
}

// Decimal floating-point text: optional sign, digits with an optional point,
// optional exponent, or the words for infinity and not-a-number in any case.
std::optional<double> parse_decimal_double(std::string_view text);

}  // namespace sarvel
