// The schematic lists: blocks keep their identity and sorted attributes,
// drawing kinds come out as the plotter normaliser makes them, and nothing
// is paired or refused here.
#include "svg/families/schematic_normalize.h"

#include <gtest/gtest.h>

#include <string>

#include "contracts/json/value.h"
#include "svg/drawing/normalize.h"

namespace sarvel::svg {
namespace {

// Reads small JSON operation lists with the typed plotter readers, passes them through the
// schematic normalisers and compares the result as a one-line text or field by field. A test joins
// the JSON constants below into a list, parses it, reads it as symbol, sheet or plotter operations
// and hands the typed list on. The table here names the alternatives of the RenderOperation
// variant by index, so its order must follow the variant's. Parsed documents and borrowed texts
// view the JSON string, which therefore has to stay alive until a test's last comparison.
const char* kinds[] = {"Meta",   "Line",      "Arc",    "Circle", "Rect",   "Poly",   "Bezier",     "Text",
                       "Image",  "PadCircle", "PadOval", "PadRect", "PadCustom", "PadTrapezoid", "Start", "End"};

// The variant names, and of a StartBlock its members and attributes.
std::string outline(const RenderOperationList& ops) {
  std::string out;
  for (const RenderOperation& op : ops) {
    if (!out.empty()) out += " ";
    out += kinds[op.value.index()];
    if (const auto* b = std::get_if<render::StartBlock>(&op.value)) {
      // Attributes are printed in the order the block holds them, with no sorting here, so a wrong
      // order from the normaliser shows up in the compared text.
      out += "(ref=" + b->data_ref + " label=" + std::string(b->label) + " uuid=" + std::string(b->data_uuid) +
             " object=" + std::string(b->object_id);
      for (const auto& [k, v] : b->extra_attrs) out += " " + k + "=" + v;
      out += ")";
    }
  }
  return out;
}

// The attributes stand as pin, name, object-type, which is not alphabetical, so a list that merely
// kept its input order would not match the expected text.
const std::string kStart =
    R"({"data_ref":"","data_uuid":"u1","extra_attrs":{"pin":"7","name":"A","object-type":"pin"},"index":0,)"
    R"("kind":"StartBlock","label":"L1","object_id":"U1:7"})";
const std::string kCircle =
    R"({"cx":1,"cy":2,"diameter_nm":3,"fill":"NO_FILL","index":1,"kind":"Circle","stroke_color":"#112233FF","width_nm":4})";
const std::string kText =
    R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":2,"italic":false,)"
    R"("kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":10,"size_x_nm":100,"size_y_nm":100,)"
    R"("text":"7","v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0})";
const std::string kSegment =
    R"({"end_x":3,"end_y":4,"index":3,"kind":"ThickSegment","layer":"L","start_x":1,"start_y":2,"stroke_color":"#010203","width_nm":9})";
const std::string kRect =
    R"({"corner_radius_nm":0,"fill":"FILLED_SHAPE","index":4,"kind":"Rect","width_nm":1,"x1":0,"x2":1,"y1":0,"y2":1})";
const std::string kEnd = R"({"index":5,"kind":"EndBlock"})";

// The document keeps a view of `text`, which must outlive it.
json::Document parse(const std::string& text) {
  auto doc = json::parse_document(text);
  EXPECT_TRUE(doc) << text;
  return std::move(*doc);
}

TEST(SchematicNormalize, SymbolListKeepsOrderAndSortsBlockAttributes) {
  // Held in a named string rather than passed to parse as a temporary, because the document goes
  // on viewing these bytes through the pointer checks at the end.
  const std::string text = "[" + kStart + "," + kCircle + "," + kText + "," + kEnd + "]";
  const json::Document doc = parse(text);
  auto ops = plot::read_schematic_symbol_operations(doc.root());
  // The list is dereferenced below, so a failed read has to stop the test here and show the
  // reader's message.
  ASSERT_TRUE(ops) << ops.error().message;
  const RenderOperationList out = normalize_schematic_symbol_operation(*ops);
  EXPECT_EQ(outline(out), "Start(ref= label=L1 uuid=u1 object=U1:7 name=A object-type=pin pin=7) Circle Text End");

  // The borrowed texts point into the document, not into copies.
  const auto& block = std::get<render::StartBlock>(out[0].value);
  // Operation 0 of the typed list became operation 0 of the output and text 2 became text 2, so
  // the same index finds the source of each borrowed text.
  const auto& typed = std::get<plot::SchematicSymbolStartBlockOperation>((*ops)[0]);
  // Addresses are compared, not characters: a copy with equal text would pass a string comparison
  // but fail this one.
  EXPECT_EQ(block.label.data(), typed.label.data());
  EXPECT_EQ(block.object_id.data(), typed.object_id.data());
  EXPECT_EQ(std::get<render::Text>(out[2].value).text.data(),
            std::get<plot::TextOperation>((*ops)[2]).text.data());
}

