// Limits and helpers shared by the schematic reader tests.
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>

#include "core/core_error.h"
#include "core/schematic_source/schematic_source.h"
#include "native/stage_limits.h"

namespace sarvel::testing {

inline constexpr std::string_view kFixturePath = "sheets/main.vodur_sch";

// The limits of a request at the fixed ceilings.
inline SchematicSourceLimits fixture_limits() {
  return build_stage_limits({4096, 67108864, 268435456, 4096, 268435456}, false).schematic_source;
}

// A schematic text: the root form around `body`.
inline std::string sch(std::string_view body) { return "(vodur_sch (version 40000001)\n" + std::string(body) + "\n)\n"; }

inline std::expected<SchematicSource, CoreError> parse(std::string_view text,
                                                       const SchematicSourceLimits& limits = fixture_limits()) {
  return parse_schematic_source(text, kFixturePath, limits);
}

// The parse fails with exactly this kind and message, carrying the path.
template <class T>
void expect_failure(const std::expected<T, CoreError>& result, CoreErrorKind kind, std::string_view message) {
  ASSERT_FALSE(result.has_value()) << "expected: " << message;
  EXPECT_EQ(result.error().message, message);
  EXPECT_EQ(format_core_error_kind(result.error().kind), format_core_error_kind(kind));
  EXPECT_EQ(result.error().source_path, std::string(kFixturePath));
}

// The value of a result that must succeed (a default value after a failure).
template <class T>
T value_of(std::expected<T, CoreError> result) {
  if (!result) {
    ADD_FAILURE() << result.error().display();
    return T{};
  }
  return std::move(*result);
}

}  // namespace sarvel::testing
