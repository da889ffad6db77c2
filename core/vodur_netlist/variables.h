// Case folding of variable names and ${NAME} expansion of component texts,
// bounded by a byte limit per text and one work budget per netlist build.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "contracts/keyed_hash.h"
#include "core/core_error.h"
#include "core/text_arena.h"
#include "core/vodur_netlist/limits.h"

namespace sarvel {

inline constexpr std::string_view kFoldSizeOverflowMessage = "case-folded variable name size overflows";
inline constexpr std::string_view kFoldWorkOverflowMessage = "case-folded variable name work overflows";
inline constexpr std::string_view kVariableWorkLimitMessage = "variable expansion work exceeds its limit";
inline constexpr std::string_view kExpandedStringLimitMessage = "expanded string exceeds its byte limit";

// Folded name to a view of its text, which the maker of the map keeps.
// Lookups only.
using VariableMap = std::unordered_map<std::string, std::string_view, KeyedTextHash, std::equal_to<>>;

struct VariableContext {
  const VariableMap& fields;             // the component's own fields
  const VariableMap& project_variables;  // shared by all components
  NetlistBudget& work;
  std::uint64_t max_expanded_string_bytes = 0;
  // No key of either map is longer: a longer name is charged its folding
  // but never folded, since no lookup could find it.
  std::uint64_t longest_name = std::numeric_limits<std::uint64_t>::max();
};

// The bytes of the longest key of `names`.
std::uint64_t longest_variable_name(const VariableMap& names);

// What an expansion gives: the text it was handed when no pass changed it,
// else the text of the last pass, in a block of its own; a block built for
// 1 MiB or more has room to spare, in which later passes changed its end.
class ExpandedText {
 public:
  explicit ExpandedText(std::string_view unchanged) : unchanged_(unchanged) {}
  ExpandedText(std::unique_ptr<char[]> block, std::size_t size) : block_(std::move(block)), size_(size) {}

  std::string_view text() const { return block_ ? std::string_view(block_.get(), size_) : unchanged_; }
  // A view of the text as `texts` keeps it: a large built text is kept in
  // its own block, not copied.
  std::string_view keep_in(TextArena& texts) &&;

 private:
  std::string_view unchanged_;
  std::unique_ptr<char[]> block_;
  std::size_t size_ = 0;
};

// The text under the Unicode default lower-case mapping. Charges the input
// and output bytes to `work` before the text is built.
std::expected<std::string, CoreError> fold_case(std::string_view text, NetlistBudget& work);

// Replaces ${NAME} references from the fields, then the project variables,
// for at most ten passes. A reference to `self_name` stays as written.
std::expected<std::string, CoreError> expand_text_variables(const VariableContext& context, std::string_view text,
                                                            std::string_view self_name);
// The same expansion, charged alike, without a copy of the result: it views
// `text` while no pass has changed it. Each pass is measured before it is
// built, so a pass's text is built only when it differs from the one before.
std::expected<ExpandedText, CoreError> expand_text(const VariableContext& context, std::string_view text,
                                                   std::string_view self_name);

}  // namespace sarvel
