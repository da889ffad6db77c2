// Unicode case mappings of code points and UTF-8 texts: the identity folding
// of row identities and the default lower case of names compared without case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sarvel {

// The one to three code points a code point maps to.
struct MappedChars {
  std::array<char32_t, 3> chars{};
  std::uint8_t size = 0;
};

// Full case folding (C and F, never S or T) of Unicode 10.0; code points
// that gained case in later versions map to themselves. No context rules.
MappedChars identity_case_fold(char32_t c);

// The default lower-case mapping of Unicode 15.0 (simple lower case with the
// unconditional special cases, such as U+0130 to "i" U+0307). No context rules:
// a capital sigma always becomes U+03C3.
MappedChars default_lower_case(char32_t c);

// The texts mapped code point by code point. Bytes that are not valid UTF-8
// are copied unchanged.
std::string fold_identity_case(std::string_view text);
std::string lower_case_text(std::string_view text);

// Byte length that lower_case_text gives, without building the text; lets a
// caller charge a budget before it allocates.
std::size_t lower_case_text_size(std::string_view text);

}  // namespace sarvel
