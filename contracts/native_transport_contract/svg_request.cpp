// Reading and validating render-svg requests.
#include "contracts/native_transport_contract/svg_request.h"

#include "contracts/json/readers.h"
#include "contracts/json/record.h"
#include "contracts/native_transport_contract/native_transport_contract.h"

namespace sarvel {
namespace {

using json::Origin;
using json::Read;
using json::ReadError;
using json::required;
using json::TextReader;
using json::Value;

// Turns the text of a render-svg request into a checked record and a typed plot document. The
// record tables first read the whole text, keeping the embedded document as a plain JSON value;
// read_svg_render_request then picks the family from its kind and calls validate. That function
// compares the literals, the viewport and the limits before it reads the document through the
// family's row and applies its contract. The typed document is stored in the request only after
// all of this has passed, and its presence later tells validate to skip the read and the contract.
constexpr std::string_view kUnsupportedContract = "unsupported_contract";
constexpr std::string_view kLiteralMessage = "native transport literal does not match the a0 contract";
// The largest width or height that validate accepts. Above it a JavaScript number can no longer
// tell each integer from its neighbours.
constexpr std::uint64_t kJsSafeMax = 9007199254740991;  // 2^53 - 1

// The document member: four variants of the same shape, {kind, value} or
// [kind, value]. The value is taken whole, numbers as their texts, so no
// integer width check applies to it here; a repeated kind or value fails
// every variant.
struct SvgPlotDocumentReader {
  using value_type = NativeSvgPlotDocument;

  // The different shape faults share this one message. No position is set here; the read from text
  // adds it.
  static std::unexpected<ReadError> no_variant() {
    return std::unexpected(ReadError{json::msg::no_variant("NativeSvgPlotDocument")});
  }

  // Only the shape is judged here: an object with just {"kind": "board"} leaves value empty and
  // fails, while an unknown kind word passes. The family member keeps its default until
  // read_svg_render_request sets it.
  Read<NativeSvgPlotDocument> read(Value v, Origin) const {
    std::optional<Value> kind, value;
    if (v.is_object()) {
      // Without this test the loop below would let the last of two equal keys win silently.
      if (v.had_repeated_key()) return no_variant();
      for (json::Member m : v.members()) {
        if (m.key == "kind") kind = m.value;
        else if (m.key == "value") value = m.value;
        else return no_variant();
      }
    } else if (v.is_array() && v.size() == 2) {
      auto it = v.elements().begin();
      kind = *it;
      value = *++it;
    }
    // Input that is neither an object nor a two-element array also ends here, since both optionals
    // are still empty.
    if (!kind || !value || !kind->is_string()) return no_variant();
    NativeSvgPlotDocument out;
    out.kind = std::string(kind->as_string());
    out.value = json::retain(*value);
    return out;
  }

