#include "native/command.h"
#include "native/json_prescan.h"

namespace sarvel {
namespace {

HandlerResult design_facts(std::string_view request) {
  if (request.size() > kDesignFactsRequestCeiling) {
    return std::unexpected(NativeError{"request exceeds the fixed 1 MiB limit", NativeErrorKind::ResourceLimit});
  }
  if (auto r = check_json_structure(request, kDesignFactsNodeLimit, "design-facts"); !r) {
    return std::unexpected(r.error());
  }
  return std::unexpected(NativeError{"design-facts pipeline is not available yet", NativeErrorKind::Core});
}

}  // namespace

HandlerResult handle_design_facts(std::string_view request) { return design_facts(request); }
HandlerResult handle_design_facts_a1(std::string_view request) { return design_facts(request); }

}  // namespace sarvel
