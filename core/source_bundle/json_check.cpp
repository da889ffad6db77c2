/*
 * Runs the shared JSON walker over the text with a visitor that answers true to each value, key
 * and number, so the outcome rests on the walker's own findings.
 */
#include "core/source_bundle/json_check.h"

#include "contracts/json/walk.h"

namespace sarvel {
namespace {

struct AcceptEverything {
  bool enter_value(std::uint64_t) { return true; }
  bool key() { return true; }
  bool number(const json::NumberScan&, std::uint64_t) { return true; }
};

}  // namespace

std::expected<void, JsonCheckFailure> check_json_well_formed(std::string_view text) {
  AcceptEverything visitor;
  json::WalkResult r = json::walk_json(text, visitor);
  if (r.ok()) return {};
  return std::unexpected(JsonCheckFailure{r.failure, r.failure.error == json::Syntax::TrailingCharacters});
}

}  // namespace sarvel