  Read<NativeSvgPlotDocument> read(TextReader& in) const {
    // The comma operator runs peek() first and drops its result, so the offset is taken after
    // peek() has acted on the reader but before the value is consumed.
    std::size_t at = (in.peek(), in.offset());
    auto tree = in.parse_value();
    if (!tree) return std::unexpected(std::move(tree.error()));
    auto r = read(tree->root(), Origin::Buffered);
    // By now the reader has moved past the whole value, so a shape error is placed at its start. A
    // syntax error has already returned with the offset the parser gave it.
    if (!r) r.error().offset = at;
    return r;
  }
};

// Zero sizes are refused while reading, but the upper bound is left to validate: a width of 2^53
// passes here and fails there. The origin is signed and may be negative.
constexpr auto kViewport = json::record<NativeSvgViewport>(
    "NativeSvgViewport", required("height_nm", &NativeSvgViewport::height_nm, json::nonzero_u64_reader),
    required("min_x_nm", &NativeSvgViewport::min_x_nm, json::js_safe_integer_reader),
    required("min_y_nm", &NativeSvgViewport::min_y_nm, json::js_safe_integer_reader),
    required("width_nm", &NativeSvgViewport::width_nm, json::nonzero_u64_reader));

// The seven text members are accepted here as any string; their decimal form is checked later
// through kDecimalLimits. The three u32 limits need no second check.
constexpr auto kLimits = json::record<NativeSvgRenderLimits>(
    "NativeSvgRenderLimits", required("max_block_depth", &NativeSvgRenderLimits::max_block_depth, json::u32_reader),
    required("max_image_encoded_bytes", &NativeSvgRenderLimits::max_image_encoded_bytes, json::string_reader),
    required("max_operations", &NativeSvgRenderLimits::max_operations, json::u32_reader),
    required("max_points", &NativeSvgRenderLimits::max_points, json::string_reader),
    required("max_records", &NativeSvgRenderLimits::max_records, json::u32_reader),
    required("max_render_work", &NativeSvgRenderLimits::max_render_work, json::string_reader),
    required("max_result_bytes", &NativeSvgRenderLimits::max_result_bytes, json::string_reader),
    required("max_svg_bytes", &NativeSvgRenderLimits::max_svg_bytes, json::string_reader),
    required("max_svg_elements", &NativeSvgRenderLimits::max_svg_elements, json::string_reader),
    required("max_text_bytes", &NativeSvgRenderLimits::max_text_bytes, json::string_reader));

// The profile, type and version are read as free strings, so a wrong word is reported by validate
// with its own path and the unsupported_contract code and not as a JSON read error.
constexpr auto kRequest = json::record<NativeSvgRenderRequestA0>(
    "NativeSvgRenderRequestA0", required("document", &NativeSvgRenderRequestA0::document, SvgPlotDocumentReader{}),
    required("limits", &NativeSvgRenderRequestA0::limits, kLimits),
    required("profile", &NativeSvgRenderRequestA0::profile, json::string_reader),
    required("type", &NativeSvgRenderRequestA0::type, json::string_reader),
    required("version", &NativeSvgRenderRequestA0::version, json::string_reader),
    required("viewport", &NativeSvgRenderRequestA0::viewport, kViewport));

// Shared by the type, version, profile and kind checks; only the path tells the caller which of
// them failed.
std::unexpected<ContractError> literal_error(std::string path) {
  return std::unexpected(ContractError{kUnsupportedContract, std::move(path), kLiteralMessage});
}

// The seven decimal limits in the order they are checked.
constexpr std::array<std::pair<std::string NativeSvgRenderLimits::*, std::string_view>, 7> kDecimalLimits{{
    {&NativeSvgRenderLimits::max_points, "$.limits.max_points"},
    {&NativeSvgRenderLimits::max_text_bytes, "$.limits.max_text_bytes"},
    {&NativeSvgRenderLimits::max_image_encoded_bytes, "$.limits.max_image_encoded_bytes"},
    {&NativeSvgRenderLimits::max_svg_elements, "$.limits.max_svg_elements"},
    {&NativeSvgRenderLimits::max_render_work, "$.limits.max_render_work"},
    {&NativeSvgRenderLimits::max_svg_bytes, "$.limits.max_svg_bytes"},
    {&NativeSvgRenderLimits::max_result_bytes, "$.limits.max_result_bytes"},
}};

// The validation; `keep`, when given, receives the typed document it read.
std::expected<void, ContractError> validate(const NativeSvgRenderRequestA0& request,
                                            std::shared_ptr<const TypedPlotDocument>* keep) {
  // The order decides which error is seen: a request with both a wrong type and a wrong version
  // reports $.type.
  if (request.type != kSvgRequestType) return literal_error("$.type");
  if (request.version != "a0") return literal_error("$.version");
  if (request.profile != kSvgRequestProfile) return literal_error("$.profile");
  if (request.viewport.width_nm > kJsSafeMax || request.viewport.height_nm > kJsSafeMax) {
    return std::unexpected(
        ContractError{"invalid_viewport", "$.viewport", "native SVG viewport dimensions must remain JavaScript-safe"});
  }
  for (const auto& [member, path] : kDecimalLimits) {
    // Only success matters here and the parsed number is dropped. If max_points and max_svg_bytes
    // are both malformed, max_points is reported, as it comes first in the table.
    if (auto r = parse_canonical_u64(request.limits.*member, path); !r) return std::unexpected(std::move(r.error()));
  }
  const SvgDocumentFamilyEntry& family = svg_document_family(request.document.family);
  // Makes sure that family and kind agree before a reader is used. A request built by hand with
  // the kind "board" and the family left at Footprint stops here and never reaches the footprint
  // reader.
  if (auto r = check_document_kind(request.document.kind, family.kind_word); !r) return r;
  // A row without a contract reader ends the validation as a success with keep untouched, so the
  // request then gets no typed document.
  if (!family.read_for_contract) return {};
  std::shared_ptr<const TypedPlotDocument> typed = request.typed_document;
  // A kept document has passed this family's contract already: it is kept
  // only once the whole validation passed, and a contract is a function of
  // the document alone, so running it again would give the same success.
  // The checks before and after it depend on the rest of the request and
  // run every time, in their order.
  const bool contract_passed = typed != nullptr;
  if (!typed) {
    auto read = family.read_for_contract(request.document.value.value());
    if (!read) return std::unexpected(std::move(read.error()));
    typed = std::make_shared<const TypedPlotDocument>(std::move(*read));
  }
  // Comes before the contract, so an empty id is reported under its own path ahead of whatever the
  // contract would find.
  if (auto r = check_document_id_present(family.document_id(*typed)); !r) return r;
  if (family.contract && !contract_passed) {
    if (auto r = family.contract(*typed); !r) return r;
  }
  if (family.viewport_check) {
    if (auto r = family.viewport_check(*typed, request.viewport); !r) return r;
  }
  // Must stay after the last check. contract_passed above takes a kept document as proof that the
  // contract held, and storing it earlier would break that.
  if (keep) *keep = std::move(typed);
  return {};
}

}  // namespace

// The enumerator's value is the row index, from Footprint at 0 to Schematic at 3. The range is not
// checked, so the argument must be one of the four enumerators.
const SvgDocumentFamilyEntry& svg_document_family(SvgDocumentFamily family) {
  return svg_document_families()[static_cast<std::size_t>(family)];
}

// The comparison is exact and case-sensitive: "Board" does not match "board".
std::expected<void, ContractError> check_document_kind(std::string_view kind, std::string_view literal) {
  if (kind != literal) return literal_error("$.document.kind");
  return {};
}

std::expected<void, ContractError> check_document_id_present(std::string_view document_id) {
  if (document_id.empty()) {
    return std::unexpected(
        ContractError{"invalid_value", "$.document.value.document_id", "document_id must be a non-empty text"});
  }
  return {};
}

ContractError viewport_mismatch_error() {
  return ContractError{"viewport_mismatch", "$.viewport", "schematic viewport must equal its zero-origin canvas"};
}

std::expected<NativeSvgRenderRequestA0, NativeTransportError> read_svg_render_request(
    std::string_view text, const json::Document* counted) {
  auto request = json::read_request_text(text, kRequest, counted);
  if (!request) return std::unexpected(NativeTransportError{std::move(request.error())});
  // The family is chosen only once the whole text has been read.
  const SvgDocumentFamilyEntry* chosen = nullptr;
  // The four kind words differ, so at most one row matches and the loop needs no early exit. The
  // pointer stays valid because the table is static.
  for (const auto& family : svg_document_families()) {
    if (family.kind_word == request->document.kind) chosen = &family;
  }
  // An unknown kind is refused before validate runs, so it is reported even when the type or
  // version is wrong too.
  if (!chosen) {
    return std::unexpected(NativeTransportError{
        ContractError{kUnsupportedContract, "$.document.kind", "native SVG document kind is unsupported"}});
  }
  // Must precede validate, which looks up the row by this member and not by the kind text.
  request->document.family = chosen->family;
  std::shared_ptr<const TypedPlotDocument> typed;
  if (auto r = validate(*request, &typed); !r) return std::unexpected(NativeTransportError{std::move(r.error())});
  // The request is const inside validate, so the typed document comes back through the second
  // argument and is stored here.
  request->typed_document = std::move(typed);
  return std::move(*request);
}

// With no place to keep it, a typed document read during this call is dropped at the end. A
// request that already holds one skips that read and the contract, but repeats the other checks.
std::expected<void, ContractError> validate_svg_render_request(const NativeSvgRenderRequestA0& request) {
  return validate(request, nullptr);
}

std::expected<std::shared_ptr<const TypedPlotDocument>, SvgError> svg_request_typed_document(
    const NativeSvgRenderRequestA0& request) {
  // The caller shares ownership with the request, so the typed document object is not copied.
  if (request.typed_document) return request.typed_document;
  const SvgDocumentFamilyEntry& family = svg_document_family(request.document.family);
  // This path runs neither the contract nor the other checks, and its result is not stored in the
  // request, so each further call reads the value again.
  auto read = family.read_for_render(request.document.value.value());
  if (!read) return std::unexpected(std::move(read.error()));
  return std::make_shared<const TypedPlotDocument>(std::move(*read));
}

}  // namespace sarvel
