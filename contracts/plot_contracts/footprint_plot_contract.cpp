// The footprint contract's checks: identity and the single record, then each operation's
// count, index, kind literal and the state rules of its type.
#include "contracts/plot_contracts/footprint_plot_contract.h"

#include "contracts/plot_contracts/plot_contract_toolkit.h"

namespace sarvel {
namespace {

using namespace plot_contract;

// Two breaches share this code: an image operation, reported at the operation itself, and a kind
// text that disagrees with its type, reported at its .kind.
constexpr std::string_view kInvalidOperation = "invalid_footprint_operation";
constexpr std::string_view kMissingLayer = "footprint graphic operations require a layer";
constexpr std::string_view kMissingLayers = "pad flash operations require at least one layer";

std::expected<void, ContractError> missing_layer(const OperationPath& at) {
  return breach("missing_layer", at.text(), kMissingLayer);
}
std::expected<void, ContractError> missing_layers(const OperationPath& at) {
  return breach("missing_layers", at.text(), kMissingLayers);
}
std::expected<void, ContractError> incomplete_hole(const OperationPath& at) {
  return breach("conflicting_plotter_fields", at.text(),
                "circle/segment must be one complete graphic, pad-drill, or NPTH variant");
}

// A layer that is present but holds an empty text counts as missing, so both tests are needed; the
// first also guards the dereference.
template <class Op>
bool has_layer(const Op& op) {
  return op.layer && !op.layer->empty();
}

// The state rules of one operation, in the order listed for its type.
std::expected<void, ContractError> check_state(const plot::PlotterOperation& op, const OperationPath& at) {
  // The visitor picks its branch at compile time from the operation's type. A type named in no
  // branch passes, so a new operation type is accepted here until it gets a branch of its own.
  return std::visit(
      [&](const auto& o) -> std::expected<void, ContractError> {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, plot::ThickSegmentOperation>) {
          // Tested before the variant, so a segment with both a stroke color and an incomplete
          // form is reported for its color.
          if (o.stroke_color) {
            return breach("invalid_segment_color", at.text(".stroke_color"),
                          "standalone footprint segments do not emit stroke_color");
          }
          // A segment with role pad_drill, layers and no layer passes as PadDrill; give it one pad
          // size as well and it fits no form, since PadDrill needs no sizes and Npth needs all
          // three.
          if (hole_variant(o) == HoleVariant::None) return incomplete_hole(at);
        } else if constexpr (std::is_same_v<T, plot::CircleOperation>) {
          if (hole_variant(o) == HoleVariant::None) return incomplete_hole(at);
        } else if constexpr (std::is_same_v<T, plot::ArcThreePointOperation> ||
                             std::is_same_v<T, plot::RectOperation> || std::is_same_v<T, plot::PlotPolyOperation> ||
                             std::is_same_v<T, plot::BezierCurveOperation>) {
          if (!has_layer(o)) return missing_layer(at);
        } else if constexpr (std::is_same_v<T, plot::TextOperation>) {
          if (!has_layer(o)) return missing_layer(at);
          // The cache test ignores the layer, which is why the layer is checked separately just
          // above.
          if (!is_cache_free_text(o)) {
            return breach("invalid_footprint_text", at.text(),
                          "standalone footprint Text operations require a layer and cache-free canonical state");
          }
        } else if constexpr (std::is_same_v<T, plot::FlashPadCircleOperation>) {
          if (!o.mask_margin_nm || o.role) {
            return breach("invalid_pad_operation", at.text(),
                          "footprint flash circles require mask_margin_nm and no via role");
          }
          if (o.layers.empty()) return missing_layers(at);
        } else if constexpr (std::is_same_v<T, plot::FlashPadCustomOperation>) {
          if (o.layers.empty()) return missing_layers(at);
          // An empty width list is accepted for any number of polygons. Otherwise the lengths must
          // agree: three polygons with two widths fail at .polygon_widths_nm.
          if (!o.polygon_widths_nm.empty() && o.polygon_widths_nm.size() != o.polygons.size()) {
            return breach("polygon_width_count_mismatch", at.text(".polygon_widths_nm"),
                          "non-empty polygon_widths_nm must contain one width per polygon");
          }
        } else if constexpr (std::is_same_v<T, plot::FlashPadOvalOperation> ||
                             std::is_same_v<T, plot::FlashPadRectOperation> ||
                             std::is_same_v<T, plot::FlashPadRoundRectOperation> ||
                             std::is_same_v<T, plot::FlashPadTrapezOperation>) {
          if (o.layers.empty()) return missing_layers(at);
        }
        return {};
      },
      op);
}

}  // namespace

// Checks run from the document inward and stop at the first breach, so their order decides which
// error a caller sees when several rules are broken.
std::expected<void, ContractError> validate_footprint_plot_document(const FootprintPlotDocumentA0& document) {
  if (!has_identity(document.schema, document.source_kind, document.coordinate_space, "MOD") ||
      document.records.size() != 1) {
    return breach("invalid_footprint_document", "$",
                  "footprint plot documents require canonical identity, coordinates, and one record");
  }
  // Summed from the declared counts, each already proved equal to its array length before it is
  // added.
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < document.records.size(); ++i) {
    const FootprintPlotRecord& record = document.records[i];
    if (record.kind != "footprint" || record.object_id != record.name) {
      return breach("invalid_footprint_record", record_path(i), "footprint records require kind=footprint and object_id=name");
    }
    // A record with no operations passes when it declares 0; the inner loop is then skipped and
    // the total stays 0.
    if (auto r = check_operation_count(i, record.operation_count, record.operations.size()); !r) return r;
    total = saturating_add(total, record.operation_count);
    for (std::size_t j = 0; j < record.operations.size(); ++j) {
      const plot::PlotterOperation& op = record.operations[j];
      OperationPath at{i, j};
      // Comes before the index comparison because operation_index returns 32 bits, so a position
      // beyond that range could never be matched.
      if (auto r = check_index_range(at, j); !r) return r;
      // Rejected here because check_state has no branch for images and would let them through.
      if (std::holds_alternative<plot::PlotImageOperation>(op)) {
        return breach(kInvalidOperation, at.text(), "operation is outside the footprint producer contract");
      }
      if (auto r = check_kind_literal(op, at, kInvalidOperation); !r) return r;
      // Indexes start at 0 and follow the array: the third operation must carry index 2, so gaps,
      // duplicates and reordering all fail.
      if (operation_index(op) != j) {
        return breach(kIndexMismatch, at.text(".index"), "operation index must equal its position in the record");
      }
      if (auto r = check_state(op, at); !r) return r;
    }
  }
  return check_total_operations(document.total_operations, total);
}

}  // namespace sarvel
