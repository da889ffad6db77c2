// The field tables of the ten board record types, and the key-bit match that narrows a record
// to the types its key set or array length allows before any is tried.
#include "contracts/plot_documents/board_plot_document.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "contracts/json/merged_record.h"
#include "contracts/json/plot_values.h"
#include "contracts/plot/board_footprint_operation_records.h"
#include "contracts/plot/list_readers.h"
#include "contracts/plot/plotter_operation_records.h"
#include "contracts/plot_documents/plot_document_forms.h"

namespace sarvel {
namespace {

using json::optional;
using json::required;
using json::text_view_reader;

// Reads board plot documents from parsed JSON into typed records. Field tables built at compile
// time describe the document and its ten record types, and from those same tables come each type's
// shape and a one-bit-per-key numbering of the distinct keys. Reading a document runs through
// kRecordList to append_record, which checks an element, narrows the types with candidate_types
// and tries the rest in order, building the record directly in the output vector. The place of a
// type in kRecordTypes, in the BoardPlotRecord variant and in the candidate bits is one shared
// number, so the three must change together.
constexpr auto kTextList = plot::short_text_list_reader;
constexpr json::EnumReader<BoardGraphicKind> kGraphicKind{};
constexpr json::EnumReader<ViaType> kViaType{};
constexpr json::EnumReader<DimensionType> kDimensionType{};
constexpr auto kStringBool = json::board_string_bool_reader;
constexpr auto kBoardOperations = plot::plotter_operation_list_reader<plot::PlotterFamily::Board>;

// The member pointers name the body template, not a record; json::fields_of rebinds them to each
// record that derives from it. Only the operations reader differs between the two instantiations
// below.
template <class Operations, class R>
constexpr auto body_fields(R operations) {
  using B = BoardRecordBody<Operations>;
  return json::field_list(required("object_id", &B::object_id, text_view_reader),
                         required("operation_count", &B::operation_count, json::u32_reader),
                         required("operations", &B::operations, operations),
                         required("uuid", &B::uuid, text_view_reader));
}
// Shared by nine of the ten types; the footprint alone takes kFootprintBody, because its
// operations are of another list type.
constexpr auto kBody = body_fields<plot::PlotterOperationList>(kBoardOperations);
constexpr auto kFootprintBody = body_fields<plot::BoardFootprintOperationList>(plot::board_footprint_operation_list_reader);

// None of these four keys is required, so they widen a type's declared set without adding to its
// required set. net_classes is defaulted rather than optional: its member is a plain count that
// stays empty when the key is absent, so absent and empty look alike afterwards.
constexpr auto kNet = json::field_list(optional("net_class", &BoardNetKeys::net_class, text_view_reader),
                                      json::defaulted("net_classes", &BoardNetKeys::net_classes, plot::counted_list(text_view_reader)),
                                      optional("net_id", &BoardNetKeys::net_id, json::js_safe_integer_reader),
                                      optional("net_name", &BoardNetKeys::net_name, text_view_reader));

// ---- the ten tables ----

using G = BoardGraphicPlotRecord;
// All six keys are required, and they are exactly the six that a track arc requires, so shape
// alone cannot tell the two apart. The value of `kind` does: "gr_arc" reads as a graphic, while a
// word outside BoardGraphicKind fails here and falls through to the track arc. `layer` must be
// present but may be null.
constexpr auto kGraphicFields =
    json::concat(json::fields_of<G>(kBody), json::field_list(required("kind", &G::kind, kGraphicKind),
                                                               required("layer", &G::layer, json::nullable(text_view_reader))));
constexpr auto kGraphic = json::sorted_record<G, kGraphicFields>("BoardGraphicPlotRecord");

using TS = TrackSegmentPlotRecord;
// `locked` is what separates a segment from an arc: it is required here and undeclared there. A
// record with the other keys but no `locked` therefore cannot be a segment and is matched as an
// arc.
constexpr auto kTrackSegmentFields =
    json::concat(json::fields_of<TS>(kBody), json::fields_of<TS>(kNet),
                   json::field_list(required("kind", &TS::kind, text_view_reader),
                                   required("layer", &TS::layer, text_view_reader),
                                   required("locked", &TS::locked, json::bool_reader)));
constexpr auto kTrackSegment = json::sorted_record<TS, kTrackSegmentFields>("TrackSegmentPlotRecord");

using TA = TrackArcPlotRecord;
// Six required keys and four optional net keys, so the array form has ten elements. `layer` takes
// text only, so a record with a null layer that fails as a graphic fails here too.
constexpr auto kTrackArcFields =
    json::concat(json::fields_of<TA>(kBody), json::fields_of<TA>(kNet),
                   json::field_list(required("kind", &TA::kind, text_view_reader),
                                   required("layer", &TA::layer, text_view_reader)));
constexpr auto kTrackArc = json::sorted_record<TA, kTrackArcFields>("TrackArcPlotRecord");

using V = ViaPlotRecord;
// The largest table, with 25 keys of which 12 are required. Of the nine optional ipc4761 keys,
// eight take the texts "true" or "false" and ipc4761_metadata takes free text.
constexpr auto kViaFields = json::concat(
    json::fields_of<V>(kBody), json::fields_of<V>(kNet),
    json::field_list(required("drill", &V::drill, json::f64_reader),
                    required("hole_kind", &V::hole_kind, text_view_reader),
                    required("hole_plating", &V::hole_plating, text_view_reader),
                    required("hole_render", &V::hole_render, text_view_reader),
                    optional("ipc4761_capping", &V::ipc4761_capping, kStringBool),
                    optional("ipc4761_covering_back", &V::ipc4761_covering_back, kStringBool),
                    optional("ipc4761_covering_front", &V::ipc4761_covering_front, kStringBool),
                    optional("ipc4761_filling", &V::ipc4761_filling, kStringBool),
                    optional("ipc4761_metadata", &V::ipc4761_metadata, text_view_reader),
                    optional("ipc4761_plugging_back", &V::ipc4761_plugging_back, kStringBool),
                    optional("ipc4761_plugging_front", &V::ipc4761_plugging_front, kStringBool),
                    optional("ipc4761_tenting_back", &V::ipc4761_tenting_back, kStringBool),
                    optional("ipc4761_tenting_front", &V::ipc4761_tenting_front, kStringBool),
                    required("kind", &V::kind, text_view_reader), required("layers", &V::layers, kTextList),
                    required("size", &V::size, json::f64_reader), required("via_type", &V::via_type, kViaType)));
constexpr auto kVia = json::sorted_record<V, kViaFields>("ViaPlotRecord");

using TB = TablePlotRecord;
// Seven keys, all required. `cell_count` is declared by no other type, so an object that carries
// it can only be a table.
constexpr auto kTableFields =
    json::concat(json::fields_of<TB>(kBody), json::field_list(required("cell_count", &TB::cell_count, json::u32_reader),
                                                                required("kind", &TB::kind, text_view_reader),
                                                                required("layers", &TB::layers, kTextList)));
constexpr auto kTable = json::sorted_record<TB, kTableFields>("TablePlotRecord");

using D = DimensionPlotRecord;
// `text` is the one optional key. An object may leave it out, but the array form is matched on all
// eight keys and must keep a place for it.
constexpr auto kDimensionFields = json::concat(
    json::fields_of<D>(kBody),
    json::field_list(required("dimension_type", &D::dimension_type, kDimensionType),
                    required("kind", &D::kind, text_view_reader), required("layers", &D::layers, kTextList),
                    optional("text", &D::text, text_view_reader)));
constexpr auto kDimension = json::sorted_record<D, kDimensionFields>("DimensionPlotRecord");

using Z = ZoneFillPlotRecord;
// The lengths of fill_island and fill_layers are not compared with each other here; each list is
// checked only for the type of its elements.
constexpr auto kZoneFillFields = json::concat(
    json::fields_of<Z>(kBody), json::fields_of<Z>(kNet),
    json::field_list(required("fill_island", &Z::fill_island, json::list_of(json::bool_reader)),
                    required("fill_layers", &Z::fill_layers, kTextList), required("kind", &Z::kind, text_view_reader),
                    required("layers", &Z::layers, kTextList)));
constexpr auto kZoneFill = json::sorted_record<Z, kZoneFillFields>("ZoneFillPlotRecord");

// Not a record of its own: the two text tables rebind it with fields_of, so the body keys pass
// through two rebinds, from the record body to BoardTextBody and then to the final type.
constexpr auto kTextBody = json::concat(
    json::fields_of<BoardTextBody>(kBody),
    json::field_list(required("kind", &BoardTextBody::kind, text_view_reader),
                    required("layer", &BoardTextBody::layer, text_view_reader),
                    required("text", &BoardTextBody::text, text_view_reader)));
constexpr auto kBoardTextFields = json::concat(
    json::fields_of<BoardTextPlotRecord>(kTextBody),
    json::field_list(required("hide", &BoardTextPlotRecord::hide, json::bool_reader)));
constexpr auto kBoardText = json::sorted_record<BoardTextPlotRecord, kBoardTextFields>("BoardTextPlotRecord");
// In array form a text box cannot be told from a board text: both have eight elements, a boolean
// first and then the same seven fields. Board text comes earlier in the try order, so such an
// array reads as a board text; only the object form, by its `border` key, yields a text box.
constexpr auto kBoardTextBoxFields = json::concat(
    json::fields_of<BoardTextBoxPlotRecord>(kTextBody),
    json::field_list(required("border", &BoardTextBoxPlotRecord::border, json::bool_reader)));
constexpr auto kBoardTextBox =
    json::sorted_record<BoardTextBoxPlotRecord, kBoardTextBoxFields>("BoardTextBoxPlotRecord");

using F = BoardFootprintPlotRecord;
// Fourteen keys, all required. `attr` is read through counted_list, which checks the elements as
// texts but leaves only a count in the record.
constexpr auto kFootprintFields = json::concat(
    json::fields_of<F>(kFootprintBody),
    json::field_list(required("attr", &F::attr, plot::counted_list(text_view_reader)),
                     required("descr", &F::descr, text_view_reader),
                    required("kind", &F::kind, text_view_reader), required("layer", &F::layer, text_view_reader),
                    required("library_link", &F::library_link, text_view_reader),
                    required("locked", &F::locked, json::bool_reader),
                    required("placement", &F::placement, plot::board_footprint_placement_record),
                    required("reference", &F::reference, text_view_reader),
                    required("tags", &F::tags, text_view_reader), required("value", &F::value, text_view_reader)));
constexpr auto kFootprint = json::sorted_record<F, kFootprintFields>("BoardFootprintPlotRecord");

// The order must be that of the BoardPlotRecord variant: append_type uses one index for both the
// table and the alternative, and the named readers further down use the numbers 0 to 9. It also
// decides which type wins when a record fits several.
constexpr auto kRecordTypes = std::make_tuple(kGraphic, kTrackSegment, kTrackArc, kVia, kTable, kDimension, kZoneFill,
                                              kBoardText, kBoardTextBox, kFootprint);
constexpr std::string_view kRecordUnion = "BoardPlotRecord";

// ---- choosing by shape ----

// The key table and the required keys of each type, in try order.
struct TypeShape {
  std::span<const std::string_view> keys;
  // Bit k stands for keys[k] of this type alone. make_key_universe translates these bits to the
  // shared numbering, so the two kinds of mask must not be mixed.
  std::uint64_t required = 0;
};
template <std::size_t... I>
constexpr std::array<TypeShape, kBoardPlotRecordTypes> make_type_shapes(std::index_sequence<I...>) {
  auto shape = [](const auto& t) {
    TypeShape s{t.keys(), 0};
    for (std::size_t k = 0; k < t.keys().size(); ++k) {
      // A shift by 64 or more is no constant expression, so a type with a required key that far
      // along would stop the build. The via, with 25 keys, is the longest today.
      if (t.required_keys()[k]) s.required |= std::uint64_t{1} << k;
    }
    return s;
  };
  return {shape(std::get<I>(kRecordTypes))...};
}
constexpr auto kTypeShapes = make_type_shapes(std::make_index_sequence<kBoardPlotRecordTypes>{});

// Every key some type declares, each with one bit: a record's key set is
// then a word, matched against each type's declared and required keys.
struct KeyUniverse {
  // Gives 256 slots for the 41 distinct keys. A slot holds a position plus one, at most 64, which
  // fits its byte.
  static constexpr std::size_t kSlotBits = 8;
  std::array<std::string_view, 64> keys{};
  std::array<std::uint32_t, 64> signatures{};
  // Only the first `count` entries of keys and signatures are in use; the rest stay empty.
  std::size_t count = 0;
  // Indexed by type in try order, with bits in the shared numbering. Each type's required bits are
  // a subset of its declared bits.
  std::array<std::uint64_t, kBoardPlotRecordTypes> declared{};
  std::array<std::uint64_t, kBoardPlotRecordTypes> required{};
  std::uint32_t multiplier = 0;  // no two keys share a slot
  std::array<std::uint8_t, std::size_t{1} << kSlotBits> slots{};  // key position + 1

