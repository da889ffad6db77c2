// The strict base64 reading and the PNG, JPEG and BMP header walks of
// schematic images.
#include <gtest/gtest.h>

// GCC 12 reports the byte vectors built below as overflowing at -O3 (a
// known false positive of its inlined copies).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif

#include <cstdint>
#include <optional>
#include <string>
#include <initializer_list>
#include <vector>

#include "contracts/schematic_image_header.h"

namespace sarvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put_be32(Bytes& b, std::uint32_t v) {
  // The shift has to be signed: it ends the loop by going from 0 to -8. 300 is stored as 00 00 01
  // 2C.
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
void put_be16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
// Low byte first. Negative sizes arrive already cast to unsigned, so -150 becomes 6A FF FF FF. The
// test for the fourth byte also avoids shifting a 32-bit value by 32 or more, which is undefined.
void put_le(Bytes& b, std::uint32_t v, int bytes) {
  // Bytes past the fourth are zero (a 32-bit value widened).
  for (int i = 0; i < bytes; ++i) b.push_back(i < 4 ? static_cast<std::uint8_t>(v >> (8 * i)) : 0);
}
// Byte by byte: GCC 12 misreads vector range inserts of short lists at -O2.
void put_bytes(Bytes& b, std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t v : bytes) b.push_back(v);
}
void put_text(Bytes& b, std::string_view t) { b.insert(b.end(), t.begin(), t.end()); }

// The length counts the data alone, so a chunk takes 12 bytes more than its data: length, type and
// check value at four bytes each.
void chunk(Bytes& b, std::string_view type, const Bytes& data) {
  put_be32(b, static_cast<std::uint32_t>(data.size()));
  put_text(b, type);
  b.insert(b.end(), data.begin(), data.end());
  put_be32(b, 0);  // the check value is not verified
}

// Holds no pixel data, as the walk needs just the header chunks. With pHYs the result has 8 + 25 +
// 21 + 12 = 66 bytes.
Bytes png(std::uint32_t w, std::uint32_t h, std::optional<std::uint32_t> ppm = {}, std::uint8_t unit = 1) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  put_be32(ihdr, w);
  put_be32(ihdr, h);
  // Bit depth, colour type and three zero method bytes bring IHDR to its fixed 13 bytes.
  put_bytes(ihdr, {8, 6, 0, 0, 0});
  chunk(b, "IHDR", ihdr);
  // Tests for presence and not for the value, so a density of 0 still writes a pHYs chunk.
  if (ppm) {
    Bytes phys;
    put_be32(phys, *ppm);
    put_be32(phys, *ppm);
    phys.push_back(unit);
    chunk(b, "pHYs", phys);
  }
  chunk(b, "IEND", {});
  return b;
}

// The unit is 1 for dots per inch, 2 for dots per centimetre and 0 for a bare aspect ratio.
// Without a frame there are no dimensions to find, and the walk is expected to give nothing.
Bytes jpeg(std::optional<std::uint32_t> density, std::uint8_t unit, bool frame = true) {
  Bytes b = {0xFF, 0xD8};
  if (density) {
    put_bytes(b, {0xFF, 0xE0});
    // A segment length includes its own two bytes: 2 + 4 + 4 + 2 + 2 + 2 = 16.
    put_be16(b, 16);
    put_text(b, "JFIF");
    // The first zero ends the "JFIF" text; 1 and 2 are the version.
    put_bytes(b, {0, 1, 2, unit});
    put_be16(b, *density);
    put_be16(b, *density);
    put_bytes(b, {0, 0});
  }
  put_bytes(b, {0xFF, 0xDB});  // a table segment, skipped
  put_be16(b, 4);
  put_bytes(b, {0, 0});
  if (frame) {
    put_bytes(b, {0xFF, 0xC0});
    put_be16(b, 11);
    b.push_back(8);
    put_be16(b, 150);  // height
    put_be16(b, 300);  // width
    put_bytes(b, {3, 0, 0, 0, 0, 0});
  }
  put_bytes(b, {0xFF, 0xD9, 0, 0, 0, 0, 0, 0, 0});
  return b;
}

