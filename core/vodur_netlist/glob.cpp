/*
 * Matches net names against wildcard patterns and picks a netclass for each net, within a bound on
 * total matching work. prepare_netclass_inputs runs once over the settings, and
 * resolve_net_netclass then runs per net on the same inputs, which carry the work spent so far and
 * the patterns already compiled. Counting and compiling a pattern share one tokenizer, so the work
 * charged for it agrees with the tokens that are matched. Matching moves a set of token positions
 * along the name instead of backtracking, which keeps its cost in proportion to tokens times
 * characters.
 */
#include "core/vodur_netlist/glob.h"

#include <algorithm>  // fill, min
#include <limits>
#include <optional>

#include "contracts/text/unicode.h"
#include "core/schematic_bus/bus_grammar.h"
#include "core/vodur_netlist/limits.h"

namespace sarvel {
namespace {

// Reads the class that starts at chars[open] == '['; returns the position
// after its "]", or nothing when the class is not closed. Its members go to
// `glob`'s pools when given; `token` counts them either way. `unclosed_from`
// is where no "]" is left up to the end: a "[" past it is known unclosed,
// and a search stops there, so a run of unclosed "[" is read in one walk.
std::optional<std::size_t> read_class(const std::vector<char32_t>& chars, std::size_t open, GlobToken& token,
                                      CompiledGlob* glob, std::size_t& unclosed_from) {
  std::size_t pos = open + 1;
  if (pos < chars.size() && chars[pos] == U'!') {
    token.negated = true;
    ++pos;
  }
  if (pos >= chars.size()) return std::nullopt;
  const std::size_t first = pos;
  // A "]" right after the opening is a member.
  const std::size_t search = chars[first] == U']' ? first + 1 : first;
  std::size_t close = search;
  while (close < unclosed_from && chars[close] != U']') ++close;
  // "[]" ends here too: its "]" is a member, and no other follows to close the class.
  if (close >= unclosed_from) {
    unclosed_from = std::min(unclosed_from, search);
    return std::nullopt;
  }
  // Offsets and not pointers, since the pools are shared by all classes of the pattern and may
  // move as they grow. The members of one class lie next to each other.
  if (glob) {
    token.first = static_cast<std::uint32_t>(glob->singles.size());
    token.first_range = static_cast<std::uint32_t>(glob->ranges.size());
  }
  for (std::size_t i = first; i < close;) {
    // A "-" makes a range only with a member on both sides before the "]". So "[a-]" holds a and
    // "-", and "[a-c-e]" holds the range a to c, then "-" and e.
    if (i + 2 < close && chars[i + 1] == U'-') {
      // A reversed range is dropped: it matches nothing.
      if (chars[i] <= chars[i + 2]) {
        if (glob) glob->ranges.emplace_back(chars[i], chars[i + 2]);
        ++token.range_count;
      }
      i += 3;
    } else {
      if (glob) glob->singles.push_back(chars[i]);
      ++token.count;
      ++i;
    }
  }
  return close + 1;
}

// The tokens of `pattern`, kept in `glob` when given, counted either way.
GlobCounts read_tokens(std::string_view pattern, CompiledGlob* glob) {
  GlobCounts counts;
  const std::vector<char32_t> chars = decode_pattern_chars(pattern);
  bool after_run = false;
  std::size_t unclosed_from = chars.size();
  std::size_t pos = 0;
  while (pos < chars.size()) {
    const char32_t c = chars[pos];
    GlobToken token;
    if (c == U'*') {
      ++pos;
      // Neighbouring stars collapse into one token, so "a**b" gives three tokens and is charged as
      // three.
      if (after_run) continue;
      token.kind = GlobTokenKind::AnyRun;
    } else if (c == U'?') {
      ++pos;
      token.kind = GlobTokenKind::AnyOne;
    } else if (c == U'[') {
      token.kind = GlobTokenKind::Class;
      if (auto next = read_class(chars, pos, token, glob, unclosed_from)) {
        pos = *next;
        counts.class_members += std::uint64_t{token.count} + token.range_count;
      } else {
        // An unclosed "[" is a literal, and reading goes on right after it. The token is reset
        // because read_class may already have set `negated`, as it does for "[!".
        token = GlobToken{};
        token.c = U'[';
        ++pos;
      }
    } else {
      token.c = c;
      ++pos;
    }
    after_run = token.kind == GlobTokenKind::AnyRun;
    ++counts.tokens;
    if (glob) glob->tokens.push_back(token);
  }
  return counts;
}

bool class_matches(const CompiledGlob& glob, const GlobToken& token, char32_t c) {
  bool hit = false;
  for (std::uint32_t i = 0; i < token.count; ++i) hit = hit || glob.singles[token.first + i] == c;
  for (std::uint32_t i = 0; i < token.range_count; ++i) {
    const auto& [low, high] = glob.ranges[token.first_range + i];
    hit = hit || (low <= c && c <= high);
  }
  // A class left without members, such as "[z-a]", matches no character, and its negation "[!z-a]"
  // matches any one.
  return hit != token.negated;
}

bool token_matches(const CompiledGlob& glob, const GlobToken& token, char32_t c) {
  switch (token.kind) {
    case GlobTokenKind::Literal: return token.c == c;
    case GlobTokenKind::AnyOne: return true;
    case GlobTokenKind::AnyRun: return true;
    case GlobTokenKind::Class: return class_matches(glob, token, c);
  }
  return false;
}

// Adds i + 1 for every AnyRun at a position in the set, in order, so a run
// of them closes in one sweep.
void close_positions(const std::vector<GlobToken>& tokens, std::vector<char>& set) {
  // A star may match nothing, so the position after it is reachable at once. The write to i + 1
  // stays in range because the set has one more entry than there are tokens.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (set[i] && tokens[i].kind == GlobTokenKind::AnyRun) set[i + 1] = 1;
  }
}

std::uint64_t count_code_points(std::string_view text) {
  std::uint64_t count = 0;
  // Counts the bytes that are not UTF-8 continuation bytes: "é" is two bytes and counts once.
  for (char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

}  // namespace

CompiledGlob compile_glob(std::string_view pattern, std::string_view netclass) {
  CompiledGlob glob;
  glob.netclass = netclass;
  glob.class_members = read_tokens(pattern, &glob).class_members;
  return glob;
}

GlobCounts count_glob(std::string_view pattern) { return read_tokens(pattern, nullptr); }

// A set entry p means that the first p tokens can match the name read so far. For "a*c" and "abc"
// the set starts as {0}, becomes {1,2} after a, stays {1,2} after b and is {1,2,3} after c; 3 is
// the token count, so the name matches.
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
      if (!set[p] || !token_matches(glob, tokens[p], c)) continue;
      // A star stays where it is to take more characters; other tokens are used up by one.
      next[tokens[p].kind == GlobTokenKind::AnyRun ? p : p + 1] = 1;
      any = true;
    }
    close_positions(tokens, next);
    set.swap(next);
    if (!any) return false;
  }
  // The whole name must be covered, not just a part of it. An empty name matches an empty pattern
  // or a lone star.
  return set[n] != 0;
}

