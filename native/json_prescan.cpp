#include "native/json_prescan.h"

#include "contracts/json/walk.h"

namespace sarvel {
namespace {

enum class Limit : std::uint8_t { None, Node, Depth };

// Counts nodes and tests depth in the order the walk meets them: depth when
// a value is entered, then its node; a key's node before its text; a number
// that is not a 64-bit integer as an object of one member whose value is a
// string.
class StructureLimits {
 public:
  explicit StructureLimits(std::uint64_t node_limit) : node_limit_(node_limit) {}

  bool enter_value(std::uint64_t depth) {
    if (depth > kJsonDepthLimit) return hit(Limit::Depth);
    return count();
  }
  bool key() { return count(); }
  bool number(const json::NumberScan& number, std::uint64_t depth) {
    if (number.fits_64) return true;
    if (!count()) return false;
    if (depth + 1 > kJsonDepthLimit) return hit(Limit::Depth);
    return count();
  }

  Limit limit() const { return limit_; }

 private:
  bool hit(Limit limit) {
    limit_ = limit;
    return false;
  }
  bool count() {
    if (nodes_ >= node_limit_) return hit(Limit::Node);
    ++nodes_;
    return true;
  }

  std::uint64_t node_limit_;
  std::uint64_t nodes_ = 0;
  Limit limit_ = Limit::None;
};

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::unexpected<NativeError> limit_error(std::string_view label, Limit limit) {
  std::string message(label);
  message.append(" request exceeds the fixed structural ")
      .append(limit == Limit::Node ? "node" : "depth")
      .append(" limit");
  return std::unexpected(NativeError{std::move(message), NativeErrorKind::ResourceLimit});
}

std::unexpected<NativeError> syntax_error(std::string_view text, std::string_view label, json::ScanFailure failure) {
  std::string message = "invalid native " + lower_ascii(label) + " request: ";
  message.append(json::describe_failure(text, failure));
  return std::unexpected(NativeError{std::move(message), NativeErrorKind::Request});
}

}  // namespace

std::expected<void, NativeError> check_json_structure(std::string_view text, std::uint64_t node_limit,
                                                      std::string_view label) {
  StructureLimits limits(node_limit);
  json::WalkResult r = json::walk_json(text, limits);
  if (r.ok()) return {};
  if (r.stop == json::WalkStop::Visitor) return limit_error(label, limits.limit());
  return syntax_error(text, label, r.failure);
}

std::expected<json::Document, NativeError> check_json_structure_tree(std::string_view text, std::uint64_t node_limit,
                                                                     std::string_view label) {
  // A text that cannot be one whole array or object is not worth a tree:
  // the plain walk finds its failure without holding anything.
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  const std::size_t last = text.find_last_not_of(" \t\n\r");
  const bool whole_container = first != std::string_view::npos && last > first &&
                               ((text[first] == '{' && text[last] == '}') || (text[first] == '[' && text[last] == ']'));
  if (!whole_container) {
    if (auto r = check_json_structure(text, node_limit, label); !r) return std::unexpected(std::move(r.error()));
    return json::Document();
  }
  auto tree = json::parse_counted_document(text, {node_limit, kJsonDepthLimit});
  if (tree) return std::move(*tree);
  switch (tree.error().stop) {
    case json::CountedStop::NodeLimit: return limit_error(label, Limit::Node);
    case json::CountedStop::DepthLimit: return limit_error(label, Limit::Depth);
    case json::CountedStop::Syntax: break;
  }
  return syntax_error(text, label, tree.error().failure);
}

}  // namespace sarvel
