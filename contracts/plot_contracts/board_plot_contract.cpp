// The board contract's checks: text render caches, declared layers, the rules of each record
// kind, then embedded footprints with their children and three-operation pad blocks.
#include "contracts/plot_contracts/board_plot_contract.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <tuple>

namespace sarvel {
namespace {

using namespace plot_contract;
using json::BoardFootprintDataRef;
using json::BoardFootprintLayerRole;
using json::PlotterApertureRole;
using json::PlotterDrillRole;

using Void = std::expected<void, ContractError>;
using Counts = std::expected<std::pair<std::uint32_t, std::size_t>, ContractError>;

// The code for breaches in ordinary board records and their texts. Embedded footprints use the
// code below, while document identity and record order have codes of their own in
// validate_board_plot_document.
constexpr std::string_view kInvalidOperation = "invalid_board_operation";
constexpr std::string_view kInvalidFootprint = "invalid_board_footprint";

// Yields a std::unexpected, which converts to Void, so a check can return the breach directly.
std::unexpected<ContractError> bad_operation(std::string path, std::string_view message) {
  return breach(kInvalidOperation, std::move(path), message);
}
std::unexpected<ContractError> bad_footprint(std::string path, std::string_view message) {
  return breach(kInvalidFootprint, std::move(path), message);
}
// Names the whole list, for breaches about how many operations a record has or how they are
// arranged, where no single index is to blame.
std::string operations_path(std::size_t record) { return record_path(record) + ".operations"; }

// Not the opposite of has_all_pad_sizes: with just one of the three values set both tests are
// false, so a partial set fails whichever of them a rule asks for.
template <class Op>
bool has_no_pad_sizes(const Op& op) {
  return !op.mask_margin_nm && !op.pad_size_x_nm && !op.pad_size_y_nm;
}
template <class Op>
bool has_all_pad_sizes(const Op& op) {
  return op.mask_margin_nm && op.pad_size_x_nm && op.pad_size_y_nm;
}

// A segment of plain geometry: no layer, layers, role, mask, sizes or colour.
bool is_layerless_segment(const plot::ThickSegmentOperation& s) {
  return !s.layer && s.layers.empty() && !s.role && has_no_pad_sizes(s) && !s.stroke_color;
}

// ---- texts and their caches ----

// The cache agreement both text rules share; the board form also compares
// the cached angle in strict mode, the footprint form asks it be finite.
bool cache_agrees(const plot::TextOperation& t, json::TextRenderCacheCoordinateSpace space, bool compare_angle) {
  // Precondition: the text has a render cache, since it is dereferenced at once. Both callers
  // return earlier for a text without one.
  const plot::TextRenderCache& c = *t.render_cache();
  if (!same_text(c.schema, "vodur.render_cache.v1") || !same_text(c.unit, "nm") || c.coordinate_space != space) return false;
  // Source and exactness are optional on the text, and an empty optional differs from every value,
  // so a missing key fails here just as a different one does.
  if (c.source != t.render_cache_source || c.exact != t.render_cache_exact || !same_text(c.text, t.text)) return false;
  // Presence counts as well as value: a cache marked knockout beside a text without the key does
  // not agree.
  if (c.knockout != t.knockout) return false;
  // NaN fails either way, as it equals nothing and is not finite. Without compare_angle the cached
  // angle may differ from the text's: a cache at 0 with orient_deg 90 passes this line.
  if (compare_angle ? !(c.angle == t.orient_deg) : !std::isfinite(c.angle)) return false;
  // The sizes must be compared first: cache_polygons_agree indexes the text's polygons by the
  // cache's count and would run past their end if there were fewer.
  return c.polygons.size() == t.render_cache_polygons().size() && cache_polygons_agree(c.polygons, t.render_cache_polygons());
}

// The three cache keys all present or all absent, with polygons exactly then.
bool cache_keys_together(const plot::TextOperation& t) {
  bool cached = t.render_cache().has_value();
  // Each part must match `cached`. For the polygons the test is turned round: a cache with an
  // empty polygon list gives true != true, which is false and fails, and so does a filled list
  // without a cache.
  return t.render_cache_source.has_value() == cached && t.render_cache_exact.has_value() == cached &&
         t.render_cache_polygons().empty() != cached;
}

bool footprint_text_is_coherent(const plot::TextOperation& t) {
  // The optional markers are tested for presence, so even an explicit false for mirror,
  // polyline_per_segment or text_as_polygons is refused. Knockout is looser: absent or true
  // passes, and value_or(true) leaves just an explicit false to fail.
  if (t.context() || t.mirror || t.polyline_per_segment || t.text_as_polygons || !t.knockout.value_or(true)) return false;
  if (!cache_keys_together(t)) return false;
  // Without a cache a knockout marker has nothing to apply to and is refused; the orientation
  // still has to be finite.
  if (!t.render_cache()) return !t.knockout && std::isfinite(t.orient_deg);
  // The cached angle need not equal the text's orientation here; each must be finite by itself.
  return cache_agrees(t, json::TextRenderCacheCoordinateSpace::FootprintLocal, false) && std::isfinite(t.orient_deg);
}

// The board text rules, for the text of any board record.
Void check_text(const plot::TextOperation* t, const OperationPath& at, bool strict) {
  // A null `t` means the operation was not a text at all, which is how check_board_text_operation
  // passes on a failed get_if. It is reported as a wrong kind.
  if (!t || !same_text(t->kind, "Text")) return bad_operation(at.text(), "board text operation kind must be Text");
  if (t->context()) return bad_operation(at.text(".context"), "board text does not emit operation context");
  // value_or(true) lets an absent marker pass like a true one, so what fails is a marker written
  // out as false.
  if (!t->knockout.value_or(true) || !t->mirror.value_or(true) || !t->polyline_per_segment.value_or(true) ||
      !t->text_as_polygons.value_or(true)) {
    return bad_operation(at.text(), "text marker keys are present only when true");
  }
  // Each side is a bool, and they must be equal: with a face set the key must be absent, with an
  // empty face it must be present.
  if (t->text_as_polygons.has_value() != t->font_face.empty()) {
    return bad_operation(at.text(), "text_as_polygons appears exactly when no font face is set");
  }
  if (!cache_keys_together(*t)) return bad_operation(at.text(), "render-cache keys must appear together");
  if (!t->render_cache()) {
    // Past the check above, no cache means that the source, exact and polygon keys are absent too,
    // so knockout is the last thing that could contradict a plain text.
    if (t->knockout) return bad_operation(at.text(), "knockout text operations require a restructured render cache");
    return {};
  }
  // `strict` becomes compare_angle: strict callers need the cached angle to equal orient_deg, the
  // others need it to be finite.
  if (!cache_agrees(*t, json::TextRenderCacheCoordinateSpace::Board, strict)) {
    return bad_operation(at.text(), "render-cache payload must agree with text, angle, markers, polygons, and identities");
  }
  return {};
}

// ---- declared layers ----

// Byte order of texts as std::string_view has it, in place for the short
// layer names.
bool text_less(std::string_view a, std::string_view b) {
  // Finds the first differing byte within the shared length. If there is none, the shorter text
  // sorts first, so "F.Cu" comes before "F.Cu2".
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t k = 0; k < n; ++k) {
    // Compared as unsigned bytes because char may be signed: the byte 0xC3 would then be negative
    // and sort before the ASCII letters. The order check and the binary search below both rely on
    // this one order.
    if (a[k] != b[k]) return static_cast<unsigned char>(a[k]) < static_cast<unsigned char>(b[k]);
  }
  return a.size() < b.size();
}

// Looks for a neighbouring pair that is not in rising order. Equal neighbours count as such a
// pair, so this rules out duplicates along with disorder: B.Cu, F.Cu passes, F.Cu, F.Cu fails. An
// empty list fails too.
bool strictly_ascending(const BoardTextList& layers) {
  return !layers.empty() && std::adjacent_find(layers.begin(), layers.end(), [](std::string_view a, std::string_view b) {
                              return !text_less(a, b);
                            }) == layers.end();
}
bool declared(const BoardTextList& layers, const std::optional<std::string_view>& layer) {
  // An operation without a layer is never on a declared one, so callers need no separate presence
  // check.
  if (!layer) return false;
  // Records declare a few layers: equality beats ordering there.
  if (layers.size() <= 8) {
    return std::any_of(layers.begin(), layers.end(), [&](std::string_view l) { return same_text(l, *layer); });
  }
  // Precondition for lists of more than eight: sorted by text_less. The table and dimension checks
  // establish it with strictly_ascending before they look up any operation's layer.
  return std::binary_search(layers.begin(), layers.end(), *layer, text_less);
}

// ---- the record kinds ----

Void check_graphic(const BoardGraphicPlotRecord& r, std::size_t i) {
  // Stops at the first operation that breaks the rule and names it in the path; a record without
  // operations passes.
  for (std::size_t j = 0; j < r.operations.size(); ++j) {
    bool ok = std::visit(
        [](const auto& o) {
          using T = std::decay_t<decltype(o)>;
          // Segments and circles can also carry drill or aperture data such as roles and pad
          // sizes, so they get fuller tests than the plain shapes in the next branch.
          if constexpr (std::is_same_v<T, plot::ThickSegmentOperation>) {
            return is_layerless_segment(o);
          } else if constexpr (std::is_same_v<T, plot::ArcThreePointOperation> ||
                               std::is_same_v<T, plot::RectOperation> || std::is_same_v<T, plot::PlotPolyOperation> ||
                               std::is_same_v<T, plot::BezierCurveOperation>) {
            return is_layer_free(o);
          } else if constexpr (std::is_same_v<T, plot::CircleOperation>) {
            return !o.layer && !o.layers && !o.role && has_no_pad_sizes(o);
          } else {
            // Any other alternative, such as text or a pad flash, is refused whatever it holds.
            return false;
          }
        },
        r.operations[j]);
    if (!ok) {
      return bad_operation(OperationPath{i, j}.text(), "board graphic records accept only layerless graphic-state geometry");
    }
  }
  return {};
}

Void check_track_segment(const TrackSegmentPlotRecord& r, std::size_t i) {
  // The count is tested before element 0 is touched, so an empty list gives null and falls through
  // to the breach, as does a lone operation of another kind.
  const auto* s = r.operations.size() == 1 ? std::get_if<plot::ThickSegmentOperation>(&r.operations[0]) : nullptr;
  if (s && is_layerless_segment(*s)) return {};
  return bad_operation(operations_path(i), "track segment records carry exactly one layerless thick segment");
}

Void check_track_arc(const TrackArcPlotRecord& r, std::size_t i) {
  // Null unless the one operation is a three-point arc, so a wrong count and a wrong kind end in
  // the same breach.
  const auto* a = r.operations.size() == 1 ? std::get_if<plot::ArcThreePointOperation>(&r.operations[0]) : nullptr;
  if (a && !a->layer) return {};
  return bad_operation(operations_path(i), "track arc records carry exactly one layerless three-point arc");
}

bool is_via_flash(const plot::PlotterOperation& op, PlotterApertureRole role) {
  const auto* f = std::get_if<plot::FlashPadCircleOperation>(&op);
  // A mask margin is refused here, whereas a footprint pad's circular flash must have one; see
  // check_pad_flash.
  return f && f->role == role && !f->mask_margin_nm;
}
bool is_via_hole(const plot::PlotterOperation& op, PlotterDrillRole role) {
  const auto* c = std::get_if<plot::CircleOperation>(&op);
  // The role separates the copper drill from the mask drill; the rest of the shape rule is the
  // same for both.
  return c && c->role == role && !c->layer && has_no_pad_sizes(*c);
}

// aperture? drill (opening mask-drill)*
Void check_via(const ViaPlotRecord& r, std::size_t i) {
  const auto& ops = r.operations;
  std::size_t j = 0;
  // The aperture is optional, so `j` moves on only if there is one. The drill is then expected at
  // 1, or at 0 without an aperture.
  if (j < ops.size() && is_via_flash(ops[j], PlotterApertureRole::ViaAperture)) ++j;
  bool ok = j < ops.size() && is_via_hole(ops[j], PlotterDrillRole::ViaDrill);
  // The leading ++j steps over the drill, then each turn takes a pair. For aperture, drill,
  // opening, mask drill, the drill is at 1, the loop reads 2 and 3 and stops at 4. When the drill
  // was missing, `ok` ends the loop before anything is read.
  for (++j; ok && j < ops.size(); j += 2) {
    // The bounds test comes first, so an opening without a drill after it fails instead of reading
    // past the end.
    ok = j + 1 < ops.size() && is_via_flash(ops[j], PlotterApertureRole::ViaMaskOpening) &&
         is_via_hole(ops[j + 1], PlotterDrillRole::ViaMaskDrill);
  }
  if (ok) return {};
  return bad_operation(operations_path(i), "via records carry an optional copper aperture, a drill, then mask opening/drill pairs");
}

Void check_table(const TablePlotRecord& r, std::size_t i) {
  // The sorted layer list is not just a rule of the format: declared() searches longer lists by
  // halving and depends on this having passed.
  if (!same_text(r.kind, "table") || !same_text(r.object_id, "table") || !strictly_ascending(r.layers)) {
    return bad_operation(record_path(i), "table identity must be canonical and layers must be nonempty, sorted, and unique");
  }
  constexpr std::string_view kOrder = "table records carry grid segments followed by faced cached text";
  constexpr std::string_view kGrid = "table grid segments share one declared graphic-state layer";
  constexpr std::string_view kText = "table text requires a faced cached payload on a declared layer";
  // Turns true at the first text and stays so, which makes any later segment a breach of order.
  bool in_text = false;
  std::optional<std::string_view> grid_layer;
  for (std::size_t j = 0; j < r.operations.size(); ++j) {
    OperationPath at{i, j};
    const plot::PlotterOperation& op = r.operations[j];
    if (const auto* s = std::get_if<plot::ThickSegmentOperation>(&op)) {
      if (in_text) return bad_operation(at.text(), kOrder);
      // The first segment sets the layer for the whole grid. If it has none, grid_layer stays
      // empty, but declared() then fails that segment anyway.
      if (!grid_layer) grid_layer = s->layer;
      // Being declared is not enough: a second segment on another declared layer fails the last
      // comparison, as the grid has to stay on one layer.
      bool ok = same_text(s->kind, "ThickSegment") && declared(r.layers, s->layer) && s->layers.empty() && !s->role &&
                has_no_pad_sizes(*s) && !s->stroke_color && s->layer == grid_layer;
      if (!ok) return bad_operation(at.text(), kGrid);
    } else if (const auto* t = std::get_if<plot::TextOperation>(&op)) {
      in_text = true;
      if (!declared(r.layers, t->layer)) return bad_operation(at.text(), kText);
      // Not strict, so the cached angle of a table text must be finite but may differ from
      // orient_deg.
      if (auto c = check_text(t, at, false); !c) return c;
      // A cached text must be marked as not exact. An uncached one passes only when it has no
      // characters, so an uncached "A1" is refused.
      bool payload = t->render_cache() ? t->render_cache_exact == false : t->text.empty();
      // A face is required, and with it check_text has already ruled out text_as_polygons. The two
      // markers are tested for presence.
      if (t->font_face.empty() || t->mirror || t->polyline_per_segment || !payload) return bad_operation(at.text(), kText);
    } else {
      return bad_operation(at.text(), kOrder);
    }
  }
  return {};
}

Void check_dimension(const DimensionPlotRecord& r, std::size_t i) {
  if (!same_text(r.kind, "dimension") || !same_text(r.object_id, "dimension") || !strictly_ascending(r.layers)) {
    return bad_operation(record_path(i),
                         "dimension identity must be canonical and layers must be nonempty, sorted, and unique");
  }
  // Limits the record to one marker circle. The marker may stand among the segments, while text is
  // tied to the first position.
  bool marker_seen = false;
  for (std::size_t j = 0; j < r.operations.size(); ++j) {
    OperationPath at{i, j};
    const plot::PlotterOperation& op = r.operations[j];
    if (const auto* t = std::get_if<plot::TextOperation>(&op)) {
      // Tying text to position 0 also limits the record to one text, since a second would have a
      // later position.
      if (j != 0 || t->index != 0) return bad_operation(at.text(), "dimension faced text appears at most once and first");
      // Strict, unlike table text: the cached angle must equal the text's own.
      if (auto c = check_text(t, at, true); !c) return c;
      if (!declared(r.layers, t->layer) || t->font_face.empty()) {
        return bad_operation(at.text(), "dimension Text must be faced and use one declared layer");
      }
    } else if (const auto* c = std::get_if<plot::CircleOperation>(&op)) {
      // The marker is fixed in every respect but its place and layer: a filled circle of 200000
      // nm, which is 0.2 mm, with zero line width and no role, pad sizes, colours or line style.
      bool ok = c->index == j && r.dimension_type == DimensionType::Orthogonal && !marker_seen && same_text(c->kind, "Circle") &&
                declared(r.layers, c->layer) && c->fill == json::PlotterFillType::FilledShape &&
                c->diameter_nm == 200000 && c->width_nm == 0 && !c->role && has_no_layers(c->layers) &&
                has_no_pad_sizes(*c) && !c->stroke_color && !c->fill_color && !c->line_style;
      if (!ok) {
        return bad_operation(at.text(), "only orthogonal dimensions admit the canonical declared-layer marker circle");
      }
      marker_seen = true;
    } else if (const auto* s = std::get_if<plot::ThickSegmentOperation>(&op)) {
      // Unlike table grid segments, dimension segments need not share a layer; each is checked
      // against the declared list by itself. The index must equal the position in the list.
      bool ok = s->index == j && same_text(s->kind, "ThickSegment") && declared(r.layers, s->layer) && !s->role &&
                s->layers.empty() && has_no_pad_sizes(*s) && !s->stroke_color;
      if (!ok) return bad_operation(at.text(), "dimension segments require exact kind/index and one declared layer");
    } else {
      return bad_operation(at.text(),
                           "dimension records admit only layered ThickSegment, marker Circle, and leading faced Text operations");
    }
  }
  return {};
}

Void check_zone_fill(const ZoneFillPlotRecord& r, std::size_t i) {
  // fill_layers and fill_island run parallel to the operations, entry j of each describing ring j,
  // so all three lengths must be equal. A mismatch in either list is reported at .fill_layers.
  if (r.operations.size() != r.fill_layers.size() || r.operations.size() != r.fill_island.size()) {
    return bad_operation(record_path(i) + ".fill_layers", "zone fill ring annotations must match the operation count");
  }
  for (std::size_t j = 0; j < r.operations.size(); ++j) {
    const auto* p = std::get_if<plot::PlotPolyOperation>(&r.operations[j]);
    // The layer of a ring belongs in the record's fill_layers, so a layer on the polygon itself is
    // refused.
    if (!p || p->layer) {
      return bad_operation(OperationPath{i, j}.text(), "zone fill records carry only layerless filled polygons");
    }
  }
  return {};
}

Void check_board_text(const BoardTextPlotRecord& r, std::size_t i) {
  if (!same_text(r.kind, "gr_text") || !same_text(r.object_id, "gr_text")) {
    return bad_operation(record_path(i), "board text record identity must be gr_text");
  }
  if (r.hide) return bad_operation(record_path(i) + ".hide", "board gr_text records always carry hide false");
  // Null for an empty list, for more than one operation and for a single operation that is not a
  // text; the next two lines tell these cases apart.
  const plot::TextOperation* t =
      r.operations.size() == 1 ? std::get_if<plot::TextOperation>(&r.operations[0]) : nullptr;
  // An empty text draws nothing and may come without operations. With the text "R1" and an empty
  // list, control goes on to the breach below.
  if (r.operations.empty() && r.text.empty()) return {};
  if (!t) return bad_operation(operations_path(i), "gr_text records carry at most one text operation");
  OperationPath at{i, 0};
  if (auto c = check_text(t, at, true); !c) return c;
  // polyline_per_segment must be present exactly when no face is set. check_text has just held
  // text_as_polygons to the same condition, so on a gr_text the two markers appear together or not
  // at all.
  if (t->layer || t->multiline || t->polyline_per_segment.has_value() != t->font_face.empty() || !same_text(t->text, r.text)) {
    return bad_operation(at.text(), "gr_text records carry one matching single-line text operation");
  }
  return {};
}

Void check_board_text_box(const BoardTextBoxPlotRecord& r, std::size_t i) {
  if (!same_text(r.kind, "gr_text_box") || !same_text(r.object_id, "gr_text_box")) {
    return bad_operation(record_path(i), "board text-box record identity must be gr_text_box");
  }
  const auto& ops = r.operations;
  // A leading rect is taken as the border, and its presence moves the place where the text is
  // expected from 0 to 1.
  const plot::RectOperation* rect = ops.empty() ? nullptr : std::get_if<plot::RectOperation>(&ops[0]);
  std::size_t text_at = rect ? 1 : 0;
  const plot::TextOperation* text = ops.size() > text_at ? std::get_if<plot::TextOperation>(&ops[text_at]) : nullptr;
  // The list must be exactly as long as the parts recognised. Rect and text give 2, a lone rect or
  // text 1, an empty list 0. Text followed by a rect fails: no leading rect is found, one text is
  // counted, but the size is 2.
  if (ops.size() != text_at + (text ? 1 : 0)) {
    return bad_operation(operations_path(i), "gr_text_box records carry an optional border rect then text");
  }
  // The record's flag and the operations say the same thing twice, and neither may be changed
  // without the other.
  if (r.border != (rect != nullptr)) {
    return bad_operation(record_path(i) + ".border", "gr_text_box border must match the leading rect operation");
  }
  if (rect && (rect->layer || rect->fill != json::PlotterFillType::NoFill || rect->corner_radius_nm != 0)) {
    return bad_operation(OperationPath{i, 0}.text(), "gr_text_box borders are layerless unfilled square-corner rects");
  }
  if (text) {
    // text_at is passed on so that a breach names the text's true position, 1 after a border and 0
    // without.
    if (auto c = check_text_box_text_operation(*text, i, text_at); !c) return c;
    if (!same_text(text->text, r.text)) return bad_operation(record_path(i) + ".text", "gr_text_box record text must match its text operation");
  } else if (!r.text.empty()) {
    return bad_operation(record_path(i) + ".text", "gr_text_box records without text operations carry empty text");
  }
  return {};
}

// ---- embedded footprints ----

using plot::BoardFootprintOperation;

Void check_operation_kind_and_index(std::uint32_t index, std::string_view kind, std::uint64_t position,
                                    std::string_view literal, const OperationPath& at) {
  // Tested ahead of the comparison, so a list that is too long is reported at .index and not as a
  // mismatch of kind or index. The position is 64 bits wide, so comparing it with the 32-bit index
  // cuts nothing off.
  if (position >= kIndexLimit) return bad_footprint(at.text(".index"), "operation index exceeds the contract range");
  if (index != position || !same_text(kind, literal)) {
    return bad_footprint(at.text(), "operation kind and index must match its structural variant and array position");
  }
  return {};
}
Void check_kind_and_index(const BoardFootprintOperation& op, std::size_t position, const OperationPath& at) {
  // Every alternative has an index and a kind, so one generic visitor serves them all. The
  // expected literal comes from the alternative that `op` holds, which ties the kind text to the
  // structure that was read.
  auto [index, kind] = std::visit([](const auto& o) { return std::pair{o.index, std::string_view(o.kind)}; }, op);
  return check_operation_kind_and_index(index, kind, position, plot::board_footprint_operation_kind(op), at);
}

// The footprint record's values a child or pad block must repeat.
struct Parent {
  // These are views, so the text of the footprint record must outlive the Parent built from it.
  std::string_view reference;
  std::string_view uuid;
  std::string_view library_link;
};

// Bezier curves are left out, so a footprint's direct children may not include them although board
// graphic records may.
bool is_graphic_child(const BoardFootprintOperation& op) {
  return std::holds_alternative<plot::BoardFootprintThickSegmentOperation>(op) ||
         std::holds_alternative<plot::BoardFootprintArcThreePointOperation>(op) ||
         std::holds_alternative<plot::BoardFootprintCircleOperation>(op) ||
         std::holds_alternative<plot::BoardFootprintRectOperation>(op) ||
         std::holds_alternative<plot::BoardFootprintPlotPolyOperation>(op);
}

const plot::BoardFootprintIdentity* identity_of(const BoardFootprintOperation& op) {
  return std::visit(
      [](const auto& o) -> const plot::BoardFootprintIdentity* {
        // Decided at compile time for each alternative; those that do not derive from
        // BoardFootprintIdentity give null. A caller may dereference the result only for kinds
        // known to have the base.
        if constexpr (std::is_base_of_v<plot::BoardFootprintIdentity, std::decay_t<decltype(o)>>) {
          return &o;
        } else {
          return nullptr;
        }
      },
      op);
}

std::optional<std::string_view> layer_of(const BoardFootprintOperation& op) {
  return std::visit(
      [](const auto& o) -> std::optional<std::string_view> {
        // An alternative with no layer member gives the same answer as one whose layer is unset,
        // so callers cannot and need not tell them apart.
        if constexpr (requires { o.layer; }) {
          return o.layer;
        } else {
          return std::nullopt;
        }
      },
      op);
}

bool child_metadata_agrees(const plot::BoardFootprintIdentity& id, std::optional<std::string_view> layer,
                           const Parent& parent) {
  // Precondition: the five identity fields are set, since all of them are dereferenced here.
  // check_child tests that first.
  const plot::BoardFootprintChildAttrs& a = *id.extra_attrs;
  if (id.label->empty() || id.data_uuid->empty() || id.object_id->empty()) return false;
  // The child repeats its data ref inside the attributes, and the footprint's uuid under both
  // component_uid and component_uuid. All copies must match their source.
  if (a.footprint_primitive != *id.data_ref || !same_text(a.component, parent.reference) ||
      !same_text(a.component_uid, parent.uuid) || !same_text(a.component_uuid, parent.uuid) ||
      !same_text(a.footprint, parent.library_link)) {
    return false;
  }
  // Attributes and operation must agree on having no layer. A role without a layer name is refused
  // as well.
  if (!a.layer_name) return !layer && !a.layer_role;
  // The role is derived data and is worked out again from the name: for F.SilkS it has to be
  // Silkscreen.
  return layer && same_text(*layer, *a.layer_name) && a.layer_role == classify_board_layer_role(*a.layer_name);
}

// The data refs and graphic kinds each child variant admits.
bool child_shape_agrees(const BoardFootprintOperation& op, const plot::BoardFootprintChildAttrs& a) {
  using plot::BoardFootprintGraphicKind;
  BoardFootprintDataRef ref = a.footprint_primitive;
  bool subop_ref = ref == BoardFootprintDataRef::FpTextBox || ref == BoardFootprintDataRef::FpLine ||
                   ref == BoardFootprintDataRef::FpArc;
  // The sub-operation index must be present for text boxes, lines and arcs and absent for the
  // other refs.
  if (a.footprint_subop_index.has_value() != subop_ref) return false;
  if (std::holds_alternative<plot::BoardFootprintTextOperation>(op)) {
    bool ref_ok = ref == BoardFootprintDataRef::Property || ref == BoardFootprintDataRef::FpText ||
                  ref == BoardFootprintDataRef::FpTextBox;
    // The last two conditions tie each extra attribute to one ref: property_name goes with
    // Property and fp_text_type with FpText, so a text from a text box carries neither.
    return ref_ok && a.primitive == plot::BoardFootprintChildPrimitive::FootprintText && !a.footprint_graphic_kind &&
           a.footprint_text_role && a.property_name.has_value() == (ref == BoardFootprintDataRef::Property) &&
           a.fp_text_type.has_value() == (ref == BoardFootprintDataRef::FpText);
  }
  std::optional<BoardFootprintGraphicKind> kind;
  // Records the graphic kind if the child's ref is the one given. When no admitted pair matches,
  // `kind` stays empty and the final test fails.
  auto admit = [&](BoardFootprintDataRef r, BoardFootprintGraphicKind k) {
    if (ref == r) kind = k;
  };
  if (std::holds_alternative<plot::BoardFootprintThickSegmentOperation>(op)) {
    admit(BoardFootprintDataRef::FpTextBox, BoardFootprintGraphicKind::TextBoxBorder);
    admit(BoardFootprintDataRef::FpLine, BoardFootprintGraphicKind::Line);
  } else if (std::holds_alternative<plot::BoardFootprintArcThreePointOperation>(op)) {
    admit(BoardFootprintDataRef::FpArc, BoardFootprintGraphicKind::Arc);
  } else if (std::holds_alternative<plot::BoardFootprintCircleOperation>(op)) {
    admit(BoardFootprintDataRef::FpCircle, BoardFootprintGraphicKind::Circle);
  } else if (std::holds_alternative<plot::BoardFootprintRectOperation>(op)) {
    // A rect may come from a text box border or a footprint rect, and the ref decides which kind
    // the attributes must name. With FpLine as its ref, neither call matches and the child is
    // refused.
    admit(BoardFootprintDataRef::FpTextBox, BoardFootprintGraphicKind::TextBoxBorder);
    admit(BoardFootprintDataRef::FpRect, BoardFootprintGraphicKind::Rect);
  } else {
    // Only polygons can get here, because check_child has already turned away everything but text
    // and the five graphic kinds.
    admit(BoardFootprintDataRef::FpPoly, BoardFootprintGraphicKind::Poly);
  }
  // `kind` is tested by itself first: otherwise an unmatched ref and an absent
  // footprint_graphic_kind would compare equal as two empty optionals.
  return kind && a.primitive == plot::BoardFootprintChildPrimitive::FootprintGraphic &&
         a.footprint_graphic_kind == kind && !a.footprint_text_role && !a.property_name && !a.fp_text_type;
}

using ChildKey = std::tuple<std::uint8_t, std::uint32_t, std::uint32_t>;

Void check_child(const BoardFootprintOperation& op, std::size_t j, const OperationPath& at, const Parent& parent,
                 std::optional<ChildKey>& previous) {
  constexpr std::string_view kDirect = "direct footprint children admit only emitted text and graphic geometry";
  const auto* text = std::get_if<plot::BoardFootprintTextOperation>(&op);
  // Has to come first: the steps below dereference identity_of(op), which relies on the operation
  // being one of these kinds.
  if (!text && !is_graphic_child(op)) return bad_footprint(at.text(), kDirect);
  if (text && !footprint_text_is_coherent(*text)) {
    return bad_footprint(at.text(), "footprint text markers and footprint-local render cache must be coherent");
  }
  if (auto r = check_kind_and_index(op, j, at); !r) return r;
  const plot::BoardFootprintIdentity& id = *identity_of(op);
  // Guards the dereferences in child_metadata_agrees, child_shape_agrees and the order key, so it
  // must stay ahead of all three.
  if (!id.data_uuid || !id.label || !id.data_ref || !id.object_id || !id.extra_attrs) {
    return bad_footprint(at.text(), "direct footprint child metadata fields are all required together");
  }
  if (!child_metadata_agrees(id, layer_of(op), parent)) {
    return bad_footprint(at.text(), "child metadata must identify its source, parent footprint, and operation layer");
  }
  const auto* segment = std::get_if<plot::BoardFootprintThickSegmentOperation>(&op);
  if (segment && segment->stroke_color) {
    return bad_footprint(at.text(), "embedded footprint segments do not emit stroke_color");
  }
  const plot::BoardFootprintChildAttrs& a = *id.extra_attrs;
  if (!child_shape_agrees(op, a)) {
    return bad_footprint(at.text(), "child ref, primitive, and typed attributes must match the operation shape");
  }
  // Children are ordered by source kind, then object index, then sub-operation index, with 0 for
  // an absent one. The kind is compared by its enum value, so reordering BoardFootprintDataRef
  // changes which documents pass.
  ChildKey key{static_cast<std::uint8_t>(*id.data_ref), a.footprint_object_index, a.footprint_subop_index.value_or(0)};
  // The key must rise strictly, so duplicates fail along with disorder. Within one source kind,
  // object 4 sub-operation 1 may be followed by 4 and 2 or by 5 and 0, but not by 4 and 1 again.
  if (previous && !(key > *previous)) {
    return bad_footprint(at.text(), "footprint children must remain in canonical source-kind and object order");
  }
  previous = key;
  return {};
}

// Whether `text` is `list` joined with ",".
bool is_joined(plot::TextSpan list, std::string_view text) {
  // Strips the expected pieces off the front of its own copy of the view, so no joined string is
  // built. For F.Cu and F.Mask against "F.Cu,F.Mask" it removes the name, the comma and the second
  // name and ends empty. Leftover text fails, and an empty list matches just an empty text.
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (k > 0) {
      if (!text.starts_with(',')) return false;
      text.remove_prefix(1);
    }
    if (!text.starts_with(list[k])) return false;
    text.remove_prefix(list[k].size());
  }
  return text.empty();
}

