// One streaming pass over an S-expression text that checks its balance and
// returns only the forms a selector asks for.
#include "core/sexpr/projection.h"

#include <algorithm>
#include <array>
#include <memory>
#include <type_traits>

#include "core/sexpr/string_decoder.h"

namespace sarvel::sexpr {
namespace {

enum class HeadState : std::uint8_t { Waiting, Absent, Known };

// An open form. While it is the innermost form with a known head, that head
// is the last entry of the head path (kept when forms own their paths).
struct OpenForm {
  std::uint64_t open = 0;  // token index
  std::uint32_t place = 0;  // of its head path in the selector's tree
  HeadState head_state = HeadState::Waiting;
  bool eligible = false;
  bool children_eligible = false;
  bool head_decoded = false;  // head lives in decoded_
  bool teardrops = false;
  bool selected = false;  // settled with the head
  std::uint8_t teardrop_state = 0;
  std::uint64_t slot = 0;  // index among the selected forms
};

SourceDiagnostic diagnostic_at(std::optional<SourcePosition> position, std::string_view message,
                               SourceDiagnosticKind kind) {
  return SourceDiagnostic{
      .position = position, .message = std::string(message), .near = std::nullopt, .kind = kind};
}

// kOwning: the forms of read_projection, with positions and their own heads
// and paths; else TokenForms that share heads through views.
template <bool kOwning>
class Projector {
 public:
  using Output = std::conditional_t<kOwning, std::vector<ProjectedForm>, TokenProjection>;

  Projector(const TokenText& text, const CompiledSelector& selector, const ProjectionLimits& limits)
      : text_(text), array_(*text.array), selector_(selector), limits_(limits), cursor_(text.text()) {}

  std::expected<Output, SourceDiagnostic> run() {
    bool opened_any = false;
    const std::vector<Token>& tokens = array_.tokens;
    for (std::uint64_t i = text_.first; i < text_.end; ++i) {
      const Token& token = tokens[i];
      const char first = array_.first_byte(token);
      std::optional<SourceDiagnostic> failed;
      if (first == '(') {
        failed = open_form(i);
        opened_any = true;
      } else if (first == ')') {
        failed = close_form(i);
      } else {
        failed = take_atom(token);
      }
      if (failed) return std::unexpected(std::move(*failed));
    }
    if (text_.ends_unterminated()) {
      return std::unexpected(diagnostic_at(position(*array_.unterminated_at), kUnterminatedStringMessage,
                                           SourceDiagnosticKind::UnterminatedString));
    }
    if (!stack_.empty()) {
      return std::unexpected(diagnostic_at(position(array_.tokens[stack_.back().open].offset),
                                           kUnbalancedOpeningMessage,
                                           SourceDiagnosticKind::UnbalancedOpeningParenthesis));
    }
    if (!opened_any) {
      return std::unexpected(
          diagnostic_at(SourcePosition{}, kEmptyExpressionMessage, SourceDiagnosticKind::EmptyExpression));
    }
    return std::move(out_);
  }

 private:
  // Position of an absolute offset, relative to the projected text. Owning
  // projections ask in ascending order through the cursor; diagnostics come
  // once, so they scan.
  SourcePosition position(std::uint64_t offset) { return text_.position_of(offset - text_.base); }

  std::optional<SourceDiagnostic> open_form(std::uint64_t index) {
    const std::uint64_t depth = stack_.size();
    if (depth > limits_.max_depth) {
      return diagnostic_at(position(array_.tokens[index].offset), kDepthLimitMessage, SourceDiagnosticKind::Limit);
    }
    bool eligible = true;
    std::uint32_t place = 0;
    if (!stack_.empty()) {
      OpenForm& parent = stack_.back();
      if (parent.head_state == HeadState::Waiting) settle_head(parent, HeadState::Absent, {});
      eligible = parent.children_eligible;
      place = parent.place;
    }
    OpenForm form;
    form.open = index;
    form.place = place;
    form.eligible = eligible;
    form.children_eligible = eligible;
    stack_.push_back(form);
    return std::nullopt;
  }

