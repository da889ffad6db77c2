// The one table of the plot-document families. A family's readers and
// contract join its row when its documents land.
#include "contracts/native_transport_contract/svg_request.h"

namespace sarvel {

const std::array<SvgDocumentFamilyEntry, 4>& svg_document_families() {
  static constexpr std::array<SvgDocumentFamilyEntry, 4> kFamilies{{
      {SvgDocumentFamily::Footprint, "footprint", "MOD"},
      {SvgDocumentFamily::Symbol, "symbol", "SYM"},
      {SvgDocumentFamily::Board, "board", "PCB"},
      {SvgDocumentFamily::Schematic, "schematic", "SCH"},
  }};
  return kFamilies;
}

}  // namespace sarvel
