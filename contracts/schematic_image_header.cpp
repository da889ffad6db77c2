// Schematic image data: strict base64 decoding and the PNG, JPEG and BMP
// header walks that give an image's pixel size and resolution.
#include "contracts/schematic_image_header.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace sarvel {
namespace {

constexpr std::array<std::int8_t, 256> base64_values() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 26; ++i) {
    t['A' + i] = static_cast<std::int8_t>(i);
    t['a' + i] = static_cast<std::int8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<std::int8_t>(52 + i);
  t['+'] = 62;
  t['/'] = 63;
  return t;
}
constexpr auto kBase64 = base64_values();

int base64_value(char c) { return kBase64[static_cast<unsigned char>(c)]; }

// Each character's six bits at their place in a group of four; a character
// outside the alphabet (the pad included) sets kBase64Bad.
constexpr std::uint32_t kBase64Bad = 0x80000000u;
constexpr std::array<std::array<std::uint32_t, 256>, 4> base64_shifted() {
  std::array<std::array<std::uint32_t, 256>, 4> t{};
  for (int place = 0; place < 4; ++place) {
    for (int c = 0; c < 256; ++c) {
      const int v = kBase64[static_cast<std::size_t>(c)];
      t[static_cast<std::size_t>(place)][static_cast<std::size_t>(c)] =
          v < 0 ? kBase64Bad : static_cast<std::uint32_t>(v) << (18 - 6 * place);
    }
  }
  return t;
}
constexpr auto kBase64Shifted = base64_shifted();

// Decodes groups of four that carry no padding (the text's length is a
// multiple of 4) into `out` when writing; false when any character lies
// outside the alphabet. Branch-free: a breach shows in the accumulated bit.
template <bool Write>
bool decode_full_groups(std::string_view text, std::uint8_t* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::uint32_t bad = 0;
  for (std::size_t g = 0; g < text.size(); g += 4) {
    const std::uint32_t bits = kBase64Shifted[0][in[g]] | kBase64Shifted[1][in[g + 1]] |
                               kBase64Shifted[2][in[g + 2]] | kBase64Shifted[3][in[g + 3]];
    bad |= bits;
    if constexpr (Write) {
      out[0] = static_cast<std::uint8_t>(bits >> 16);
      out[1] = static_cast<std::uint8_t>(bits >> 8);
      out[2] = static_cast<std::uint8_t>(bits);
      out += 3;
    }
  }
  return (bad & kBase64Bad) == 0;
}

// The last group, the only one that may be padded: its bytes into `out`
// and how many of them count, or -1 when it breaks strict base64 (a pad
// anywhere but at its end, pad bits that are not zero).
int decode_last_group(std::string_view group, std::array<std::uint8_t, 3>& out) {
  const int pads = group[3] != '=' ? 0 : group[2] != '=' ? 1 : 2;
  int v[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4 - pads; ++i) {
    v[i] = base64_value(group[i]);
    if (v[i] < 0) return -1;
  }
  if (pads == 2 && (v[1] & 0x0F) != 0) return -1;
  if (pads == 1 && (v[2] & 0x03) != 0) return -1;
  const std::uint32_t bits =
      (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) | (std::uint32_t(v[2]) << 6) | std::uint32_t(v[3]);
  out = {static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
  return 3 - pads;
}

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

constexpr std::array<std::uint8_t, 8> kIhdr = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};

// The signature and an IHDR chunk, whose width and height end at byte 24.
bool is_png_start(std::span<const std::uint8_t> b) {
  return b.size() > 32 && std::equal(kPngSignature.begin(), kPngSignature.end(), b.begin()) &&
         std::equal(kIhdr.begin(), kIhdr.end(), b.begin() + 8);
}

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}
std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) { return (std::uint32_t(b[at]) << 8) | b[at + 1]; }
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t(b[at + 3]) << 24) | (std::uint32_t(b[at + 2]) << 16) | (std::uint32_t(b[at + 1]) << 8) | b[at];
}
std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) { return (std::uint32_t(b[at + 1]) << 8) | b[at]; }

