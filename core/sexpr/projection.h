// One streaming pass over an S-expression text that checks its balance and
// returns only the forms a selector asks for.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/sexpr/diagnostic.h"
#include "core/sexpr/token_array.h"

namespace sarvel::sexpr {

struct ProjectionSelector {
  // When set, a form is selected only if it has a head that is in heads.
  bool match_heads = false;
  std::set<std::string, std::less<>> heads;
  // When present, a form is selected only if its head path equals one of
  // these (heads of the enclosing forms outermost first, then its own).
  std::optional<std::vector<std::vector<std::string>>> paths;
  std::optional<std::uint64_t> min_depth;
  // Forms deeper than this are not even looked at for selection.
  std::optional<std::uint64_t> max_depth;
};

// What every caller passes for ProjectionLimits::max_head_bytes.
inline constexpr std::uint64_t kProjectionMaxHeadBytes = 1'048'576;

struct ProjectionLimits {
  std::uint64_t max_source_bytes = 0;
  std::uint64_t max_depth = 0;           // deepest form allowed anywhere (top level is 0)
  std::uint64_t max_selected_forms = 0;
  std::uint64_t max_head_bytes = kProjectionMaxHeadBytes;  // head as written
};

// Byte range of a form: its opening parenthesis up to just past its closing one.
struct SourceSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  friend bool operator==(const SourceSpan&, const SourceSpan&) = default;
};

struct ProjectedForm {
  // First token after "(" when it is an atom: strings decoded, any other atom
  // as written. Absent when "(" or ")" comes first.
  std::optional<std::string> head;
  // Heads of the enclosing forms outermost first, then this form's own head;
  // forms without a head are left out.
  std::vector<std::string> path;
  std::uint64_t depth = 0;
  SourceSpan span;
  SourcePosition start;  // the opening parenthesis
  SourcePosition end;    // just past the closing parenthesis
};

// The selected forms in the order of their opening parentheses, or the first
// diagnostic. Positions are relative to text. Each form owns its head and
// path; the schematic readers use project_tokens, which keeps neither.
// A text of kMaxTokenizedBytes or more is refused as too large.
std::expected<std::vector<ProjectedForm>, SourceDiagnostic> read_projection(
    std::string_view text, const ProjectionSelector& selector, const ProjectionLimits& limits);

// A whole tokenized text, or one form cut out of it: a range of its tokens.
struct TokenText {
  const TokenArray* array = nullptr;
  std::uint64_t first = 0;  // token range [first, end)
  std::uint64_t end = 0;
  std::uint64_t base = 0;  // offset of this text in array->text
  std::uint64_t size = 0;

  std::string_view text() const { return array->text.substr(base, size); }
  // The lexer stopped at an unterminated string just after this range.
  bool ends_unterminated() const { return end == array->size() && array->unterminated_at.has_value(); }
  // Position of an offset relative to this text.
  SourcePosition position_of(std::uint64_t offset) const { return position_in(text(), offset); }
};

TokenText whole_text(const TokenArray& array);

// A selected form of project_tokens: its head is a view into the source or
// into the projection's decoded heads, so forms share what they name.
// An optional view of a head in 16 bytes, not the 24 of an optional view:
// a head is shorter than a token array's text, below 2^30 bytes.
class FormHead {
 public:
  FormHead() = default;
  FormHead& operator=(std::string_view head) {
    emplace(head);
    return *this;
  }
  void emplace(std::string_view head) {
    data_ = head.data();
    size_ = static_cast<std::uint32_t>(head.size());
    present_ = true;
  }
  bool has_value() const { return present_; }
  explicit operator bool() const { return present_; }
  std::string_view operator*() const { return {data_, size_}; }
  std::string_view value_or(std::string_view absent) const { return present_ ? **this : absent; }
  operator std::optional<std::string_view>() const {
    return present_ ? std::optional<std::string_view>(**this) : std::nullopt;
  }
  friend bool operator==(const FormHead& head, std::string_view text) { return head.present_ && *head == text; }

 private:
  const char* data_ = nullptr;
  std::uint32_t size_ = 0;
  bool present_ = false;
};

// A token array holds fewer than 2^30 tokens: indexes and depths fit in 32
// bits, and large selections hold millions of forms.
struct TokenForm {
  FormHead head;  // as ProjectedForm::head
  SourceSpan span;          // relative to the projected text
  std::uint32_t open = 0;   // index of its "(" in the token array
  std::uint32_t end = 0;    // index just past its ")"
  std::uint32_t depth = 0;
  // Its head path, a place in the selector's tree (of a selector with paths).
  std::uint32_t place = 0;
};

