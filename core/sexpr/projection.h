// One streaming pass over an S-expression text that checks its balance and
// returns only the forms a selector asks for.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/sexpr/diagnostic.h"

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
// diagnostic. Positions are relative to text.
std::expected<std::vector<ProjectedForm>, SourceDiagnostic> read_projection(
    std::string_view text, const ProjectionSelector& selector, const ProjectionLimits& limits);

// The parameter names that rule the "teardrops" form's implicit parentheses.
bool is_teardrop_parameter(std::string_view text);

}  // namespace sarvel::sexpr
