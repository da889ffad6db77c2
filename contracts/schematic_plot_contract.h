// The frozen a0 contract of schematic plot documents.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/contract_error.h"
#include "contracts/native_transport_contract/svg_request.h"
#include "contracts/schematic_plot_document.h"

namespace sarvel {

// Identity, the sheet header first, the family order, identity pairs,
// operation counts and record-local indexes, then each family's own form.
// The first breach is returned.
std::expected<void, ContractError> validate_schematic_plot_document(const SchematicPlotDocumentA0& document);

// A schematic viewport starts at zero and equals the canvas.
std::expected<void, ContractError> check_schematic_viewport(const SchematicPlotDocumentA0& document,
                                                           const NativeSvgViewport& viewport);

// "#RRGGBBAA" with upper-case hexadecimal digits.
bool is_canonical_rgba_color(std::string_view text);

// Stroke text without layer, cache or producer markers, a finite angle and
// an href (when linked) free of surrounding white space.
std::expected<void, ContractError> check_annotation_text(const plot::TextOperation& text, std::string path);

// Strict standard base64 that opens with a PNG signature and a non-empty
// IHDR; only the first 33 bytes are kept.
bool is_png_base64_header(std::string_view text);

// Strict standard base64: the alphabet, "=" only closing the last group
// with zero pad bits, no white space, a length that is a multiple of 4.
std::optional<std::vector<std::uint8_t>> decode_strict_base64(std::string_view text);

// The header of an image's decoded bytes (see SchematicImageHeader).
std::optional<SchematicImageHeader> read_schematic_image_header(std::span<const std::uint8_t> bytes);

std::string_view schematic_image_format_name(SchematicImageFormat format);

// The header of the image whose base64 data is `image_data_b64`, decoded
// the first time it is asked for on `document` and kept there for later
// asks (the contract's reruns, the renderer); none when the data is not
// strict base64 of a supported image.
std::optional<SchematicImageHeader> schematic_image_header(const SchematicPlotDocumentA0& document,
                                                           std::string_view image_data_b64);

}  // namespace sarvel
