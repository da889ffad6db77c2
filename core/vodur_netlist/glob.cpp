#include "core/vodur_netlist/glob.h"

#include <algorithm>  // fill
#include <limits>
#include <optional>

#include "contracts/text/unicode.h"
#include "core/schematic_bus/bus_grammar.h"
#include "core/vodur_netlist/limits.h"

namespace sarvel {
namespace {

// Reads the class that starts at chars[open] == '['; returns the position
// after its "]", or nothing when the class is not closed.
std::optional<std::size_t> read_class(const std::vector<char32_t>& chars, std::size_t open, GlobToken& token) {
  std::size_t pos = open + 1;
  if (pos < chars.size() && chars[pos] == U'!') {
    token.negated = true;
    ++pos;
  }
  if (pos >= chars.size()) return std::nullopt;
  const std::size_t first = pos;
  // A "]" right after the opening is a member.
  std::size_t close = chars[first] == U']' ? first + 1 : first;
  while (close < chars.size() && chars[close] != U']') ++close;
  if (close >= chars.size()) return std::nullopt;
  for (std::size_t i = first; i < close;) {
    if (i + 2 < close && chars[i + 1] == U'-') {
      // A reversed range is dropped: it matches nothing.
      if (chars[i] <= chars[i + 2]) token.ranges.emplace_back(chars[i], chars[i + 2]);
      i += 3;
    } else {
      token.singles.push_back(chars[i]);
      ++i;
    }
  }
  return close + 1;
}

bool class_matches(const GlobToken& token, char32_t c) {
  bool hit = false;
  for (char32_t s : token.singles) hit = hit || s == c;
  for (const auto& [low, high] : token.ranges) hit = hit || (low <= c && c <= high);
  return hit != token.negated;
}

bool token_matches(const GlobToken& token, char32_t c) {
  switch (token.kind) {
    case GlobTokenKind::Literal: return token.c == c;
    case GlobTokenKind::AnyOne: return true;
    case GlobTokenKind::AnyRun: return true;
    case GlobTokenKind::Class: return class_matches(token, c);
  }
  return false;
}

// Adds i + 1 for every AnyRun at a position in the set, in order, so a run
// of them closes in one sweep.
void close_positions(const std::vector<GlobToken>& tokens, std::vector<char>& set) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (set[i] && tokens[i].kind == GlobTokenKind::AnyRun) set[i + 1] = 1;
  }
}

std::uint64_t count_code_points(std::string_view text) {
  std::uint64_t count = 0;
  for (char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

}  // namespace

CompiledGlob compile_glob(std::string_view pattern, std::string netclass) {
  CompiledGlob glob;
  glob.netclass = std::move(netclass);
  const std::vector<char32_t> chars = decode_pattern_chars(pattern);
  std::size_t pos = 0;
  while (pos < chars.size()) {
    const char32_t c = chars[pos];
    GlobToken token;
    if (c == U'*') {
      ++pos;
      if (!glob.tokens.empty() && glob.tokens.back().kind == GlobTokenKind::AnyRun) continue;
      token.kind = GlobTokenKind::AnyRun;
    } else if (c == U'?') {
      ++pos;
      token.kind = GlobTokenKind::AnyOne;
    } else if (c == U'[') {
      token.kind = GlobTokenKind::Class;
      if (auto next = read_class(chars, pos, token)) {
        pos = *next;
        glob.class_members += token.singles.size() + token.ranges.size();
      } else {
        token = GlobToken{};
        token.c = U'[';
        ++pos;
      }
    } else {
      token.c = c;
      ++pos;
    }
    glob.tokens.push_back(std::move(token));
  }
  return glob;
}

std::vector<CompiledGlob> compile_glob_patterns(const std::vector<NetclassPattern>& patterns) {
  std::vector<CompiledGlob> out;
  out.reserve(patterns.size());
  for (const NetclassPattern& p : patterns) {
    if (!p.pattern.empty()) out.push_back(compile_glob(p.pattern, p.netclass));
  }
  return out;
}

bool match_glob(const CompiledGlob& glob, std::string_view name) {
  const std::vector<GlobToken>& tokens = glob.tokens;
  const std::size_t n = tokens.size();
  std::vector<char> set(n + 1, 0);
  std::vector<char> next(n + 1, 0);
  set[0] = 1;
  close_positions(tokens, set);
  std::size_t i = 0;
  while (i < name.size()) {
    std::size_t length = 1;
    const auto byte = static_cast<unsigned char>(name[i]);
    const char32_t c = byte < 0x80 ? byte : decode_valid_utf8(name, i, length);
    i += length;
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (std::size_t p = 0; p < n; ++p) {
      if (!set[p] || !token_matches(tokens[p], c)) continue;
      next[tokens[p].kind == GlobTokenKind::AnyRun ? p : p + 1] = 1;
      any = true;
    }
    close_positions(tokens, next);
    set.swap(next);
    if (!any) return false;
  }
  return set[n] != 0;
}

std::optional<std::uint64_t> glob_match_work(const CompiledGlob& glob, std::uint64_t c) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t t = glob.tokens.size();
  const std::uint64_t m = glob.class_members;
  if (t > kMax - m || t + m > kMax - 1) return std::nullopt;
  const std::uint64_t factor = t + m + 1;
  if (c != 0 && factor > kMax / c) return std::nullopt;
  if (t > kMax / 2) return std::nullopt;
  const std::uint64_t product = factor * c;
  if (product > kMax - 2 * t) return std::nullopt;
  return product + 2 * t;
}

NetclassNameSet collect_netclass_names(const std::vector<ProjectNetClass>& classes) {
  NetclassNameSet names;
  names.reserve(classes.size() + 1);
  for (const ProjectNetClass& c : classes) {
    if (!c.name.empty()) names.insert(c.name);
  }
  names.insert("Default");
  return names;
}

NetclassInputs prepare_netclass_inputs(const NetSettings& settings, std::uint64_t max_wildcard_work) {
  NetclassInputs inputs;
  inputs.known_classes = collect_netclass_names(settings.net_classes);
  inputs.assignments.reserve(settings.netclass_assignments.size());
  for (const NetclassAssignment& a : settings.netclass_assignments) inputs.assignments[a.net] = a.netclasses;
  inputs.patterns = compile_glob_patterns(settings.netclass_patterns);
  inputs.max_work = max_wildcard_work;
  return inputs;
}

std::expected<std::string, CoreError> resolve_net_netclass(std::string_view net_name, NetclassInputs& inputs) {
  if (auto it = inputs.assignments.find(net_name); it != inputs.assignments.end()) {
    for (const std::string& name : it->second) {
      if (inputs.known_classes.contains(name)) return name;
    }
  }
  const std::uint64_t code_points = count_code_points(net_name);
  for (const CompiledGlob& glob : inputs.patterns) {
    if (!inputs.known_classes.contains(glob.netclass)) continue;
    const auto work = glob_match_work(glob, code_points);
    if (!work || *work > std::numeric_limits<std::uint64_t>::max() - inputs.work) {
      return std::unexpected(netlist_limit_error(kWildcardWorkOverflowMessage));
    }
    inputs.work += *work;
    if (inputs.work > inputs.max_work) return std::unexpected(netlist_limit_error(kWildcardWorkLimitMessage));
    if (match_glob(glob, net_name)) return glob.netclass;
  }
  return std::string("Default");
}

}  // namespace sarvel
