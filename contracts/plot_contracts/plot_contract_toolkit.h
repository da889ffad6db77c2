// What the frozen plot-document contracts share: the identity check, the
// saturating operation total, error paths built only when a check fails,
// and the state predicates of plotter operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "contracts/contract_error.h"
#include "contracts/json/enums.h"
#include "contracts/json/plot_value_types.h"
#include "contracts/plot/plotter_operation.h"

namespace sarvel::plot_contract {

inline constexpr std::string_view kPlotSchema = "vodur.plotter_ir.a0";
inline constexpr std::uint64_t kIndexLimit = std::uint64_t{1} << 32;

// Schema, source kind and the "nm" / "down" coordinate space.
inline bool has_identity(std::string_view schema, std::string_view source_kind,
                         const json::PlotterCoordinateSpace& space, std::string_view expected_source_kind) {
  return schema == kPlotSchema && source_kind == expected_source_kind && space.unit == "nm" && space.y_axis == "down";
}

// Byte equality of two texts. Short texts, the contracts' usual, are
// compared in place with overlapping word loads (a library call costs more
// than their bytes do); views of one literal match at once.
template <class Word>
Word load_word(const char* at) {
  Word w;
  std::memcpy(&w, at, sizeof w);
  return w;
}
[[gnu::always_inline]] inline bool same_text(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (x == y) return true;
  if (n >= 8) {
    if (n > 16) return std::memcmp(x, y, n) == 0;
    return load_word<std::uint64_t>(x) == load_word<std::uint64_t>(y) &&
           load_word<std::uint64_t>(x + n - 8) == load_word<std::uint64_t>(y + n - 8);
  }
  if (n >= 4) {
    return load_word<std::uint32_t>(x) == load_word<std::uint32_t>(y) &&
           load_word<std::uint32_t>(x + n - 4) == load_word<std::uint32_t>(y + n - 4);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// "$.records[i]"
std::string record_path(std::size_t record);

// Where an operation stands; its text is made only for an error.
struct OperationPath {
  std::size_t record = 0;
  std::size_t operation = 0;
  // "$.records[i].operations[j]" followed by `suffix` (such as ".index").
  std::string text(std::string_view suffix = {}) const;
};

inline std::unexpected<ContractError> breach(std::string_view code, std::string path, std::string_view message) {
  return std::unexpected(ContractError{code, std::move(path), message});
}

// The index and kind text every operation type carries.
template <class Operation>
std::uint32_t operation_index(const Operation& op) {
  return std::visit([](const auto& o) { return o.index; }, op);
}
// The kind text equals the literal of the operation's own type (always so
// for a document the readers built).
template <class Operation>
bool kind_matches_variant(const Operation& op) {
  return std::visit([](const auto& o) { return std::string_view(o.kind); }, op) == plot::plotter_operation_kind(op);
}

// ---- the checks every family makes alike ----

// operation_count must equal the operations read:
// "operation_count_mismatch" at "$.records[i].operation_count".
std::expected<void, ContractError> check_operation_count(std::size_t record, std::uint64_t declared,
                                                         std::size_t operations);
// An operation's position must fit the index type:
// "operation_index_mismatch" at P + ".index".
std::expected<void, ContractError> check_index_range(const OperationPath& at, std::uint64_t position);
// "invalid_<family>_operation" at P + ".kind" when the kind text is not the
// literal of the operation's own type.
template <class Operation>
std::expected<void, ContractError> check_kind_literal(const Operation& op, const OperationPath& at,
                                                      std::string_view code) {
  if (kind_matches_variant(op)) return {};
  return breach(code, at.text(".kind"), "operation kind must match its structural variant");
}
// total_operations must equal the saturated sum of the records' counts.
std::expected<void, ContractError> check_total_operations(std::uint64_t declared, std::uint64_t total);

inline constexpr std::string_view kIndexMismatch = "operation_index_mismatch";

// ---- the walk ----

// The contract walks are bound by memory: a record's operations and texts
// lie apart from the record list, so a walk fetches a later record's first
// operations (both ends of each, where their type tag lies) and identity
// texts ahead of need.
template <class RecordVariant>
void prefetch_record(const RecordVariant& record) {
  std::visit(
      [](const auto& r) {
        if constexpr (requires { r.object_id.data(); }) __builtin_prefetch(r.object_id.data());
        if constexpr (requires { r.uuid.data(); }) __builtin_prefetch(r.uuid.data());
        const std::size_t n = r.operations.size() < 4 ? r.operations.size() : 4;
        const char* at = reinterpret_cast<const char*>(r.operations.data());
        for (std::size_t k = 0; k < n; ++k, at += sizeof(r.operations[0])) {
          __builtin_prefetch(at);
          __builtin_prefetch(at + sizeof(r.operations[0]) - 1);
        }
      },
      record);
}
inline constexpr std::size_t kPrefetchDistance = 2;

// ---- operation state ----

// A layers list, or one that may be left out (the board circle's).
template <class List>
bool has_no_layers(const List& layers) {
  return layers.empty();
}
template <class List>
bool has_no_layers(const std::optional<List>& layers) {
  return !layers || layers->empty();
}

// Geometry without a layer (arcs, rectangles, polylines, Bézier curves).
template <class Op>
bool is_layer_free(const Op& op) {
  return !op.layer.has_value();
}

// A circle that is plain geometry: no layer, no layers, no drill role, no
// mask margin and no pad sizes.
template <class Circle>
bool is_plain_circle(const Circle& c) {
  return !c.layer && has_no_layers(c.layers) && !c.role && !c.mask_margin_nm && !c.pad_size_x_nm && !c.pad_size_y_nm;
}

// A text without any render-cache state or producer marker (its layer is
// judged apart).
template <class Text>
bool is_cache_free_text(const Text& t) {
  return !t.context() && !t.mirror && !t.text_as_polygons && !t.polyline_per_segment && !t.knockout &&
         t.render_cache_polygons().empty() && !t.render_cache() && !t.render_cache_source && !t.render_cache_exact;
}

// The one complete form a footprint-style segment or circle may take.
enum class HoleVariant : std::uint8_t {
  Graphic,   // no role, a layer, no layers, no mask or pad sizes
  PadDrill,  // pad_drill, no layer, layers, no mask or pad sizes
  Npth,      // npth_hole, no layer, layers, mask and both pad sizes
  None,
};

template <class Op>
HoleVariant hole_variant(const Op& op) {
  bool none_sized = !op.mask_margin_nm && !op.pad_size_x_nm && !op.pad_size_y_nm;
  bool all_sized = op.mask_margin_nm && op.pad_size_x_nm && op.pad_size_y_nm;
  if (!op.role) {
    return op.layer && has_no_layers(op.layers) && none_sized ? HoleVariant::Graphic : HoleVariant::None;
  }
  if (op.layer || has_no_layers(op.layers)) return HoleVariant::None;
  if (*op.role == json::PlotterDrillRole::PadDrill && none_sized) return HoleVariant::PadDrill;
  if (*op.role == json::PlotterDrillRole::NpthHole && all_sized) return HoleVariant::Npth;
  return HoleVariant::None;
}

}  // namespace sarvel::plot_contract
