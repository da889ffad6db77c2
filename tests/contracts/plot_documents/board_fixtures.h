// Board plot document pieces written as key/value lists, so that each can
// be given as an object or as the array of its values in key order.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sarvel::testing::board {

using Members = std::vector<std::pair<std::string, std::string>>;

// Values are pasted in as raw JSON, so a text value must bring its own quotes. Keys are quoted
// here but not escaped, and a key listed twice is written twice. An empty list gives `{}`.
inline std::string object_of(const Members& m) {
  std::string out = "{";
  for (const auto& [k, v] : m) {
    // Only the opening brace is there before the first member, so a length above 1 means that a
    // comma is due.
    if (out.size() > 1) out += ",";
    out += "\"" + k + "\":" + v;
  }
  return out + "}";
}

// The values in ascending key order.
inline std::string array_of(Members m) {
  // The list is taken by value, so the sort leaves the caller's order alone. Pairs compare by key
  // first, in byte order. This order is what gives each array value its meaning, since the keys
  // themselves are dropped.
  std::sort(m.begin(), m.end());
  std::string out = "[";
  for (const auto& [k, v] : m) {
    if (out.size() > 1) out += ",";
    out += v;
  }
  return out + "]";
}

// A key that is present keeps its place and gets the new value; a new key goes to the end. In an
// object it therefore comes last, while array_of sorts it in: `net_id` added to the graphic record
// lands between `layer` and `object_id`.
inline Members with(Members m, const std::string& key, const std::string& value) {
  for (auto& [k, v] : m) {
    if (k == key) {
      v = value;
      return m;
    }
  }
  m.emplace_back(key, value);
  return m;
}

// Removes each entry with this key, and returns the list unchanged if there is none. In array form
// the later values move up by one place, so the result can have the length of another record type.
inline Members without(Members m, const std::string& key) {
  std::erase_if(m, [&](const auto& kv) { return kv.first == key; });
  return m;
}

// Operations are kept as finished JSON text because the records paste them between brackets as
// they are.
inline const std::string kBoardSegment =
    R"({"end_x":1,"end_y":1,"index":0,"kind":"ThickSegment","start_x":0,"start_y":0,"width_nm":1})";
inline const std::string kBoardPoly =
    R"({"fill":"FILLED_SHAPE","index":0,"kind":"PlotPoly","points":[[0,0],[10,0],[10,10]],"width_nm":0})";

// These become the `extra_attrs` object of the footprint segment below. The `layer_role` word is
// read back as an enum value in the document test.
inline const Members kChildAttrs = {
    {"component", R"("R1")"},         {"component_uid", R"("c")"},
    {"component_uuid", R"("c")"},     {"footprint", R"("R1")"},
    {"footprint_graphic_kind", R"("line")"}, {"footprint_object_index", "0"},
    {"footprint_primitive", R"("fp_line")"}, {"footprint_subop_index", "0"},
    {"footprint_text_role", R"("user")"}, {"fp_text_type", R"("user")"},
    {"layer_name", R"("F.SilkS")"},   {"layer_role", R"("silkscreen")"},
    {"primitive", R"("footprint-graphic")"}, {"property_name", R"("P")"}};

