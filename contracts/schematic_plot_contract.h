// The frozen a0 contract of schematic plot documents.
#pragma once

#include <expected>
#include <string>
#include <string_view>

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

std::string_view schematic_image_format_name(SchematicImageFormat format);

}  // namespace sarvel