  std::optional<SourceDiagnostic> take_atom(const Token& token) {
    if (stack_.empty()) {
      SourceDiagnostic diagnostic = diagnostic_at(position(token.offset), kMissingOpeningMessage,
                                                  SourceDiagnosticKind::MissingOpeningParenthesis);
      diagnostic.near = std::string(array_.text_of(token));
      return diagnostic;
    }
    OpenForm& form = stack_.back();
    if (form.head_state == HeadState::Waiting) {
      if (token.length > limits_.max_head_bytes) {
        return diagnostic_at(position(token.offset), kHeadBytesLimitMessage, SourceDiagnosticKind::Limit);
      }
      std::string_view head = array_.text_of(token);
      if (array_.is_string(token)) {
        decoded_.push_back(std::make_unique<std::string>(*decode_quoted_string(head, kNoDecodedByteLimit)));
        head = *decoded_.back();
        form.head_decoded = true;
      }
      if constexpr (kOwning) head_path_.push_back(head);
      form.teardrops = head == "teardrops";
      settle_head(form, HeadState::Known, head);
      return std::nullopt;
    }
    if (form.teardrops) {
      if (form.teardrop_state == 0) {
        if (is_teardrop_parameter(array_.text_of(token))) form.teardrop_state = 1;
      } else {
        form.teardrop_state = 2;
      }
    }
    return std::nullopt;
  }

  std::optional<SourceDiagnostic> close_form(std::uint64_t index) {
    const Token& token = array_.tokens[index];
    if (stack_.empty()) {
      return diagnostic_at(position(token.offset), kUnbalancedClosingMessage,
                           SourceDiagnosticKind::UnbalancedClosingParenthesis);
    }
    OpenForm& form = stack_.back();
    if (form.head_state == HeadState::Waiting) settle_head(form, HeadState::Absent, {});
    if (form.teardrops && form.teardrop_state == 2) {
      // A parameter and its value written bare inside teardrops close as if
      // the parameter had opened its own form.
      form.teardrop_state = 0;
      return std::nullopt;
    }
    if (form.selected) {
      const std::uint64_t end = token.offset + 1 - text_.base;
      if constexpr (kOwning) {
        ProjectedForm& projected = out_[form.slot];
        projected.span.end = end;
        const SourcePosition at = cursor_.at(token.offset - text_.base);
        projected.end = {end, at.line, at.column + 1};
      } else {
        TokenForm& selected = out_.forms[form.slot];
        selected.span.end = end;
        selected.end = index + 1;
      }
      if (++closed_selected_ > limits_.max_selected_forms) {
        return diagnostic_at(position(token.offset), kSelectedFormsLimitMessage, SourceDiagnosticKind::Limit);
      }
    }
    if (form.head_state == HeadState::Known) {
      if constexpr (kOwning) head_path_.pop_back();
      if (form.head_decoded) {
        if constexpr (!kOwning) {
          if (form.selected) out_.decoded_heads.push_back(std::move(decoded_.back()));
        }
        decoded_.pop_back();
      }
    }
    stack_.pop_back();
    return std::nullopt;
  }

  // The innermost form's head is now known or known to be absent: everything
  // selection depends on is fixed from here.
  void settle_head(OpenForm& form, HeadState state, std::string_view head) {
    form.head_state = state;
    const std::uint64_t depth = stack_.size() - 1;
    if (state == HeadState::Known && selector_.has_paths() && form.place != CompiledSelector::kNoPlace) {
      form.place = selector_.step(form.place, head);
    }
    const bool known_place = !selector_.has_paths() || form.place != CompiledSelector::kNoPlace;
    form.children_eligible = form.eligible && !(selector_.max_depth && depth >= *selector_.max_depth) &&
                             known_place && (!selector_.has_paths() || selector_.extends_to_a_path(form.place));
    form.selected = form.eligible && known_place && (!selector_.has_paths() || selector_.ends_a_path(form.place)) &&
                    (!selector_.match_heads || (state == HeadState::Known && selector_.has_head(head))) &&
                    !(selector_.min_depth && depth < *selector_.min_depth) &&
                    !(selector_.max_depth && depth > *selector_.max_depth);
    if (!form.selected) return;
    const std::uint64_t start = array_.tokens[form.open].offset - text_.base;
    if constexpr (kOwning) {
      form.slot = out_.size();
      ProjectedForm& projected = out_.emplace_back();
      if (state == HeadState::Known) projected.head = std::string(head);
      projected.path.reserve(head_path_.size());
      for (std::string_view step : head_path_) projected.path.emplace_back(step);
      projected.depth = depth;
      projected.span.start = start;
      projected.start = cursor_.at(start);
    } else {
      form.slot = out_.forms.size();
      TokenForm& selected = out_.forms.emplace_back();
      if (state == HeadState::Known) selected.head = head;
      selected.depth = depth;
      selected.span.start = start;
      selected.open = form.open;
      selected.place = form.place;
    }
  }