// The layers of a segment, circle or pad flash, or none for other kinds.
std::optional<plot::TextSpan> flash_or_hole_layers(const BoardFootprintOperation& op) {
  return std::visit(
      [](const auto& o) -> std::optional<plot::TextSpan> {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, plot::BoardFootprintCircleOperation>) {
          // A circle's list is itself optional, so an absent one counts as no layers at all, while
          // a present but empty one gives an empty span.
          if (!o.layers) return std::nullopt;
          return o.layers->span();
        } else if constexpr (std::is_same_v<T, plot::BoardFootprintArcThreePointOperation> ||
                             std::is_same_v<T, plot::BoardFootprintRectOperation> ||
                             std::is_same_v<T, plot::BoardFootprintPlotPolyOperation> ||
                             std::is_same_v<T, plot::BoardFootprintBezierCurveOperation> ||
                             std::is_same_v<T, plot::BoardFootprintTextOperation> ||
                             std::is_same_v<T, plot::BoardFootprintStartBlockOperation> ||
                             std::is_same_v<T, plot::BoardFootprintEndBlockOperation>) {
          return std::nullopt;
        } else {
          // The alternatives not named above hold their list directly. A new alternative without
          // such a list stops compiling here until it is added to the branch above. The span
          // points into the operation and must not outlive it.
          return o.layers.span();
        }
      },
      op);
}

