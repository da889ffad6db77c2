// SARVEL_ADDRESS_SANITIZER is defined where AddressSanitizer instruments
// the build; GCC and clang announce it in different ways.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define SARVEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SARVEL_ADDRESS_SANITIZER 1
#endif
#endif
