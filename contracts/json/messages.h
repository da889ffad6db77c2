// The texts of every typed-reading failure: the message templates, the
// descriptions of what a reader expected and the names of what it found.
// Every reader builds its failures here and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace sarvel::json {

class Value;

// Where a value handed to a reader comes from; it decides how a number is
// named in failures and which number texts the numeric readers accept.
enum class Origin : std::uint8_t {
  Document,  // a parsed value read directly (numbers as exact text)
  Buffered,  // one buffered element of a record or operation list
};

// A reading failure: one message. `offset` is set only by the request-text
// reader, which reports it as a line and column.
struct ReadError {
  static constexpr std::size_t kNoOffset = static_cast<std::size_t>(-1);
  std::string message;
  std::size_t offset = kNoOffset;
};

namespace msg {

// "unknown field `{}`, expected {}" with the key list of the type.
std::string unknown_field(std::string_view key, std::span<const std::string_view> keys);
// "duplicate field `{}`"
std::string duplicate_field(std::string_view key);
// "missing field `{}`"
std::string missing_field(std::string_view key);
// "invalid length {}, expected {}"
std::string invalid_length(std::uint64_t count, std::string_view expected);
// "invalid type: {}, expected {}"
std::string invalid_type(std::string_view found, std::string_view expected);
// "invalid value: {}, expected {}"
std::string invalid_value(std::string_view found, std::string_view expected);
// "data did not match any variant of untagged enum {}"
std::string no_variant(std::string_view union_name);
// "unknown variant `{}`, expected {}" with the word list of the enum.
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);
// "expected operation kind {}"
std::string wrong_kind(std::string_view literal);
// "{} is outside the JavaScript safe-integer range"
std::string js_safe_range(std::int64_t value);
// "invalid type: integer `{}` as u128, expected any value" (i128 when negative)
std::string wide_integer(std::string_view digits);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"
std::string backtick_list(std::span<const std::string_view> words);

// Record descriptions: "struct T" and "struct T with N elements" (" element" for 1).
std::string record_description(std::string_view type_name);
std::string record_length_description(std::string_view type_name, std::size_t key_count);
// "N elements in sequence" ("1 element in sequence")
std::string sequence_length_description(std::size_t count);
inline constexpr std::string_view kFewerElements = "fewer elements in array";

// Found-value names.
std::string found_string(std::string_view text);  // string "..." with escapes
std::string found_integer(std::uint64_t value);
std::string found_integer(std::int64_t value);
std::string found_float(double value);            // floating point `shortest`
std::string found_bool(bool value);
inline constexpr std::string_view kFoundNull = "null";
inline constexpr std::string_view kFoundNumber = "number";
inline constexpr std::string_view kFoundSequence = "sequence";
inline constexpr std::string_view kFoundMap = "map";

// Descriptions of the basic kinds.
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectBool = "a boolean";
inline constexpr std::string_view kExpectU32 = "u32";
inline constexpr std::string_view kExpectI64 = "i64";
inline constexpr std::string_view kExpectF64 = "f64";
inline constexpr std::string_view kExpectNonzeroU64 = "a nonzero u64";
inline constexpr std::string_view kExpectSequence = "a sequence";
inline constexpr std::string_view kExpectMap = "a map";
inline constexpr std::string_view kExpectPoint = "an array of length 2";
inline constexpr std::string_view kExpectCorners = "an array of length 4";
inline constexpr std::string_view kExpectEnum = "string or map";
inline constexpr std::string_view kExpectSingleKey = "map with a single key";
inline constexpr std::string_view kExpectUnit = "unit";
inline constexpr std::string_view kExpectFieldIdentifier = "field identifier";
inline constexpr std::string_view kExpectVariantIdentifier = "variant identifier";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kShorterThanOne = "shorter than 1 characters";

// Keys that a producer family refuses.
inline constexpr std::string_view kCacheFreeForbidsPolygons = "cache-free producer text forbids render_cache_polygons";
inline constexpr std::string_view kSchematicSegmentsForbidLayers = "schematic producer segments forbid layers";

}  // namespace msg

// The name of `v` as a found value, by where it comes from.
std::string found_name(Value v, Origin origin);

}  // namespace sarvel::json