bool has_no_footprint_metadata(const BoardFootprintOperation& op) {
  const plot::BoardFootprintIdentity* id = identity_of(op);
  // An alternative that has no identity base fails too, because the null pointer makes the whole
  // expression false.
  return id && !id->data_ref && !id->data_uuid && !id->extra_attrs && !id->label && !id->object_id;
}

template <class Optional>
bool optional_is(const Optional& value, std::string_view parent) {
  // An empty value on the parent means that the key must be absent, so a key present with empty
  // text is refused. Otherwise the key must be present and equal.
  return parent.empty() ? !value : value == parent;
}

bool pad_block_metadata_agrees(const plot::BoardFootprintStartBlockOperation& s, const BoardFootprintOperation& f,
                               const Parent& parent) {
  const plot::BoardFootprintPadBlockAttrs& a = *s.extra_attrs;
  if (!optional_is(a.component, parent.reference) || !optional_is(a.component_uid, parent.uuid) ||
      !optional_is(a.component_uuid, parent.uuid) || !optional_is(a.footprint, parent.library_link)) {
    return false;
  }
  // A pad without a number uses the literal "pad" as its object id.
  if (s.object_id != a.pad_number.value_or("pad")) return false;
  // Number and designator come as a pair: a designator without a number is refused, and so is a
  // number without a designator.
  if (!a.pad_number) {
    if (a.pad_designator) return false;
  } else {
    std::string_view d = a.pad_designator.value_or("");
    if (!a.pad_designator) return false;
    if (!parent.reference.empty()) {
      // The designator is the reference, a dash and the pad number: "U1-3" for pad 3 of U1, or
      // plain "3" when the footprint has no reference. substr(0, 1) gives an empty view when
      // nothing follows the reference, so "U1" fails here and the remove_prefix below stays within
      // the text.
      if (!d.starts_with(parent.reference) || d.substr(parent.reference.size()).substr(0, 1) != "-") return false;
      d.remove_prefix(parent.reference.size() + 1);
    }
    if (d != *a.pad_number) return false;
  }
  // Type and shape may be left out, but when present they must not be empty.
  if ((a.pad_type && a.pad_type->empty()) || (a.pad_shape && a.pad_shape->empty())) return false;
  // The names are compared with the layers of the operation inside the block, not with those of
  // the StartBlock. Without any layers the key must be absent rather than empty.
  auto layers = flash_or_hole_layers(f);
  if (layers && !layers->empty()) {
    if (!a.layer_names || !is_joined(*layers, *a.layer_names)) return false;
  } else if (a.layer_names) {
    return false;
  }
  // Identity sits on the StartBlock alone; the operation it encloses must leave all five identity
  // fields unset.
  return s.label == s.data_uuid && has_no_footprint_metadata(f);
}