struct TokenProjection {
  std::vector<TokenForm> forms;  // by opening order
  // Decoded string heads of selected forms; the heap strings stay put when
  // the projection moves.
  std::vector<std::unique_ptr<std::string>> decoded_heads;

  // The readers run a small projection for almost every form: the form
  // lists are taken from, and given back to, a few kept on the thread.
  TokenProjection();
  ~TokenProjection();
  TokenProjection(TokenProjection&&) = default;
  TokenProjection& operator=(TokenProjection&&) = default;

  auto begin() const { return forms.begin(); }
  auto end() const { return forms.end(); }
  operator std::span<const TokenForm>() const { return forms; }
};

// The tokens of a text about to be projected, after the projection's size
// check (the same diagnostic as read_projection's).
std::expected<TokenArray, SourceDiagnostic> tokenize_for_projection(std::string_view text,
                                                                    std::uint64_t max_source_bytes);

// A selector compiled once: head paths as a tree of heads, so that every form
// is matched by one step from its parent's place.
class CompiledSelector {
 public:
  explicit CompiledSelector(const ProjectionSelector& selector);
  // Heads only, for forms at depths min_depth to max_depth.
  CompiledSelector(std::span<const std::string_view> heads, std::uint64_t min_depth, std::uint64_t max_depth);

  static constexpr std::uint32_t kNoPlace = 0xFFFFFFFFu;
  // Place of the head path that extends `place` by `head`, or kNoPlace.
  std::uint32_t step(std::uint32_t place, std::string_view head) const;
  bool ends_a_path(std::uint32_t place) const { return nodes_[place].terminal; }
  bool extends_to_a_path(std::uint32_t place) const { return !nodes_[place].children.empty(); }
  bool has_paths() const { return has_paths_; }
  // The head path of a place: its length and its entries, outermost first.
  std::uint64_t path_length(std::uint32_t place) const { return nodes_[place].length; }
  std::string_view path_entry(std::uint32_t place, std::uint64_t index) const;
  bool has_head(std::string_view head) const;

  bool match_heads = false;
  std::optional<std::uint64_t> min_depth;
  std::optional<std::uint64_t> max_depth;

 private:
  // Children whose heads are all shorter than this are found by their
  // length: a file's root has some thirty, and every form at its top asks.
  static constexpr std::size_t kIndexedLengths = 32;
  static constexpr std::uint8_t kNoChild = 0xFF;
  struct Node {
    std::vector<std::pair<std::string, std::uint32_t>> children;
    std::uint32_t parent = 0;
    std::uint32_t length = 0;
    bool terminal = false;
    bool indexed = false;
    std::array<std::uint8_t, kIndexedLengths> first_of_length{};  // kNoChild: none
    std::vector<std::uint8_t> next_of_length;                     // per child
  };
  void index_children();
  const std::set<std::string, std::less<>>* head_set_ = nullptr;
  std::span<const std::string_view> head_list_;
  // A bit for the length and first byte of each listed head: most heads
  // are turned away by one bit test, also those as long as a listed one.
  static std::uint64_t head_bit(std::string_view head) {
    const unsigned first = head.empty() ? 0 : static_cast<unsigned char>(head[0]);
    return std::uint64_t{1} << ((head.size() * 11 + first) % 64);
  }
  std::uint64_t head_lengths_ = 0;
  bool has_paths_ = false;
  std::vector<Node> nodes_;  // the empty path first, when there are paths
};

// project_tokens over the whole array, which is then linked: later
// projections of its forms step over the parts they cannot select.
std::expected<TokenProjection, SourceDiagnostic> project_and_link(TokenArray& array,
                                                                 const CompiledSelector& selector,
                                                                 const ProjectionLimits& limits);

// tokenize_for_projection, then project_and_link over the tokens, with the
// same diagnostics, in one pass: each stretch of tokens is walked just after
// it is lexed. `array` receives the tokens.
std::expected<TokenProjection, SourceDiagnostic> tokenize_and_link(std::string_view text, TokenArray& array,
                                                                  const CompiledSelector& selector,
                                                                  const ProjectionLimits& limits);

// The forms of one token range that a selector asks for, or the first
// diagnostic (positions relative to the range's text). Same selection,
// checks and order of checks as read_projection.
std::expected<TokenProjection, SourceDiagnostic> project_tokens(const TokenText& text,
                                                               const CompiledSelector& selector,
                                                               const ProjectionLimits& limits);

// The parameter names that rule the "teardrops" form's implicit parentheses.
bool is_teardrop_parameter(std::string_view text);

}  // namespace sarvel::sexpr
