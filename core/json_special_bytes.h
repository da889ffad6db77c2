// Finds the bytes that a JSON string writes escaped, sixteen at a time:
// the quotation mark, the reverse solidus and the controls below U+0020.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace sarvel {

struct JsonSpecialMasks {
  std::uint32_t quote_or_backslash = 0;  // bit i for byte i
  std::uint32_t control = 0;
  std::uint32_t named_control = 0;  // \b \t \n \f \r, a subset of control
};

// The masks of the sixteen bytes at `p`.
inline JsonSpecialMasks json_special_masks16(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  auto eq = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
  const __m128i named = _mm_or_si128(_mm_or_si128(eq('\b'), eq('\t')), _mm_or_si128(_mm_or_si128(eq('\n'), eq('\f')), eq('\r')));
  JsonSpecialMasks m;
  m.quote_or_backslash = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(eq('"'), eq('\\'))));
  m.control = static_cast<std::uint32_t>(_mm_movemask_epi8(control));
  m.named_control = static_cast<std::uint32_t>(_mm_movemask_epi8(named));
  return m;
}

}  // namespace sarvel