std::optional<std::uint64_t> glob_match_work(const CompiledGlob& glob, std::uint64_t c) {
  return glob_match_work(GlobCounts{glob.tokens.size(), glob.class_members}, c);
}

// The work is (t + m + 1) * c + 2t for t tokens, m class members and c characters, or nothing when
// that passes 64 bits. For "n[0-9]*" and four characters, t is 3 and m is 1, giving 5 * 4 + 6 =
// 26. Each test comes before the arithmetic it guards.
std::optional<std::uint64_t> glob_match_work(const GlobCounts& counts, std::uint64_t c) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t t = counts.tokens;
  const std::uint64_t m = counts.class_members;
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
  // "Default" counts as declared even when the settings do not list it, so assignments and
  // patterns may name it.
  names.insert("Default");
  return names;
}

NetclassInputs prepare_netclass_inputs(const NetSettings& settings, std::uint64_t max_wildcard_work) {
  // Each class name is looked up once here, not once per net.
  const NetclassNameSet known = collect_netclass_names(settings.net_classes);
  NetclassInputs inputs;
  inputs.assignments.reserve(settings.netclass_assignments.size());
  for (const NetclassAssignment& a : settings.netclass_assignments) {
    std::string_view first_known;
    for (const std::string& name : a.netclasses) {
      if (known.contains(name)) {
        first_known = name;
        break;
      }
    }
    // A later assignment of the same net replaces the earlier one, even when none of its classes
    // is declared. The empty name stored then leaves the net to the patterns.
    inputs.assignments.insert_or_assign(std::string_view{a.net}, first_known);
  }
  // A pattern of an undeclared class never matches and costs nothing.
  const auto kept = [&](const NetclassPattern& p) { return !p.pattern.empty() && known.contains(p.netclass); };
  std::size_t count = 0;
  for (const NetclassPattern& p : settings.netclass_patterns) count += kept(p);
  inputs.patterns.reserve(count);
  for (const NetclassPattern& p : settings.netclass_patterns) {
    if (kept(p)) inputs.patterns.push_back({p.pattern, p.netclass, GlobCounts{}, nullptr});
  }
  inputs.max_work = max_wildcard_work;
  return inputs;
}

std::expected<std::string_view, CoreError> resolve_net_netclass(std::string_view net_name, NetclassInputs& inputs) {
  // A direct assignment wins over the patterns and costs no work.
  if (auto it = inputs.assignments.find(net_name); it != inputs.assignments.end() && !it->second.empty()) {
    return it->second;
  }
  const std::uint64_t code_points = count_code_points(net_name);
  // Patterns are tried in settings order and the first match decides, so reordering them can
  // change a net's class.
  for (NetclassGlob& glob : inputs.patterns) {
    // Zero tokens marks a pattern not counted yet; counting and compiling each happen once, when a
    // net first needs them.
    if (glob.counts.tokens == 0) glob.counts = count_glob(glob.pattern);
    const auto work = glob_match_work(glob.counts, code_points);
    // Tested before the addition, so the running total cannot wrap.
    if (!work || *work > std::numeric_limits<std::uint64_t>::max() - inputs.work) {
      return std::unexpected(netlist_limit_error(kWildcardWorkOverflowMessage));
    }
    // Charged before compiling and matching, so a match over the limit is never started. The total
    // runs across nets and is not taken back on failure, so a later net that reaches a pattern
    // fails as well.
    inputs.work += *work;
    if (inputs.work > inputs.max_work) return std::unexpected(netlist_limit_error(kWildcardWorkLimitMessage));
    if (!glob.compiled) glob.compiled = std::make_unique<CompiledGlob>(compile_glob(glob.pattern, glob.netclass));
    if (match_glob(*glob.compiled, net_name)) return glob.netclass;
  }
  return std::string_view{"Default"};
}

}  // namespace sarvel
