// Fuzzes the netlist's text rules. The input is split at its first two NUL
// bytes into a glob pattern, a name and a text. The glob matcher must agree
// with a plain dynamic-programming matcher over the same tokens, and text
// expansion must stay within its byte limit and work budget, and answer the
// same whether or not it skips folding names no key is as long as.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/schematic_bus/bus_grammar.h"
#include "core/source_bundle/text.h"
#include "core/vodur_netlist/glob.h"
#include "core/vodur_netlist/variables.h"

namespace {

using sarvel::CompiledGlob;
using sarvel::GlobToken;
using sarvel::GlobTokenKind;

bool single_matches(const CompiledGlob& glob, const GlobToken& t, char32_t c) {
  switch (t.kind) {
    case GlobTokenKind::Literal: return t.c == c;
    case GlobTokenKind::AnyOne: return true;
    case GlobTokenKind::AnyRun: return true;
    case GlobTokenKind::Class: {
      bool hit = false;
      for (std::uint32_t i = 0; i < t.count; ++i) hit = hit || glob.singles[t.first + i] == c;
      for (std::uint32_t i = 0; i < t.range_count; ++i) {
        const auto [low, high] = glob.ranges[t.first_range + i];
        hit = hit || (low <= c && c <= high);
      }
      return hit != t.negated;
    }
  }
  return false;
}

// match[i][j]: tokens from i match the name from j.
bool reference_match(const CompiledGlob& glob, const std::vector<char32_t>& name) {
  const std::vector<GlobToken>& tokens = glob.tokens;
  const std::size_t n = tokens.size();
  const std::size_t m = name.size();
  std::vector<std::vector<char>> match(n + 1, std::vector<char>(m + 1, 0));
  match[n][m] = 1;
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m + 1; j-- > 0;) {
      if (tokens[i].kind == GlobTokenKind::AnyRun) {
        match[i][j] = match[i + 1][j] || (j < m && match[i][j + 1]);
      } else {
        match[i][j] = j < m && single_matches(glob, tokens[i], name[j]) && match[i + 1][j + 1];
      }
    }
  }
  return match[0][0] != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sarvel;
  if (size > 4096) return 0;  // the reference matcher is quadratic
  std::string input(reinterpret_cast<const char*>(data), size);
  if (valid_utf8_prefix_length(input) != input.size()) return 0;
  const std::size_t first = input.find('\0');
  const std::size_t second = first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
  const std::string_view all = input;
  const std::string_view pattern = all.substr(0, first);
  const std::string_view name = first == std::string::npos ? std::string_view{} : all.substr(first + 1, second - first - 1);
  const std::string_view text = second == std::string::npos ? name : all.substr(second + 1);

  const CompiledGlob glob = compile_glob(pattern, "C");
  if (match_glob(glob, name) != reference_match(glob, decode_pattern_chars(name))) std::abort();
  const GlobCounts counts = count_glob(pattern);
  if (counts.tokens != glob.tokens.size() || counts.class_members != glob.class_members) std::abort();

  const VariableMap fields = {{std::string(pattern.substr(0, 4)), name}, {"value", "${VALUE}x"}};
  const VariableMap project = {{"a", "${B}${B}"}, {"b", "${A}"}};
  const std::uint64_t longest = std::max(longest_variable_name(fields), longest_variable_name(project));
  for (std::uint64_t limit : {std::uint64_t{16}, std::uint64_t{1} << 16}) {
    NetlistBudget work{0, limit * 8};
    auto expanded = expand_text_variables({fields, project, work, limit}, text, "Datasheet");
    if (expanded && expanded->size() > limit) std::abort();
    if (work.used > work.limit) std::abort();
    // Names longer than every key go unfolded, yet answer and charge alike.
    NetlistBudget pruned_work{0, limit * 8};
    auto pruned = expand_text_variables({fields, project, pruned_work, limit, longest}, text, "Datasheet");
    if (pruned.has_value() != expanded.has_value() || pruned_work.used != work.used) std::abort();
    if (expanded ? *pruned != *expanded : pruned.error().message != expanded.error().message) std::abort();
  }
  return 0;
}
