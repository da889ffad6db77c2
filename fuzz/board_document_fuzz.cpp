// Fuzzes the board document reader. Choosing a record's type by its shape
// must accept, refuse and choose as trying the ten types in order does, and
// reading footprint operations kind first as trying the fifteen in order;
// the two failure forms of the document follow its one reading.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "contracts/json/value.h"
#include "contracts/plot_contracts/board_plot_contract.h"
#include "contracts/plot_documents/board_plot_document.h"

namespace {

using namespace sarvel;

void check_record(json::Value v) {
  auto by_shape = read_board_plot_record(v);
  auto in_order = read_board_plot_record_in_order(v);
  if (by_shape.has_value() != in_order.has_value()) std::abort();
  if (by_shape ? !(*by_shape == *in_order) : by_shape.error().message != in_order.error().message) std::abort();
}

void check_footprint_operation(json::Value v) {
  auto fast = plot::read_board_footprint_operation(v);
  auto ordered = plot::read_board_footprint_operation_in_order(v);
  if (fast.has_value() != ordered.has_value()) std::abort();
  if (!fast) {
    if (fast.error().message != ordered.error().message) std::abort();
    return;
  }
  if (fast->index() != ordered->index()) std::abort();
}

// Records and operations stand at most a few levels down: the document's
// records, a record's operations (or a footprint's, in an array form).
void visit(json::Value v, int depth) {
  check_record(v);
  check_footprint_operation(v);
  if (depth == 0) return;
  if (v.is_array()) {
    for (json::Value e : v.elements()) visit(e, depth - 1);
  } else if (v.is_object()) {
    for (json::Member m : v.members()) visit(m.value, depth - 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto doc = json::parse_document(text);
  if (!doc) return 0;
  json::Value root = doc->root();
  auto read = read_board_plot_document(root);
  auto contract = read_board_plot_document_for_contract(root);
  auto render = read_board_plot_document_for_render(root);
  if (read.has_value() != contract.has_value() || read.has_value() != render.has_value()) std::abort();
  if (read && !(*read == *render)) std::abort();
  if (!read && render.error().message != "invalid board plot document: " + read.error().message) std::abort();
  if (read) {
    // The contract is pure: the same document judged twice gives one answer.
    auto first = validate_board_plot_document(*read);
    auto second = validate_board_plot_document(*render);
    if (first.has_value() != second.has_value()) std::abort();
    if (!first && (first.error().code != second.error().code || first.error().path != second.error().path ||
                   first.error().message != second.error().message)) {
      std::abort();
    }
  }
  visit(root, 3);
  return 0;
}