// object_of runs here while the program is still initialising its globals, so kChildAttrs must
// stay defined above this list. The same holds for each list below that builds on an earlier one.
inline const Members kFootprintSegment = {
    {"data_ref", R"("fp_line")"}, {"data_uuid", R"("d")"},     {"end_x", "1"},
    {"end_y", "1"},               {"extra_attrs", object_of(kChildAttrs)},
    {"index", "0"},               {"kind", R"("ThickSegment")"}, {"label", R"("l")"},
    {"layer", R"("F.SilkS")"},    {"layers", "[]"},           {"mask_margin_nm", "0"},
    {"object_id", R"("o")"},      {"pad_size_x_nm", "0"},     {"pad_size_y_nm", "0"},
    {"role", R"("pad_drill")"},   {"start_x", "0"},           {"start_y", "0"},
    {"stroke_color", R"("#fff")"}, {"width_nm", "1"}};

// Opens the pad's block. The indexes run on through the four footprint operations: segment 0, this
// block 1, pad 2, end block 3.
inline const Members kStartBlock = {
    {"data_ref", R"("pad")"}, {"data_uuid", R"("p")"},
    {"extra_attrs", R"({"net":"GND","pad_number":"1","primitive":"pad"})"},
    {"index", "1"},           {"kind", R"("StartBlock")"},
    {"label", R"("1")"},      {"layers", R"(["F.Cu"])"},
    {"object_id", R"("p1")"}};

inline const std::string kFootprintPad =
    R"({"diameter_nm":10,"index":2,"kind":"FlashPadCircle","layers":["F.Cu"],"x":0,"y":0})";
inline const std::string kEndBlock = R"({"index":3,"kind":"EndBlock"})";

// One record of each of the ten types, in the union's try order.
inline const Members kGraphicRecord = {{"kind", R"("gr_line")"},    {"layer", R"("Edge.Cuts")"},
                                       {"object_id", R"("g1")"},    {"operation_count", "1"},
                                       {"operations", "[" + kBoardSegment + "]"}, {"uuid", R"("u1")"}};
// Has the ten keys of the track arc below plus `locked`. Without `locked` it reads as a track arc,
// whether as an object or, with ten values left, by length.
inline const Members kTrackSegmentRecord = {
    {"kind", R"("track")"}, {"layer", R"("F.Cu")"}, {"locked", "false"}, {"net_class", R"("Default")"},
    {"net_classes", R"(["Default"])"}, {"net_id", "1"}, {"net_name", R"("GND")"}, {"object_id", R"("t1")"},
    {"operation_count", "1"}, {"operations", "[" + kBoardSegment + "]"}, {"uuid", R"("u2")"}};
// Holds the edge values of a net: id -1, an empty name and no classes. The empty operation list
// goes with a count of 0.
inline const Members kTrackArcRecord = {
    {"kind", R"("arc")"},          {"layer", R"("F.Cu")"}, {"net_class", R"("Default")"}, {"net_classes", "[]"},
    {"net_id", "-1"},              {"net_name", R"("")"},  {"object_id", R"("a1")"},      {"operation_count", "0"},
    {"operations", "[]"},          {"uuid", R"("u3")"}};
// The flags are quoted words, not JSON booleans. `ipc4761_covering_front` uses the other accepted
// spelling, a map from the word to null, so reading this record covers both.
inline const Members kViaRecord = {
    {"drill", "0.3"},   {"hole_kind", R"("round")"}, {"hole_plating", R"("plated")"}, {"hole_render", R"("drill")"},
    {"ipc4761_capping", R"("false")"}, {"ipc4761_covering_back", R"("true")"},
    {"ipc4761_covering_front", R"({"false":null})"}, {"ipc4761_filling", R"("false")"},
    {"ipc4761_metadata", R"("m")"}, {"ipc4761_plugging_back", R"("false")"},
    {"ipc4761_plugging_front", R"("false")"}, {"ipc4761_tenting_back", R"("true")"},
    {"ipc4761_tenting_front", R"("true")"}, {"kind", R"("via")"}, {"layers", R"(["F.Cu","B.Cu"])"},
    {"net_class", R"("Default")"}, {"net_classes", R"(["Default"])"}, {"net_id", "1"}, {"net_name", R"("GND")"},
    {"object_id", R"("v1")"}, {"operation_count", "0"}, {"operations", "[]"}, {"size", "1"}, {"uuid", R"("u4")"},
    {"via_type", R"("through")"}};
// The only record here with seven values, so its array form is known by length.
inline const Members kTableRecord = {{"cell_count", "4"},      {"kind", R"("table")"},   {"layers", R"(["F.SilkS"])"},
                                     {"object_id", R"("tb")"}, {"operation_count", "0"}, {"operations", "[]"},
                                     {"uuid", R"("u5")"}};
// Has eight values, like the text and the text box below. Its array starts with a word, theirs
// with a boolean.
inline const Members kDimensionRecord = {
    {"dimension_type", R"("aligned")"}, {"kind", R"("dimension")"}, {"layers", R"(["Dwgs.User"])"},
    {"object_id", R"("d1")"},           {"operation_count", "0"},   {"operations", "[]"},
    {"text", R"("10 mm")"},             {"uuid", R"("u6")"}};
// Two island flags stand beside one fill layer, and the record still reads: the reader does not
// compare the two lengths.
inline const Members kZoneFillRecord = {
    {"fill_island", "[false,true]"}, {"fill_layers", R"(["F.Cu"])"}, {"kind", R"("zone")"},
    {"layers", R"(["F.Cu"])"},       {"net_class", R"("Default")"},  {"net_classes", "[]"},
    {"net_id", "2"},                 {"net_name", R"("GND")"},       {"object_id", R"("z1")"},
    {"operation_count", "1"},        {"operations", "[" + kBoardPoly + "]"}, {"uuid", R"("u7")"}};
// Shares seven keys with the text box. `hide` here and `border` there both sort first and both
// hold a boolean, so the two arrays cannot be told apart by shape.
inline const Members kBoardTextRecord = {{"hide", "false"},       {"kind", R"("text")"},   {"layer", R"("F.SilkS")"},
                                         {"object_id", R"("x1")"}, {"operation_count", "0"}, {"operations", "[]"},
                                         {"text", R"("hi")"},      {"uuid", R"("u8")"}};
inline const Members kBoardTextBoxRecord = {{"border", "true"},       {"kind", R"("text_box")"},
                                            {"layer", R"("F.SilkS")"}, {"object_id", R"("x2")"},
                                            {"operation_count", "0"},  {"operations", "[]"},
                                            {"text", R"("box")"},      {"uuid", R"("u9")"}};
// Joins the four operation pieces above in index order, and its count of 4 agrees with them. The
// placement has a negative y, so a signed value is read as well.
inline const Members kFootprintRecord = {
    {"attr", R"(["smd"])"}, {"descr", R"("")"}, {"kind", R"("footprint")"}, {"layer", R"("F.Cu")"},
    {"library_link", R"("lib:R")"}, {"locked", "false"}, {"object_id", R"("f1")"}, {"operation_count", "4"},
    {"operations", "[" + object_of(kFootprintSegment) + "," + object_of(kStartBlock) + "," + kFootprintPad + "," +
                       kEndBlock + "]"},
    {"placement", R"({"angle_deg":90.0,"x_nm":100,"y_nm":-5})"}, {"reference", R"("R1")"}, {"tags", R"("")"},
    {"uuid", R"("u10")"}, {"value", R"("10k")"}};

// The position in this list is compared with the variant index of the record read, so a new record
// type must be inserted here at its place in the union.
inline const std::vector<Members> kBoardRecords = {kGraphicRecord,   kTrackSegmentRecord, kTrackArcRecord,
                                                   kViaRecord,       kTableRecord,        kDimensionRecord,
                                                   kZoneFillRecord,  kBoardTextRecord,    kBoardTextBoxRecord,
                                                   kFootprintRecord};

// Called while kBoardDocument is initialised, so kBoardRecords must be defined before it.
inline std::string board_records_json() {
  std::string out = "[";
  for (const Members& r : kBoardRecords) {
    if (out.size() > 1) out += ",";
    out += object_of(r);
  }
  return out + "]";
}

// The operation total is the sum over the records: graphic 1, track segment 1, zone 1 and
// footprint 4 make 7. `source_path` is ninth of the twelve keys and `thickness_mm` tenth, which
// the array length tests rely on.
inline const Members kBoardDocument = {
    {"coordinate_space", R"({"unit":"nm","y_axis":"down"})"},
    {"document_id", R"("pcb-1")"},
    {"generator", R"("g")"},
    {"generator_version", R"("1")"},
    {"paper", R"("A4")"},
    {"records", board_records_json()},
    {"schema", R"("vodur.plotter_ir.a0")"},
    {"source_kind", R"("PCB")"},
    {"source_path", R"("boards/main.board")"},
    {"thickness_mm", "1.6"},
    {"total_operations", "7"},
    {"version", "1"}};

}  // namespace sarvel::testing::board