  // The record signature with the middle byte mixed in: the via's
  // ipc4761_plugging_front and ipc4761_covering_front differ only there.
  [[gnu::always_inline]] static constexpr std::uint32_t signature(std::string_view key) {
    // For the two keys named above, both 22 bytes long, the middle byte is at index 11: 'g' in
    // plugging and 'e' in covering. An empty key has no middle byte to read and contributes 0.
    std::uint32_t middle = key.empty() ? 0u : static_cast<unsigned char>(key[key.size() / 2]);
    return json::detail::key_signature(key) ^ middle * 0x01000193u;
  }
  // The key's bit position, or -1 for a key no type declares.
  [[gnu::always_inline]] int find(std::string_view key) const {
    std::uint32_t sig = signature(key);
    // The slot width and multiplier must be those that find_key_slots was given when it filled the
    // table, or declared keys would be looked up in the wrong slots.
    std::uint8_t e = slots[json::detail::key_slot<kSlotBits>(sig, multiplier)];
    if (e == 0) return -1;
    std::size_t i = e - 1u;
    // Landing on a used slot proves nothing, since an undeclared key can share it. The signature
    // is compared first as the cheap test, and the key itself settles it.
    return signatures[i] == sig && json::detail::same_key(keys[i], key) ? static_cast<int>(i) : -1;
  }
};

constexpr KeyUniverse make_key_universe() {
  KeyUniverse u;
  for (std::size_t t = 0; t < kBoardPlotRecordTypes; ++t) {
    for (std::size_t k = 0; k < kTypeShapes[t].keys.size(); ++k) {
      std::string_view key = kTypeShapes[t].keys[k];
      // A key takes the next free bit when first met and keeps it for later types. The graphic's
      // six keys take bits 0 to 5, so declared[0] is 0x3F, and the `kind` of every later type
      // finds the bit already given.
      std::size_t at = 0;
      while (at < u.count && u.keys[at] != key) ++at;
      if (at == u.count) {
        u.keys.at(u.count) = key;  // past 64 keys this stops the build
        u.signatures[u.count] = KeyUniverse::signature(key);
        ++u.count;
      }
      u.declared[t] |= std::uint64_t{1} << at;
      // Moves a required mark from the type's own position k to the shared position `at`.
      if (kTypeShapes[t].required & (std::uint64_t{1} << k)) u.required[t] |= std::uint64_t{1} << at;
    }
  }
  // Must run after every key is collected, because the slots are laid out for the whole set at
  // once. It fills u.slots and returns the multiplier that find needs.
  u.multiplier = json::detail::find_key_slots<KeyUniverse::kSlotBits>(u.signatures, u.count, u.slots);
  return u;
}
constexpr KeyUniverse kKeys = make_key_universe();
static_assert(kKeys.multiplier != 0, "the record keys need a wider slot table");

// The types that can read `v`, one bit per type in try order. Each type
// refuses an object with a key it does not declare or without one it
// requires, and an array of another length than its key count (every
// type's last key is required). So no type left out here can read `v`, and
// the kept ones are tried in order: a record's operations are read at most
// twice (graphic, then track arc, on their one shared key set).
std::uint32_t candidate_types(json::Value v) {
  std::uint32_t candidates = 0;
  if (v.is_array()) {
    for (std::size_t t = 0; t < kBoardPlotRecordTypes; ++t) {
      // The length must equal the full key count, optional keys included. Eight elements fit the
      // dimension, board text and text box, bits 5, 7 and 8, giving 0x1A0; nine elements fit none.
      if (kTypeShapes[t].keys.size() == v.size()) candidates |= 1u << t;
    }
    return candidates;
  }
  // A scalar or null has no candidates, so append_record reports it as matching no variant.
  if (!v.is_object()) return 0;
  const json::detail::DocumentData* doc = v.document_data();
  const json::detail::Node* nodes = doc->nodes.data();
  // The nodes lie flat in document order, and a container's offset leads to one past its last
  // node. An object at 10 with two scalar members has keys at 11 and 13, values at 12 and 14, and
  // an end of 15.
  const std::uint32_t end = v.node_index() + nodes[v.node_index()].offset;
  std::uint64_t present = 0;
  // k is always a key node and k + 1 its value, so each step skips the key and the value's whole
  // subtree. Keys nested inside `operations` are therefore not mistaken for keys of the record.
  for (std::uint32_t k = v.node_index() + 1; k < end; k += 1 + json::detail::subtree_size(nodes[k + 1])) {
    int i = kKeys.find(json::detail::string_at(doc, k));
    // One key that no type declares rules out all ten, so the rest need not be looked at.
    if (i < 0) return 0;
    // A repeated key sets the same bit again, so repetition goes unnoticed here and is left to the
    // type's own reader.
    present |= std::uint64_t{1} << i;
  }
  for (std::size_t t = 0; t < kBoardPlotRecordTypes; ++t) {
    // Two subset tests: no present key is undeclared, and no required key is missing. The six
    // graphic keys alone give bits 0 and 2, graphic and track arc; adding net_name leaves only the
    // arc, and adding `locked` instead leaves only the segment.
    if (!(present & ~kKeys.declared[t]) && !(kKeys.required[t] & ~present)) candidates |= 1u << t;
  }
  return candidates;
}

using RecordList = std::vector<BoardPlotRecord>;

// Reads `v` as type I in place at the end of `out`; false (and `out` as it
// was) when it does not read: its own failure is of no use to the union.
template <std::size_t I>
bool append_type(json::Value v, RecordList& out) {
  // The reference stays valid through the read because nothing else is appended to `out` before it
  // ends.
  auto& slot = std::get<I>(out.emplace_back(std::in_place_index<I>));
  if (std::get<I>(kRecordTypes).read_into(slot, v, json::Origin::Buffered)) return true;
  // Removes the partly filled record, so the next type starts from the same list.
  out.pop_back();
  return false;
}
template <std::size_t... I>
constexpr auto make_type_appenders(std::index_sequence<I...>) {
  using Step = bool (*)(json::Value, RecordList&);
  // The type index must be a compile-time constant, while append_record picks types at run time;
  // this table of one function per type bridges the two.
  return std::array<Step, kBoardPlotRecordTypes>{&append_type<I>...};
}
constexpr auto kTypeAppenders = make_type_appenders(std::make_index_sequence<kBoardPlotRecordTypes>{});

// Appends exactly one record on success and nothing on failure. A failure of the buffering check
// is passed on with its own message, whereas failures of the individual types all become the one
// "no variant" message.
json::Read<void> append_record(json::Value v, RecordList& out) {
  // Comes before the narrowing so that this error is reported even for an element whose shape fits
  // no type.
  if (auto b = json::detail::check_bufferable(v); !b) return std::unexpected(std::move(b.error()));
  std::uint32_t candidates = candidate_types(v);
  for (std::size_t t = 0; t < kBoardPlotRecordTypes; ++t) {
    // The first type that reads wins, so a later candidate that would also read is never tried.
    if ((candidates & (1u << t)) && kTypeAppenders[t](v, out)) return {};
  }
  return std::unexpected(json::ReadError{json::msg::no_variant(kRecordUnion)});
}

// Sends a single element through the list path, so it is chosen exactly as inside a document.
// After success the list holds one record, which makes front() valid.
json::Read<BoardPlotRecord> read_record(json::Value v) {
  RecordList one;
  one.reserve(1);
  if (auto r = append_record(v, one); !r) return std::unexpected(std::move(r.error()));
  return std::move(one.front());
}

// Every record that reads spans at least six nodes: its array form is the
// array and one element per key, its object form a key and a value per
// required key.
constexpr std::size_t kRecordNodesAtLeast = 6;
// The tightest cases are the graphic and the track arc: the graphic's six keys make an array of at
// least 7 nodes, and the six required keys of either make an object of at least 13. A new type
// with fewer than five keys, or fewer than three required ones, would stop the build here.
static_assert(std::ranges::all_of(kTypeShapes, [](const TypeShape& t) {
  return t.keys.size() + 1 >= kRecordNodesAtLeast &&
         1 + 2 * static_cast<std::size_t>(std::popcount(t.required)) >= kRecordNodesAtLeast;
}));

// The records are read in place, into room for the whole list.
struct RecordListReader {
  using value_type = RecordList;
  json::Read<value_type> read(json::Value v, json::Origin origin) const {
    if (!v.is_array()) return std::unexpected(json::not_a_sequence(v, origin));
    RecordList out;
    // Reserving first keeps the vector from moving finished records as it grows. The room is
    // derived from the node floor checked above, so that floor must hold for every type.
    out.reserve(json::record_list_room(v, kRecordNodesAtLeast));
    for (json::Value e : v.elements()) {
      // The first element that fails ends the read with its error, and the records read before it
      // are dropped with `out`.
      if (auto r = append_record(e, out); !r) return std::unexpected(std::move(r.error()));
    }
    return out;
  }
};
constexpr RecordListReader kRecordList{};

using Doc = BoardPlotDocumentA0;
// The keys are written in alphabetical order by hand, while the record tables are joined from
// parts and go through sorted_record. `schema` and `source_kind` are taken as any text and
// `version` as any integer in the reader's range; total_operations is not compared with the
// records.
constexpr auto kDocument = json::record<Doc>(
    "BoardPlotDocumentA0", required("coordinate_space", &Doc::coordinate_space, json::plotter_coordinate_space_record),
    required("document_id", &Doc::document_id, text_view_reader),
    required("generator", &Doc::generator, text_view_reader),
    required("generator_version", &Doc::generator_version, text_view_reader),
    required("paper", &Doc::paper, text_view_reader), required("records", &Doc::records, kRecordList),
    required("schema", &Doc::schema, text_view_reader), required("source_kind", &Doc::source_kind, text_view_reader),
    optional("source_path", &Doc::source_path, text_view_reader),
    required("thickness_mm", &Doc::thickness_mm, json::f64_reader),
    required("total_operations", &Doc::total_operations, json::u32_reader),
    required("version", &Doc::version, json::js_safe_integer_reader));

// Reads one given type without narrowing or trying others, so the caller gets that type's own
// error, which append_type discards. It does not run the buffering check that append_record does.
template <std::size_t I>
auto read_buffered_type(json::Value v) {
  return std::get<I>(kRecordTypes).read(v, json::Origin::Buffered);
}

}  // namespace

json::Read<BoardPlotRecord> read_board_plot_record(json::Value element) { return read_record(element); }

json::Read<BoardPlotRecord> read_board_plot_record_in_order(json::Value element) {
  // Built from the same tuple as the fast path, so both share tables and order; only the narrowing
  // by shape is left out.
  static constexpr auto ordered = std::apply(
      [](auto... types) { return json::untagged_union(kRecordUnion, types...); }, kRecordTypes);
  auto r = ordered.read(element, json::Origin::Buffered);
  if (!r) return std::unexpected(std::move(r.error()));
  // The union returns its own result type, so the record it holds is moved into BoardPlotRecord.
  // The ten alternatives are distinct types, which lets the type alone select the right one.
  return std::visit([](auto&& rec) { return BoardPlotRecord(std::move(rec)); }, std::move(*r));
}

json::Read<std::vector<BoardPlotRecord>> read_board_plot_record_list(json::Value records) {
  // The list is read as part of the document, not as a buffered element; the origin is passed on
  // to the error for a value that is not an array.
  return kRecordList.read(records, json::Origin::Document);
}

json::Read<BoardPlotDocumentA0> read_board_plot_document(json::Value value) {
  return json::read_document_value(kDocument, value);
}

std::expected<BoardPlotDocumentA0, ContractError> read_board_plot_document_for_contract(json::Value value) {
  return contract_form(read_board_plot_document(value));
}

std::expected<BoardPlotDocumentA0, SvgError> read_board_plot_document_for_render(json::Value value) {
  return render_form(read_board_plot_document(value), "board");
}

// The numbers in these ten readers are places in kRecordTypes, so inserting or moving a type there
// means renumbering them.
json::Read<BoardGraphicPlotRecord> read_board_graphic_plot_record(json::Value v) { return read_buffered_type<0>(v); }
json::Read<TrackSegmentPlotRecord> read_track_segment_plot_record(json::Value v) { return read_buffered_type<1>(v); }
json::Read<TrackArcPlotRecord> read_track_arc_plot_record(json::Value v) { return read_buffered_type<2>(v); }
json::Read<ViaPlotRecord> read_via_plot_record(json::Value v) { return read_buffered_type<3>(v); }
json::Read<TablePlotRecord> read_table_plot_record(json::Value v) { return read_buffered_type<4>(v); }
json::Read<DimensionPlotRecord> read_dimension_plot_record(json::Value v) { return read_buffered_type<5>(v); }
json::Read<ZoneFillPlotRecord> read_zone_fill_plot_record(json::Value v) { return read_buffered_type<6>(v); }
json::Read<BoardTextPlotRecord> read_board_text_plot_record(json::Value v) { return read_buffered_type<7>(v); }
json::Read<BoardTextBoxPlotRecord> read_board_text_box_plot_record(json::Value v) { return read_buffered_type<8>(v); }
json::Read<BoardFootprintPlotRecord> read_board_footprint_plot_record(json::Value v) {
  return read_buffered_type<9>(v);
}

// The matchers ask each type's own table; the shared numbering in kKeys plays no part in their
// results.
json::Read<std::size_t> match_board_graphic_plot_record_field(std::string_view k) { return kGraphic.match_key(k); }
json::Read<std::size_t> match_track_segment_plot_record_field(std::string_view k) { return kTrackSegment.match_key(k); }
json::Read<std::size_t> match_track_arc_plot_record_field(std::string_view k) { return kTrackArc.match_key(k); }
json::Read<std::size_t> match_via_plot_record_field(std::string_view k) { return kVia.match_key(k); }
json::Read<std::size_t> match_table_plot_record_field(std::string_view k) { return kTable.match_key(k); }
json::Read<std::size_t> match_dimension_plot_record_field(std::string_view k) { return kDimension.match_key(k); }
json::Read<std::size_t> match_zone_fill_plot_record_field(std::string_view k) { return kZoneFill.match_key(k); }
json::Read<std::size_t> match_board_text_plot_record_field(std::string_view k) { return kBoardText.match_key(k); }
json::Read<std::size_t> match_board_text_box_plot_record_field(std::string_view k) {
  return kBoardTextBox.match_key(k);
}
json::Read<std::size_t> match_board_footprint_plot_record_field(std::string_view k) { return kFootprint.match_key(k); }
json::Read<std::size_t> match_board_plot_document_field(std::string_view k) { return kDocument.match_key(k); }

// These four use the same reader objects as the field tables, so a word is accepted here exactly
// when the corresponding field accepts it.
json::Read<BoardGraphicKind> read_board_graphic_kind(json::Value v) { return kGraphicKind.read(v, json::Origin::Buffered); }
json::Read<ViaType> read_via_type(json::Value v) { return kViaType.read(v, json::Origin::Buffered); }
json::Read<DimensionType> read_dimension_type(json::Value v) { return kDimensionType.read(v, json::Origin::Buffered); }
json::Read<BoardStringBool> read_board_string_bool(json::Value v) { return kStringBool.read(v, json::Origin::Buffered); }

}  // namespace sarvel
