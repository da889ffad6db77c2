// The row-id rule written out on its own, for checking ids without the
// identity code: the version-7 layout over the first ten SHA-256 bytes of the
// identity address.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "core/sha256.h"

namespace sarvel::testing {

inline std::string expected_row_id(std::string_view address) {
  Sha256Digest d = sha256(address);
  char buf[40];
  std::snprintf(buf, sizeof buf, "019fd985-0000-7%01x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", d[0] & 0x0F, d[1],
                0x80 | (d[2] & 0x3F), d[3], d[4], d[5], d[6], d[7], d[8], d[9]);
  return buf;
}

// The address text of a row of `type` with the given identity JSON under a
// design scope JSON.
inline std::string identity_address_text(std::string_view scope, std::string_view identity, std::string_view type) {
  return std::string(R"({"design_scope":)") + std::string(scope) + R"(,"identity":)" + std::string(identity) +
         R"(,"namespace":"sch.compiled_schematic_graph.a0","object_type":")" + std::string(type) + R"("})";
}

}  // namespace sarvel::testing
