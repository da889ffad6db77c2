// The limits every driver and counting step reads: the request's limits
// clamped to fixed caps.
#pragma once

#include <cstdint>

namespace sarvel::svg {

// Each field starts at zero, so a default-constructed value allows nothing until the limits are
// filled in.
struct EffectiveRenderLimits {
  std::uint64_t max_records = 0;
  std::uint64_t max_operations = 0;
  std::uint64_t max_points = 0;
  std::uint64_t max_text_bytes = 0;
  std::uint64_t max_image_encoded_bytes = 0;
  std::uint64_t max_block_depth = 0;
  std::uint64_t max_svg_elements = 0;
  std::uint64_t max_render_work = 0;
  std::uint64_t max_svg_bytes = 0;
  std::uint64_t max_result_bytes = 0;  // always kResultBytesCap
  // Has no cap constant of its own; kRenderWorkCap bounds it through max_render_work.
  std::uint64_t max_bounds_work = 0;   // equal to max_render_work
};

inline constexpr std::uint64_t kRecordsCap = 1'000'000;
inline constexpr std::uint64_t kOperationsCap = 4'000'000;
inline constexpr std::uint64_t kPointsCap = 16'000'000;
inline constexpr std::uint64_t kTextBytesCap = 268'435'456;
inline constexpr std::uint64_t kImageBytesCap = 268'435'456;
inline constexpr std::uint64_t kBlockDepthCap = 4'096;
inline constexpr std::uint64_t kSvgElementsCap = 8'000'000;
inline constexpr std::uint64_t kRenderWorkCap = 64'000'000;
// 512 MiB. SvgIdSet keeps 32-bit offsets into its id texts and relies on the SVG staying below 4
// GiB, so this cap can't be raised past that without widening them.
inline constexpr std::uint64_t kSvgBytesCap = 536'870'912;
inline constexpr std::uint64_t kResultBytesCap = 805'306'368;

}  // namespace sarvel::svg
