// One streaming pass over an S-expression text that checks its balance and
// returns only the forms a selector asks for.
#include "core/sexpr/projection.h"

#include <algorithm>
#include <array>
#include <deque>

#include "core/sexpr/lexer.h"
#include "core/sexpr/string_decoder.h"

namespace sarvel::sexpr {
namespace {

enum class HeadState : std::uint8_t { Waiting, Absent, Known };

// An open form. Its head, when known, is the last entry of the head path
// while it is the innermost form.
struct OpenForm {
  SourcePosition start;
  std::uint64_t depth = 0;
  HeadState head_state = HeadState::Waiting;
  bool eligible = false;
  bool children_eligible = false;
  bool head_decoded = false;  // head lives in the decoded-head store
  bool teardrops = false;
  bool selected = false;  // rule S, settled with the head
  std::uint8_t teardrop_state = 0;
  std::uint64_t rank = 0;  // place among the selected forms by opening order
};

SourceDiagnostic diagnostic_at(SourcePosition position, std::string_view message,
                               SourceDiagnosticKind kind) {
  return SourceDiagnostic{
      .position = position, .message = std::string(message), .near = std::nullopt, .kind = kind};
}

class Projector {
 public:
  Projector(const ProjectionSelector& selector, const ProjectionLimits& limits)
      : selector_(selector), limits_(limits) {}

  std::expected<std::vector<ProjectedForm>, SourceDiagnostic> run(std::string_view text) {
    SexprLexer lexer(text);
    bool opened_any = false;
    for (;;) {
      auto next = lex_sexpr(lexer);
      if (!next) return std::unexpected(std::move(next.error()));
      if (!*next) break;
      const SexprToken& token = **next;
      if (token.kind == SexprTokenKind::LParen) {
        if (auto failed = open_form(token)) return std::unexpected(std::move(*failed));
        opened_any = true;
      } else if (token.kind == SexprTokenKind::RParen) {
        if (auto failed = close_form(token)) return std::unexpected(std::move(*failed));
      } else {
        if (auto failed = take_atom(token)) return std::unexpected(std::move(*failed));
      }
    }
    if (!stack_.empty()) {
      return std::unexpected(diagnostic_at(stack_.back().start, kUnbalancedOpeningMessage,
                                           SourceDiagnosticKind::UnbalancedOpeningParenthesis));
    }
    if (!opened_any) {
      return std::unexpected(
          diagnostic_at({}, kEmptyExpressionMessage, SourceDiagnosticKind::EmptyExpression));
    }
    // Forms are appended as they close; callers want them by opening order.
    // Every selected form has closed, so the ranks are a permutation: put
    // each form in its place by cycles, without a second buffer.
    for (std::size_t i = 0; i < selected_.size(); ++i) {
      while (ranks_[i] != i) {
        const std::uint64_t target = ranks_[i];
        std::swap(selected_[i], selected_[target]);
        std::swap(ranks_[i], ranks_[target]);
      }
    }
    return std::move(selected_);
  }

 private:
  std::optional<SourceDiagnostic> open_form(const SexprToken& token) {
    const std::uint64_t depth = stack_.size();
    if (depth > limits_.max_depth) {
      return diagnostic_at(token.position(), kDepthLimitMessage, SourceDiagnosticKind::Limit);
    }
    bool eligible = true;
    if (!stack_.empty()) {
      OpenForm& parent = stack_.back();
      if (parent.head_state == HeadState::Waiting) settle_head(parent, HeadState::Absent);
      eligible = parent.children_eligible;
    }
    OpenForm form;
    form.start = token.position();
    form.depth = depth;
    form.eligible = eligible;
    form.children_eligible = eligible;
    stack_.push_back(form);
    return std::nullopt;
  }

  std::optional<SourceDiagnostic> take_atom(const SexprToken& token) {
    if (stack_.empty()) {
      SourceDiagnostic diagnostic = diagnostic_at(token.position(), kMissingOpeningMessage,
                                                  SourceDiagnosticKind::MissingOpeningParenthesis);
      diagnostic.near = std::string(token.text);
      return diagnostic;
    }
    OpenForm& form = stack_.back();
    if (form.head_state == HeadState::Waiting) {
      if (token.text.size() > limits_.max_head_bytes) {
        return diagnostic_at(token.position(), kHeadBytesLimitMessage,
                             SourceDiagnosticKind::Limit);
      }
      std::string_view head = token.text;
      if (token.kind == SexprTokenKind::String) {
        decoded_heads_.push_back(*decode_quoted_string(token.text, kNoDecodedByteLimit));
        head = decoded_heads_.back();
        form.head_decoded = true;
      }
      head_path_.push_back(head);
      form.teardrops = head == "teardrops";
      settle_head(form, HeadState::Known);
      return std::nullopt;
    }
    if (form.teardrops) {
      if (form.teardrop_state == 0) {
        if (is_teardrop_parameter(token.text)) form.teardrop_state = 1;
      } else {
        form.teardrop_state = 2;
      }
    }
    return std::nullopt;
  }

