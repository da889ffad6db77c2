// End-to-end runs of the symbol and footprint contracts and of the document
// steps of validation: each case the passing request with one change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/plot_documents/schematic_fixtures.h"
#include "native/render_svg/contract_cases.h"
#include "native/render_svg/svg_fixtures.h"
#include "support/run_engine.h"

namespace sarvel::testing {
namespace {

using Case = ContractCase;

// Sends symbol, footprint and schematic plot documents through the whole engine and pins the
// contract error that each fault gives, or that the document is accepted. The helpers cut and
// paste the fixtures' JSON text, and run_contract_cases runs the engine once for each row and
// compares code, path and message. Rows that carry two faults expect the one that is checked
// first. Together they fix the order of the checks: reading, the document_id, the document's
// identity, its records, their operation counts, their operations and last the total.
void run_cases(const std::vector<Case>& cases) { run_contract_cases(cases); }

// The after text anchors the edit for keys that occur more than once in the request; most calls
// leave it empty because their text is distinct enough or its first occurrence is the one meant.
std::string symbol_with(std::string_view from, std::string_view to, std::string_view after = {}) {
  return replaced(symbol_request(), from, to, after);
}
// The text "kind":"footprint" stands both in the request's document wrapper and in the record, so
// the rows that change the record's kind pass "attr" as the anchor.
std::string footprint_with(std::string_view from, std::string_view to, std::string_view after = {}) {
  return replaced(footprint_request(), from, to, after);
}
// The footprint request with operation `j`'s text replaced by `op`.
std::string footprint_operation(const std::string& original, const std::string& op) {
  // The new operation takes over the slot of the old one, so it has to carry that slot's index
  // unless a wrong index is the point of the row. The record's count of 6 then still holds.
  return replaced(footprint_request(), original, op);
}
// Puts the member in front of the others: {"a":1} with "b":2 becomes {"b":2,"a":1}. It does not
// look for a key that is already there, so adding one twice would leave both in the text.
std::string add_key(const std::string& op, std::string_view member) {
  // Drops the first character, which has to be the opening brace, and needs at least one member
  // after it, or the comma would be left dangling.
  return "{" + std::string(member) + "," + op.substr(1);
}

// Code, path and message of a document that cannot be read. They are the same for each such fault,
// so these rows show that the reader refused, not where.
const std::string kInvalidDocument = "invalid_document";
const std::string kValuePath = "$.document.value";
const std::string kFrozen = "embedded plot document does not match its frozen contract";

TEST(PlotContracts, DocumentStepsOfValidation) {
  // The key stays and only its value is emptied, so the document still reads and it is the check
  // of the id that refuses it.
  const std::string no_id = "\"document_id\":\"\"";
  // Two rows place the id check between its neighbours: an empty id with total_operations as a
  // string fails in the reader, and an empty id with the wrong source kind fails on the id. The
  // integer beyond 64 bits is 2 to the power of 64, one above the largest unsigned value.
  // source_path may be left out or be a text, but not null.
  run_cases({
      {"symbol value {}", svg_request(R"({"kind":"symbol","value":{}})"), kInvalidDocument, kValuePath, kFrozen},
      {"footprint value null", svg_request(R"({"kind":"footprint","value":null})"), kInvalidDocument, kValuePath, kFrozen},
      {"a footprint document under the symbol kind", svg_request(R"({"kind":"symbol","value":)" + kFootprintDocument + "}"),
       kInvalidDocument, kValuePath, kFrozen},
      {"empty document_id", symbol_with("\"document_id\":\"sym-1\"", no_id), "invalid_value",
       "$.document.value.document_id", "document_id must be a non-empty text"},
      {"empty footprint document_id", footprint_with("\"document_id\":\"fp-1\"", no_id), "invalid_value",
       "$.document.value.document_id", "document_id must be a non-empty text"},
      {"unreadable and without document_id",
       replaced(symbol_with("\"document_id\":\"sym-1\"", no_id), "\"total_operations\":3", "\"total_operations\":\"3\""),
       kInvalidDocument, kValuePath, kFrozen},
      {"the document_id before the contract", replaced(symbol_with("\"document_id\":\"sym-1\"", no_id), "SYM", "MOD"),
       "invalid_value", "$.document.value.document_id", "document_id must be a non-empty text"},
      // A buffered symbol record reads -0 as 0; a footprint record is read
      // directly and refuses it.
      {"-0 in a symbol header", symbol_with("\"operation_count\":0", "\"operation_count\":-0"), "", "", ""},
      {"-0 in a footprint record", footprint_with("\"operation_count\":6", "\"operation_count\":-0"), kInvalidDocument,
       kValuePath, kFrozen},
      {"an integer beyond 64 bits", symbol_with("\"x1\":0", "\"x1\":18446744073709551616"), kInvalidDocument, kValuePath,
       kFrozen},
      {"a null source_path", symbol_with("\"schema\"", "\"source_path\":null,\"schema\""), kInvalidDocument, kValuePath,
       kFrozen},
      {"a source_path", symbol_with("\"schema\"", "\"source_path\":\"lib/R.vodur_sym\",\"schema\""), "", "", ""},
  });
}

// Schematic documents read; this readable document then meets the
// contract at its sheet header, which lacks the page background.
TEST(PlotContracts, SchematicDocumentsRead) {
  // The unchanged request already ends in a contract error, so the rows here tell a readable
  // document from an unreadable one by which error comes back, not by success.
  const std::string request = svg_request(R"({"kind":"schematic","value":)" + kSchematicDocument + "}");
  auto with = [&](std::string_view from, std::string_view to) { return replaced(request, from, to); };
  // Serves as the mark that reading succeeded: the contract runs only on a document that was read,
  // and it stops at the first operation of the first record, ahead of whatever a row changed
  // further on.
  const std::string background = "invalid_sheet_background";
  // Counted from the document, unlike kValuePath, which is counted from the request.
  const std::string background_path = "$.records[0].operations[0]";
  const std::string background_msg = "sheet header must begin with the canonical page background";
  // Moving operation_count in front of kind still reads, so the order of a record's keys does not
  // matter to the reader. The added circle leaves operation_count as it was and still gives the
  // background error, since the header's first operation is judged before that. A null title
  // block, a missing paper size and layers on a segment are refused while reading, before the
  // contract sees them.
  run_cases({
      {"a readable schematic document", request, background, background_path, background_msg},
      {"operations before kind", with(R"({"kind":"wire","object_id":"w","operation_count":1,)",
                                      R"({"operation_count":1,"object_id":"w","kind":"wire",)"),
       background, background_path, background_msg},
      {"schematic value null", svg_request(R"({"kind":"schematic","value":null})"), kInvalidDocument, kValuePath,
       kFrozen},
      {"a record of no kind", with(R"("kind":"wire")", R"("kind":"wires")"), kInvalidDocument, kValuePath, kFrozen},
      {"a null title block", with(R"("uuid":"s","version")", R"("title_block":null,"uuid":"s","version")"),
       kInvalidDocument, kValuePath, kFrozen},
      {"a paper size left out", with(R"("paper_width_mm":null,)", ""), kInvalidDocument, kValuePath, kFrozen},
      {"a segment with layers", with(R"("index":0,"kind":"ThickSegment")", R"("index":0,"kind":"ThickSegment","layers":[])"),
       kInvalidDocument, kValuePath, kFrozen},
      {"a circle among a sheet's blocks is fine for a symbol",
       with(R"({"index":2,"kind":"EndBlock"})",
            R"({"index":2,"kind":"EndBlock"},{"cx":0,"cy":0,"diameter_nm":10,"fill":"NO_FILL","index":3,"kind":"Circle","width_nm":1})"),
       background, background_path, background_msg},
      {"an empty document_id", with(R"("sch-1")", R"("")"), "invalid_value", "$.document.value.document_id",
       "document_id must be a non-empty text"},
  });
}

// The rows follow the order of the checks. Within a subsymbol that is kind and object_id, the
// count, then for each operation its kind, its index and its state. Moving one of these checks
// changes the error of at least one row with two faults.
TEST(PlotContracts, Symbol) {
  // Covers schema, source kind, unit and y axis alike, with the path $, so the error does not tell
  // which of them was wrong.
  const std::string doc_msg = "symbol plot documents require canonical identity and coordinates";
  // Also the answer to a header whose name and object_id differ or whose kind is wrong, though the
  // text speaks only of operations.
  const std::string header_msg = "lib_symbol header operations must be empty";
  const std::string record_msg = "subsymbol records require kind=lib_subsymbol and an object_id";
  // Serves two faults: a kind that symbols do not accept, such as a segment or an image, and an
  // accepted shape that carries layer, mask, role or pad fields.
  const std::string geometry = "symbol records accept only canonical layer-free geometry and Text";
  const std::string text_msg = "symbol Text operations require layer-free, cache-free canonical state";
  // The header is records[0], so the subsymbol's rectangle, text and circle are operations 0, 1
  // and 2 of records[1]. As the header has no operations, these positions are also their global
  // indexes.
  const std::string rect = "$.records[1].operations[0]";
  const std::string text = "$.records[1].operations[1]";
  const std::string circle = "$.records[1].operations[2]";
  // Header and subsymbol share key names, so the edit is anchored at the uuid u0 to land in
  // records[1] and not in the header before it.
  auto in_unit = [](std::string_view from, std::string_view to) { return symbol_with(from, to, "\"uuid\":\"u0\""); };
  // For most fields it is their presence that counts and not their value: a mask margin of 0 is
  // refused. An empty layers list is the exception and is accepted as having no layers.
  auto circle_with = [&](std::string_view member) {
    return symbol_with(kSymbolCircle, add_key(kSymbolCircle, member));
  };
  // A field set to false is refused just like one set to true, as the rows for knockout, mirror
  // and text_as_polygons show. A text has to leave these keys out altogether.
  auto text_with = [&](std::string_view member) { return symbol_with(kSymbolText, add_key(kSymbolText, member)); };
  // Takes the rectangle's place with the right index 0, so its kind is the only fault. The same
  // goes for the pad and the image below.
  const std::string segment =
      R"({"end_x":1,"end_y":1,"index":0,"kind":"ThickSegment","start_x":0,"start_y":0,"width_nm":1})";
  const std::string pad =
      R"({"diameter_nm":10,"index":0,"kind":"FlashPadCircle","layers":["F.Cu"],"x":0,"y":0})";
  const std::string image =
      R"({"height_nm":1,"image_data_b64":"","image_format":"png","index":0,"kind":"PlotImage","scale":1.0,"width_nm":1,"x":0,"y":0})";
  // Two subsymbols: indexes 0, 1 and then 2, 3, 4 across the document.
  const std::string two_ops = replaced(replaced(kSymbolUnit, "\"operation_count\":3", "\"operation_count\":2"),
                                       "," + kSymbolCircle, "");
  // Cuts out the text from "index": up to the next comma and puts the new number there, so
  // "index":1 becomes "index":4 for op_at(op, 4). A comma has to follow the index, which means it
  // must not be the last member of the operation.
  auto op_at = [](const std::string& op, int index) {
    return replaced(op, op.substr(op.find("\"index\":"), op.find(',', op.find("\"index\":")) - op.find("\"index\":")),
                    "\"index\":" + std::to_string(index));
  };
  // Built from the same kSymbolUnit as two_ops, with the indexes moved on by two because the first
  // subsymbol keeps only indexes 0 and 1. Both therefore carry the same object_id, and the
  // contract accepts that.
  const std::string three_ops =
      replaced(replaced(replaced(kSymbolUnit, kSymbolRect, op_at(kSymbolRect, 2)), kSymbolText, op_at(kSymbolText, 3)),
               kSymbolCircle, op_at(kSymbolCircle, 4));
  // The total becomes 0 + 2 + 3 = 5 for the header and the two subsymbols; with the old 3 the
  // document would fail on its total.
  const std::string across = replaced(replaced(symbol_request(), kSymbolUnit, two_ops + "," + three_ops),
                                      "\"total_operations\":3", "\"total_operations\":5");
  // A fault at operation level that is used three times: alone, with a wrong record count, which
  // is reported first, and with a wrong total, which is reported only after the operations.
  const std::string layered_rect = symbol_with(kSymbolRect, add_key(kSymbolRect, "\"layer\":\"F.SilkS\""));
  // A whole second header at the end is refused as a header, while a subsymbol whose kind is
  // changed to lib_symbol is refused as a record, so the kind alone does not decide between the
  // two errors. A header with operations is refused as such even when its count still says 0. When
  // the second subsymbol starts again at 0, its first operation fails, because global position 2
  // is expected there.
  run_cases({
      {"schema", symbol_with("vodur.plotter_ir.a0", "vodur.plotter_ir.a1"), "invalid_symbol_document", "$", doc_msg},
      {"source kind", symbol_with("\"SYM\"", "\"MOD\""), "invalid_symbol_document", "$", doc_msg},
      {"unit", symbol_with("\"nm\"", "\"mm\""), "invalid_symbol_document", "$", doc_msg},
      {"y axis", symbol_with("\"down\"", "\"up\""), "invalid_symbol_document", "$", doc_msg},
      {"identity before records", replaced(symbol_with("\"nm\"", "\"mm\""), kSymbolHeader + ",", ""),
       "invalid_symbol_document", "$", doc_msg},
      {"no records",
       replaced(symbol_with(kSymbolHeader + "," + kSymbolUnit, ""), "\"total_operations\":3", "\"total_operations\":0"),
       "missing_symbol_header", "$.records[0]", "the first symbol record must be the lib_symbol header"},
      {"a subsymbol first", symbol_with(kSymbolHeader + ",", ""), "missing_symbol_header", "$.records[0]",
       "the first symbol record must be the lib_symbol header"},
      {"header name differs from object_id", symbol_with("\"name\":\"R\"", "\"name\":\"C\""), "invalid_symbol_header",
       "$.records[0]", header_msg},
      {"header kind", symbol_with("\"kind\":\"lib_symbol\"", "\"kind\":\"lib_subsymbol\""), "invalid_symbol_header",
       "$.records[0]", header_msg},
      {"header with an operation",
       symbol_with("\"operation_count\":0,\"operations\":[]", "\"operation_count\":1,\"operations\":[" + kSymbolRect + "]"),
       "invalid_symbol_header", "$.records[0]", header_msg},
      {"header operations before their count",
       symbol_with("\"operations\":[]", "\"operations\":[" + kSymbolRect + "]"), "invalid_symbol_header", "$.records[0]",
       header_msg},
      {"a second header", symbol_with(kSymbolUnit, kSymbolUnit + "," + kSymbolHeader), "invalid_symbol_header",
       "$.records[2]", header_msg},
      {"subsymbol kind", in_unit("\"kind\":\"lib_subsymbol\"", "\"kind\":\"lib_symbol\""), "invalid_symbol_record",
       "$.records[1]", record_msg},
      {"subsymbol without object_id", in_unit("\"object_id\":\"R_1_1\"", "\"object_id\":\"\""), "invalid_symbol_record",
       "$.records[1]", record_msg},
      {"subsymbol before its count",
       replaced(in_unit("\"kind\":\"lib_subsymbol\"", "\"kind\":\"lib_symbol\""), "\"operation_count\":3",
                "\"operation_count\":2"),
       "invalid_symbol_record", "$.records[1]", record_msg},
      {"operation count", in_unit("\"operation_count\":3", "\"operation_count\":2"), "operation_count_mismatch",
       "$.records[1].operation_count", "operation_count must equal the operation array length"},
      {"count before operations", replaced(layered_rect, "\"operation_count\":3", "\"operation_count\":2"),
       "operation_count_mismatch", "$.records[1].operation_count",
       "operation_count must equal the operation array length"},
      {"indexes across records", across, "", "", ""},
      {"indexes restarting in the second subsymbol", replaced(across, op_at(kSymbolRect, 2), kSymbolRect),
       "operation_index_mismatch", "$.records[2].operations[0].index", "operation index must equal its global position"},
      {"a segment", symbol_with(kSymbolRect, segment), "invalid_symbol_operation", rect, geometry},
      {"a pad flash", symbol_with(kSymbolRect, pad), "invalid_symbol_operation", rect, geometry},
      {"an image", symbol_with(kSymbolRect, image), "invalid_symbol_operation", rect, geometry},
      {"a forbidden kind before its index", symbol_with(kSymbolRect, op_at(image, 9)), "invalid_symbol_operation", rect,
       geometry},
      {"index before state", symbol_with(kSymbolText, op_at(add_key(kSymbolText, "\"layer\":\"L\""), 7)),
       "operation_index_mismatch", text + ".index", "operation index must equal its global position"},
      {"index before geometry", symbol_with(kSymbolRect, op_at(add_key(kSymbolRect, "\"layer\":\"F.SilkS\""), 7)),
       "operation_index_mismatch", rect + ".index", "operation index must equal its global position"},
      {"a layered rectangle", layered_rect, "invalid_symbol_operation", rect, geometry},
      {"a circle with empty layers", circle_with("\"layers\":[]"), "", "", ""},
      {"a layered circle", circle_with("\"layer\":\"x\""), "invalid_symbol_operation", circle, geometry},
      {"a circle with layers", circle_with("\"layers\":[\"F.Cu\"]"), "invalid_symbol_operation", circle, geometry},
      {"a circle with a mask margin", circle_with("\"mask_margin_nm\":0"), "invalid_symbol_operation", circle, geometry},
      {"a circle with a role", circle_with("\"role\":\"pad_drill\""), "invalid_symbol_operation", circle, geometry},
      {"a circle with a pad size", circle_with("\"pad_size_y_nm\":1"), "invalid_symbol_operation", circle, geometry},
      {"a text in any font", symbol_with("\"font_face\":\"\"", "\"font_face\":\"Sarvel Sans\""), "", "", ""},
      {"a layered text", text_with("\"layer\":\"F.SilkS\""), "invalid_symbol_text", text, text_msg},
      {"a text with render_cache_exact", text_with("\"render_cache_exact\":true"), "invalid_symbol_text", text, text_msg},
      {"a text with knockout", text_with("\"knockout\":false"), "invalid_symbol_text", text, text_msg},
      {"a text with mirror", text_with("\"mirror\":false"), "invalid_symbol_text", text, text_msg},
      {"a text with text_as_polygons", text_with("\"text_as_polygons\":false"), "invalid_symbol_text", text, text_msg},
      {"a text with polyline_per_segment", text_with("\"polyline_per_segment\":true"), "invalid_symbol_text", text,
       text_msg},
      {"a text with a context", text_with(R"("context":{"hyperlink":{"href":"https://x"}})"), "invalid_symbol_text", text,
       text_msg},
      {"a text with a cache source", text_with("\"render_cache_source\":\"existing_file_cache\""), "invalid_symbol_text",
       text, text_msg},
      {"a text with a cache",
       text_with(R"("render_cache":{"angle":0.0,"coordinate_space":"board","exact":true,"polygons":[],"schema":"s","source":"native_generated_cache","text":"R","unit":"nm"})"),
       "invalid_symbol_text", text, text_msg},
      {"total one above the sum", symbol_with("\"total_operations\":3", "\"total_operations\":4"),
       "operation_count_mismatch", "$.total_operations", "total_operations must equal all record operation counts"},
      {"operations before the total", replaced(layered_rect, "\"total_operations\":3", "\"total_operations\":4"),
       "invalid_symbol_operation", rect, geometry},
  });
}

// Differs from the symbol contract in two ways that matter when editing rows: there is exactly one
// record, and a document with none or two fails on its identity, and indexes are checked against
// the position in that record. An operation's kind is again judged before its index, and its index
// before its state.
TEST(PlotContracts, Footprint) {
  // Also the answer to a wrong number of records, with the path $ and not $.records, even when
  // both records are valid by themselves.
  const std::string doc_msg = "footprint plot documents require canonical identity, coordinates, and one record";
  const std::string record_msg = "footprint records require kind=footprint and object_id=name";
  // The rows spell out the three forms. A graphic has a layer and neither layers nor a mask
  // margin. A pad drill has layers and its role, but no layer and no mask margin. An NPTH hole has
  // layers, a mask margin, both pad sizes and its role. A mixture or an incomplete form gives this
  // one error.
  const std::string hole = "circle/segment must be one complete graphic, pad-drill, or NPTH variant";
  // An empty layer text counts as a missing one. For a text operation this is checked before its
  // cache fields, so one with both faults reports the layer.
  const std::string layer_msg = "footprint graphic operations require a layer";
  // Shared by the round, oval and custom pads. An empty list is refused here, though a symbol's
  // circle may carry one.
  const std::string layers_msg = "pad flash operations require at least one layer";
  // One message for two faults, a missing mask margin and a via role. A margin of 0 satisfies it,
  // since the key only has to be there, and it is checked before the layers.
  const std::string pad_msg = "footprint flash circles require mask_margin_nm and no via role";
  // As with symbols, the presence of a field decides: render_cache_exact is refused even when it
  // is false.
  const std::string text_msg = "standalone footprint Text operations require a layer and cache-free canonical state";
  // The fixture's operations are, from 0 to 5, the segment, the drill, the pad, the rectangle, the
  // text and the custom pad. op(3) gives $.records[0].operations[3], the rectangle.
  auto op = [](int j) { return "$.records[0].operations[" + std::to_string(j) + "]"; };
  auto with = [](const std::string& original, std::string_view member) {
    return footprint_operation(original, add_key(original, member));
  };
  // The member has to be given with its trailing comma, or the remaining text would not be valid
  // JSON and the row would fail for another reason.
  auto without = [](const std::string& original, std::string_view member) {
    return footprint_operation(original, replaced(original, member, ""));
  };
  // Has index 3 because it takes the rectangle's slot. One row changes that to 9 and expects the
  // same error, which shows that the kind is judged first.
  const std::string image =
      R"({"height_nm":1,"image_data_b64":"","image_format":"png","index":3,"kind":"PlotImage","scale":1.0,"width_nm":1,"x":0,"y":0})";
  // Turns the pad drill into a complete NPTH hole: the layers stay, the role changes, and the
  // margin and both pad sizes are added. It is accepted as it stands, so the row that takes one
  // pad size away fails for that alone.
  const std::string npth = replaced(kFootprintDrill, "\"role\":\"pad_drill\"",
                                    "\"mask_margin_nm\":0,\"pad_size_x_nm\":5,\"pad_size_y_nm\":5,\"role\":\"npth_hole\"");
  // Swaps layers and role for a single layer, which makes the drill a graphic. Adding layers to it
  // again mixes two forms and is refused.
  const std::string graphic_circle = replaced(kFootprintDrill, R"("layers":["F.Cu","B.Cu"],"role":"pad_drill",)",
                                              R"("layer":"F.SilkS",)");
  // Reused in three rows: alone it reports the layer, with a count of 7 it reports the count, and
  // with a total of 7 it reports the layer again, since the total is compared last.
  const std::string layerless_rect = without(kFootprintRect, "\"layer\":\"F.Fab\",");
  // Takes the round pad's slot, index 2. It has a mask margin, so the empty layers list is its
  // only fault.
  const std::string oval =
      R"({"index":2,"kind":"FlashPadOval","layers":[],"mask_margin_nm":0,"orient_deg":0.0,"size_x_nm":1,"size_y_nm":2,"x":0,"y":0})";
  // The stroke colour of a segment is refused before its form is judged, so a segment with layers
  // and a colour reports the colour. The custom pad has two polygons: one width is a mismatch, two
  // are accepted, and a pad that lacks both layers and a width reports the layers. A decimal width
  // is refused earlier, by the reader, and so gives the error of an unreadable document.
  run_cases({
      {"schema", footprint_with("vodur.plotter_ir.a0", "vodur.plotter_ir"), "invalid_footprint_document", "$", doc_msg},
      {"source kind", footprint_with("\"MOD\"", "\"SYM\""), "invalid_footprint_document", "$", doc_msg},
      {"y axis", footprint_with("\"down\"", "\"Down\""), "invalid_footprint_document", "$", doc_msg},
      {"no record",
       replaced(footprint_with(kFootprintRecord, ""), "\"total_operations\":6", "\"total_operations\":0"),
       "invalid_footprint_document", "$", doc_msg},
      {"two valid records", footprint_with(kFootprintRecord, kFootprintRecord + "," + kFootprintRecord),
       "invalid_footprint_document", "$", doc_msg},
      {"identity before the record",
       replaced(footprint_with("\"MOD\"", "\"SYM\""), "\"kind\":\"footprint\"", "\"kind\":\"pad\"", "\"attr\""),
       "invalid_footprint_document", "$", doc_msg},
      {"object_id differs from name", footprint_with("\"object_id\":\"FP\"", "\"object_id\":\"FP2\""),
       "invalid_footprint_record", "$.records[0]", record_msg},
      {"record kind", footprint_with("\"kind\":\"footprint\"", "\"kind\":\"pad\"", "\"attr\""), "invalid_footprint_record",
       "$.records[0]", record_msg},
      {"record before its count",
       replaced(footprint_with("\"object_id\":\"FP\"", "\"object_id\":\"FP2\""), "\"operation_count\":6", "\"operation_count\":7"),
       "invalid_footprint_record", "$.records[0]", record_msg},
      {"operation count", footprint_with("\"operation_count\":6", "\"operation_count\":7"), "operation_count_mismatch",
       "$.records[0].operation_count", "operation_count must equal the operation array length"},
      {"count before operations", replaced(layerless_rect, "\"operation_count\":6", "\"operation_count\":7"),
       "operation_count_mismatch", "$.records[0].operation_count", "operation_count must equal the operation array length"},
      {"an image", footprint_operation(kFootprintRect, image), "invalid_footprint_operation", op(3),
       "operation is outside the footprint producer contract"},
      {"an image before its index", footprint_operation(kFootprintRect, replaced(image, "\"index\":3", "\"index\":9")),
       "invalid_footprint_operation", op(3), "operation is outside the footprint producer contract"},
      {"index within the record", footprint_operation(kFootprintPad, replaced(kFootprintPad, "\"index\":2", "\"index\":3")),
       "operation_index_mismatch", op(2) + ".index", "operation index must equal its position in the record"},
      {"index before state",
       footprint_operation(kFootprintRect, replaced(kFootprintRect, "\"index\":3,\"kind\":\"Rect\",\"layer\":\"F.Fab\"", "\"index\":9,\"kind\":\"Rect\"")),
       "operation_index_mismatch", op(3) + ".index", "operation index must equal its position in the record"},
      {"segment stroke colour", with(kFootprintSegment, "\"stroke_color\":\"#FF0000FF\""), "invalid_segment_color",
       op(0) + ".stroke_color", "standalone footprint segments do not emit stroke_color"},
      {"stroke colour before completeness", footprint_operation(kFootprintSegment, add_key(add_key(kFootprintSegment, "\"layers\":[\"F.Cu\"]"), "\"stroke_color\":\"c\"")),
       "invalid_segment_color", op(0) + ".stroke_color", "standalone footprint segments do not emit stroke_color"},
      {"a graphic segment with layers", with(kFootprintSegment, "\"layers\":[\"F.Cu\"]"), "conflicting_plotter_fields",
       op(0), hole},
      {"a graphic segment with a mask margin", with(kFootprintSegment, "\"mask_margin_nm\":1"),
       "conflicting_plotter_fields", op(0), hole},
      {"a segment without layer or role", without(kFootprintSegment, "\"layer\":\"F.SilkS\","),
       "conflicting_plotter_fields", op(0), hole},
      {"a graphic circle", footprint_operation(kFootprintDrill, graphic_circle), "", "", "", },
      {"a graphic circle with layers too",
       footprint_operation(kFootprintDrill, add_key(graphic_circle, "\"layers\":[\"F.Cu\"]")),
       "conflicting_plotter_fields", op(1), hole},
      {"a pad drill with a mask margin", with(kFootprintDrill, "\"mask_margin_nm\":0"), "conflicting_plotter_fields",
       op(1), hole},
      {"a pad drill with a layer", with(kFootprintDrill, "\"layer\":\"F.Cu\""), "conflicting_plotter_fields", op(1), hole},
      {"a pad drill without layers", footprint_operation(kFootprintDrill, replaced(kFootprintDrill, "\"layers\":[\"F.Cu\",\"B.Cu\"],", "")),
       "conflicting_plotter_fields", op(1), hole},
      {"an NPTH circle", footprint_operation(kFootprintDrill, npth), "", "", ""},
      {"an NPTH circle without one pad size",
       footprint_operation(kFootprintDrill, replaced(npth, "\"pad_size_y_nm\":5,", "")), "conflicting_plotter_fields",
       op(1), hole},
      {"a via drill circle",
       footprint_operation(kFootprintDrill, replaced(kFootprintDrill, "pad_drill", "via_drill")),
       "conflicting_plotter_fields", op(1), hole},
      {"an NPTH segment",
       footprint_operation(kFootprintSegment,
                           replaced(kFootprintSegment, "\"layer\":\"F.SilkS\"",
                                    R"("layers":["F.Cu"],"mask_margin_nm":0,"pad_size_x_nm":1,"pad_size_y_nm":1,"role":"npth_hole")")),
       "", "", ""},
      {"a rectangle without layer", layerless_rect, "missing_layer", op(3), layer_msg},
      {"a rectangle with an empty layer",
       footprint_operation(kFootprintRect, replaced(kFootprintRect, "\"layer\":\"F.Fab\"", "\"layer\":\"\"")),
       "missing_layer", op(3), layer_msg},
      {"a text without layer before its cache fields",
       footprint_operation(kFootprintText,
                           add_key(replaced(kFootprintText, "\"layer\":\"F.SilkS\",", ""), "\"render_cache_exact\":true")),
       "missing_layer", op(4), layer_msg},
      {"a layered text with render_cache_exact", with(kFootprintText, "\"render_cache_exact\":false"),
       "invalid_footprint_text", op(4), text_msg},
      {"a layered text with a context", with(kFootprintText, R"("context":{"hyperlink":["h"]})"), "invalid_footprint_text",
       op(4), text_msg},
      {"a round pad without mask margin", without(kFootprintPad, "\"mask_margin_nm\":0,"), "invalid_pad_operation", op(2),
       pad_msg},
      {"a round pad with a via role", with(kFootprintPad, "\"role\":\"via_aperture\""), "invalid_pad_operation", op(2),
       pad_msg},
      {"a round pad without layers",
       footprint_operation(kFootprintPad, replaced(kFootprintPad, "[\"F.Cu\"]", "[]")), "missing_layers", op(2),
       layers_msg},
      {"mask margin before layers",
       footprint_operation(kFootprintPad, replaced(replaced(kFootprintPad, "[\"F.Cu\"]", "[]"), "\"mask_margin_nm\":0,", "")),
       "invalid_pad_operation", op(2), pad_msg},
      {"an oval pad without layers", footprint_operation(kFootprintPad, oval), "missing_layers", op(2), layers_msg},
      {"a custom pad without layers",
       footprint_operation(kFootprintCustom, replaced(kFootprintCustom, "[\"F.Cu\"]", "[]")), "missing_layers", op(5),
       layers_msg},
      {"a custom pad with one width for two polygons", with(kFootprintCustom, "\"polygon_widths_nm\":[1]"),
       "polygon_width_count_mismatch", op(5) + ".polygon_widths_nm",
       "non-empty polygon_widths_nm must contain one width per polygon"},
      {"custom pad layers before widths",
       footprint_operation(kFootprintCustom,
                           add_key(replaced(kFootprintCustom, "[\"F.Cu\"]", "[]"), "\"polygon_widths_nm\":[1]")),
       "missing_layers", op(5), layers_msg},
      {"a custom pad with one width per polygon", with(kFootprintCustom, "\"polygon_widths_nm\":[1,2]"), "", "", ""},
      // Only their count is kept, but each width is read as an integer.
      {"a custom pad with a decimal width", with(kFootprintCustom, "\"polygon_widths_nm\":[1,2.5]"), kInvalidDocument,
       kValuePath, kFrozen},
      {"total one above the sum", footprint_with("\"total_operations\":6", "\"total_operations\":7"),
       "operation_count_mismatch", "$.total_operations", "total_operations must equal all record operation counts"},
      {"operations before the total", replaced(layerless_rect, "\"total_operations\":6", "\"total_operations\":7"),
       "missing_layer", op(3), layer_msg},
  });
}

}  // namespace
}  // namespace sarvel::testing