bool check_pad_flash(const BoardFootprintOperation& f, plot::TextSpan layers) {
  // Segments and circles are the shapes of drill operations, which check_pad_hole_drill accepts,
  // so they cannot serve as a pad's flash even though they have layer lists.
  if (std::holds_alternative<plot::BoardFootprintThickSegmentOperation>(f) ||
      std::holds_alternative<plot::BoardFootprintCircleOperation>(f)) {
    return false;
  }
  auto own = flash_or_hole_layers(f);
  // Kinds without a layer list, such as arcs, rects and text, drop out here, which leaves the
  // flash kinds. Their layers must repeat the StartBlock's in the same order.
  if (!own || !std::ranges::equal(*own, layers)) return false;
  if (const auto* c = std::get_if<plot::BoardFootprintFlashPadCircleOperation>(&f)) {
    // The reverse of the via rule: a circular pad flash has no aperture role and must state its
    // mask margin.
    return !c->role && c->mask_margin_nm;
  }
  if (const auto* c = std::get_if<plot::BoardFootprintFlashPadCustomOperation>(&f)) {
    // Widths are either left out altogether or given once for each polygon.
    return c->polygon_widths_nm.empty() || c->polygon_widths_nm.size() == c->polygons.size();
  }
  return true;
}

bool check_pad_hole_attributes(const plot::BoardFootprintPadBlockAttrs& a, std::string_view label) {
  if (a.primitive != plot::BoardFootprintPadBlockPrimitive::PadHole || !a.hole_owner) return false;
  // The label must be the owner followed by ":hole", whose five characters are the 5 here. With
  // the owner "ab12" it is "ab12:hole", 9 long. The exact length leaves no room for anything
  // between owner and suffix.
  if (label.size() != a.hole_owner->size() + 5 || !label.starts_with(*a.hole_owner) || !label.ends_with(":hole")) {
    return false;
  }
  if (!a.hole_plating || !a.hole_render || !a.hole_kind) return false;
  // A round hole is described by its diameter alone, any other kind by width and height without a
  // diameter. A mixture fails in either case.
  if (*a.hole_kind == plot::BoardFootprintHoleKind::Round) return a.hole_diameter_mm && !a.hole_width_mm && !a.hole_height_mm;
  return !a.hole_diameter_mm && a.hole_width_mm && a.hole_height_mm;
}

