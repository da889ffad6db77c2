// Netclass wildcard patterns: "*", "?" and "[...]" classes over Unicode code
// points, compiled once per build and matched by a set-of-positions
// simulation, so the work of a match is tokens times code points at most.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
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

struct GlobToken {
  GlobTokenKind kind = GlobTokenKind::Literal;
  char32_t c = 0;
  bool negated = false;
  std::vector<char32_t> singles;
  std::vector<std::pair<char32_t, char32_t>> ranges;  // bounds included; reversed ranges are dropped

  friend bool operator==(const GlobToken&, const GlobToken&) = default;
};

struct CompiledGlob {
  std::vector<GlobToken> tokens;
  std::string netclass;
  std::uint64_t class_members = 0;  // singles plus ranges over all Class tokens, as the work formula counts them
};

// The pattern's tokens; an unterminated "[" is a literal.
CompiledGlob compile_glob(std::string_view pattern, std::string netclass);

// One per pattern with a non-empty text, in order.
std::vector<CompiledGlob> compile_glob_patterns(const std::vector<NetclassPattern>& patterns);

bool match_glob(const CompiledGlob& glob, std::string_view name);

// The work a match of `name` is charged: (t + m + 1) * c + 2 * t, or
// nothing on overflow.
std::optional<std::uint64_t> glob_match_work(const CompiledGlob& glob, std::uint64_t name_code_points);

using NetclassNameSet = std::unordered_set<std::string, KeyedTextHash, std::equal_to<>>;

// What a build derives from the net settings once.
struct NetclassInputs {
  NetclassNameSet known_classes;  // non-empty class names and "Default"
  // Later assignment wins.
  std::unordered_map<std::string, std::vector<std::string>, KeyedTextHash, std::equal_to<>> assignments;
  std::vector<CompiledGlob> patterns;
  std::uint64_t work = 0;  // matching work of the whole build
  std::uint64_t max_work = 0;
};

NetclassNameSet collect_netclass_names(const std::vector<ProjectNetClass>& classes);
NetclassInputs prepare_netclass_inputs(const NetSettings& settings, std::uint64_t max_wildcard_work);

// The assigned class, else the first matching pattern's, else "Default".
// Work is charged before each pattern is matched.
std::expected<std::string, CoreError> resolve_net_netclass(std::string_view net_name, NetclassInputs& inputs);

}  // namespace sarvel