// A JPEG whose first segment (after an optional huffman table, marker
// 0xC4, which is no frame) is the frame of `marker`.
Bytes jpeg_frame(std::uint8_t marker, bool huffman_first) {
  Bytes b = {0xFF, 0xD8};
  if (huffman_first) {
    // 0xC4 lies among the frame markers that start at 0xC0, so a plain range test would take this
    // table for a frame.
    put_bytes(b, {0xFF, 0xC4});
    put_be16(b, 11);  // would read as 0 x 0 were it taken for a frame
    put_bytes(b, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  }
  put_bytes(b, {0xFF, marker});
  put_be16(b, 11);
  b.push_back(8);
  put_be16(b, 150);
  put_be16(b, 300);
  put_bytes(b, {3, 0, 0, 0, 0, 0, 0xFF, 0xD9, 0, 0, 0, 0, 0, 0, 0});
  return b;
}

// The header argument is the size field that tells the BMP variants apart: 12 is the core header,
// 40 the info header and 124 the v5 header.
Bytes bmp(std::uint32_t header, std::int32_t w, std::int32_t h, std::int32_t ppm) {
  Bytes b;
  put_text(b, "BM");
  put_le(b, 0, 4);
  put_le(b, 0, 4);
  put_le(b, 54, 4);
  put_le(b, header, 4);
  // The core header has 16-bit sides and no resolution, so ppm is not written.
  if (header == 12) {
    put_le(b, static_cast<std::uint32_t>(w), 2);
    put_le(b, static_cast<std::uint32_t>(h), 2);
    put_le(b, 0, 4);
  } else {
    // These fields fill up the 40 bytes of the info header. A size of 124 gets no more than that,
    // so its case relies on the walk needing just this common part.
    put_le(b, static_cast<std::uint32_t>(w), 4);
    put_le(b, static_cast<std::uint32_t>(h), 4);
    put_le(b, 0, 12);
    put_le(b, static_cast<std::uint32_t>(ppm), 4);
    put_le(b, static_cast<std::uint32_t>(ppm), 4);
    put_le(b, 0, 8);
  }
  return b;
}

using Header = SchematicImageHeader;
constexpr auto kPng = SchematicImageFormat::Png;
constexpr auto kJpeg = SchematicImageFormat::Jpeg;
constexpr auto kBmp = SchematicImageFormat::Bmp;

TEST(SchematicImageHeader, Walks) {
  struct Case {
    const char* name;
    Bytes bytes;
    // Empty means the bytes are refused. In a header that reads, a resolution of 0 means that none
    // is known.
    std::optional<Header> expected;
  };
  Bytes cut_chunk = png(300, 150, 11811);
  // From 66 to 52 bytes: IEND goes with its 12 bytes, and pHYs loses the last two of its check
  // value. The image is refused although IHDR is whole.
  cut_chunk.resize(cut_chunk.size() - 14);  // pHYs runs past the end
  Bytes gif;
  put_text(gif, "GIF89a\x01\x00\x01\x00\x00\x00\x00");
  // PNG converts directly: 3780 x 0.0254 = 96.01, so 96. BMP first cuts to whole dots per
  // centimetre: 3780 gives 37, and 37 x 2.54 = 93.98, so 94; 99 ppm therefore gives 0. Negative
  // BMP sides count by their size.
  const std::vector<Case> cases = {
      {"png without pHYs", png(300, 150), Header{kPng, 300, 150, 0, 0}},
      {"png at 11811 ppm", png(300, 150, 11811), Header{kPng, 300, 150, 300, 300}},
      {"png at 3780 ppm", png(300, 150, 3780), Header{kPng, 300, 150, 96, 96}},
      {"png pHYs of unknown unit", png(300, 150, 11811, 0), Header{kPng, 300, 150, 0, 0}},
      {"png pHYs of 0 ppm", png(300, 150, 0), Header{kPng, 300, 150, 0, 0}},
      {"png of zero width", png(0, 150), std::nullopt},
      {"png chunk past the end", cut_chunk, std::nullopt},
      {"jpeg APP0 72 dpi", jpeg(72, 1), Header{kJpeg, 300, 150, 72, 72}},
      {"jpeg APP0 118 per cm", jpeg(118, 2), Header{kJpeg, 300, 150, 300, 300}},
      {"jpeg APP0 of unit 0", jpeg(72, 0), Header{kJpeg, 300, 150, 0, 0}},
      // 75 and 25 dots per centimetre are 190.5 and 63.5 dots per inch: halves
      // round to even.
      {"jpeg APP0 75 per cm", jpeg(75, 2), Header{kJpeg, 300, 150, 190, 190}},
      {"jpeg APP0 25 per cm", jpeg(25, 2), Header{kJpeg, 300, 150, 64, 64}},
      {"jpeg without APP0", jpeg(std::nullopt, 0), Header{kJpeg, 300, 150, 0, 0}},
      {"jpeg progressive frame", jpeg_frame(0xC2, false), Header{kJpeg, 300, 150, 0, 0}},
      {"jpeg huffman table before the frame", jpeg_frame(0xC0, true), Header{kJpeg, 300, 150, 0, 0}},
      {"jpeg without a frame", jpeg(72, 1, false), std::nullopt},
      {"bmp info header at 3780 ppm", bmp(40, 300, -150, 3780), Header{kBmp, 300, 150, 94, 94}},
      {"bmp negative ppm", bmp(40, 300, 150, -1), Header{kBmp, 300, 150, 0, 0}},
      {"bmp core header", bmp(12, 30, 20, 0), Header{kBmp, 30, 20, 0, 0}},
      {"bmp v5 header", bmp(124, -30, 20, 11811), Header{kBmp, 30, 20, 300, 300}},
      {"bmp of 99 ppm", bmp(40, 30, 20, 99), Header{kBmp, 30, 20, 0, 0}},
      {"bmp header below 40", bmp(20, 30, 20, 0), std::nullopt},
      {"bmp of zero height", bmp(40, 30, 0, 0), std::nullopt},
      {"gif", gif, std::nullopt},
      {"three bytes", Bytes{0xFF, 0xD8, 0xFF}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_schematic_image_header(c.bytes), c.expected) << c.name;
}

TEST(SchematicImageHeader, StrictBase64) {
  struct Case {
    const char* text;
    std::optional<Bytes> expected;
  };
  // Unused low bits must be zero, so "TQ==" reads while "TR==", which differs in such a bit, does
  // not. Padding may stand just at the very end, and empty text gives no value instead of an empty
  // list.
  const std::vector<Case> cases = {
      {"TWFu", Bytes{'M', 'a', 'n'}},
      {"TWE=", Bytes{'M', 'a'}},
      {"TQ==", Bytes{'M'}},
      {"TR==", std::nullopt},   // pad bits set
      {"TWF=", std::nullopt},   // pad bits set
      {"TQ==TWFu", std::nullopt},
      {"TWF", std::nullopt},
      {"TW\nFu", std::nullopt},
      {"=WFu", std::nullopt},
      {"T===", std::nullopt},
      {"", std::nullopt},
      {"TW-u", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_strict_base64(c.text), c.expected) << c.text;
}

TEST(SchematicImageHeader, PngBase64Header) {
  // The 33 bytes needed are the 8-byte signature and the 25-byte IHDR chunk, which take 44
  // characters of base64.
  EXPECT_TRUE(is_png_base64_header("iVBORw0KGgoAAAANSUhEUgAAASwAAACWCAYAAAAAAAAAAAAAAElFTkQAAAAA"));
  // The IHDR height bytes zero.
  EXPECT_FALSE(is_png_base64_header("iVBORw0KGgoAAAANSUhEUgAAASwAAAAACAYAAAAAAAAAAAAAAElFTkQAAAAA"));
  // Too short for 33 bytes.
  EXPECT_FALSE(is_png_base64_header("iVBORw0KGgoAAAANSUhEUgAAASwAAACW"));
  // Longer than those 44 characters, so it is refused for its content and not its length.
  EXPECT_FALSE(is_png_base64_header("/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQE"));
}

}  // namespace
}  // namespace sarvel
