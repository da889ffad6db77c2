// The per-kind counters of both passes, typed and render, and the limit checks in the order
// their failures are reported.
#include "svg/drawing/counting.h"

#include <array>
#include <type_traits>
#include <variant>

namespace sarvel::svg {

namespace {

// Sums point counts of nested lists; "points overflowed" on overflow.
template <class Lists>
SvgStatus add_list_sizes(std::uint64_t& points, const Lists& lists) {
  // Only the size of each inner list is read, never its points. The sum is built in place: lists
  // of 4 and 6 on a count of 1 leave 11. After a failure points holds a wrapped value, so the
  // caller must give up the count.
  for (const auto& list : lists) {
    if (__builtin_add_overflow(points, static_cast<std::uint64_t>(list.size()), &points))
      return std::unexpected(overflow_error("points"));
  }
  return {};
}

// The name only goes into the error, which lets several additions report under one total such as
// "render work". On failure total has already been overwritten with the wrapped sum.
SvgStatus add_member(std::uint64_t& total, std::uint64_t n, std::string_view name) {
  if (__builtin_add_overflow(total, n, &total)) return std::unexpected(overflow_error(name));
  return {};
}

// The limit is inclusive: a value equal to it passes, and with a limit of 0 only 0 does.
SvgStatus check_limit(std::uint64_t value, std::uint64_t limit, std::string_view name) {
  if (value > limit) return std::unexpected(limit_exceeded_error(name));
  return {};
}

// The points one operation of each kind counts besides its lists, by kind
// code: a Poly adds its points, a Text and a custom pad their polygons'
// points. Both passes count from it.
constexpr std::array<std::uint8_t, 16> kFixedPoints = {
    2,           // Line
    3,           // Arc
    1,           // Circle
    2,           // Rect
    0,           // Poly
    4,           // Bezier
    1,           // Text
    1,           // Image
    1, 1, 1, 1,  // PadCircle, PadOval, PadRect, PadRoundRect
    1,           // PadCustom
    4,           // PadTrapezoid
    0, 0,        // StartBlock, EndBlock
};
// The table is indexed by the enum's value, so a change that moves EndBlock without a matching
// table entry stops the build here. The order of the entries is not checked.
static_assert(kFixedPoints.size() == static_cast<std::size_t>(OperationKind::EndBlock) + 1);
constexpr std::uint64_t fixed_points(OperationKind kind) { return kFixedPoints[static_cast<std::size_t>(kind)]; }

// Left undefined on purpose: asking for a position in something that is not a std::variant fails
// to compile.
template <class T, class Variant>
struct VariantPosition;
template <class T, class... Ts>
struct VariantPosition<T, std::variant<Ts...>> {
  // Runs at compile time. For B in variant<A, B, C> the flags are false, true, false and the
  // result is 1. A type that is not in the variant would read past the array, which is no constant
  // expression, so that fails to compile too.
  static constexpr std::size_t value = [] {
    constexpr bool same[] = {std::is_same_v<T, Ts>...};
    std::size_t i = 0;
    while (!same[i]) ++i;
    return i;
  }();
};

// A typed plotter operation's position in PlotterOperation is its kind code.
template <class T>
constexpr OperationKind kPlotterKind = static_cast<OperationKind>(VariantPosition<T, plot::PlotterOperation>::value);
// The cast above holds only while the variant lists its alternatives in the order of the enum.
// These two pin pad kinds near the end of the list; reorder the variant and the enum together.
static_assert(kPlotterKind<plot::FlashPadRoundRectOperation> == OperationKind::PadRoundRect &&
              kPlotterKind<plot::FlashPadTrapezOperation> == OperationKind::PadTrapezoid);

// The position goes through kind_at_position instead of a cast because render::PadRect covers both
// PadRect and PadRoundRect, so positions in the render variant need not line up with kind codes.
template <class T>
constexpr OperationKind kRenderKind = kind_at_position(VariantPosition<T, RenderOperation::Variant>::value);

// Operations, points, text bytes and image bytes of one typed operation.
struct TypedCounter {
  template <class Op>
  SvgResult<OperationCounts> operator()(const Op& op) const {
    // Starts from one operation and the fixed points of the kind. Kinds without a branch below
    // keep just that: a trapezoid pad counts {1, 4, 0, 0}.
    OperationCounts c{1, fixed_points(kPlotterKind<Op>), 0, 0};
    if constexpr (std::is_same_v<Op, plot::PlotPolyOperation>) {
      c.points += op.points.size();
    } else if constexpr (std::is_same_v<Op, plot::TextOperation>) {
      c.text_bytes = op.text.size();
      // The cache is optional, and its polygons are nested twice: each one is a list of contours,
      // and the contours' sizes are summed. The text "abc" with one cached polygon of contours 4
      // and 6 counts 1 + 4 + 6 = 11 points and 3 text bytes.
      if (op.render_cache()) {
        for (plot::PointListsView contours : op.render_cache()->polygons) SVG_TRY(add_list_sizes(c.points, contours));
      }
      // Counted on top of the cache, not in place of it.
      SVG_TRY(add_list_sizes(c.points, op.render_cache_polygons()));
    } else if constexpr (std::is_same_v<Op, plot::PlotImageOperation>) {
      // This is the length of the base64 text, not of the decoded image, to match
      // max_image_encoded_bytes.
      c.image_bytes = op.image_data_b64.size();
    } else if constexpr (std::is_same_v<Op, plot::FlashPadCustomOperation>) {
      SVG_TRY(add_list_sizes(c.points, op.polygons));
    }
    return c;
  }
};

// Points, text bytes and image bytes of one unwrapped render operation.
struct RenderCounter {
  // The counts are filled through this reference and the visitor returns only a status. The
  // operations member is left to accumulate_render_work.
  OperationCounts& c;
  template <class Op>
  SvgStatus operator()(const Op& op) const {
    if constexpr (std::is_same_v<Op, render::MetadataGroup>) {
      // std::visit needs a result for every alternative, so the group must compile here although
      // it adds nothing.
      return {};  // unwrapped before
    } else {
      // Assigned, not added, so whatever c.points held before is dropped.
      c.points = fixed_points(kRenderKind<Op>);
      if constexpr (std::is_same_v<Op, render::Poly>) {
        c.points += op.points.size();
      } else if constexpr (std::is_same_v<Op, render::Text>) {
        // Takes the same two sources of text points as the first pass, under their render names.
        for (plot::PointListsView contours : op.cache_polygons) SVG_TRY(add_list_sizes(c.points, contours));
        SVG_TRY(add_list_sizes(c.points, op.glyph_polygons));
        c.text_bytes = op.text.size();
      } else if constexpr (std::is_same_v<Op, render::Image>) {
        c.image_bytes = op.image_data_b64.size();
      } else if constexpr (std::is_same_v<Op, render::PadCustom>) {
        SVG_TRY(add_list_sizes(c.points, op.polygons));
      }
      return {};
    }
  }
};

}  // namespace

SvgResult<OperationCounts> count_operation_work(const plot::PlotterOperation& operation) {
  return std::visit(TypedCounter{}, operation);
}

SvgResult<OperationCounts> count_board_footprint_operation_work(const plot::BoardFootprintOperation& operation) {
  return std::visit(
      [](const auto& op) -> SvgResult<OperationCounts> {
        using T = std::decay_t<decltype(op)>;
        if constexpr (std::is_same_v<T, plot::BoardFootprintStartBlockOperation> ||
                      std::is_same_v<T, plot::BoardFootprintEndBlockOperation>) {
          return OperationCounts{1, 0, 0, 0};
        } else {
          // TypedCounter compares exact types, so the footprint operation is first reduced to its
          // base kind; otherwise a text or polygon would miss its branch.
          return TypedCounter{}(base_operation(op));
        }
      },
      operation);
}

namespace {
// A schematic block counts one operation; a drawing kind as itself.
struct SchematicCounter {
  // Being more specialised, this overload wins over the generic one below for start blocks. The
  // two end blocks win because a plain function is preferred to a template on an equal match.
  template <plot::SchematicBlockOwner O>
  SvgResult<OperationCounts> operator()(const plot::SchematicStartBlock<O>&) const {
    return OperationCounts{1, 0, 0, 0};
  }
  SvgResult<OperationCounts> operator()(const plot::SchematicSheetEndBlockOperation&) const {
    return OperationCounts{1, 0, 0, 0};
  }
  SvgResult<OperationCounts> operator()(const plot::SchematicSymbolEndBlockOperation&) const {
    return OperationCounts{1, 0, 0, 0};
  }
  template <class Drawing>
  SvgResult<OperationCounts> operator()(const Drawing& op) const {
    return TypedCounter{}(op);
  }
};
}  // namespace

SvgResult<OperationCounts> count_schematic_symbol_operation_work(const plot::SchematicSymbolOperation& operation) {
  return std::visit(SchematicCounter{}, operation);
}

SvgResult<OperationCounts> count_schematic_sheet_operation_work(const plot::SchematicSheetOperation& operation) {
  return std::visit(SchematicCounter{}, operation);
}

// totals is changed even when this fails, so a caller must not go on with it after an error.
SvgStatus add_operation_counts(OperationCounts& totals, const OperationCounts& counts) {
  // All four at once; on an overflow, the first member that overflowed is
  // named, as if they had been added one by one.
  const bool o1 = __builtin_add_overflow(totals.operations, counts.operations, &totals.operations);
  const bool o2 = __builtin_add_overflow(totals.points, counts.points, &totals.points);
  const bool o3 = __builtin_add_overflow(totals.text_bytes, counts.text_bytes, &totals.text_bytes);
  const bool o4 = __builtin_add_overflow(totals.image_bytes, counts.image_bytes, &totals.image_bytes);
  // All four sums are already stored, and the conditional picks the earliest in member order: if
  // points and image bytes both overflow, the error names points.
  if (o1 | o2 | o3 | o4) [[unlikely]] {
    return std::unexpected(overflow_error(o1 ? "operations" : o2 ? "points" : o3 ? "text bytes" : "image bytes"));
  }
  return {};
}

SvgStatus check_document_limits(std::uint64_t record_count, const OperationCounts& totals,
                                const EffectiveRenderLimits& limits) {
  SVG_TRY(check_limit(record_count, limits.max_records, "records"));
  SVG_TRY(check_limit(totals.operations, limits.max_operations, "operations"));
  SVG_TRY(check_limit(totals.points, limits.max_points, "points"));
  SVG_TRY(check_limit(totals.text_bytes, limits.max_text_bytes, "text bytes"));
  SVG_TRY(check_limit(totals.image_bytes, limits.max_image_encoded_bytes, "image bytes"));
  // Render work is the sum of all four counters. With 10 operations, 40 points, 5 text bytes and
  // 100 image bytes it is 155, while the bounds work below is 50.
  std::uint64_t work = totals.operations;
  SVG_TRY(add_member(work, totals.points, "render work"));
  SVG_TRY(add_member(work, totals.text_bytes, "render work"));
  SVG_TRY(add_member(work, totals.image_bytes, "render work"));
  SVG_TRY(check_limit(work, limits.max_render_work, "render work"));
  std::uint64_t bounds = totals.operations;
  // This sum was already formed as the first step of the render work, so it cannot overflow here.
  SVG_TRY(add_member(bounds, totals.points, "bounds work"));
  return check_limit(bounds, limits.max_bounds_work, "bounds work");
}

SvgStatus accumulate_render_work(const RenderOperation& operation, OperationCounts& totals) {
  const RenderOperation& op = unwrap_metadata(operation);
  // Added before the visit, so an overflowing operation count is reported ahead of any error from
  // the lists.
  SVG_TRY(add_member(totals.operations, 1, "operations"));
  OperationCounts c;
  SVG_TRY(std::visit(RenderCounter{c}, op.value));
  // The one operation is already in totals; a nonzero value here would count it twice.
  c.operations = 0;
  return add_operation_counts(totals, c);
}

SvgStatus check_record_limit(std::uint64_t record_count, const EffectiveRenderLimits& limits) {
  return check_limit(record_count, limits.max_records, "records");
}

SvgResult<RenderWork> check_render_limits(const OperationCounts& totals, const EffectiveRenderLimits& limits) {
  SVG_TRY(check_limit(totals.operations, limits.max_operations, "operations"));
  SVG_TRY(check_limit(totals.points, limits.max_points, "points"));
  SVG_TRY(check_limit(totals.text_bytes, limits.max_text_bytes, "text bytes"));
  SVG_TRY(check_limit(totals.image_bytes, limits.max_image_encoded_bytes, "image bytes"));
  // The four counters are added in pairs. As they are unsigned, a total that fits has partial sums
  // that fit, so the grouping never causes an overflow of its own.
  auto geometry = checked_add_counter(totals.operations, totals.points, "render work");
  if (!geometry) return std::unexpected(std::move(geometry.error()));
  auto payload = checked_add_counter(totals.text_bytes, totals.image_bytes, "render work");
  if (!payload) return std::unexpected(std::move(payload.error()));
  auto work = checked_add_counter(*geometry, *payload, "render work");
  if (!work) return std::unexpected(std::move(work.error()));
  SVG_TRY(check_limit(*work, limits.max_render_work, "render work"));
  // Equal to geometry, which has already passed, but kept under its own name for the limit that
  // follows.
  auto bounds = checked_add_counter(totals.operations, totals.points, "bounds work");
  if (!bounds) return std::unexpected(std::move(bounds.error()));
  SVG_TRY(check_limit(*bounds, limits.max_bounds_work, "bounds work"));
  return RenderWork{totals, *work, *bounds};
}

}  // namespace sarvel::svg
