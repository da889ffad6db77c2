// Netclass wildcard patterns: "*", "?" and "[...]" classes over Unicode code
// points, compiled once per build and matched by a set-of-positions
// simulation, so the work of a match is tokens times code points at most.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "contracts/keyed_hash.h"
#include "core/core_error.h"
#include "core/project/net_settings.h"

namespace sarvel {

inline constexpr std::string_view kWildcardWorkOverflowMessage = "VoDur netlist wildcard match work overflows";
inline constexpr std::string_view kWildcardWorkLimitMessage = "VoDur netlist wildcard match work exceeds its limit";

enum class GlobTokenKind : std::uint8_t {
  Literal,  // exactly `c`
  AnyOne,   // "?"
  AnyRun,   // "*", also a run of them
  Class,    // "[...]"
};

// A class's members lie in its glob's pools: `count` singles from `first`,
// `range_count` ranges from `first_range`.
struct GlobToken {
  GlobTokenKind kind = GlobTokenKind::Literal;
  bool negated = false;
  char32_t c = 0;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint32_t first_range = 0;
  std::uint32_t range_count = 0;

  friend bool operator==(const GlobToken&, const GlobToken&) = default;
};

// What the work of a match is charged on.
struct GlobCounts {
  std::uint64_t tokens = 0;
  std::uint64_t class_members = 0;  // singles plus ranges over all Class tokens
};

struct CompiledGlob {
  std::vector<GlobToken> tokens;
  std::vector<char32_t> singles;
  std::vector<std::pair<char32_t, char32_t>> ranges;  // bounds included; reversed ranges are dropped
  std::string_view netclass;        // of the text the pattern came with
  std::uint64_t class_members = 0;  // singles plus ranges over all Class tokens, as the work formula counts them
};

// The pattern's tokens; an unterminated "[" is a literal.
CompiledGlob compile_glob(std::string_view pattern, std::string_view netclass);
// The counts compile_glob would give, without building the tokens.
GlobCounts count_glob(std::string_view pattern);

bool match_glob(const CompiledGlob& glob, std::string_view name);

// The work a match of `name` is charged: (t + m + 1) * c + 2 * t, or
// nothing on overflow.
std::optional<std::uint64_t> glob_match_work(const GlobCounts& counts, std::uint64_t name_code_points);
std::optional<std::uint64_t> glob_match_work(const CompiledGlob& glob, std::uint64_t name_code_points);

// Views of the class names it was collected from.
using NetclassNameSet = std::unordered_set<std::string_view, KeyedTextHash, std::equal_to<>>;

// A pattern with a non-empty text whose class is known, viewing both texts
// of the settings it was prepared from: counted when a match first reaches
// it and compiled once its first match is paid for, so a pattern too long
// for the work budget is never built.
struct NetclassGlob {
  std::string_view pattern;
  std::string_view netclass;
  GlobCounts counts;  // no tokens until counted: a non-empty pattern has one at least
  std::unique_ptr<CompiledGlob> compiled;
};

// What a build derives from the net settings once, before the nets: which
// class each assignment gives and which patterns can match at all. Views of
// the settings, which outlive it.
struct NetclassInputs {
  // The first known class of the net's assignment, empty when none is known;
  // a later assignment wins.
  std::unordered_map<std::string_view, std::string_view, KeyedTextHash, std::equal_to<>> assignments;
  std::vector<NetclassGlob> patterns;  // only those naming a known class
  std::uint64_t work = 0;              // matching work of the whole build
  std::uint64_t max_work = 0;
};

NetclassNameSet collect_netclass_names(const std::vector<ProjectNetClass>& classes);
NetclassInputs prepare_netclass_inputs(const NetSettings& settings, std::uint64_t max_wildcard_work);
// The inputs view the settings: a temporary would leave them dangling.
NetclassInputs prepare_netclass_inputs(const NetSettings&& settings, std::uint64_t max_wildcard_work) = delete;

// The assigned class, else the first matching pattern's, else "Default": a
// view of the settings' text, or of a literal. Work is charged before each
// pattern is matched.
std::expected<std::string_view, CoreError> resolve_net_netclass(std::string_view net_name, NetclassInputs& inputs);

}  // namespace sarvel