template <class Op>
bool drill_agrees(const Op& o, plot::BoardFootprintHolePlating plating) {
  if (o.layer) return false;
  // The plating decides what the drill must carry: a plated one needs layers and no pad sizes, any
  // other needs all three pad sizes. The role has to match as well.
  if (plating == plot::BoardFootprintHolePlating::Plated) {
    return !has_no_layers(o.layers) && o.role == PlotterDrillRole::PadDrill && has_no_pad_sizes(o);
  }
  return o.role == PlotterDrillRole::NpthHole && has_all_pad_sizes(o);
}
bool check_pad_hole_drill(const BoardFootprintOperation& f, plot::BoardFootprintHolePlating plating) {
  // Segments and circles share their rule through the drill_agrees template; any other operation
  // in a hole block is refused.
  if (const auto* s = std::get_if<plot::BoardFootprintThickSegmentOperation>(&f)) return drill_agrees(*s, plating);
  if (const auto* c = std::get_if<plot::BoardFootprintCircleOperation>(&f)) return drill_agrees(*c, plating);
  return false;
}

Void check_pad_block(const plot::BoardFootprintOperationList& ops, std::size_t i, std::size_t j, const Parent& parent) {
  OperationPath at{i, j};
  // Precondition: ops[j] is a StartBlock, which check_footprint has tested. The bounds test stands
  // before the access: with 5 operations and j at 3, the end would be at 5 and the block is
  // refused. A block with two operations inside fails because position j + 2 then holds no
  // EndBlock.
  if (j + 2 >= ops.size() || !std::holds_alternative<plot::BoardFootprintEndBlockOperation>(ops[j + 2])) {
    return bad_footprint(at.text(), "pad blocks must contain exactly one operation and an EndBlock");
  }
  for (std::size_t k = j; k < j + 3; ++k) {
    // All three operations are checked at their own positions, so a wrong index in the middle one
    // is reported there and not at the StartBlock.
    if (auto r = check_kind_and_index(ops[k], k, OperationPath{i, k}); !r) return r;
  }
  const auto& s = std::get<plot::BoardFootprintStartBlockOperation>(ops[j]);
  const BoardFootprintOperation& f = ops[j + 1];
  if (!pad_block_metadata_agrees(s, f, parent)) {
    return bad_footprint(at.text(), "pad block metadata must identify its parent and remain only on StartBlock");
  }
  const plot::BoardFootprintPadBlockAttrs& a = *s.extra_attrs;
  // Two forms share the block: a pad with its flash, and, for any other data ref, a hole with its
  // drill. Hole attributes are forbidden in the first and required in the second.
  if (s.data_ref == plot::BoardFootprintPadBlockDataRef::Pad) {
    bool ok = a.primitive == plot::BoardFootprintPadBlockPrimitive::Pad && !a.hole_owner && !a.hole_kind &&
              !a.hole_plating && !a.hole_render && !a.hole_width_mm && !a.hole_height_mm && !a.hole_diameter_mm &&
              (!s.layers.empty() || a.pad_type == "np_thru_hole") && check_pad_flash(f, s.layers);
    if (!ok) return bad_footprint(at.text(), "pad blocks require one canonical layered flash and no hole attributes");
  } else if (!check_pad_hole_attributes(a, s.label) || !check_pad_hole_drill(f, *a.hole_plating)) {
    return bad_footprint(at.text(), "pad_hole blocks require one drill operation and complete matching hole attributes");
  }
  return {};
}

