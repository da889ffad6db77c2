// The schematic contract's checks family by family: sheet header, labels, graphics, images,
// symbols and sheets.
#include "contracts/plot_contracts/schematic_plot_contract.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

#include "contracts/plot_contracts/plot_contract_toolkit.h"
#include "contracts/plot_contracts/schematic_image_header.h"
#include "contracts/text/unicode.h"

namespace sarvel {
namespace {

using plot_contract::breach;
using plot_contract::same_text;
using Fill = json::PlotterFillType;
using Result = std::expected<void, ContractError>;
using plot::CircleOperation;
using plot::PlotPolyOperation;
using plot::RectOperation;
using plot::TextOperation;
using plot::ThickSegmentOperation;

// Where a check stands: a record, optionally one of its operations and a
// fixed suffix. Its text is made only when a check fails, so a passing
// document costs no allocation.
class Path {
 public:
  // A Path starts out naming a whole record. The operation and suffix stay empty until operation()
  // or with() fills them in on a copy.
  explicit Path(std::size_t record) : record_(record) {}
  Path operation(std::size_t k) const {
    // Works on a copy, so the caller's path still names the record and can be reused for the next
    // operation. The copy is cheap: two numbers and a view, no string.
    Path p = *this;
    p.operation_ = k;
    return p;
  }
  Path with(std::string_view suffix) const {
    Path p = *this;
    // The suffix is kept as a view and not copied, so its characters must outlive the Path. A
    // string literal such as ".text" meets this.
    p.suffix_ = suffix;
    return p;
  }
  std::string text() const {
    // With an operation set, the record and operation indices go into one combined path. Without
    // one, the record path is used alone. In both cases the suffix comes last.
    std::string out = operation_ ? plot_contract::OperationPath{record_, *operation_}.text(suffix_)
                                 : plot_contract::record_path(record_).append(suffix_);
    return out;
  }
  // Builds a string at once, unlike with(). The checks below use it just inside the arguments of
  // breach(), where the failure is already certain, so passing documents don't pay for it.
  std::string operator+(std::string_view suffix) const { return text().append(suffix); }

