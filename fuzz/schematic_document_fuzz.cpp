// Fuzzes the schematic document reader: a document reads or fails the same
// way in both failure forms; the record union and the sheet and symbol
// operation unions, read kind first, accept, refuse and choose exactly as
// trying their types in order does.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "contracts/json/value.h"
#include "contracts/plot/schematic_operations.h"
#include "contracts/plot_documents/schematic_plot_document.h"

namespace {

using namespace sarvel;

template <class Fast, class Slow>
void same(const Fast& fast, const Slow& slow) {
  if (fast.has_value() != slow.has_value()) std::abort();
  if (fast ? !(*fast == *slow) : fast.error().message != slow.error().message) std::abort();
}

void check_element(json::Value v) {
  same(read_schematic_plot_record(v), read_schematic_plot_record_in_order(v));
  same(plot::read_schematic_sheet_operation(v), plot::read_schematic_sheet_operation_in_order(v));
  same(plot::read_schematic_symbol_operation(v), plot::read_schematic_symbol_operation_in_order(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto doc = json::parse_document(text);
  if (!doc) return 0;
  json::Value root = doc->root();
  auto bare = read_schematic_plot_document(root);
  auto contract = read_schematic_plot_document_for_contract(root);
  auto render = read_schematic_plot_document_for_render(root);
  if (bare.has_value() != contract.has_value() || bare.has_value() != render.has_value()) std::abort();
  if (!bare && render.error().message != "invalid schematic plot document: " + bare.error().message) std::abort();
  check_element(root);
  // The elements of a records array, and of the operations inside them.
  if (auto records = root.is_object() ? root.find("records") : std::nullopt; records && records->is_array()) {
    for (json::Value r : records->elements()) {
      check_element(r);
      if (auto ops = r.is_object() ? r.find("operations") : std::nullopt; ops && ops->is_array()) {
        for (json::Value op : ops->elements()) check_element(op);
      }
    }
  }
  if (root.is_array()) {
    for (json::Value e : root.elements()) check_element(e);
  }
  return 0;
}
