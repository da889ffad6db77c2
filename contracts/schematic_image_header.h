// Schematic image data: the one strict base64 decoder, and the PNG, JPEG
// and BMP header walks that give an image's pixel size and resolution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "contracts/schematic_plot_document.h"

namespace sarvel {

// Strict standard base64: the alphabet, "=" only closing the last group
// with zero pad bits, no white space, a length that is a multiple of 4.
// Checks the whole text and writes its first `head.size()` decoded bytes
// to `head` (all of them when there are fewer); returns how many bytes the
// whole text decodes to, or none on any breach.
std::optional<std::size_t> decode_strict_base64_head(std::string_view text, std::span<std::uint8_t> head);

// Every decoded byte of strict base64.
std::optional<std::vector<std::uint8_t>> decode_strict_base64(std::string_view text);

// Strict base64 that opens with a PNG signature and a non-empty IHDR; only
// the first 33 bytes are kept.
bool is_png_base64_header(std::string_view text);

// The header of an image's decoded bytes (see SchematicImageHeader).
std::optional<SchematicImageHeader> read_schematic_image_header(std::span<const std::uint8_t> bytes);

// The header of the image whose base64 data is `image_data_b64`, decoded
// the first time it is asked for on `document` and kept there for later
// asks (the contract's reruns, the renderer); none when the data is not strict base64 of
// a supported image.
std::optional<SchematicImageHeader> schematic_image_header(const SchematicPlotDocumentA0& document,
                                                           std::string_view image_data_b64);

}  // namespace sarvel