 private:
  std::size_t record_;
  std::optional<std::size_t> operation_;
  std::string_view suffix_;
};

// This overload takes a Path and turns it into text at the moment of failure. Calls that already
// hold a finished string go to the toolkit's breach instead.
std::unexpected<ContractError> breach(std::string_view code, const Path& at, std::string_view message) {
  return plot_contract::breach(code, at.text(), message);
}

// Byte equality, taking the shortcut when both views are the same literal
// (the readers keep the literal they matched).
// ---- kind literals of the three operation unions ----

template <class T, class V>
struct AltIndex;
// Finds the position of T among the alternatives of a variant. The primary template is declared
// without a body, so using it with something other than a variant fails to compile.
template <class T, class... A>
struct AltIndex<T, std::variant<A...>> {
  // The fold over && stops at the first alternative equal to T, and i counts the ones passed
  // before it. For variant<A, B, C> and T = C, it steps over A and B and yields 2.
  static constexpr std::size_t value = [] {
    std::size_t i = 0;
    (void)((std::is_same_v<T, A> ? false : (++i, true)) && ...);
    return i;
  }();
};

// Gives the kind text that belongs to an operation type. Block markers are named explicitly
// because the sheet and symbol unions have their own types for them but share the same two
// literals.
template <class T>
constexpr std::string_view literal_of() {
  if constexpr (std::is_same_v<T, plot::SchematicSheetStartBlockOperation> ||
                std::is_same_v<T, plot::SchematicSymbolStartBlockOperation>) {
    return plot::kStartBlockKind;
  } else if constexpr (std::is_same_v<T, plot::SchematicSheetEndBlockOperation> ||
                       std::is_same_v<T, plot::SchematicSymbolEndBlockOperation>) {
    return plot::kEndBlockKind;
  } else {
    // The remaining types are looked up by their position in plot::PlotterOperation, so
    // kPlotterOperationKinds must list its words in the same order as that variant's alternatives.
    // Reordering one without the other would pair types with the wrong words.
    return plot::kPlotterOperationKinds[AltIndex<T, plot::PlotterOperation>::value];
  }
}

// Compares the stored kind text with the literal implied by the alternative the variant actually
// holds. A rect operation that carries another operation's kind text fails here, before its fields
// are examined.
template <class Op>
bool kind_is_literal(const Op& op) {
  return std::visit([](const auto& o) { return same_text(o.kind, literal_of<std::decay_t<decltype(o)>>()); }, op);
}

// Reads the index through a visitor, which works for the plotter, sheet and symbol unions alike as
// long as each alternative has an index member of the same type.
template <class Op>
std::uint32_t index_of(const Op& op) {
  return std::visit([](const auto& o) { return o.index; }, op);
}

Path op_path(const Path& p, std::size_t k) { return p.operation(k); }

// The empty test must come first, since back() and front() are undefined on an empty list. A
// single point counts as closed, so callers that need a real outline also check the number of
// points.
bool is_closed(const json::PointList& points) { return !points.empty() && points.back() == points.front(); }

// Circles can carry optional pad data such as a role, layers, a mask margin and pad sizes.
// Schematic drawings must have none of it, so one field being set is enough to fail.
bool is_pad_free(const CircleOperation& c) {
  return !c.role && plot_contract::has_no_layers(c.layers) && !c.mask_margin_nm && !c.pad_size_x_nm &&
         !c.pad_size_y_nm;
}
// The same rule for segments. Here the layer list is tested directly with empty(), while the
// circle version goes through the toolkit's has_no_layers.
bool is_pad_free(const ThickSegmentOperation& s) {
  return !s.role && s.layers.empty() && !s.mask_margin_nm && !s.pad_size_x_nm && !s.pad_size_y_nm;
}

// An absent value does not match, so this demands both presence and the exact text. Checks for
// fixed colours rely on that to reject a missing colour.
bool equals(const std::optional<std::string_view>& value, std::string_view expected) {
  return value && same_text(*value, expected);
}
bool canonical(const std::optional<std::string_view>& value) { return value && is_canonical_rgba_color(*value); }
// Differs from canonical() in one case: an absent colour passes. It is used for fill colours,
// which are optional, while stroke colours go through canonical().
bool canonical_when_present(const std::optional<std::string_view>& value) {
  return !value || is_canonical_rgba_color(*value);
}

bool is_white_space_at_start(std::string_view text) {
  if (text.empty()) return false;
  std::size_t length = 0;
  // Decodes a whole code point instead of testing one byte, so white space outside ASCII is
  // recognised as well.
  return is_unicode_white_space(decode_valid_utf8(text, 0, length));
}
bool is_white_space_at_end(std::string_view text) {
  if (text.empty()) return false;
  // Steps back from the last byte over continuation bytes, those of the form 10xxxxxx, to the lead
  // byte of the last code point. For a trailing U+00A0, encoded C2 A0, it starts on A0 and moves
  // back to C2. The start > 0 bound stops the walk at the beginning of the text.
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t length = 0;
  return is_unicode_white_space(decode_valid_utf8(text, start, length));
}

constexpr std::string_view kAnnotationMessage = "schematic annotation text must be canonical layerless stroke text";

// The rule shared by labels, plain text, text boxes, tables, netclass properties, symbol text and
// sheet text. Multiline is left out on purpose of the predicate's scope: callers that need
// single-line text test it themselves.
bool is_annotation_text(const TextOperation& t) {
  // A missing context is fine. A context that is present must hold a link that is nonempty and has
  // no white space at either end.
  const bool context_ok = !t.context() || (!t.context()->hyperlink.href.empty() &&
                                           !is_white_space_at_start(t.context()->hyperlink.href) &&
                                           !is_white_space_at_end(t.context()->hyperlink.href));
  // Each polygon, knockout or render-cache marker is refused, which leaves plain stroke text. The
  // angle must be finite, so NaN and infinity fail.
  return !t.layer && !t.mirror && !t.text_as_polygons && !t.polyline_per_segment && !t.knockout &&
         t.render_cache_polygons().empty() && !t.render_cache() && !t.render_cache_source && !t.render_cache_exact &&
         std::isfinite(t.orient_deg) && context_ok;
}
// Wraps the predicate with the error that callers pass straight on. The path is turned into text
// just when the check fails.
Result check_annotation(const TextOperation& t, const Path& at) {
  if (is_annotation_text(t)) return {};
  return breach("invalid_annotation_text", at, kAnnotationMessage);
}

// Whether `escaped` with every "{slash}" read as "/" (left to right, no
// overlaps) is `plain`, without building the unescaped text.
bool unescapes_to(std::string_view escaped, std::string_view plain) {
  // For "a{slash}b" against "a/b": 'a' matches, then at i = 1 the seven-character token matches
  // '/' and i jumps to 8, then 'b' matches. Both texts are used up at i = 9 and j = 3, so the
  // result is true.
  constexpr std::string_view kSlash = "{slash}";
  std::size_t j = 0;
  for (std::size_t i = 0; i < escaped.size();) {
    // The plain text has run out while escaped input remains, so they differ. This test also
    // protects the plain[j] reads below.
    if (j == plain.size()) return false;
    // The comparison with '{' is a cheap filter before the substring test. Near the end substr
    // returns a shorter view, which simply compares unequal, so a cut-off token is treated as
    // ordinary characters.
    if (escaped[i] == '{' && escaped.substr(i, kSlash.size()) == kSlash) {
      if (plain[j] != '/') return false;
      i += kSlash.size();
    } else {
      if (plain[j] != escaped[i]) return false;
      ++i;
    }
    ++j;
  }
  // The plain text must be used up too. Without this, "a" would be accepted as the escaped form of
  // "ab".
  return j == plain.size();
}

// ---- sheet header and worksheet ----

constexpr std::string_view kPageColor = "#F5F4EFFF";
// Strokes of worksheet rects, polylines and images must carry exactly this colour. Text is not
// held to it.
constexpr std::string_view kWorksheetColor = "#840000FF";
// A lower limit compared with width_nm, so it equals 0.1524 mm. The limit is inclusive: a width of
// exactly 152400 passes.
constexpr std::int64_t kWorksheetMinWidth = 152400;

// Accepts an unfilled, square-cornered frame with no layer. The fill colour and line style must be
// absent, not merely neutral, so a present but unused value is refused too.
bool is_canonical_worksheet_rect(const RectOperation& r) {
  return r.fill == Fill::NoFill && r.width_nm >= kWorksheetMinWidth && r.corner_radius_nm == 0 && !r.layer &&
         equals(r.stroke_color, kWorksheetColor) && !r.fill_color && !r.line_style;
}
// Worksheet lines are single segments, so exactly two points are required. A longer path has to be
// given as several operations.
bool is_canonical_worksheet_polyline(const PlotPolyOperation& p) {
  return p.points.size() == 2 && p.fill == Fill::NoFill && p.width_nm >= kWorksheetMinWidth && !p.layer &&
         equals(p.stroke_color, kWorksheetColor) && !p.fill_color && !p.line_style;
}

// Text gets its own check and error code, unlike rects and polylines, which share the general
// worksheet refusal. Its colour is not restricted here.
Result check_worksheet_text(const TextOperation& t, const Path& w) {
  if (!t.layer && plot_contract::is_cache_free_text(t) && std::isfinite(t.orient_deg)) return {};
  return breach("invalid_worksheet_text", w,
                "worksheet text must remain layerless, finite, stroke text without cache markers");
}

Result check_worksheet_image(const plot::PlotImageOperation& i, const Path& w) {
  // The finite test is what rejects an infinite scale, which would pass the > 0 comparison. A
  // width or height of zero is accepted here, while standalone image records need positive
  // extents.
  if (i.image_format == "png" && std::isfinite(i.scale) && i.scale > 0 && i.width_nm >= 0 && i.height_nm >= 0 &&
      equals(i.stroke_color, kWorksheetColor) && is_png_base64_header(i.image_data_b64)) {
    return {};
  }
  return breach("invalid_worksheet_image", w, "worksheet image must be a finite positive-scale PNG placement");
}

// Checks the one record that is tied to the canvas. Its sheet size must repeat the canvas size,
// its first operation must be the page background, and the remaining operations form the worksheet
// drawing.
Result check_sheet_header_record(const SchematicSheetHeaderPlotRecord& r, const SchematicPlotCanvas& canvas,
                                 const Path& p) {
  // Paper sizes are optional, so an absent value passes and a present one must be finite.
  auto finite_or_null = [](const std::optional<double>& v) { return !v || std::isfinite(*v); };
  if (!same_text(r.kind, "sheet_header") || r.sheet_width_nm != canvas.width_nm || r.sheet_height_nm != canvas.height_nm ||
      r.sheet_width_nm <= 0 || r.sheet_height_nm <= 0 || !finite_or_null(r.paper_height_mm) ||
      !finite_or_null(r.paper_width_mm)) {
    return breach("invalid_sheet_header", p, "sheet header identity, canvas, paper, and dimensions must be canonical");
  }
  // The empty test guards the access to element 0. A null result therefore covers both a missing
  // operation and one of the wrong kind.
  const RectOperation* bg = r.operations.empty() ? nullptr : std::get_if<RectOperation>(&r.operations[0]);
  if (!bg) {
    return breach("invalid_sheet_background", p + ".operations[0]",
                  "sheet header must begin with the canonical page background");
  }
  // The background runs from (0, 0) to the canvas width and height. Stroke and fill must be the
  // same page colour.
  if (bg->x1 != 0 || bg->y1 != 0 || bg->x2 != canvas.width_nm || bg->y2 != canvas.height_nm ||
      bg->fill != Fill::FilledShape || bg->width_nm != 100 || bg->corner_radius_nm != 0 || bg->layer ||
      !equals(bg->stroke_color, kPageColor) || !equals(bg->fill_color, kPageColor)) {
    return breach("invalid_sheet_background", p + ".operations[0]",
                  "sheet background must cover the canvas with canonical styling");
  }
  constexpr std::string_view kRefused =
      "worksheet admits only layerless rect, polyline, text, and image operations";
  // Starts at 1 because operation 0 was checked as the background. A header with nothing but a
  // background passes.
  for (std::size_t k = 1; k < r.operations.size(); ++k) {
    const plot::PlotterOperation& op = r.operations[k];
    // Stays false when no branch matches, so segments, circles, arcs and other kinds are refused
    // below. A rect or polyline with wrong styling ends in the same refusal.
    bool ok = false;
    if (const auto* rect = std::get_if<RectOperation>(&op)) {
      ok = is_canonical_worksheet_rect(*rect);
    } else if (const auto* poly = std::get_if<PlotPolyOperation>(&op)) {
      ok = is_canonical_worksheet_polyline(*poly);
    } else if (const auto* text = std::get_if<TextOperation>(&op)) {
      // Text and images return their own error, which is more specific than the general refusal.
      // Once past the check, ok is set so the line after the chain does not reject them.
      if (auto c = check_worksheet_text(*text, op_path(p, k)); !c) return c;
      ok = true;
    } else if (const auto* image = std::get_if<plot::PlotImageOperation>(&op)) {
      if (auto c = check_worksheet_image(*image, op_path(p, k)); !c) return c;
      ok = true;
    }
    if (!ok) return breach("invalid_worksheet_operation", op_path(p, k), kRefused);
  }
  return {};
}

// ---- labels and text ----

bool is_decorated(SchematicLabelShape s) { return static_cast<std::uint8_t>(s) <= 4; }

// Serves three label families. Plain local labels pass no shape, global labels pass global = true,
// and hierarchical labels pass a shape with global = false.
Result check_label_record(const plot::PlotterOperationList& ops, std::string_view text,
                          std::optional<SchematicLabelShape> shape, bool global, const Path& p) {
  // The shape decides the operation count. is_decorated compares the numeric enum value, so values
  // 0 to 4 have an outline; reordering SchematicLabelShape would change which labels need one.
  const bool decorated = shape && is_decorated(*shape);
  if (ops.size() != (decorated ? 2u : 1u)) {
    return breach("invalid_label_record", p + ".operations",
                  "label operation count and decoration presence must match its shape");
  }
  const auto* t = std::get_if<TextOperation>(&ops[0]);
  if (!t) return breach("invalid_label_record", p + ".operations[0]", "labels begin with exactly one text operation");
  if (auto c = check_annotation(*t, p.operation(0)); !c) return c;
  // The record keeps the escaped name and the operation the displayed one. A record text of
  // "A{slash}B" must be plotted as "A/B".
  if (!unescapes_to(text, t->text)) {
    return breach("invalid_label_text", p + ".text", "label metadata and plotted display text must agree");
  }
  // Past this point the earlier count check guarantees a second operation, and shape is known to
  // hold a value, so ops[1] and *shape can be read.
  if (!decorated) return {};
  const auto* d = std::get_if<PlotPolyOperation>(&ops[1]);
  if (!d) return breach("invalid_label_decoration", p + ".operations[1]", "decorated labels end with one polygon");
  // Point counts include the repeated closing point. Global outlines have 7 points, so six
  // corners; hierarchical input and output shapes have 6, so five corners; the other decorated
  // shapes have 5, so four corners.
  std::size_t points = 7;
  std::string_view color = "#840000FF";
  if (!global) {
    color = "#725600FF";
    points = (*shape == SchematicLabelShape::Input || *shape == SchematicLabelShape::Output) ? 6 : 5;
  }
  if (!is_closed(d->points) || d->points.size() != points || d->layer || d->fill != Fill::NoFill ||
      d->width_nm != 152400 || !equals(d->stroke_color, color) || d->fill_color || d->line_style) {
    return breach("invalid_label_decoration", p + ".operations[1]",
                  "label decoration geometry and style must be canonical");
  }
  return {};
}

Result check_text_record(const SchematicTextPlotRecord& r, const Path& p) {
  // Folding the count test into the lookup gives one null result for too few operations, too many,
  // or the wrong kind.
  const auto* t = r.operations.size() == 1 ? std::get_if<TextOperation>(&r.operations[0]) : nullptr;
  if (!t) {
    return breach("invalid_schematic_text", p + ".operations",
                  "ordinary schematic text contains exactly one text operation");
  }
  if (auto c = check_annotation(*t, p.operation(0)); !c) return c;
  std::string_view normalised = r.text;
  // Removes at most one trailing newline. "A\n" becomes "A" and is single-line; "A\n\n" becomes
  // "A\n", which still holds a newline and must be marked multiline.
  if (!normalised.empty() && normalised.back() == '\n') normalised.remove_suffix(1);
  const bool has_line_feed = normalised.find('\n') != std::string_view::npos;
  // The multiline flag must match in both directions, so it may neither be missing on text with an
  // inner newline nor set on text without one.
  if (t->text != normalised || t->multiline != has_line_feed) {
    return breach("invalid_schematic_text", p + ".text",
                  "schematic text metadata and trailing-newline normalization must agree");
  }
  return {};
}

// ---- text boxes and tables ----

std::expected<std::size_t, ContractError> check_box_outline(std::span<const plot::PlotterOperation> ops,
                                                            const Path& b) {
  // The result is how many leading operations belong to the outline, 1 or 2. Text boxes and table
  // cells use it as the distance to their first text line.
  const auto* r0 = ops.empty() ? nullptr : std::get_if<RectOperation>(&ops[0]);
  if (!r0) return breach("invalid_text_box", b + ".operations", "text box begins with an outline rectangle");
  // The line style must be present, and an unfilled rectangle may not carry a fill colour. These
  // rules hold for the first rectangle whichever fill it uses.
  if (r0->layer || r0->corner_radius_nm != 0 || r0->width_nm < 0 || !canonical(r0->stroke_color) ||
      !canonical_when_present(r0->fill_color) || !r0->line_style || (r0->fill == Fill::NoFill && r0->fill_color)) {
    return breach("invalid_text_box_outline", b + ".operations[0]", "text box rectangle style must be canonical");
  }
  // An unfilled or plainly filled box is drawn in one pass, so one operation is consumed. Other
  // fill types go on to need a second rectangle.
  if (r0->fill == Fill::NoFill || r0->fill == Fill::FilledShape) return 1;
  const auto* r1 = ops.size() > 1 ? std::get_if<RectOperation>(&ops[1]) : nullptr;
  if (!r1) {
    return breach("invalid_text_box_fill_pass", b + ".operations",
                  "noncanonical fills require a fill pass and outline pass");
  }
  // The first pass paints the area: zero width and a stroke equal to its fill colour. The second
  // draws the border over the same corners, unfilled and with the same line style. Testing that
  // fill_color is present comes first, so the later equality compares real colours.
  if (!r0->fill_color || r0->width_nm != 0 || r0->stroke_color != r0->fill_color || r1->x1 != r0->x1 ||
      r1->y1 != r0->y1 || r1->x2 != r0->x2 || r1->y2 != r0->y2 || r1->corner_radius_nm != 0 || r1->layer ||
      r1->fill != Fill::NoFill || r1->width_nm < 0 || !canonical(r1->stroke_color) || r1->fill_color ||
      r1->line_style != r0->line_style) {
    return breach("invalid_text_box_fill_pass", b + ".operations[0]",
                  "text box fill and outline passes must be coherent");
  }
  return 2;
}

// A text box is one outline followed by text up to the end of the record. Having no lines at all
// is accepted.
Result check_text_box_record(const plot::PlotterOperationList& ops, const Path& p) {
  auto n = check_box_outline(ops, p);
  // Moves the inner error into this function's result type, since the outline check returns a
  // count and not an empty success.
  if (!n) return std::unexpected(std::move(n.error()));
  for (std::size_t k = *n; k < ops.size(); ++k) {
    const auto* t = std::get_if<TextOperation>(&ops[k]);
    if (!t) {
      return breach("invalid_text_box_line", op_path(p, k),
                    "text box outline may only be followed by plotted text lines");
    }
    // Wrapped text must arrive already split into lines, one operation each. Blank lines are left
    // out instead of being stored as empty text.
    if (t->text.empty() || t->multiline) {
      return breach("invalid_text_box_line", op_path(p, k), "text box lines are nonempty single-line text operations");
    }
    if (auto c = check_annotation(*t, op_path(p, k)); !c) return c;
  }
  return {};
}

// A table is stored as a flat list of cells, each an outline and then its lines. The sequence
// rect, text, text, rect makes two cells; a fill pass, its outline pass and a text make one.
Result check_table_record(const SchematicTablePlotRecord& r, const Path& p) {
  const auto& ops = r.operations;
  std::size_t k = 0;
  std::uint64_t cells = 0;
  // The outline check returns an error or consumes one or two operations, so k moves forward on
  // each pass and the loop ends.
  while (k < ops.size()) {
    auto n = check_box_outline(std::span(ops).subspan(k), op_path(p, k));
    if (!n) return std::unexpected(std::move(n.error()));
    k += *n;
    for (; k < ops.size(); ++k) {
      const auto* t = std::get_if<TextOperation>(&ops[k]);
      // The first operation that is not text ends the cell. It must then open the next cell, and
      // if it is not a rectangle the outline check on the next pass refuses it.
      if (!t) break;
      if (t->text.empty() || t->multiline) {
        return breach("invalid_table_cell_line", op_path(p, k), "table cell lines must be nonempty single-line text");
      }
      if (auto c = check_annotation(*t, op_path(p, k)); !c) return c;
    }
    cells = plot_contract::saturating_add(cells, 1);
  }
  // Counted from the drawing itself, so a wrong stored number is caught. An empty operation list
  // agrees with a stored count of 0.
  if (cells != r.cell_count) {
    return breach("table_cell_count_mismatch", p + ".cell_count", "table cell_count must equal the rendered cell blocks");
  }
  return {};
}

// ---- graphics, rule areas and Bézier records ----

enum class GraphicKind : std::uint8_t { Polyline, Arc, Circle, Rectangle };

// Works for the polyline, arc, circle and rectangle types because they share these field names.
// The fill type is left to check_graphic_ops, where it depends on the number of passes.
template <class Op>
bool style_is_canonical(const Op& op) {
  return !op.layer && op.width_nm >= 0 && canonical(op.stroke_color) && canonical_when_present(op.fill_color) &&
         op.line_style.has_value();
}
// These overloads hold the rule particular to each type, chosen at compile time by the operation
// type. A polyline needs at least two points.
bool shape_is_canonical(const PlotPolyOperation& o) { return o.points.size() >= 2; }
// Arcs have no shape rule of their own here, but the overload must exist because check_graphic_ops
// calls it for every type it is used with.
bool shape_is_canonical(const plot::ArcThreePointOperation&) { return true; }
// A diameter of zero is allowed for drawn circles, while junction circles need a positive one.
bool shape_is_canonical(const CircleOperation& o) { return o.diameter_nm >= 0 && is_pad_free(o); }
bool shape_is_canonical(const RectOperation& o) { return o.corner_radius_nm >= 0; }

// Compares the points in order, so the same outline listed from another starting point does not
// count as equal.
bool same_geometry(const PlotPolyOperation& a, const PlotPolyOperation& b) { return a.points == b.points; }
bool same_geometry(const plot::ArcThreePointOperation& a, const plot::ArcThreePointOperation& b) {
  return a.start_x == b.start_x && a.start_y == b.start_y && a.mid_x == b.mid_x && a.mid_y == b.mid_y &&
         a.end_x == b.end_x && a.end_y == b.end_y;
}
bool same_geometry(const CircleOperation& a, const CircleOperation& b) {
  return a.cx == b.cx && a.cy == b.cy && a.diameter_nm == b.diameter_nm;
}
// The corner radius is part of the geometry, so a rounded fill under a square outline is refused.
bool same_geometry(const RectOperation& a, const RectOperation& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.corner_radius_nm == b.corner_radius_nm;
}

// True for the fill types other than none and plain filled shape. These are the ones that must be
// drawn as a separate pass below the outline.
bool is_fill_pass(Fill f) { return f != Fill::NoFill && f != Fill::FilledShape; }

// Op fixes the expected operation type for the whole record, so a circle fill with a rectangle
// outline cannot pass. One operation is a complete graphic; two must be a fill pass and then an
// outline pass.
template <class Op>
Result check_graphic_ops(const plot::PlotterOperationList& ops, bool rule_area, const Path& p) {
  if (ops.empty() || ops.size() > 2) {
    return breach("invalid_graphic_record", p + ".operations",
                  "schematic graphics contain one operation or a coherent fill pair");
  }
  constexpr std::string_view kStyle = "schematic graphic geometry and layerless style must be canonical";
  const Op* a = std::get_if<Op>(&ops[0]);
  if (!a) {
    return breach("invalid_graphic_record", p + ".operations[0]", "schematic graphic operation kind must match its record");
  }
  if (!shape_is_canonical(*a) || !style_is_canonical(*a)) return breach("invalid_graphic_style", p + ".operations[0]", kStyle);
  // This must be decided at compile time, because the other operation types have no points member
  // and the body would not compile for them.
  if constexpr (std::is_same_v<Op, PlotPolyOperation>) {
    // Testing the first pass is enough: in a pair, same_geometry later requires the second pass to
    // have identical points and so to be closed as well.
    if (rule_area && !is_closed(a->points)) {
      return breach("open_rule_area", p + ".operations[0].points", "rule-area polylines must be closed");
    }
  }
  if (ops.size() == 1) {
    // A plainly filled shape passes with or without its own fill colour. An unfilled one must not
    // have a fill colour, and other fill types are refused because they need two passes.
    if (a->fill == Fill::FilledShape || (a->fill == Fill::NoFill && !a->fill_color)) return {};
    return breach("invalid_graphic_fill", p + ".operations[0]", "single-pass schematic graphic fill state must be canonical");
  }
  const Op* b = std::get_if<Op>(&ops[1]);
  if (!b) {
    return breach("invalid_graphic_fill_pair", p + ".operations[1]",
                  "schematic graphic fill pair must retain one operation kind");
  }
  if (!shape_is_canonical(*b) || !style_is_canonical(*b)) return breach("invalid_graphic_style", p + ".operations[1]", kStyle);
  // The fill pass has zero width and paints stroke and fill in one colour; the outline pass has no
  // fill at all. Line style and geometry must agree, and the order is fixed, so a swapped pair
  // fails.
  if (!is_fill_pass(a->fill) || a->width_nm != 0 || !a->fill_color || a->stroke_color != a->fill_color ||
      b->fill != Fill::NoFill || b->fill_color || a->line_style != b->line_style || !same_geometry(*a, *b)) {
    return breach("invalid_graphic_fill_pair", p + ".operations",
                  "schematic graphic fill and outline passes must be coherent");
  }
  return {};
}

// Turns the runtime kind into the matching template instance, so the family dispatch and the
// rule-area check can share one entry point.
Result check_graphic_record(const plot::PlotterOperationList& ops, GraphicKind kind, bool rule_area,
                            const Path& p) {
  switch (kind) {
    case GraphicKind::Polyline: return check_graphic_ops<PlotPolyOperation>(ops, rule_area, p);
    case GraphicKind::Arc: return check_graphic_ops<plot::ArcThreePointOperation>(ops, rule_area, p);
    case GraphicKind::Circle: return check_graphic_ops<CircleOperation>(ops, rule_area, p);
    case GraphicKind::Rectangle: return check_graphic_ops<RectOperation>(ops, rule_area, p);
  }
  return {};
}

Result check_bezier_style(const plot::BezierCurveOperation& b, const Path& p) {
  // The tolerance must be exactly zero, and the line style must be present.
  if (!b.layer && b.width_nm >= 0 && b.tolerance_nm == 0 && canonical(b.stroke_color) && b.line_style) return {};
  return breach("invalid_graphic_bezier", p + ".operations[0]",
                "schematic Bezier geometry and layerless style must be canonical");
}

// Returns null for a wrong count as well as a wrong kind, which lets its two callers each report
// the failure under their own error code.
const plot::BezierCurveOperation* single_bezier(const plot::PlotterOperationList& ops) {
  return ops.size() == 1 ? std::get_if<plot::BezierCurveOperation>(&ops[0]) : nullptr;
}

Result check_graphic_bezier_record(const plot::PlotterOperationList& ops, const Path& p) {
  const auto* b = single_bezier(ops);
  if (!b) {
    return breach("invalid_graphic_bezier", p + ".operations",
                  "schematic Bezier records contain exactly one cubic operation");
  }
  return check_bezier_style(*b, p);
}

// A rule area is checked like the graphic of the same shape. True is passed just for polylines,
// whose outline can be open; the other shapes have no such test.
Result check_rule_area_record(const SchematicRuleAreaPlotRecord& r, const Path& p) {
  switch (r.shape) {
    case SchematicRuleAreaShape::Polyline: return check_graphic_record(r.operations, GraphicKind::Polyline, true, p);
    case SchematicRuleAreaShape::Rectangle: return check_graphic_record(r.operations, GraphicKind::Rectangle, false, p);
    case SchematicRuleAreaShape::Arc: return check_graphic_record(r.operations, GraphicKind::Arc, false, p);
    case SchematicRuleAreaShape::Circle: return check_graphic_record(r.operations, GraphicKind::Circle, false, p);
    // Leaves the switch because a cubic curve has its own operation type and does not fit the
    // one-or-two-pass rule used above.
    case SchematicRuleAreaShape::Bezier: break;
  }
  const auto* b = single_bezier(r.operations);
  if (!b) return breach("invalid_rule_area", p + ".operations", "Bezier rule areas contain exactly one cubic operation");
  return check_bezier_style(*b, p);
}

// ---- connectivity markers ----

constexpr std::string_view kNetclassColor = "#484848FF";

// Shared by wires, buses and bus entries. The bus_entry flag adds the two-point rule and selects
// the error code.
Result check_connectivity_record(const plot::PlotterOperationList& ops, bool bus_entry, const Path& p) {
  const auto* w = ops.size() == 1 ? std::get_if<PlotPolyOperation>(&ops[0]) : nullptr;
  if (!w) {
    return breach("invalid_connectivity_record", p,
                  "wire, bus, and bus-entry records contain exactly one polygon operation");
  }
  // The colour must be present and nonempty but is not held to the #RRGGBBAA form. Wires and buses
  // need at least one point, bus entries exactly two.
  if (w->layer || w->fill != Fill::NoFill || w->width_nm < 0 || !w->stroke_color || w->stroke_color->empty() ||
      !w->line_style || w->points.empty() || (bus_entry && w->points.size() != 2)) {
    return breach(bus_entry ? "invalid_bus_entry" : "invalid_connectivity_polyline", p + ".operations[0]",
                  "connectivity polyline state and point count must be canonical");
  }
  return {};
}

Result check_junction_record(const SchematicJunctionPlotRecord& r, const Path& p) {
  if (!same_text(r.kind, "junction")) return breach("invalid_junction", p, "junction record kind must be canonical");
  const auto* c = r.operations.size() == 1 ? std::get_if<CircleOperation>(&r.operations[0]) : nullptr;
  if (!c) return breach("invalid_junction", p, "junction records contain exactly one circle operation");
  // Without an authored colour the junction must be drawn in this default. With one, the circle
  // must use the authored colour.
  const std::string_view color = r.color ? *r.color : std::string_view("#009600FF");
  // A junction is a solid dot, so the width is zero and the fill has the stroke's colour. Presence
  // of stroke_color is tested before it is dereferenced at the end of the condition.
  if (c->layer || !is_pad_free(*c) || c->fill != Fill::FilledShape || c->width_nm != 0 || c->diameter_nm <= 0 ||
      !c->stroke_color || c->stroke_color != c->fill_color || *c->stroke_color != color) {
    return breach("invalid_junction", p + ".operations[0]", "junction circle and optional authored color must agree");
  }
  return {};
}

Result check_no_connect_record(const SchematicNoConnectPlotRecord& r, const Path& p) {
  if (!same_text(r.kind, "no_connect")) return breach("invalid_no_connect", p, "no-connect record kind must be canonical");
  // The count is tested before either element is read. With three operations both pointers are
  // null and the record is refused, even if the first two are right.
  const auto* a = r.operations.size() == 2 ? std::get_if<PlotPolyOperation>(&r.operations[0]) : nullptr;
  const auto* b = r.operations.size() == 2 ? std::get_if<PlotPolyOperation>(&r.operations[1]) : nullptr;
  if (!a || !b) return breach("invalid_no_connect", p, "no-connect records contain exactly two polygon operations");
  auto segment_ok = [](const PlotPolyOperation& s) {
    return !s.layer && s.fill == Fill::NoFill && s.width_nm > 0 && equals(s.stroke_color, "#000084FF") &&
           !s.line_style && s.points.size() == 2;
  };
  // The two strokes are checked alone first and then together, since equal width is a rule about
  // the pair.
  bool ok = segment_ok(*a) && segment_ok(*b) && a->width_nm == b->width_nm;
  // The points may be indexed only once segment_ok has shown that both polylines have exactly two.
  if (ok) {
    const json::Point& p0 = a->points[0];
    const json::Point& p1 = a->points[1];
    // The second stroke must be the other diagonal of the same box, with its ends in this order.
    // If the first runs (0,0) to (10,10), the second must run (0,10) to (10,0); the reverse
    // direction is refused.
    ok = b->points[0] == json::Point{p0.x, p1.y} && b->points[1] == json::Point{p1.x, p0.y};
  }
  if (!ok) {
    return breach("invalid_no_connect", p + ".operations", "no-connect segments must form one canonical equal-width cross");
  }
  return {};
}

Result check_netclass_flag_record(const SchematicNetclassFlagPlotRecord& r, const Path& p) {
  const auto& ops = r.operations;
  // Index of the first operation after the marker. Round and dot flags use two marker operations,
  // the other shapes one.
  std::size_t first_property = 0;
  if (r.shape == SchematicNetclassFlagShape::Round || r.shape == SchematicNetclassFlagShape::Dot) {
    const auto* s = ops.size() >= 2 ? std::get_if<ThickSegmentOperation>(&ops[0]) : nullptr;
    const auto* c = ops.size() >= 2 ? std::get_if<CircleOperation>(&ops[1]) : nullptr;
    if (!s || !c) {
      return breach("invalid_netclass_marker", p + ".operations",
                    "round and dot flags begin with segment and circle markers");
    }
    // The stem must start exactly at the flag's anchor, which ties the drawing to the recorded
    // position. Its end point is not checked.
    if (s->layer || !is_pad_free(*s) || s->width_nm <= 0 || !equals(s->stroke_color, kNetclassColor) ||
        s->start_x != r.at_x_nm || s->start_y != r.at_y_nm) {
      return breach("invalid_netclass_segment", p + ".operations[0]",
                    "netclass segment must begin at the flag anchor with canonical style");
    }
    bool ok = !c->layer && is_pad_free(*c) && !c->line_style && equals(c->stroke_color, kNetclassColor);
    // Both shapes share the colour, layer and pad rules above and differ in the rest. A dot is
    // smaller, solid and has zero width; a round flag is an open ring drawn as thick as the stem.
    if (r.shape == SchematicNetclassFlagShape::Dot) {
      ok = ok && c->diameter_nm == 711200 && c->fill == Fill::FilledShape && c->width_nm == 0 &&
           equals(c->fill_color, kNetclassColor);
    } else {
      ok = ok && c->diameter_nm == 1016000 && c->fill == Fill::NoFill && c->width_nm == s->width_nm && !c->fill_color;
    }
    if (!ok) {
      return breach("invalid_netclass_circle", p + ".operations[1]",
                    "netclass circle marker must have canonical geometry and style");
    }
    first_property = 2;
  } else {
    const auto* g = ops.empty() ? nullptr : std::get_if<PlotPolyOperation>(&ops[0]);
    if (!g) {
      return breach("invalid_netclass_marker", p + ".operations[0]",
                    "diamond and rectangle flags begin with one polygon marker");
    }
    // The counts include the point that repeats the anchor at the end, so a diamond flag has six
    // distinct positions in its path and the other shape seven.
    const std::size_t points = r.shape == SchematicNetclassFlagShape::Diamond ? 7 : 8;
    // The size is compared first, so front() is reached only on a list that has points. The path
    // must both start and end at the anchor.
    if (g->points.size() != points || g->points.front() != json::Point{r.at_x_nm, r.at_y_nm} ||
        !is_closed(g->points) || g->layer || g->fill != Fill::NoFill || g->width_nm <= 0 ||
        !equals(g->stroke_color, kNetclassColor) || g->fill_color || g->line_style) {
      return breach("invalid_netclass_polygon", p + ".operations[0]",
                    "netclass polygon marker must have canonical geometry and style");
    }
    first_property = 1;
  }
  // What follows the marker is property text. A flag with no such text passes.
  for (std::size_t k = first_property; k < ops.size(); ++k) {
    const auto* t = std::get_if<TextOperation>(&ops[k]);
    if (!t) {
      return breach("invalid_netclass_property", op_path(p, k),
                    "netclass marker may only be followed by visible property text");
    }
    if (auto c = check_annotation(*t, op_path(p, k)); !c) return c;
  }
  return {};
}

// ---- images ----

Result check_image_record(const SchematicImagePlotRecord& r, const SchematicPlotDocumentA0& d, const Path& p) {
  // One operation is required, and its data is then decoded so that the stored sizes can be
  // recomputed instead of believed.
  const auto* op = r.operations.size() == 1 ? std::get_if<plot::PlotImageOperation>(&r.operations[0]) : nullptr;
  if (!op) {
    return breach("invalid_schematic_image", p + ".operations",
                  "schematic image records contain exactly one image operation");
  }
  // Reads format, pixel size and resolution from the encoded data. An empty result means the data
  // could not be accepted as a supported image.
  const std::optional<SchematicImageHeader> header = schematic_image_header(d, op->image_data_b64);
  if (!header) {
    return breach("invalid_schematic_image", p + ".operations[0].image_data_b64",
                  "schematic image data must be canonical supported base64");
  }
  // This is 2^53 - 1, the largest integer JavaScript counts as exact in a double. Larger extents
  // could lose whole nanometres when read there.
  constexpr double kJsSafe = 9007199254740991.0;
  // Pixels times scale divided by dpi gives inches, 25.4 turns them into millimetres and 1000000
  // into nanometres. At scale 1, 600 pixels at 300 dpi give 15240 / 300 = 50.8 mm, or 50800000 nm.
  // The result is compared exactly after rounding, so changing the order of these floating-point
  // steps could change which documents pass.
  auto extent = [&](std::uint32_t pixels, std::uint32_t dpi) {
    // An image without a stated resolution, given as 0, is treated as 300 dpi. This also avoids a
    // division by zero.
    const double d = dpi == 0 ? 300.0 : static_cast<double>(dpi);
    return ((static_cast<double>(pixels) * op->scale) * 25.4) / d * 1000000.0;
  };
  const double w = extent(header->width, header->dpi_x);
  // Must come before the conversion to an integer below, because casting NaN, infinity or an
  // out-of-range double to int64 is undefined.
  if (!std::isfinite(w) || std::fabs(w) > kJsSafe) {
    return breach("invalid_schematic_image_extent", p + ".operations[0].width_nm",
                  "schematic image width must remain finite and JavaScript-safe");
  }
  // Height uses its own dpi value, so images with different horizontal and vertical resolution
  // keep their proportions.
  const double h = extent(header->height, header->dpi_y);
  if (!std::isfinite(h) || std::fabs(h) > kJsSafe) {
    return breach("invalid_schematic_image_extent", p + ".operations[0].height_nm",
                  "schematic image height must remain finite and JavaScript-safe");
  }
  // nearbyint follows the current rounding mode, by default to the nearest integer with halves
  // going to the even one. The stored sizes must have been rounded the same way.
  const auto W = static_cast<std::int64_t>(std::nearbyint(w));
  const auto H = static_cast<std::int64_t>(std::nearbyint(h));
  // Format, scale and size are each held in more than one place, and all copies must agree with
  // the decoded header. A positive extent that rounds to 0, such as 0.4, is refused by the W > 0
  // and H > 0 tests.
  const bool agree = std::isfinite(op->scale) && op->scale > 0 && equals(op->stroke_color, "#0000C2FF") &&
                     op->image_format == schematic_image_format_name(header->format) &&
                     r.image_format == header->format && r.scale == op->scale && r.width_nm == op->width_nm &&
                     r.height_nm == op->height_nm && r.width_nm == W && r.height_nm == H && W > 0 && H > 0;
  if (!agree) {
    return breach("invalid_schematic_image_metadata", p,
                  "schematic image record, operation, decoded metadata, and extent must agree");
  }
  return {};
}

// ---- placed symbols and overplots ----

Result check_placed_symbol_operations(const plot::SchematicSymbolOperationList& ops, std::string_view owner,
                                      std::uint32_t operation_count, const Path& p) {
  // Common to symbol instances and overplots. The owner argument is the symbol uuid that each pin
  // block must name.
  if (operation_count != ops.size()) {
    return breach("operation_count_mismatch", p + ".operation_count",
                  "operation_count must equal the operation array length");
  }
  constexpr std::string_view kLayerless = "placed-symbol operations must remain layerless";
  constexpr std::string_view kOwnership = "pin blocks must be nonnested and retain exact ownership";
  // These two variables are the whole block state: whether a pin block is open, and where it
  // began. One flag is enough because blocks may not nest.
  bool open = false;
  std::size_t start = 0;
  for (std::size_t k = 0; k < ops.size(); ++k) {
    const auto& op = ops[k];
    // The kind and index are confirmed before the visit, so the branches below can rely on the
    // held type and on k being the operation's own index.
    if (!kind_is_literal(op) || index_of(op) != k) {
      return breach("invalid_schematic_operation", op_path(p, k),
                    "symbol operation kind and local index must match its structural variant");
    }
    // Builds the path when called, so operations that pass do not create a string.
    auto refuse = [&](std::string_view code, std::string_view message) { return breach(code, op_path(p, k), message); };
    Result r = std::visit(
        [&](const auto& o) -> Result {
          using T = std::decay_t<decltype(o)>;
          if constexpr (std::is_same_v<T, ThickSegmentOperation> || std::is_same_v<T, CircleOperation>) {
            if (!is_pad_free(o)) {
              return refuse("invalid_symbol_operation", std::is_same_v<T, CircleOperation>
                                                            ? "symbol circle state is invalid"
                                                            : "symbol segment state is invalid");
            }
            if (o.layer) return refuse("invalid_symbol_operation", kLayerless);
            return {};
          } else if constexpr (std::is_same_v<T, plot::ArcThreePointOperation> || std::is_same_v<T, RectOperation> ||
                               std::is_same_v<T, PlotPolyOperation> ||
                               std::is_same_v<T, plot::BezierCurveOperation>) {
            if (o.layer) return refuse("invalid_symbol_operation", kLayerless);
            return {};
          } else if constexpr (std::is_same_v<T, TextOperation>) {
            if (auto c = check_annotation(o, op_path(p, k)); !c) return c;
            // A link is allowed on text outside a pin block but not inside one. The open flag is
            // what tells the two apart here.
            if (open && o.context()) return refuse("invalid_symbol_pin_text", "pin text cannot carry hyperlink context");
            return {};
          } else if constexpr (std::is_same_v<T, plot::SchematicSymbolStartBlockOperation>) {
            // An already open block means nesting and is refused. The label and data_uuid must be
            // the same nonempty text, and object_id must be present.
            if (open || o.label.empty() || o.label != o.data_uuid || o.data_ref != "symbol_pin" || o.object_id.empty()) {
              return refuse("invalid_symbol_pin_block", kOwnership);
            }
            // Keys outside this list are refused. Three of them, primitive, object-type and
            // symbol-uuid, are also required; the other three may be left out.
            static constexpr std::array<std::string_view, 6> kAllowed = {
                "pin", "primitive", "designator", "object-type", "symbol-uuid", "lib-pin-uuid"};
            bool ok = !o.extra_attrs.empty();
            // These start as false and turn true when the key is found with the right value, so a
            // missing key fails in the same way as a wrong value.
            bool primitive = false, object_type = false, symbol_uuid = false;
            for (const auto& [key, value] : o.extra_attrs) {
              bool known = false;
              for (std::string_view allowed : kAllowed) known = known || same_text(key, allowed);
              ok = ok && known;
              if (same_text(key, "primitive")) primitive = same_text(value, "pin");
              if (same_text(key, "object-type")) object_type = same_text(value, "pin");
              // Ties the pin block to the symbol that contains it. A block copied from another
              // symbol carries a different uuid and is refused.
              if (same_text(key, "symbol-uuid")) symbol_uuid = same_text(value, owner);
            }
            ok = ok && primitive && object_type && symbol_uuid;
            if (!ok) {
              return breach("invalid_symbol_pin_attrs", op_path(p, k) + ".extra_attrs",
                            "pin block metadata must use the closed symbol-pin vocabulary");
            }
            open = true;
            // The position is kept so that the end marker can tell an empty block from a filled
            // one.
            start = k;
            return {};
          } else if constexpr (std::is_same_v<T, plot::SchematicSymbolEndBlockOperation>) {
            if (!open) return refuse("invalid_symbol_pin_block", "pin block end must follow a matching start");
            // With a start at index 4, an end at 5 encloses nothing and is refused, while an end
            // at 6 encloses one operation and passes.
            if (k == start + 1) return refuse("invalid_symbol_pin_block", "pin blocks must contain at least one operation");
            open = false;
            return {};
          } else {
            return refuse("invalid_symbol_operation", "placed symbols do not admit images or pad flashes");
          }
        },
        op);
    if (!r) return r;
  }
  // Catches a start marker without an end. The loop alone cannot see this, since no later
  // operation exists to report it.
  if (open) {
    return breach("invalid_symbol_pin_block", p + ".operations", "pin block must terminate before the record ends");
  }
  return {};
}

Result check_symbol_instance_record(const SchematicSymbolInstancePlotRecord& r, const Path& p) {
  // The object id is the library id when there is one and falls back to the symbol's own uuid
  // otherwise.
  const std::string_view expected_id = r.lib_id.empty() ? r.uuid : r.lib_id;
  // Mirror may be absent, "x" or "y"; another value, including an empty text, is refused.
  if (!same_text(r.kind, "symbol_instance") || !same_text(r.object_id, expected_id) || !std::isfinite(r.at_angle_deg) ||
      (r.mirror && *r.mirror != "x" && *r.mirror != "y")) {
    return breach("invalid_symbol_instance", p, "placed-symbol identity, angle, and mirror must be canonical");
  }
  return check_placed_symbol_operations(r.operations, r.uuid, r.operation_count, p);
}

Result check_symbol_overplot_record(const SchematicSymbolOverplotPlotRecord& r, const Path& p) {
  const std::string_view expected_id = r.lib_id.empty() ? r.source_symbol_uuid : r.lib_id;
  constexpr std::string_view kSuffix = ":overplot";
  // With the length equal to the sum of both parts, a matching start and end prove that uuid is
  // exactly the source uuid plus the suffix, without building that string. For a source "ab", the
  // only match is "ab:overplot", 11 characters long.
  const bool linked = r.uuid.size() == r.source_symbol_uuid.size() + kSuffix.size() &&
                      r.uuid.starts_with(r.source_symbol_uuid) && r.uuid.ends_with(kSuffix);
  if (!same_text(r.kind, "symbol_overplot") || !linked || !same_text(r.object_id, expected_id)) {
    return breach("invalid_symbol_overplot", p, "symbol overplot identity must remain linked to its source symbol");
  }
  // The owner is the source symbol's uuid, not the overplot's own, so pin blocks in an overplot
  // still name the symbol they came from.
  return check_placed_symbol_operations(r.operations, r.source_symbol_uuid, r.operation_count, p);
}

// ---- sheets and sheet pins ----

using SheetStart = plot::SchematicSheetStartBlockOperation;
using SheetEnd = plot::SchematicSheetEndBlockOperation;

// The rectangle must run from the sheet's position to position plus size, in that corner order.
// Also used for the background when the sheet is transparent.
Result check_sheet_outline(const RectOperation& r, const SchematicSheetPlotRecord& s, const Path& path) {
  if (r.x1 == s.at_x_nm && r.y1 == s.at_y_nm && r.x2 == s.at_x_nm + s.size_x_nm && r.y2 == s.at_y_nm + s.size_y_nm &&
      r.fill == Fill::NoFill && r.width_nm >= 0 && r.corner_radius_nm == 0 && !r.layer && canonical(r.stroke_color) &&
      !r.fill_color && r.line_style) {
    return {};
  }
  return breach("invalid_sheet_outline", path, "sheet outline geometry and layerless style must be canonical");
}

// Compares field by field and leaves out the index, because the two passes stand at positions 0
// and 1 and must carry different indices.
bool rect_passes_equal(const RectOperation& a, const RectOperation& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.fill == b.fill && a.width_nm == b.width_nm &&
         a.corner_radius_nm == b.corner_radius_nm && a.layer == b.layer && a.stroke_color == b.stroke_color &&
         a.fill_color == b.fill_color && a.line_style == b.line_style;
}

// Checks one stroke of the marker alone. That the two strokes cross in one box is tested in
// check_sheet_record.
Result check_sheet_dnp_marker(const ThickSegmentOperation& m, const Path& path) {
  if (!m.layer && is_pad_free(m) && m.width_nm == 457200 && equals(m.stroke_color, "#DC090DD9")) return {};
  return breach("invalid_sheet_dnp_marker", path, "sheet DNP marker must be the canonical layerless segment");
}

// These five shapes are drawn with an outline beside the text, and a pin with one of them must
// have that polygon.
bool is_decorated_pin_shape(std::string_view s) {
  return s == "input" || s == "output" || s == "bidirectional" || s == "tri_state" || s == "passive";
}
// Adds four shapes that are valid in the metadata but must come without a polygon.
bool is_pin_shape(std::string_view s) {
  return is_decorated_pin_shape(s) || s == "dot" || s == "round" || s == "diamond" || s == "rectangle";
}

// Handles pins in both forms. attrs is null for a bare text and polygon pair; then the shape is
// unknown and the metadata rules are skipped.
Result check_sheet_pin(const TextOperation& text, const PlotPolyOperation* decoration,
                       const json::MemberTextMap* attrs, const SchematicSheetPlotRecord& sheet, const Path& q) {
  if (auto c = check_annotation(text, q.with(".text")); !c) return c;
  if (text.multiline) {
    return breach("invalid_sheet_pin_text", q + ".text", "sheet pin text must remain a single plotter text operation");
  }
  std::string_view shape;
  if (attrs) {
    // Must stay in sorted order, because the attributes are sorted and then compared position by
    // position. A new key has to be inserted in its sorted place and the numbered reads below
    // shifted to match.
    static constexpr std::array<std::string_view, 8> kKeys = {"object-type", "pin",        "pin-name",   "primitive",
                                                              "shape",       "sheet-file", "sheet-name", "sheet-uuid"};
    // In key order, the eight keys stand in kKeys' order.
    bool ok = attrs->size() == kKeys.size();
    // Sorting is done just when the count is right. The count also keeps e[i] in range, and equal
    // counts plus matching positions leave no room for extra keys.
    const json::OrderedTextMap ordered = ok ? attrs->sorted() : json::OrderedTextMap();
    const auto& e = ordered.entries();
    for (std::size_t i = 0; ok && i < kKeys.size(); ++i) ok = e[i].first == kKeys[i];
    if (ok) {
      const std::string_view object_type = e[0].second, pin = e[1].second, pin_name = e[2].second;
      const std::string_view primitive = e[3].second, sheet_file = e[5].second, sheet_name = e[6].second;
      const std::string_view sheet_uuid = e[7].second;
      shape = e[4].second;
      // Links the pin to its sheet by uuid, name and file. The pin name must equal pin and, once
      // its slashes are unescaped, the plotted text.
      ok = same_text(primitive, "sheet-entry") && same_text(object_type, "sheet-pin") &&
           same_text(sheet_uuid, sheet.uuid) && same_text(sheet_name, sheet.sheet_name) &&
           same_text(sheet_file, sheet.sheet_file) && same_text(pin, pin_name) && is_pin_shape(shape) &&
           unescapes_to(pin_name, text.text);
    }
    if (!ok) {
      return breach("invalid_sheet_pin_attrs", q + ".extra_attrs", "sheet-pin metadata must use the exact linked vocabulary");
    }
    // Both directions are refused: an outline on a shape such as "dot", and a missing outline on a
    // shape such as "input".
    if ((decoration != nullptr) != is_decorated_pin_shape(shape)) {
      return breach("invalid_sheet_pin_decoration", q + ".decoration", "sheet-pin decoration presence must match its shape");
    }
  }
  if (!decoration) return {};
  const PlotPolyOperation& d = *decoration;
  // Pins on a sheet marked dnp must be drawn in the first colour, pins on other sheets in the
  // second.
  const std::string_view color = sheet.dnp ? "#949391FF" : "#006464FF";
  bool points_ok = is_closed(d.points);
  // Without metadata the shape cannot be known, so both possible point counts are accepted. With
  // it, input and output need 6 points and the remaining outlined shapes 5, each counting the
  // closing point.
  if (!attrs) {
    points_ok = points_ok && (d.points.size() == 5 || d.points.size() == 6);
  } else {
    points_ok = points_ok && d.points.size() == ((shape == "input" || shape == "output") ? 6u : 5u);
  }
  // The outline must be exactly as thick as the pin's text strokes, so its width depends on the
  // pin and not on a fixed number.
  if (!points_ok || d.layer || d.fill != Fill::NoFill || d.width_nm != text.pen_width_nm ||
      !equals(d.stroke_color, color) || d.fill_color || d.line_style) {
    return breach("invalid_sheet_pin_decoration", q + ".decoration",
                  "sheet-pin decoration must be the canonical closed layerless outline");
  }
  return {};
}

// Walks the operations between the two body passes and the optional end markers. The b argument is
// where the body stops, exclusive. Pins come first, and once a property has been seen a further
// pin is refused.
Result check_sheet_body(const SchematicSheetPlotRecord& s, std::size_t b, const Path& p) {
  const auto& ops = s.operations;
  bool property_seen = false;
  std::size_t k = 2;
  while (k < b) {
    const Path w = op_path(p, k);
    const auto* text = std::get_if<TextOperation>(&ops[k]);
    // The look-ahead stops at b, so the end markers are never taken for part of a pin.
    const auto* next_poly = k + 1 < b ? std::get_if<PlotPolyOperation>(&ops[k + 1]) : nullptr;
    // A polygon right after the text is what marks a bare pin. Text without one is read as a
    // property, so an undecorated pin can be expressed only inside a block.
    if (text && next_poly) {
      if (property_seen) return breach("invalid_sheet_pin_order", w, "sheet pins must precede visible properties");
      if (auto c = check_sheet_pin(*text, next_poly, nullptr, s, w); !c) return c;
      k += 2;
    } else if (text) {
      if (auto c = check_annotation(*text, w); !c) return c;
      if (text->multiline) {
        return breach("invalid_sheet_property_text", w, "sheet properties are single plotter text operations");
      }
      property_seen = true;
      k += 1;
    } else if (const auto* start = std::get_if<SheetStart>(&ops[k])) {
      // The shortest block is start, text and end, so k + 2 must still lie in the body before
      // ops[k + 2] is read.
      const TextOperation* pin = k + 2 < b ? std::get_if<TextOperation>(&ops[k + 1]) : nullptr;
      const PlotPolyOperation* decoration = nullptr;
      std::size_t end = 0;
      if (pin && std::holds_alternative<SheetEnd>(ops[k + 2])) {
        // Two layouts are accepted: start, text, end takes three operations, and start, text,
        // polygon, end takes four. The end index then tells the loop where to continue.
        end = k + 2;
      } else if (pin && k + 3 < b && std::holds_alternative<PlotPolyOperation>(ops[k + 2]) &&
                 std::holds_alternative<SheetEnd>(ops[k + 3])) {
        decoration = std::get_if<PlotPolyOperation>(&ops[k + 2]);
        end = k + 3;
      } else {
        return breach("invalid_sheet_pin_block", w, "sheet-pin block must contain Text, optional decoration, and EndBlock");
      }
      // The label, data_uuid and object_id must be one and the same nonempty text. Symbol pin
      // blocks are looser and do not need object_id to match.
      if (property_seen || start->label.empty() || start->label != start->data_uuid ||
          start->label != start->object_id || start->data_ref != "sheet_pin") {
        return breach("invalid_sheet_pin_block", w,
                      "sheet-pin ownership must be nonempty, linked, and precede properties");
      }
      if (auto c = check_sheet_pin(*pin, decoration, &start->extra_attrs, s, w); !c) return c;
      k = end + 1;
    } else {
      return breach("invalid_sheet_operation", w, "sheet body admits only pin groups followed by property text");
    }
  }
  return {};
}

// Checks a sheet from the outside in: record fields, operation kinds and indices, the two body
// passes, the end markers, and then the pins and properties between them.
Result check_sheet_record(const SchematicSheetPlotRecord& s, const Path& p) {
  const auto& ops = s.operations;
  if (!same_text(s.kind, "sheet") || !same_text(s.object_id, s.sheet_name) || s.size_x_nm <= 0 || s.size_y_nm <= 0 ||
      s.operation_count != ops.size()) {
    return breach("invalid_sheet_record", p, "hierarchical-sheet identity, size, and operation count must be canonical");
  }
  // Runs over the whole list first, so the later steps can work by position and type without
  // testing kind and index again.
  for (std::size_t k = 0; k < ops.size(); ++k) {
    if (index_of(ops[k]) != k || !kind_is_literal(ops[k])) {
      return breach("invalid_schematic_operation", op_path(p, k),
                    "sheet operation kind and local index must match its structural variant");
    }
  }
  const auto* background = ops.size() >= 2 ? std::get_if<RectOperation>(&ops[0]) : nullptr;
  const auto* outline = ops.size() >= 2 ? std::get_if<RectOperation>(&ops[1]) : nullptr;
  if (!background || !outline) {
    return breach("invalid_sheet_record", p + ".operations", "hierarchical sheet must begin with its two body passes");
  }
  // The outline is checked before the background because the transparent case compares the
  // background with an outline already known to be right.
  if (auto c = check_sheet_outline(*outline, s, op_path(p, 1)); !c) return c;
  // An opaque sheet has a solid fill of zero width with no line style. A transparent one has no
  // fill, so its first pass must repeat the outline.
  if (background->fill == Fill::FilledShape) {
    const RectOperation& r = *background;
    if (r.x1 != s.at_x_nm || r.y1 != s.at_y_nm || r.x2 != s.at_x_nm + s.size_x_nm || r.y2 != s.at_y_nm + s.size_y_nm ||
        r.width_nm != 0 || r.corner_radius_nm != 0 || r.layer || !canonical(r.stroke_color) ||
        r.fill_color != r.stroke_color || r.line_style) {
      return breach("invalid_sheet_background", op_path(p, 0),
                    "opaque sheet background must be the canonical undashed fill pass");
    }
  } else {
    if (auto c = check_sheet_outline(*background, s, op_path(p, 0)); !c) return c;
    if (!rect_passes_equal(*background, *outline)) {
      return breach("invalid_sheet_outline_pair", p + ".operations[..2]",
                    "transparent sheets must retain two identical outline passes");
    }
  }
  const std::size_t markers = s.dnp ? 2 : 0;
  // Without this a dnp sheet with two or three operations would have markers that overlap its body
  // passes, and b below would fall under 2.
  if (ops.size() < markers + 2) {
    return breach("invalid_sheet_dnp_marker", p + ".operations", "DNP sheet must retain its body before terminal markers");
  }
  // First index after the body. For a dnp sheet with 9 operations b is 7, so the body is 2 to 6
  // and the markers are 7 and 8.
  const std::size_t b = ops.size() - markers;
  if (s.dnp) {
    const auto* a = std::get_if<ThickSegmentOperation>(&ops[b]);
    const auto* c = std::get_if<ThickSegmentOperation>(&ops[b + 1]);
    if (!a || !c) {
      return breach("invalid_sheet_dnp_marker", op_path(p, b), "DNP sheet must end with two marker segments");
    }
    if (auto r = check_sheet_dnp_marker(*a, op_path(p, b)); !r) return r;
    if (auto r = check_sheet_dnp_marker(*c, op_path(p, b + 1)); !r) return r;
    // The strokes must cross within the same box and both run from the same start height. If the
    // first goes (0,0) to (4,3), the second must go (4,0) to (0,3).
    if (a->start_x != c->end_x || a->end_x != c->start_x || a->start_y != c->start_y || a->end_y != c->end_y) {
      return breach("invalid_sheet_dnp_geometry", op_path(p, b), "DNP marker segments must be opposite diagonals of one box");
    }
  }
  return check_sheet_body(s, b, p);
}

// ---- the document ----

struct FoundationView {
  // The texts are views into the record, so a FoundationView must not outlive the record it was
  // made from.
  std::string_view kind;
  std::string_view object_id;
  std::string_view uuid;
  std::uint32_t operation_count = 0;
  // Null in a default view. The shared checks dereference it, so a view must come from
  // foundation_record_view before it gets that far.
  const plot::PlotterOperationList* operations = nullptr;
  std::optional<std::string_view> label_text;  // labels pair object_id with their text
  // When false, the object_id and uuid comparison is skipped and just the kind is checked.
  bool has_identity_pair = true;
};

template <class Record>
FoundationView foundation_record_view(const Record& r) {
  // The values are matched to the fields by position, so this list must follow the field order of
  // FoundationView.
  FoundationView v{r.kind, r.object_id, r.uuid, r.operation_count, &r.operations, std::nullopt, true};
  if constexpr (std::is_same_v<Record, SchematicLabelPlotRecord> ||
                std::is_same_v<Record, SchematicGlobalLabelPlotRecord> ||
                std::is_same_v<Record, SchematicHierarchicalLabelPlotRecord>) {
    v.label_text = r.text;
  }
  // Netclass flags are the one family exempted from the rule that object_id equals uuid.
  if constexpr (std::is_same_v<Record, SchematicNetclassFlagPlotRecord>) v.has_identity_pair = false;
  return v;
}

Result check_foundation_family(const SchematicPlotRecord& record, const SchematicPlotDocumentA0& d,
                               const Path& p) {
  // Picks the check by record type at compile time. A type without a branch ends in the final else
  // and passes with just the shared checks, so a new family needs its own branch here.
  return std::visit(
      [&](const auto& r) -> Result {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, SchematicSheetHeaderPlotRecord>) return check_sheet_header_record(r, d.canvas, p);
        else if constexpr (std::is_same_v<R, SchematicWirePlotRecord> || std::is_same_v<R, SchematicBusPlotRecord>)
          return check_connectivity_record(r.operations, false, p);
        else if constexpr (std::is_same_v<R, SchematicBusEntryPlotRecord>) return check_connectivity_record(r.operations, true, p);
        else if constexpr (std::is_same_v<R, SchematicJunctionPlotRecord>) return check_junction_record(r, p);
        else if constexpr (std::is_same_v<R, SchematicNoConnectPlotRecord>) return check_no_connect_record(r, p);
        else if constexpr (std::is_same_v<R, SchematicLabelPlotRecord>)
          return check_label_record(r.operations, r.text, std::nullopt, false, p);
        else if constexpr (std::is_same_v<R, SchematicGlobalLabelPlotRecord>)
          return check_label_record(r.operations, r.text, r.shape, true, p);
        else if constexpr (std::is_same_v<R, SchematicHierarchicalLabelPlotRecord>)
          return check_label_record(r.operations, r.text, r.shape, false, p);
        else if constexpr (std::is_same_v<R, SchematicNetclassFlagPlotRecord>) return check_netclass_flag_record(r, p);
        else if constexpr (std::is_same_v<R, SchematicTextPlotRecord>) return check_text_record(r, p);
        else if constexpr (std::is_same_v<R, SchematicTextBoxPlotRecord>) return check_text_box_record(r.operations, p);
        else if constexpr (std::is_same_v<R, SchematicGraphicPolylinePlotRecord>)
          return check_graphic_record(r.operations, GraphicKind::Polyline, false, p);
        else if constexpr (std::is_same_v<R, SchematicGraphicArcPlotRecord>)
          return check_graphic_record(r.operations, GraphicKind::Arc, false, p);
        else if constexpr (std::is_same_v<R, SchematicGraphicCirclePlotRecord>)
          return check_graphic_record(r.operations, GraphicKind::Circle, false, p);
        else if constexpr (std::is_same_v<R, SchematicGraphicRectanglePlotRecord>)
          return check_graphic_record(r.operations, GraphicKind::Rectangle, false, p);
        else if constexpr (std::is_same_v<R, SchematicGraphicBezierPlotRecord>) return check_graphic_bezier_record(r.operations, p);
        else if constexpr (std::is_same_v<R, SchematicRuleAreaPlotRecord>) return check_rule_area_record(r, p);
        else if constexpr (std::is_same_v<R, SchematicImagePlotRecord>) return check_image_record(r, d, p);
        else if constexpr (std::is_same_v<R, SchematicTablePlotRecord>) return check_table_record(r, p);
        else return {};
      },
      record);
}

// Applies the rules shared by these families, namely identity, operation count, kinds and indices,
// and then hands over to the family check, which can rely on them.
Result check_foundation_record(const SchematicPlotRecord& record, std::size_t rank, const SchematicPlotDocumentA0& d,
                               const Path& p) {
  const FoundationView v = std::visit(
      [](const auto& r) -> FoundationView {
        // Sheets and symbols have other operation lists and would give an empty view. The document
        // loop sends those records to their own checks, so they do not reach this function.
        if constexpr (std::is_same_v<std::decay_t<decltype(r.operations)>, plot::PlotterOperationList>) {
          return foundation_record_view(r);
        } else {
          return {};
        }
      },
      record);
  // The rank is the record's variant index, so kSchematicRecordKinds must list its words in the
  // order of the variant's alternatives.
  bool identity = same_text(v.kind, kSchematicRecordKinds[rank]);
  // Labels are identified by their text and not by their uuid, so the two rules exclude each
  // other.
  if (v.label_text) {
    identity = identity && same_text(v.object_id, *v.label_text);
  } else if (v.has_identity_pair) {
    identity = identity && same_text(v.object_id, v.uuid);
  }
  if (!identity) {
    return breach("invalid_schematic_record_identity", p, "foundation record object_id must equal uuid");
  }
  const auto& ops = *v.operations;
  if (v.operation_count != ops.size()) {
    return breach("operation_count_mismatch", p + ".operation_count",
                  "operation_count must equal the operation array length");
  }
  for (std::size_t j = 0; j < ops.size(); ++j) {
    if (!kind_is_literal(ops[j])) {
      return breach("invalid_schematic_operation", op_path(p, j) + ".kind",
                    "operation kind must match its structural variant");
    }
    // Indices count from 0 within the record. They must match the position, so removing or moving
    // an operation means renumbering the ones after it.
    if (index_of(ops[j]) != j) {
      return breach("operation_index_mismatch", op_path(p, j) + ".index",
                    "operation index must equal its record-local position");
    }
  }
  return check_foundation_family(record, d, p);
}

std::size_t operations_length(const SchematicPlotRecord& record) {
  return std::visit([](const auto& r) { return r.operations.size(); }, record);
}

}  // namespace