Void check_footprint(const BoardFootprintPlotRecord& r, std::size_t i) {
  // The object id repeats the library link, and a NaN or infinite placement angle is refused.
  if (!same_text(r.kind, "footprint") || !same_text(r.object_id, r.library_link) || !std::isfinite(r.placement.angle_deg)) {
    return bad_footprint(record_path(i), "embedded footprint identity and finite placement must be canonical");
  }
  Parent parent{r.reference, r.uuid, r.library_link};
  const auto& ops = r.operations;
  // The operations come in two phases, direct children and then pad blocks. This turns true at the
  // first pad block and is not reset, so a child after it is a breach.
  bool pad_phase = false;
  std::optional<ChildKey> previous;
  // No step in the header: a pad block takes up three operations and a child takes one, so each
  // branch advances `j` itself.
  for (std::size_t j = 0; j < ops.size();) {
    OperationPath at{i, j};
    // Footprint operations are large; their type tags lie a kilobyte apart.
    for (std::size_t ahead = j + 4; ahead < j + 7 && ahead < ops.size(); ++ahead) {
      const char* op = reinterpret_cast<const char*>(&ops[ahead]);
      // Touches the first and the last byte, since an operation spans several cache lines.
      // Prefetching is a hint and does not alter the result of the check.
      __builtin_prefetch(op);
      __builtin_prefetch(op + sizeof(ops[ahead]) - 1);
    }
    if (std::holds_alternative<plot::BoardFootprintStartBlockOperation>(ops[j])) {
      if (auto c = check_pad_block(ops, i, j, parent); !c) return c;
      pad_phase = true;
      // check_pad_block has shown that j + 2 exists, so this lands at most on the end of the list.
      j += 3;
      continue;
    }
    // A valid EndBlock is skipped together with its block, so one met here stands alone. The phase
    // merely selects the wording.
    if (std::holds_alternative<plot::BoardFootprintEndBlockOperation>(ops[j])) {
      return bad_footprint(at.text(), pad_phase ? "EndBlock must close a complete pad block"
                                                : "direct footprint children admit only emitted text and graphic geometry");
    }
    if (pad_phase) return bad_footprint(at.text(), "footprint child operations cannot follow the terminal pad-block phase");
    // `previous` carries the last child's order key from one call to the next, and check_child
    // updates it when the child passes.
    if (auto c = check_child(ops[j], j, at, parent, previous); !c) return c;
    ++j;
  }
  return {};
}

}  // namespace

