// The symbol contract's checks: the lib_symbol header first, then each subsymbol's count,
// indexes across the whole document and the layer-free, cache-free state of each operation.
#include "contracts/plot_contracts/symbol_plot_contract.h"

#include "contracts/plot_contracts/plot_contract_toolkit.h"

namespace sarvel {
namespace {

using namespace plot_contract;

constexpr std::string_view kInvalidOperation = "invalid_symbol_operation";
constexpr std::string_view kGeometryMessage = "symbol records accept only canonical layer-free geometry and Text";

// Which operations a symbol may carry, and whether this one is in the
// state its kind requires. Text has its own error.
enum class OperationState : std::uint8_t { Fine, ForbiddenKind, BadGeometry, BadText };

// The visitor matches exact operation types at compile time, so an alternative added to the
// variant later falls into the last branch and is refused until it is listed here.
OperationState operation_state(const plot::PlotterOperation& op) {
  return std::visit(
      [](const auto& o) {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, plot::ArcThreePointOperation> || std::is_same_v<T, plot::RectOperation> ||
                      std::is_same_v<T, plot::PlotPolyOperation> || std::is_same_v<T, plot::BezierCurveOperation>) {
          return is_layer_free(o) ? OperationState::Fine : OperationState::BadGeometry;
        } else if constexpr (std::is_same_v<T, plot::CircleOperation>) {
          return is_plain_circle(o) ? OperationState::Fine : OperationState::BadGeometry;
        } else if constexpr (std::is_same_v<T, plot::TextOperation>) {
          return is_layer_free(o) && is_cache_free_text(o) ? OperationState::Fine : OperationState::BadText;
        } else {
          return OperationState::ForbiddenKind;
        }
      },
      op);
}

// One record's checks, with `total` the running total before it.
std::expected<void, ContractError> check_record(const SymbolPlotRecord& record, std::size_t i, std::uint64_t& total) {
  // Borrowed from the record, not copied. Both branches below either set it or return, so it is
  // non-null by the time the loop reads it.
  const plot::PlotterOperationList* operations = nullptr;
  std::uint32_t count = 0;
  if (const auto* header = std::get_if<SymbolHeaderPlotRecord>(&record)) {
    // The position test rejects a second header later in the document. Requiring a zero count and
    // an empty list means the header uses up no indexes, so the first subsymbol's operations start
    // at 0.
    if (i != 0 || header->kind != "lib_symbol" || header->name != header->object_id || header->operation_count != 0 ||
        !header->operations.empty()) {
      return breach("invalid_symbol_header", record_path(i), "lib_symbol header operations must be empty");
    }
    operations = &header->operations;
    count = header->operation_count;
  } else {
    // Relies on the variant holding a subsymbol whenever it is not a header; with a third
    // alternative, std::get would throw std::bad_variant_access instead of returning a breach.
    const auto& unit = std::get<LibSubsymbolPlotRecord>(record);
    if (unit.kind != "lib_subsymbol" || unit.object_id.empty()) {
      return breach("invalid_symbol_record", record_path(i),
                    "subsymbol records require kind=lib_subsymbol and an object_id");
    }
    operations = &unit.operations;
    count = unit.operation_count;
  }
  // Runs before the total is touched, so a failed count check leaves the caller's running total as
  // it was.
  if (auto r = check_operation_count(i, count, operations->size()); !r) return r;
  total = saturating_add(total, count);
  // Recovers the index of this record's first operation. If earlier records held 3 operations and
  // this one holds 2, total becomes 5 and first is 3, so the operations here must carry indexes 3
  // and 4.
  std::uint64_t first = total - count;  // total >= count: it saturates only upwards
  for (std::size_t j = 0; j < operations->size(); ++j) {
    const plot::PlotterOperation& op = (*operations)[j];
    OperationPath at{i, j};
    std::uint64_t global = saturating_add(first, j);
    if (auto r = check_index_range(at, global); !r) return r;
    OperationState state = operation_state(op);
    // A forbidden kind is reported at once, but a bad state waits until the kind literal and index
    // have passed. An operation with both a wrong index and bad geometry therefore yields the
    // index mismatch.
    if (state == OperationState::ForbiddenKind) return breach(kInvalidOperation, at.text(), kGeometryMessage);
    if (auto r = check_kind_literal(op, at, kInvalidOperation); !r) return r;
    if (operation_index(op) != global) {
      return breach(kIndexMismatch, at.text(".index"), "operation index must equal its global position");
    }
    if (state == OperationState::BadGeometry) return breach(kInvalidOperation, at.text(), kGeometryMessage);
    if (state == OperationState::BadText) {
      return breach("invalid_symbol_text", at.text(),
                    "symbol Text operations require layer-free, cache-free canonical state");
    }
  }
  return {};
}

}  // namespace

std::expected<void, ContractError> validate_symbol_plot_document(const SymbolPlotDocumentA0& document) {
  if (!has_identity(document.schema, document.source_kind, document.coordinate_space, "SYM")) {
    return breach("invalid_symbol_document", "$", "symbol plot documents require canonical identity and coordinates");
  }
  // The empty test must come first, since it guards the access to records[0]. An empty document
  // gets the same error as one that starts with a subsymbol.
  if (document.records.empty() || !std::holds_alternative<SymbolHeaderPlotRecord>(document.records[0])) {
    return breach("missing_symbol_header", "$.records[0]", "the first symbol record must be the lib_symbol header");
  }
  // Passed by reference through each check_record call in document order, which is what makes
  // operation numbering continue from one record to the next.
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < document.records.size(); ++i) {
    if (auto r = check_record(document.records[i], i, total); !r) return r;
  }
  // Reached only when every record has passed, so a faulty record is reported ahead of a wrong
  // document total.
  return check_total_operations(document.total_operations, total);
}

}  // namespace sarvel