// Accepts '#' and exactly eight uppercase hex digits, such as "#840000FF". Lowercase digits and
// short forms like "#FFF" fail, which leaves one spelling per colour and lets other checks compare
// colours as text.
bool is_canonical_rgba_color(std::string_view text) {
  // The lookup table is built at compile time. Indexing through unsigned char keeps bytes above
  // 127 from becoming negative indices.
  static constexpr auto kUpperHex = [] {
    std::array<bool, 256> t{};
    for (char c : std::string_view("0123456789ABCDEF")) t[static_cast<unsigned char>(c)] = true;
    return t;
  }();
  if (text.size() != 9 || text[0] != '#') return false;
  bool ok = true;
  // Combines all eight results without leaving early. The length test above guarantees that
  // indices 1 to 8 exist.
  for (std::size_t i = 1; i < 9; ++i) ok &= kUpperHex[static_cast<unsigned char>(text[i])];
  return ok;
}

// Makes the annotation rule available outside this file with the same predicate, code and message,
// so both routes agree. The path comes as finished text here and is moved into the error.
std::expected<void, ContractError> check_annotation_text(const plot::TextOperation& t, std::string path) {
  if (is_annotation_text(t)) return {};
  return breach("invalid_annotation_text", std::move(path), kAnnotationMessage);
}