// Rounded half to even and clamped to the 32-bit range; 0 stands for none.
std::uint32_t resolution(double value) {
  const double r = std::nearbyint(value);
  if (!(r > 0)) return 0;
  if (r >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(r);
}

std::optional<SchematicImageHeader> read_png(std::span<const std::uint8_t> b) {
  SchematicImageHeader h{SchematicImageFormat::Png, be32(b, 16), be32(b, 20), 0, 0};
  if (h.width == 0 || h.height == 0) return std::nullopt;
  std::uint64_t q = 8;
  while (b.size() - q >= 12) {
    const std::uint64_t length = be32(b, q);
    const std::uint64_t data = q + 8;
    const std::uint64_t next = data + length + 4;
    if (next > b.size()) return std::nullopt;
    const auto type = b.subspan(q + 4, 4);
    if (std::equal(type.begin(), type.end(), "pHYs") && length >= 9 && b[data + 8] == 1) {
      h.dpi_x = resolution(static_cast<double>(be32(b, data)) * 0.0254);
      h.dpi_y = resolution(static_cast<double>(be32(b, data + 4)) * 0.0254);
    }
    if (std::equal(type.begin(), type.end(), "IEND")) break;
    q = next;
  }
  return h;
}

std::optional<SchematicImageHeader> read_jpeg(std::span<const std::uint8_t> b) {
  SchematicImageHeader h{SchematicImageFormat::Jpeg, 0, 0, 0, 0};
  std::size_t q = 2;
  for (;;) {
    if (b.size() - q < 9) return std::nullopt;
    if (b[q] != 0xFF) {
      ++q;
      continue;
    }
    const std::uint8_t m = b[q + 1];
    if (m == 0xD8 || m == 0xD9) {
      q += 2;
      continue;
    }
    const std::size_t length = be16(b, q + 2);
    if (length < 2 || q + 2 + length > b.size()) return std::nullopt;
    const std::size_t payload = q + 4;
    if (m == 0xE0 && length - 2 >= 12 && std::equal(b.begin() + payload, b.begin() + payload + 5, "JFIF")) {
      const std::uint32_t dx = be16(b, payload + 8);
      const std::uint32_t dy = be16(b, payload + 10);
      const std::uint8_t unit = b[payload + 7];
      if (dx != 0 && dy != 0) {
        if (unit == 1) {
          h.dpi_x = dx;
          h.dpi_y = dy;
        } else if (unit == 2) {
          h.dpi_x = resolution(dx * 2.54);
          h.dpi_y = resolution(dy * 2.54);
        }
      }
    } else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      if (length < 7) return std::nullopt;
      h.height = be16(b, q + 5);
      h.width = be16(b, q + 7);
      if (h.width == 0 || h.height == 0) return std::nullopt;
      return h;
    }
    q += 2 + length;
  }
}

std::optional<SchematicImageHeader> read_bmp(std::span<const std::uint8_t> b) {
  SchematicImageHeader h{SchematicImageFormat::Bmp, 0, 0, 0, 0};
  const std::uint32_t header_size = le32(b, 14);
  if (header_size == 12) {
    h.width = le16(b, 18);
    h.height = le16(b, 20);
  } else {
    if (b.size() < 54 || header_size < 40) return std::nullopt;
    auto magnitude = [](std::uint32_t v) {
      const auto s = static_cast<std::int64_t>(static_cast<std::int32_t>(v));
      return static_cast<std::uint32_t>(s < 0 ? -s : s);
    };
    h.width = magnitude(le32(b, 18));
    h.height = magnitude(le32(b, 22));
    auto dpi = [&](std::size_t at) {
      const auto ppm = static_cast<std::int32_t>(le32(b, at));
      return ppm > 0 ? resolution(std::floor(ppm / 100.0) * 2.54) : 0u;
    };
    h.dpi_x = dpi(38);
    h.dpi_y = dpi(42);
  }
  if (h.width == 0 || h.height == 0) return std::nullopt;
  return h;
}

}  // namespace

std::optional<std::size_t> decode_strict_base64_head(std::string_view text, std::span<std::uint8_t> head) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  const std::size_t body = text.size() - 4;  // every group but the last
  // The groups whose three bytes all fit in `head` are written; the rest of
  // the body is only checked, in bulk.
  const std::size_t written = std::min(body / 4, head.size() / 3) * 4;
  if (!decode_full_groups<true>(text.substr(0, written), head.data()) ||
      !decode_full_groups<false>(text.substr(written, body - written), nullptr)) {
    return std::nullopt;
  }
  // What of a group's bytes, decoded at byte `at`, falls inside `head`.
  std::array<std::uint8_t, 3> group{};
  const auto put = [&](std::size_t count, std::size_t at) {
    if (at < head.size()) std::copy_n(group.begin(), std::min(count, head.size() - at), head.begin() + at);
  };
  if (written < body) {  // the group after them, which `head` may end inside
    decode_full_groups<true>(text.substr(written, 4), group.data());
    put(3, written / 4 * 3);
  }
  const int last = decode_last_group(text.substr(body), group);
  if (last < 0) return std::nullopt;
  put(static_cast<std::size_t>(last), body / 4 * 3);
  return body / 4 * 3 + static_cast<std::size_t>(last);
}

std::optional<std::vector<std::uint8_t>> decode_strict_base64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;  // before the buffer is made
  std::vector<std::uint8_t> out(text.size() / 4 * 3);
  const std::optional<std::size_t> n = decode_strict_base64_head(text, out);
  if (!n) return std::nullopt;
  out.resize(*n);
  return out;
}

bool is_png_base64_header(std::string_view text) {
  std::array<std::uint8_t, 33> head{};
  const std::optional<std::size_t> n = decode_strict_base64_head(text, head);
  return n && *n >= head.size() && is_png_start(head) && be32(head, 16) != 0 && be32(head, 20) != 0;
}

std::optional<SchematicImageHeader> read_schematic_image_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() <= 3) return std::nullopt;
  if (is_png_start(bytes)) return read_png(bytes);
  if (bytes[0] == 0xFF && bytes[1] == 0xD8) return read_jpeg(bytes);
  if (bytes.size() >= 26 && bytes[0] == 'B' && bytes[1] == 'M') return read_bmp(bytes);
  return std::nullopt;
}

std::optional<SchematicImageHeader> schematic_image_header(const SchematicPlotDocumentA0& document,
                                                           std::string_view image_data_b64) {
  if (const auto* kept = document.image_headers.find(image_data_b64)) return *kept;
  std::optional<SchematicImageHeader> header;
  // The decoded bytes are dropped here: only the header is needed later.
  if (auto bytes = decode_strict_base64(image_data_b64)) header = read_schematic_image_header(*bytes);
  document.image_headers.keep(image_data_b64, header);
  return header;
}

}  // namespace sarvel