  std::optional<SourceDiagnostic> close_form(const SexprToken& token) {
    if (stack_.empty()) {
      return diagnostic_at(token.position(), kUnbalancedClosingMessage,
                           SourceDiagnosticKind::UnbalancedClosingParenthesis);
    }
    OpenForm& form = stack_.back();
    if (form.head_state == HeadState::Waiting) settle_head(form, HeadState::Absent);
    if (form.teardrops && form.teardrop_state == 2) {
      // A parameter and its value written bare inside teardrops close as if
      // the parameter had opened its own form.
      form.teardrop_state = 0;
      return std::nullopt;
    }
    if (form.selected) {
      ProjectedForm projected;
      if (form.head_state == HeadState::Known) projected.head = std::string(head_path_.back());
      projected.path.reserve(head_path_.size());
      for (std::string_view head : head_path_) projected.path.emplace_back(head);
      projected.depth = form.depth;
      projected.span = {form.start.offset, token.offset + 1};
      projected.start = form.start;
      projected.end = {token.offset + 1, token.line, token.column + 1};
      selected_.push_back(std::move(projected));
      ranks_.push_back(form.rank);
      if (selected_.size() > limits_.max_selected_forms) {
        return diagnostic_at(token.position(), kSelectedFormsLimitMessage,
                             SourceDiagnosticKind::Limit);
      }
    }
    if (form.head_state == HeadState::Known) {
      head_path_.pop_back();
      if (form.head_decoded) decoded_heads_.pop_back();
    }
    stack_.pop_back();
    return std::nullopt;
  }

  // The innermost form's head is now known or known to be absent (a known
  // head is already on the head path): everything selection depends on is
  // fixed from here.
  void settle_head(OpenForm& form, HeadState state) {
    form.head_state = state;
    form.children_eligible = children_eligible(form);
    form.selected = selects(form);
    if (form.selected) form.rank = selections_decided_++;
  }

  // Whether forms inside the innermost form may be selected; its head is
  // settled and the head path ends with it.
  bool children_eligible(const OpenForm& form) const {
    if (!form.eligible) return false;
    if (selector_.max_depth && form.depth >= *selector_.max_depth) return false;
    if (!selector_.paths) return true;
    for (const std::vector<std::string>& path : *selector_.paths) {
      if (path.size() > head_path_.size() &&
          std::equal(head_path_.begin(), head_path_.end(), path.begin())) {
        return true;
      }
    }
    return false;
  }

  // Whether the innermost form is selected once it closes.
  bool selects(const OpenForm& form) const {
    if (!form.eligible) return false;
    if (selector_.match_heads) {
      if (form.head_state != HeadState::Known) return false;
      if (!selector_.heads.contains(head_path_.back())) return false;
    }
    if (selector_.paths) {
      const auto& paths = *selector_.paths;
      const bool matched = std::any_of(paths.begin(), paths.end(), [&](const auto& path) {
        return std::equal(head_path_.begin(), head_path_.end(), path.begin(), path.end());
      });
      if (!matched) return false;
    }
    if (selector_.min_depth && form.depth < *selector_.min_depth) return false;
    if (selector_.max_depth && form.depth > *selector_.max_depth) return false;
    return true;
  }

  const ProjectionSelector& selector_;
  const ProjectionLimits& limits_;
  std::vector<OpenForm> stack_;
  std::vector<std::string_view> head_path_;
  std::deque<std::string> decoded_heads_;  // element addresses stay put
  std::vector<ProjectedForm> selected_;
  std::vector<std::uint64_t> ranks_;  // rank of each entry of selected_
  std::uint64_t selections_decided_ = 0;
};

}  // namespace

bool is_teardrop_parameter(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kParameters = {
      "max_width", "max_length", "curve_points", "filter_ratio", "best_width_ratio",
      "best_length_ratio"};
  return std::find(kParameters.begin(), kParameters.end(), text) != kParameters.end();
}

std::expected<std::vector<ProjectedForm>, SourceDiagnostic> read_projection(
    std::string_view text, const ProjectionSelector& selector, const ProjectionLimits& limits) {
  if (selector.min_depth && selector.max_depth && *selector.min_depth > *selector.max_depth) {
    return std::unexpected(
        diagnostic_at({}, kInvalidSelectorMessage, SourceDiagnosticKind::InvalidSelector));
  }
  if (text.size() > limits.max_source_bytes) {
    return std::unexpected(
        diagnostic_at({}, kSourceBytesLimitMessage, SourceDiagnosticKind::Limit));
  }
  Projector projector(selector, limits);
  return projector.run(text);
}

}  // namespace sarvel::sexpr
