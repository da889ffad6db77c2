#include "core/schematic_design/schematic_design.h"

namespace sarvel {

std::expected<SchematicDesign, CoreError> build_design_for_netlist(const SchematicBundle&, std::uint32_t,
                                                                   std::uint32_t, const DesignLimits&) {
  return std::unexpected(make_core_error(CoreErrorKind::Schematic, std::nullopt, kSchematicDesignUnavailableMessage));
}

}  // namespace sarvel