  TokenText text_;
  const TokenArray& array_;
  const CompiledSelector& selector_;
  const ProjectionLimits& limits_;
  PositionCursor cursor_;
  std::vector<OpenForm> stack_;
  std::vector<std::string_view> head_path_;
  std::vector<std::unique_ptr<std::string>> decoded_;  // heads of open forms
  Output out_;
  std::uint64_t closed_selected_ = 0;
};

std::optional<SourceDiagnostic> check_projection_input(const TokenText& text, const CompiledSelector& selector,
                                                       const ProjectionLimits& limits) {
  if (selector.min_depth && selector.max_depth && *selector.min_depth > *selector.max_depth) {
    return diagnostic_at(SourcePosition{}, kInvalidSelectorMessage, SourceDiagnosticKind::InvalidSelector);
  }
  if (text.size > limits.max_source_bytes) {
    return diagnostic_at(SourcePosition{}, kSourceBytesLimitMessage, SourceDiagnosticKind::Limit);
  }
  return std::nullopt;
}

}  // namespace

CompiledSelector::CompiledSelector(const ProjectionSelector& selector)
    : match_heads(selector.match_heads),
      min_depth(selector.min_depth),
      max_depth(selector.max_depth),
      head_set_(&selector.heads),
      has_paths_(selector.paths.has_value()) {
  if (!selector.paths) return;
  nodes_.emplace_back();
  for (const std::vector<std::string>& path : *selector.paths) {
    std::uint32_t place = 0;
    for (const std::string& head : path) {
      std::uint32_t next = step(place, head);
      if (next == kNoPlace) {
        next = static_cast<std::uint32_t>(nodes_.size());
        nodes_[place].children.emplace_back(head, next);
        Node& node = nodes_.emplace_back();
        node.parent = place;
        node.length = nodes_[place].length + 1;
      }
      place = next;
    }
    nodes_[place].terminal = true;
  }
}

CompiledSelector::CompiledSelector(std::span<const std::string_view> heads, std::uint64_t min_depth_,
                                   std::uint64_t max_depth_)
    : match_heads(true), min_depth(min_depth_), max_depth(max_depth_), head_list_(heads) {}

std::uint32_t CompiledSelector::step(std::uint32_t place, std::string_view head) const {
  for (const auto& [name, next] : nodes_[place].children) {
    if (name == head) return next;
  }
  return kNoPlace;
}

std::string_view CompiledSelector::path_entry(std::uint32_t place, std::uint64_t index) const {
  while (nodes_[place].length > index + 1) place = nodes_[place].parent;
  for (const auto& [name, next] : nodes_[nodes_[place].parent].children) {
    if (next == place) return name;
  }
  return {};
}

bool CompiledSelector::has_head(std::string_view head) const {
  if (head_set_ != nullptr) return head_set_->contains(head);
  return std::find(head_list_.begin(), head_list_.end(), head) != head_list_.end();
}

TokenText whole_text(const TokenArray& array) {
  return TokenText{&array, 0, array.tokens.size(), 0, array.text.size()};
}

std::expected<TokenProjection, SourceDiagnostic> project_tokens(const TokenText& text,
                                                               const CompiledSelector& selector,
                                                               const ProjectionLimits& limits) {
  if (auto refused = check_projection_input(text, selector, limits)) return std::unexpected(std::move(*refused));
  return Projector<false>(text, selector, limits).run();
}

bool is_teardrop_parameter(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kParameters = {
      "max_width", "max_length", "curve_points", "filter_ratio", "best_width_ratio",
      "best_length_ratio"};
  return std::find(kParameters.begin(), kParameters.end(), text) != kParameters.end();
}

std::expected<TokenArray, SourceDiagnostic> tokenize_for_projection(std::string_view text,
                                                                    std::uint64_t max_source_bytes) {
  if (text.size() > max_source_bytes || text.size() >= kMaxTokenizedBytes) {
    return std::unexpected(diagnostic_at(SourcePosition{}, kSourceBytesLimitMessage, SourceDiagnosticKind::Limit));
  }
  return tokenize(text);
}

std::expected<std::vector<ProjectedForm>, SourceDiagnostic> read_projection(
    std::string_view text, const ProjectionSelector& selector, const ProjectionLimits& limits) {
  const CompiledSelector compiled(selector);
  TokenArray unread;
  unread.text = text;
  const TokenText whole{&unread, 0, 0, 0, text.size()};
  if (auto refused = check_projection_input(whole, compiled, limits)) return std::unexpected(std::move(*refused));
  if (text.size() >= kMaxTokenizedBytes) {
    return std::unexpected(diagnostic_at(SourcePosition{}, kSourceBytesLimitMessage, SourceDiagnosticKind::Limit));
  }
  const TokenArray array = tokenize(text);
  return Projector<true>(whole_text(array), compiled, limits).run();
}

}  // namespace sarvel::sexpr