// Precondition: `polygons` has at least as many entries as `cache`, since both are read at the
// same index. cache_agrees compares the sizes before it calls this.
bool cache_polygons_agree(const plot::ContourPolygons& cache, const plot::PolygonList& polygons) {
  for (std::size_t k = 0; k < cache.size(); ++k) {
    const plot::PointListsView contours = cache[k];
    if (contours.empty()) return false;
    for (std::span<const json::Point> contour : contours) {
      // Three points are the least that enclose an area, and the rule covers every contour, not
      // just the first.
      if (contour.size() < 3) return false;
    }
    // Just the first contour has a counterpart in the operation's list. Points must match one by
    // one in the same order, so a contour that starts at another corner does not agree. Further
    // contours are checked for their length alone.
    if (!std::ranges::equal(contours[0], polygons[k])) return false;
  }
  return true;
}

std::expected<void, ContractError> check_board_text_operation(const plot::PlotterOperation& op, const OperationPath& at,
                                                              bool strict) {
  // For an operation of another kind get_if gives null, which check_text reports as a wrong kind.
  return check_text(std::get_if<plot::TextOperation>(&op), at, strict);
}

std::expected<void, ContractError> check_text_box_text_operation(const plot::TextOperation& op, std::size_t record,
                                                                 std::size_t position) {
  OperationPath at{record, position};
  // The shared text rules run first and strictly, so by the next test the mirror and polyline
  // markers are either absent or true, and testing for presence is enough.
  if (auto c = check_text(&op, at, true); !c) return c;
  if (op.layer || op.mirror || op.polyline_per_segment) {
    return bad_operation(at.text(), "gr_text_box text operations omit mirror and polyline markers");
  }
  return {};
}

