#include "native/json_string_in_place.h"

#include <immintrin.h>

#include <array>
#include <cstdint>

namespace sarvel {
namespace {

// The escape of each byte: its second character when the escape has two
// (\" \\ \b \t \n \f \r), 'u' when it is \u00xx, 0 when it is written as
// it is.
constexpr std::array<char, 256> make_escapes() {
  std::array<char, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 'u';
  t['"'] = '"';
  t['\\'] = '\\';
  t['\b'] = 'b';
  t['\t'] = 't';
  t['\n'] = 'n';
  t['\f'] = 'f';
  t['\r'] = 'r';
  return t;
}
constexpr std::array<char, 256> kEscapes = make_escapes();

// Rewrites src[0, s) backwards so that it ends at dst[d]; returns nothing,
// the caller knows where it starts.
void escape_backwards_plain(const char* src, std::size_t s, char* dst, std::size_t d) {
  static constexpr char kHex[] = "0123456789abcdef";
  while (s > 0) {
    const unsigned char c = static_cast<unsigned char>(src[--s]);
    const char e = kEscapes[c];
    if (e == 0) {
      dst[--d] = static_cast<char>(c);
    } else if (e != 'u') {
      dst[--d] = e;
      dst[--d] = '\\';
    } else {
      dst[--d] = kHex[c & 0x0F];
      dst[--d] = kHex[c >> 4];
      dst[--d] = '0';
      dst[--d] = '0';
      dst[--d] = 'u';
      dst[--d] = '\\';
    }
  }
}

// For eight bytes whose two-character escapes are marked by the bits of
// the index: the shuffle that spreads them, each escaped byte after a
// backslash (taken from lane 8), into the top 8 + popcount lanes of
// sixteen. Lanes below are cleared.
struct Spread {
  std::array<std::array<std::uint8_t, 16>, 256> shuffle;
  std::array<std::uint8_t, 256> size;  // 8 + popcount
};
constexpr Spread make_spread() {
  Spread t{};
  for (unsigned m = 0; m < 256; ++m) {
    std::uint8_t lanes[16] = {};
    unsigned n = 0;
    for (unsigned i = 0; i < 8; ++i) {
      if (m & (1u << i)) lanes[n++] = 8;
      lanes[n++] = static_cast<std::uint8_t>(i);
    }
    for (unsigned k = 0; k < 16; ++k) t.shuffle[m][k] = 0x80;
    for (unsigned k = 0; k < n; ++k) t.shuffle[m][16 - n + k] = lanes[k];
    t.size[m] = static_cast<std::uint8_t>(n);
  }
  return t;
}
alignas(16) constexpr Spread kSpread = make_spread();

// Sixteen bytes at a time, from the end: a block without escapes is moved
// whole, one with two-character escapes is spread in two halves, and one
// holding a \u00xx control is left to the plain loop. Every store ends
// exactly where its output ends; the lanes below it fall on output still
// to be written, since the output runs at least eight bytes ahead of the
// text (`d - s` never shrinks below `at`).
__attribute__((target("ssse3"))) void escape_backwards_wide(const char* src, std::size_t s, char* dst,
                                                            std::size_t d) {
  const __m128i control_top = _mm_set1_epi8(0x1F);
  const __m128i backslashes = _mm_set1_epi8('\\');
  // The second character of the named controls, by the byte's low nibble.
  const __m128i letters = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r', 0, 0);
  while (s >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + s - 16));
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, control_top), control_top);
    // Only bytes up to 0x0F are looked up by their nibble.
    const __m128i nibble_sized = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x0F)), _mm_set1_epi8(0x0F));
    const __m128i letter = _mm_and_si128(_mm_shuffle_epi8(letters, v), nibble_sized);
    const __m128i named = _mm_andnot_si128(_mm_cmpeq_epi8(letter, _mm_setzero_si128()), nibble_sized);
    if (_mm_movemask_epi8(_mm_andnot_si128(named, control)) != 0) {
      // A \u00xx control: these sixteen bytes the plain way. Their
      // output may cover them, so it is measured first.
      std::size_t grown = 0;
      for (std::size_t i = s - 16; i < s; ++i) {
        const char e = kEscapes[static_cast<unsigned char>(src[i])];
        grown += e == 0 ? 1 : e == 'u' ? 6 : 2;
      }
      escape_backwards_plain(src + s - 16, 16, dst, d);
      s -= 16;
      d -= grown;
      continue;
    }
    const __m128i escaped =
        _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, backslashes)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(escaped));
    if (mask == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + d - 16), v);
      s -= 16;
      d -= 16;
      continue;
    }
    // The escaped form of each byte: named controls become their letter.
    const __m128i body = _mm_or_si128(_mm_and_si128(control, letter), _mm_andnot_si128(control, v));
    const unsigned high = mask >> 8;
    const unsigned low = mask & 0xFF;
    const __m128i top = _mm_shuffle_epi8(_mm_unpackhi_epi64(body, backslashes),
                                         _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread.shuffle[high].data())));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + d - 16), top);
    d -= kSpread.size[high];
    const __m128i bottom = _mm_shuffle_epi8(_mm_unpacklo_epi64(body, backslashes),
                                            _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread.shuffle[low].data())));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + d - 16), bottom);
    d -= kSpread.size[low];
    s -= 16;
  }
  escape_backwards_plain(src, s, dst, d);
}

}  // namespace

void escape_json_in_place(char* buffer, std::size_t size, std::size_t at, std::size_t escaped_size) {
  static const bool wide = __builtin_cpu_supports("ssse3");
  if (wide && at >= 8) {
    escape_backwards_wide(buffer, size, buffer + at, escaped_size);
  } else {
    escape_backwards_plain(buffer, size, buffer + at, escaped_size);
  }
}

}  // namespace sarvel