TEST(SchematicNormalize, DrawingKindsMatchThePlotterNormaliser) {
  // Each drawing kind read as a schematic plotter operation and as a symbol
  // list element normalises to the same fields.
  for (const std::string& text : {kCircle, kText, kSegment, kRect}) {
    const std::string list = "[" + text + "]";
    const json::Document doc = parse(list);
    // One parsed document feeds both readers, so a difference further down can come from the
    // readers or normalisers but not from the input.
    auto plotter = plot::read_plotter_operation_list<plot::PlotterFamily::Schematic>(doc.root());
    auto symbol = plot::read_schematic_symbol_operations(doc.root());
    ASSERT_TRUE(plotter && symbol) << text;
    const RenderOperationList a = normalize_schematic_operation(*plotter);
    const RenderOperationList b = normalize_schematic_symbol_operation(*symbol);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // Different alternatives end the test here, so the style fields below are compared between
    // operations of one kind.
    ASSERT_EQ(a[0].value.index(), b[0].value.index()) << text;
    // A kind for which operation_style gives null is compared by its variant index alone.
    if (const OperationStyle* s = operation_style(a[0])) {
      const OperationStyle* t = operation_style(b[0]);
      EXPECT_EQ(s->stroke_color, t->stroke_color);
      EXPECT_EQ(s->width_nm, t->width_nm);
      EXPECT_EQ(s->filled, t->filled);
      EXPECT_EQ(s->layer, t->layer);
    }
  }
  // A schematic segment keeps its own layer, colour and width and has no
  // layer list.
  const std::string list = "[" + kSegment + "]";
  const json::Document doc = parse(list);
  auto plotter = plot::read_plotter_operation_list<plot::PlotterFamily::Schematic>(doc.root());
  ASSERT_TRUE(plotter);
  // The normalised list is a temporary that ends with this statement, so the line is copied out of
  // it; a reference would be left dangling.
  const auto line = std::get<render::Line>(normalize_schematic_operation(*plotter)[0].value);
  EXPECT_TRUE(line.style.layers.empty());
  EXPECT_EQ(line.style.layer, "L");
  EXPECT_EQ(line.style.stroke_color, "#010203");
  EXPECT_EQ(line.style.width_nm, 9);
  // start_x 1 and start_y 2 make the start, end_x 3 and end_y 4 the end; four different values
  // expose any swap of axes or ends.
  EXPECT_EQ(line.start, (Point{1, 2}));
  EXPECT_EQ(line.end, (Point{3, 4}));
}

TEST(SchematicNormalize, SheetListTurnsBlocksAndDrawingsOneForOne) {
  // Here shape comes before pin, so the sheet path has to sort as well: the expected text has
  // pin=IN first.
  const std::string start = R"({"data_ref":"sheet_pin","data_uuid":"sp","extra_attrs":{"shape":"input","pin":"IN"},)"
                            R"("index":1,"kind":"StartBlock","label":"sp","object_id":"sp"})";
  // The rectangle stands before the block and the text and segment inside it, so drawings are
  // covered both outside and within a block.
  const std::string text = "[" + kRect + "," + start + "," + kText + "," + kSegment + "," + kEnd + "]";
  const json::Document doc = parse(text);
  auto ops = plot::read_schematic_sheet_operations(doc.root());
  ASSERT_TRUE(ops) << ops.error().message;
  EXPECT_EQ(outline(normalize_schematic_sheet_operations(*ops)),
            "Rect Start(ref=sheet_pin label=sp uuid=sp object=sp pin=IN shape=input) Text Line End");
}

TEST(SchematicNormalize, UnbalancedAndEmptyListsPassThrough) {
  struct Case {
    // Owns the JSON, so the document parsed from it in the loop can view it for the whole
    // iteration.
    std::string list;
    const char* want;
  };
  // An end without a start, a start without an end, and an end followed by two starts all come out
  // unchanged and in order. The repeated and falling index values in the last list are accepted by
  // both readers too.
  const Case cases[] = {
      {"[]", ""},
      {"[" + kEnd + "]", "End"},
      {"[" + kStart + "]", "Start(ref= label=L1 uuid=u1 object=U1:7 name=A object-type=pin pin=7)"},
      {"[" + kEnd + "," + kStart + "," + kStart + "]",
       "End Start(ref= label=L1 uuid=u1 object=U1:7 name=A object-type=pin pin=7) "
       "Start(ref= label=L1 uuid=u1 object=U1:7 name=A object-type=pin pin=7)"},
  };
  for (const Case& c : cases) {
    const json::Document doc = parse(c.list);
    auto symbol = plot::read_schematic_symbol_operations(doc.root());
    auto sheet = plot::read_schematic_sheet_operations(doc.root());
    ASSERT_TRUE(symbol && sheet) << c.list;
    // Symbol and sheet lists share one expected text, since both normalisers must treat the same
    // blocks alike.
    EXPECT_EQ(outline(normalize_schematic_symbol_operation(*symbol)), c.want) << c.list;
    EXPECT_EQ(outline(normalize_schematic_sheet_operations(*sheet)), c.want) << c.list;
  }
}

}  // namespace
}  // namespace sarvel::svg
