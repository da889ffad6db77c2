// The renderer's one failure record and the constructors every stage shares.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "contracts/svg_error.h"

namespace sarvel {
inline bool operator==(const SvgError& a, const SvgError& b) { return a.kind == b.kind && a.message == b.message; }
}  // namespace sarvel

namespace sarvel::svg {

using sarvel::SvgError;
using sarvel::SvgErrorKind;

template <class T>
using SvgResult = std::expected<T, SvgError>;
using SvgStatus = std::expected<void, SvgError>;

// The kind's name as declared ("ResourceLimit").
std::string_view svg_error_kind_name(SvgErrorKind kind);
// Diagnostics only: SvgError { kind: ResourceLimit, message: "..." }
std::string svg_error_debug_text(const SvgError& error);

// text in double quotes, with backslash escapes for quotes, backslashes and
// control characters: red -> "red", a"b -> "a\"b".
std::string debug_quoted(std::string_view text);

inline SvgError make_svg_error(SvgErrorKind kind, std::string message) { return SvgError{kind, std::move(message)}; }

// "<quantity> exceeds the configured limit"
SvgError limit_exceeded_error(std::string_view quantity);
// "<quantity> overflowed"
SvgError overflow_error(std::string_view quantity);

// The fixed messages, each with its own kind.
enum class FixedSvgError : std::uint8_t {
  DashLengthOverflowed,
  SinkRenderWorkOverflowed,
  SinkByteCountOverflowed,
  ElementCountOverflowed,
  FittedViewportHeightExceedsU64,
  BlockDepthOverflowed,
  TextLineOffsetOverflowed,
  TextLinePositionOverflowed,
  OvalPadWithoutCenterline,
  TextLineStepOverflowed,
  TextBlockHeightOverflowed,
  TextCenteredOffsetOverflowed,
  TextBottomOffsetOverflowed,
  ViewportXOffsetOverflowed,
  ViewportYOffsetOverflowed,
  ContextEntryCountOverflowed,
};
SvgError make_fixed_svg_error(FixedSvgError which);

// a + b, or ArithmeticOverflow "<name> overflowed".
SvgResult<std::uint64_t> checked_add_counter(std::uint64_t a, std::uint64_t b, std::string_view name);

// The value when it is 0 or more, else InvalidDocument
// "field <name> must be nonnegative".
SvgResult<std::uint64_t> require_nonnegative_field(std::int64_t value, std::string_view name);

// UnbalancedBlock with the given fixed text.
SvgError unbalanced_block_error(std::string_view text);

inline constexpr std::string_view kUnclosedDocumentBlock = "plot document contains an unclosed block";
inline constexpr std::string_view kUnclosedRecordBlock = "plot record contains an unclosed block";
inline constexpr std::string_view kOrphanEndBlock = "plot document contains an orphan EndBlock";

}  // namespace sarvel::svg

// Returns the error of a failed std::expected from the enclosing function.
#define SVG_TRY(expr)                                                 \
  do {                                                                \
    if (auto svg_try_result_ = (expr); !svg_try_result_)              \
      return std::unexpected(std::move(svg_try_result_.error()));     \
  } while (false)