json::BoardFootprintLayerRole classify_board_layer_role(std::string_view n) {
  // The first match wins, so User.Cu is Copper although it starts with "User." too. The dot and
  // the end of the name count: Edge.Cuts does not end with ".Cu" and gets as far as its own test.
  // Matching is case-sensitive, and a name that fits nothing becomes Other.
  if (n.ends_with(".Cu")) return BoardFootprintLayerRole::Copper;
  if (n.ends_with(".SilkS")) return BoardFootprintLayerRole::Silkscreen;
  if (n.ends_with(".Mask")) return BoardFootprintLayerRole::Soldermask;
  if (n.ends_with(".Paste")) return BoardFootprintLayerRole::Paste;
  if (n.ends_with(".Fab")) return BoardFootprintLayerRole::Fab;
  if (n.ends_with(".Courtyard")) return BoardFootprintLayerRole::Courtyard;
  if (n == "Edge.Cuts") return BoardFootprintLayerRole::BoardOutline;
  if (n == "DRILLS") return BoardFootprintLayerRole::Drill;
  if (n.ends_with(".User") || n.starts_with("User.")) return BoardFootprintLayerRole::User;
  return BoardFootprintLayerRole::Other;
}

std::expected<std::pair<std::uint32_t, std::size_t>, ContractError> validate_board_record(const BoardPlotRecord& record,
                                                                                          std::size_t index) {
  // The last branch takes whatever alternative is left, at present the footprint record. A new
  // record type needs a branch of its own before it, or it is handed to check_footprint.
  Void checked = std::visit(
      [&](const auto& r) -> Void {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, BoardGraphicPlotRecord>) return check_graphic(r, index);
        else if constexpr (std::is_same_v<T, TrackSegmentPlotRecord>) return check_track_segment(r, index);
        else if constexpr (std::is_same_v<T, TrackArcPlotRecord>) return check_track_arc(r, index);
        else if constexpr (std::is_same_v<T, ViaPlotRecord>) return check_via(r, index);
        else if constexpr (std::is_same_v<T, TablePlotRecord>) return check_table(r, index);
        else if constexpr (std::is_same_v<T, DimensionPlotRecord>) return check_dimension(r, index);
        else if constexpr (std::is_same_v<T, ZoneFillPlotRecord>) return check_zone_fill(r, index);
        else if constexpr (std::is_same_v<T, BoardTextPlotRecord>) return check_board_text(r, index);
        else if constexpr (std::is_same_v<T, BoardTextBoxPlotRecord>) return check_board_text_box(r, index);
        else return check_footprint(r, index);
      },
      record);
  if (!checked) return std::unexpected(std::move(checked.error()));
  // Returns the count the record declares beside the number of operations it has. They are not
  // compared here; validate_board_plot_document passes both to check_operation_count.
  return std::visit([](const auto& r) { return std::pair{r.operation_count, r.operations.size()}; }, record);
}

std::expected<void, ContractError> validate_board_plot_document(const BoardPlotDocumentA0& document) {
  if (!has_identity(document.schema, document.source_kind, document.coordinate_space, "PCB")) {
    return breach("unsupported_contract", "$", "board plot document identity and coordinate space must match a0");
  }
  // Sums the declared counts with saturation, so huge values stay at the maximum instead of
  // wrapping round to a total that could match by chance.
  std::uint64_t total = 0;
  bool after_footprint = false;
  for (std::size_t i = 0; i < document.records.size(); ++i) {
    const BoardPlotRecord& record = document.records[i];
    // The sum is tested against the size first, so near the end of the list nothing beyond it is
    // touched.
    if (i + kPrefetchDistance < document.records.size()) prefetch_record(document.records[i + kPrefetchDistance]);
    bool footprint = std::holds_alternative<BoardFootprintPlotRecord>(record);
    // Remembering the previous record is enough, because the first record of another kind after a
    // footprint already ends the check. A footprint followed by a via fails at $.records[1]. The
    // order is tested before the record's content, so a misplaced record is reported as misplaced
    // even if it is also malformed.
    if (after_footprint && !footprint) {
      return breach("invalid_board_record_order", record_path(i),
                    "embedded footprint records form the terminal board record phase");
    }
    after_footprint = footprint;
    auto counts = validate_board_record(record, i);
    if (!counts) return std::unexpected(std::move(counts.error()));
    // Runs before the sum, so a record whose count is rejected does not contribute to the total.
    if (auto c = check_operation_count(i, counts->first, counts->second); !c) return c;
    total = saturating_add(total, counts->first);
  }
  return check_total_operations(document.total_operations, total);
}

}  // namespace sarvel