std::string_view schematic_image_format_name(SchematicImageFormat format) {
  // The enum value is used directly as an index, so the word list must follow the order of the
  // enumerators.
  return json::EnumWords<SchematicImageFormat>::words[static_cast<std::size_t>(format)];
}

// Stops at the first failure and returns it, so the order of the checks decides which error a
// document with several problems reports.
std::expected<void, ContractError> validate_schematic_plot_document(const SchematicPlotDocumentA0& d) {
  if (!plot_contract::has_identity(d.schema, d.source_kind, d.coordinate_space, "SCH")) {
    return breach("unsupported_contract", "$", "schematic plot document identity and coordinate space must match a0");
  }
  // Tested before the loop, so an empty document gets this error too. The short circuit protects
  // the read of records[0].
  if (d.records.empty() || schematic_record_kind(d.records[0]) != SchematicRecordKind::SheetHeader) {
    return breach("missing_sheet_header", "$.records[0]", "the first schematic record must be the unique sheet header");
  }
  std::size_t previous = 0;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < d.records.size(); ++i) {
    const SchematicPlotRecord& record = d.records[i];
    // Asks for a record some steps ahead to be loaded early. It does not affect the result, and
    // the bound keeps the access inside the list.
    if (i + plot_contract::kPrefetchDistance < d.records.size()) {
      plot_contract::prefetch_record(d.records[i + plot_contract::kPrefetchDistance]);
    }
    const std::size_t rank = record.index();
    const Path p(i);
    // Ranks may repeat but not fall: 0, 1, 1, 3 passes, while 0, 3, 1 fails at the third record.
    // The second condition rejects another header right after the first, which the falling test
    // alone would let through.
    if (rank < previous || (rank == 0 && i != 0)) {
      return breach("invalid_schematic_record_order", p,
                    "schematic foundation records must remain in canonical family order");
    }
    Result r;
    // Symbols, overplots and sheets have their own operation lists and identity rules, so they are
    // taken out before the shared record check.
    if (const auto* s = std::get_if<SchematicSymbolInstancePlotRecord>(&record)) {
      r = check_symbol_instance_record(*s, p);
    } else if (const auto* o = std::get_if<SchematicSymbolOverplotPlotRecord>(&record)) {
      r = check_symbol_overplot_record(*o, p);
    } else if (const auto* sheet = std::get_if<SchematicSheetPlotRecord>(&record)) {
      r = check_sheet_record(*sheet, p);
    } else {
      r = check_foundation_record(record, rank, d, p);
    }
    if (!r) return r;
    // Added after the record passed. The sum saturates instead of wrapping, so an overflow cannot
    // come round to a matching total.
    total = plot_contract::saturating_add(total, operations_length(record));
    previous = rank;
  }
  return plot_contract::check_total_operations(d.total_operations, total);
}

std::expected<void, ContractError> check_schematic_viewport(const SchematicPlotDocumentA0& d,
                                                           const NativeSvgViewport& v) {
  // The canvas sizes must be tested as nonnegative before the casts, because a negative value
  // would turn into a very large unsigned number. The viewport must start at the origin and match
  // the canvas exactly.
  if (v.min_x_nm == 0 && v.min_y_nm == 0 && d.canvas.width_nm >= 0 && d.canvas.height_nm >= 0 &&
      v.width_nm == static_cast<std::uint64_t>(d.canvas.width_nm) &&
      v.height_nm == static_cast<std::uint64_t>(d.canvas.height_nm)) {
    return {};
  }
  return std::unexpected(viewport_mismatch_error());
}

}  // namespace sarvel
