// The one table of the plot-document families: each row holds its family's
// readers and contract.
#include "contracts/native_transport_contract/svg_request.h"
#include "contracts/plot_contracts/board_plot_contract.h"
#include "contracts/plot_contracts/footprint_plot_contract.h"
#include "contracts/plot_contracts/schematic_plot_contract.h"
#include "contracts/plot_contracts/symbol_plot_contract.h"

namespace sarvel {
namespace {

// The family's reader and contract over the typed document of the request.
template <class Document, auto ContractRead, auto RenderRead, auto Contract>
struct FamilyRow {
  // Wraps the family's own document type in TypedPlotDocument, so that readers with four different
  // result types share one function-pointer signature and can stand in the same table. A read
  // error is moved out unchanged.
  static std::expected<TypedPlotDocument, ContractError> read_for_contract(json::Value v) {
    auto r = ContractRead(v);
    if (!r) return std::unexpected(std::move(r.error()));
    return TypedPlotDocument(std::move(*r));
  }
  // Differs from read_for_contract in its error type: a failed read here gives SvgError, which
  // svg_request_typed_document hands on to its caller.
  static std::expected<TypedPlotDocument, SvgError> read_for_render(json::Value v) {
    auto r = RenderRead(v);
    if (!r) return std::unexpected(std::move(r.error()));
    return TypedPlotDocument(std::move(*r));
  }
  // std::get throws std::bad_variant_access when d holds another family's document, so d must come
  // from a reader of this same row. The same holds for document_id.
  static std::expected<void, ContractError> contract(const TypedPlotDocument& d) {
    return Contract(std::get<Document>(d));
  }
  static std::string_view document_id(const TypedPlotDocument& d) { return std::get<Document>(d).document_id; }

  // The viewport check starts out null, and validation skips a null check. A family that needs one
  // adds it through with_viewport.
  static constexpr SvgDocumentFamilyEntry entry(SvgDocumentFamily family, std::string_view kind_word,
                                                std::string_view source_kind) {
    return {family, kind_word, source_kind, &read_for_contract, &read_for_render, &contract, &document_id, nullptr};
  }
  // Takes the entry by value and returns the changed copy, so the whole table can still be built
  // as a constant expression.
  static constexpr SvgDocumentFamilyEntry with_viewport(SvgDocumentFamilyEntry e,
                                                       SvgDocumentFamilyEntry::ViewportCheck check) {
    e.viewport_check = check;
    return e;
  }
};

using SymbolRow = FamilyRow<SymbolPlotDocumentA0, read_symbol_plot_document_for_contract,
                            read_symbol_plot_document_for_render, validate_symbol_plot_document>;
using SchematicRow = FamilyRow<SchematicPlotDocumentA0, read_schematic_plot_document_for_contract,
                               read_schematic_plot_document_for_render, validate_schematic_plot_document>;

std::expected<void, ContractError> schematic_viewport(const TypedPlotDocument& d, const NativeSvgViewport& v) {
  return check_schematic_viewport(std::get<SchematicPlotDocumentA0>(d), v);
}
using FootprintRow = FamilyRow<FootprintPlotDocumentA0, read_footprint_plot_document_for_contract,
                               read_footprint_plot_document_for_render, validate_footprint_plot_document>;
using BoardRow = FamilyRow<BoardPlotDocumentA0, read_board_plot_document_for_contract,
                           read_board_plot_document_for_render, validate_board_plot_document>;

}  // namespace

const std::array<SvgDocumentFamilyEntry, 4>& svg_document_families() {
  // The rows must stand in the order of the SvgDocumentFamily enumerators, because
  // svg_document_family uses the enumerator's value as the index: Board has the value 2 and takes
  // the third row. Swapping two rows would pair a request with another family's readers.
  static constexpr std::array<SvgDocumentFamilyEntry, 4> kFamilies{{
      FootprintRow::entry(SvgDocumentFamily::Footprint, "footprint", "MOD"),
      SymbolRow::entry(SvgDocumentFamily::Symbol, "symbol", "SYM"),
      BoardRow::entry(SvgDocumentFamily::Board, "board", "PCB"),
      SchematicRow::with_viewport(SchematicRow::entry(SvgDocumentFamily::Schematic, "schematic", "SCH"),
                                  &schematic_viewport),
  }};
  return kFamilies;
}

}  // namespace sarvel
