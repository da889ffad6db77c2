// Fuzzes the project file path: the bundle's depth-free JSON check must agree
// with the JSON reader wherever the reader's nesting limit does not decide,
// and the project readers must never fail on anything but their limits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "contracts/json/value.h"
#include "core/project/net_settings.h"
#include "core/project/schematic_settings.h"
#include "core/source_bundle/json_check.h"
#include "core/source_bundle/source_path.h"
#include "core/source_bundle/text.h"

namespace {

bool is_recursion_error(const sarvel::JsonError& e) { return e.message == "recursion limit exceeded"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sarvel;
  // Own copy, so that reads past the end are caught.
  std::string text(reinterpret_cast<const char*>(data), size);

  (void)normalize_source_path(text, 64);
  if (valid_utf8_prefix_length(text) != text.size()) return 0;
  (void)trim_unicode_whitespace(text);

  auto checked = check_json_well_formed(text);
  auto parsed = json::parse_document(std::string_view(text));
  if (parsed && !checked) std::abort();
  if (!parsed && !is_recursion_error(parsed.error())) {
    if (checked) std::abort();
    // Both name the same failure at the same place.
    if (json::describe_failure(text, checked.error().failure) != parsed.error().display()) std::abort();
  }

  ProjectJsonLimits limits = netlist_project_limits(1 << 20, 1 << 20);
  limits.max_typed_string_bytes = 256;
  limits.max_bus_aliases = 4;
  limits.max_bus_alias_members = 8;
  auto project = parse_project_source(text, limits);
  if (!project) return 0;
  auto only_limits = [](const ProjectError& e) {
    if (e.kind != ProjectErrorKind::Limit) std::abort();
  };
  if (auto r = read_project_bus_aliases(*project); !r) only_limits(r.error());
  if (auto r = read_project_net_settings(*project); !r) only_limits(r.error());
  if (auto r = read_project_text_variables(*project); !r) only_limits(r.error());
  for (const char* key : {"schematic.subpart_first_id", "schematic.subpart_id_separator"}) {
    auto v = lookup_integer_setting(*project, key, "p.vodur_pro");
    if (v) (void)read_uint32_setting(*v, 65, "p.vodur_pro", "subpart_first_id");
  }
  return 0;
}
