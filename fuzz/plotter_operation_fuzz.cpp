// Fuzzes the plotter operation union of the four families: reading an
// element kind first must accept, refuse and choose exactly as trying the
// fourteen types in order does, with the same record or the same message;
// a list reads whole or fails as its first failing element does.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "contracts/json/value.h"
#include "contracts/plot/plotter_operation.h"

namespace {

using namespace sarvel;

template <plot::PlotterFamily F>
void check(json::Value v) {
  auto fast = plot::read_plotter_operation<F>(v);
  auto ordered = plot::read_plotter_operation_in_order<F>(v);
  if (fast.has_value() != ordered.has_value()) std::abort();
  if (fast ? !(*fast == *ordered) : fast.error().message != ordered.error().message) std::abort();

  auto list = plot::read_plotter_operation_list<F>(v);
  if (!v.is_array()) {
    if (list) std::abort();
    return;
  }
  plot::PlotterOperationList each;
  for (json::Value e : v.elements()) {
    auto one = plot::read_plotter_operation<F>(e);
    if (!one) {
      if (list || list.error().message != one.error().message) std::abort();
      return;
    }
    each.push_back(std::move(*one));
  }
  if (!list || *list != each) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto doc = json::parse_document(text);
  if (!doc) return 0;
  check<plot::PlotterFamily::Symbol>(doc->root());
  check<plot::PlotterFamily::Footprint>(doc->root());
  check<plot::PlotterFamily::Board>(doc->root());
  check<plot::PlotterFamily::Schematic>(doc->root());
  return 0;
}
