// The render-svg request: its records, the reader that takes them straight
// from the request text, the validation run after reading (and again by the
// renderer), and the one table of the plot-document families.
//
// The embedded plot document stays a JSON value tree built once from the
// request text; its strings and number texts are views into that text, so
// the text must outlive the request.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "contracts/contract_error.h"
#include "contracts/json/value.h"
#include "contracts/plot_documents/plot_documents.h"
#include "contracts/svg_error.h"

namespace sarvel {

inline constexpr std::string_view kSvgRequestType = "sarvel.native.svg.request";
inline constexpr std::string_view kSvgRequestProfile = "plotter-base-a0";

struct NativeSvgViewport {
  std::uint64_t height_nm = 0;  // 1..2^64-1 when read; below 2^53 once validated
  std::int64_t min_x_nm = 0;
  std::int64_t min_y_nm = 0;
  std::uint64_t width_nm = 0;

  friend bool operator==(const NativeSvgViewport&, const NativeSvgViewport&) = default;
};

// The seven byte and count limits travel as decimal texts; validation checks
// their form and the renderer parses them again.
struct NativeSvgRenderLimits {
  std::uint32_t max_block_depth = 0;
  std::string max_image_encoded_bytes;
  std::uint32_t max_operations = 0;
  std::string max_points;
  std::uint32_t max_records = 0;
  std::string max_render_work;
  std::string max_result_bytes;
  std::string max_svg_bytes;
  std::string max_svg_elements;
  std::string max_text_bytes;

  friend bool operator==(const NativeSvgRenderLimits&, const NativeSvgRenderLimits&) = default;
};

// The document families in the order the request's document union tries
// them.
enum class SvgDocumentFamily : std::uint8_t { Footprint, Symbol, Board, Schematic };

// The embedded document: its family (named by `kind` once the request has
// been read) and the value itself.
struct NativeSvgPlotDocument {
  SvgDocumentFamily family = SvgDocumentFamily::Footprint;
  std::string kind;
  json::DocumentRef value;
};

struct NativeSvgRenderRequestA0 {
  NativeSvgPlotDocument document;
  NativeSvgRenderLimits limits;
  std::string profile;
  std::string type;
  std::string version;
  NativeSvgViewport viewport;

  // The typed document read by the first validation, kept once that whole
  // validation passed. Every later use (the second validation, the
  // renderer) reads this one instead of the value again: the readers are
  // pure, so the answer is the same; the second validation does not run
  // its contract again either.
  std::shared_ptr<const TypedPlotDocument> typed_document;
};

// One row per family: its readers, its contract, how its document names
// itself and, for schematic documents, the check of the viewport against the
// canvas.
struct SvgDocumentFamilyEntry {
  using ContractRead = std::expected<TypedPlotDocument, ContractError> (*)(json::Value);
  using RenderRead = std::expected<TypedPlotDocument, SvgError> (*)(json::Value);
  using Contract = std::expected<void, ContractError> (*)(const TypedPlotDocument&);
  using DocumentId = std::string_view (*)(const TypedPlotDocument&);
  using ViewportCheck = std::expected<void, ContractError> (*)(const TypedPlotDocument&, const NativeSvgViewport&);

  SvgDocumentFamily family;
  std::string_view kind_word;    // document.kind, and the word of the render-side messages
  std::string_view source_kind;  // the result's code: "MOD", "SYM", "PCB", "SCH"
  ContractRead read_for_contract = nullptr;
  RenderRead read_for_render = nullptr;
  Contract contract = nullptr;
  DocumentId document_id = nullptr;
  ViewportCheck viewport_check = nullptr;  // after the contract; schematic documents only
};

const std::array<SvgDocumentFamilyEntry, 4>& svg_document_families();
const SvgDocumentFamilyEntry& svg_document_family(SvgDocumentFamily family);

// Reads the request text (already pre-scanned), selects the family by
// document.kind and validates. JSON errors carry their line and column.
// `counted`, when given, is the pre-scan's tree of the same text, whose
// document value is then not parsed again.
std::expected<NativeSvgRenderRequestA0, NativeTransportError> read_svg_render_request(
    std::string_view text, const json::Document* counted = nullptr);

// The checks in their fixed order; the first failure is returned. Reuses
// the request's typed document when it has one.
std::expected<void, ContractError> validate_svg_render_request(const NativeSvgRenderRequestA0& request);

// The typed document of the request: the one the first validation kept, or
// a fresh render-side read. The family must have its readers.
std::expected<std::shared_ptr<const TypedPlotDocument>, SvgError> svg_request_typed_document(
    const NativeSvgRenderRequestA0& request);

std::expected<void, ContractError> check_document_kind(std::string_view kind, std::string_view literal);
std::expected<void, ContractError> check_document_id_present(std::string_view document_id);
ContractError viewport_mismatch_error();

}  // namespace sarvel
