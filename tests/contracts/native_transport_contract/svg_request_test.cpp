// Reading and validating render-svg requests directly: what the command
// line cannot reach (its pre-scan refuses malformed text first) and what a
// request built by hand can break.
#include <gtest/gtest.h>

#include <string>

#include "contracts/footprint_plot_contract.h"
#include "contracts/native_transport_contract/svg_request.h"
#include "contracts/plot_contract_toolkit.h"
#include "contracts/symbol_plot_contract.h"
#include "native/render_svg/svg_fixtures.h"

namespace sarvel {
namespace {

using testing::footprint_request;
using testing::kFootprintDocument;
using testing::kSymbolDocument;
using testing::replaced;
using testing::svg_request;
using testing::symbol_request;

std::string failure(std::string_view text) {
  auto r = read_svg_render_request(text);
  return r ? "read" : r.error().display();
}

TEST(SvgRequestReader, ObjectAndArrayFormsGiveTheSameRequest) {
  const std::string object = symbol_request();
  const std::string array = R"([["symbol",)" + kSymbolDocument + "]," +
                            std::string(R"([8,"100",10,"100",10,"1000","100000","100000","100","100"])") +
                            R"(,"plotter-base-a0","sarvel.native.svg.request","a0",[100,0,-5,100]])";
  auto a = read_svg_render_request(object);
  auto b = read_svg_render_request(array);
  ASSERT_TRUE(a) << a.error().display();
  ASSERT_TRUE(b) << b.error().display();
  EXPECT_EQ(a->limits, b->limits);
  EXPECT_EQ(a->viewport, b->viewport);
  EXPECT_EQ(a->viewport, (NativeSvgViewport{100, 0, -5, 100}));
  EXPECT_EQ(a->limits.max_render_work, "1000");
  EXPECT_EQ(a->limits.max_block_depth, 8u);
  EXPECT_EQ(a->document.family, SvgDocumentFamily::Symbol);
  EXPECT_EQ(b->document.family, SvgDocumentFamily::Symbol);
  EXPECT_EQ(a->document.kind, "symbol");
  EXPECT_EQ(a->profile, b->profile);
  ASSERT_TRUE(a->typed_document);
  ASSERT_TRUE(b->typed_document);
  EXPECT_EQ(std::get<SymbolPlotDocumentA0>(*a->typed_document).document_id, "sym-1");

  const std::string fp_text = footprint_request();
  auto fp = read_svg_render_request(fp_text);
  ASSERT_TRUE(fp) << fp.error().display();
  EXPECT_EQ(fp->document.family, SvgDocumentFamily::Footprint);
}

TEST(SvgRequestReader, WhatThePrescanWouldCatchFirst) {
  const std::string capital = svg_request(R"({"kind":"Symbol","value":)" + kSymbolDocument + "}");
  EXPECT_EQ(failure(""), "native transport JSON: EOF while parsing a value at line 1 column 1");
  EXPECT_EQ(failure(" \n"), "native transport JSON: EOF while parsing a value at line 2 column 1");
  // The family is chosen after the whole text has been read.
  EXPECT_EQ(failure(capital), "native transport contract: unsupported_contract at $.document.kind: "
                              "native SVG document kind is unsupported");
  EXPECT_EQ(failure(capital + " x"),
            "native transport JSON: trailing characters at line 1 column " + std::to_string(capital.size() + 2));
  // A syntax error inside the document member is reported as such.
  const std::string broken = svg_request(R"({"kind":"symbol","value":[1 2]})");
  EXPECT_EQ(failure(broken), "native transport JSON: expected `,` or `]` at line 1 column " +
                                 std::to_string(broken.find("2]") + 1));
}

TEST(SvgRequestReader, TheDocumentValueKeepsItsNumbersAsWritten) {
  // Every family now reads its document, so the tree the request keeps is
  // checked on the same parser directly.
  const std::string text = R"({"a":9007199254740993,"b":18446744073709551616,"c":1.50,"a":1e400})";
  auto doc = json::parse_document(text);
  ASSERT_TRUE(doc);
  json::Value value = doc->root();
  ASSERT_TRUE(value.is_object());
  // A repeated key keeps its first place and its last value.
  auto it = value.members().begin();
  EXPECT_EQ((*it).key, "a");
  EXPECT_EQ((*it).value.number_text(), "1e400");
  EXPECT_EQ(value.find("b")->number_text(), "18446744073709551616");
  EXPECT_EQ(value.find("c")->number_text(), "1.50");
}

TEST(SvgRequestValidation, SecondRunGivesTheSameAnswerWithOrWithoutTheKeptDocument) {
  // The request's document refers into its text, which must stay alive.
  const std::string text = symbol_request();
  auto r = read_svg_render_request(text);
  ASSERT_TRUE(r);
  EXPECT_TRUE(validate_svg_render_request(*r));
  NativeSvgRenderRequestA0 fresh = *r;
  fresh.typed_document.reset();
  EXPECT_TRUE(validate_svg_render_request(fresh));
  auto typed = svg_request_typed_document(fresh);
  ASSERT_TRUE(typed);
  EXPECT_EQ(std::get<SymbolPlotDocumentA0>(**typed).records.size(), 2u);
  // The kept document is handed on as it is.
  EXPECT_EQ(*svg_request_typed_document(*r), r->typed_document);

  // A request built by hand whose kind disagrees with its family.
  NativeSvgRenderRequestA0 odd = fresh;
  odd.document.family = SvgDocumentFamily::Footprint;
  auto v = validate_svg_render_request(odd);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().display(),
            "unsupported_contract at $.document.kind: native transport literal does not match the a0 contract");
  // The kept typed document never hides a literal that changed.
  NativeSvgRenderRequestA0 changed = *r;
  changed.profile = "x";
  ASSERT_FALSE(validate_svg_render_request(changed));
  EXPECT_EQ(validate_svg_render_request(changed).error().path, "$.profile");
}

TEST(SvgRequestValidation, FamilyTable) {
  const auto& families = svg_document_families();
  const char* words[] = {"footprint", "symbol", "board", "schematic"};
  const char* codes[] = {"MOD", "SYM", "PCB", "SCH"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<std::size_t>(families[i].family), i);
    EXPECT_EQ(families[i].kind_word, words[i]);
    EXPECT_EQ(families[i].source_kind, codes[i]);
  }
  for (SvgDocumentFamily f : {SvgDocumentFamily::Footprint, SvgDocumentFamily::Symbol, SvgDocumentFamily::Board,
                              SvgDocumentFamily::Schematic}) {
    const auto& e = svg_document_family(f);
    EXPECT_TRUE(e.read_for_contract && e.read_for_render && e.contract && e.document_id);
  }
  EXPECT_TRUE(svg_document_family(SvgDocumentFamily::Schematic).viewport_check);
}

// The breach of `text`'s document, read by `read` and checked by `validate`
// after `edit` changed the operation that `at` picks.
template <class Read, class Validate, class At>
std::string edited_breach(std::string_view text, Read read, Validate validate, At at,
                          void (*edit)(plot::PlotterOperation&)) {
  auto doc = json::parse_document(text);
  if (!doc) return "unparsed";
  auto typed = read(doc->root());
  if (!typed) return "unread";
  edit(at(*typed));
  auto r = validate(*typed);
  return r ? "valid" : r.error().display();
}

// An operation of type T with the rectangle's kind text and index in its place.
template <class T>
void in_place_of_rect(plot::PlotterOperation& op) {
  T other;
  other.kind = "Rect";
  other.index = std::get<plot::RectOperation>(op).index;
  op = other;
}

// Rules that the readers make unreachable, on documents built by hand. The
// kind text is checked after the variant and before the index and the state.
TEST(PlotContractRules, KindTextMustMatchItsVariant) {
  using Op = plot::PlotterOperation;
  struct Case {
    const char* name;
    bool footprint;  // the footprint's layered rectangle at position 3, else the symbol's first rectangle
    void (*edit)(Op&);
    std::string display;
  };
  // The rectangle given another variant's kind, and with it at most one
  // more breach.
  const auto kind = [](Op& op) { std::get<plot::RectOperation>(op).kind = "Circle"; };
  const auto kind_and_index = [](Op& op) {
    std::get<plot::RectOperation>(op).kind = "Circle";
    std::get<plot::RectOperation>(op).index = 9;
  };
  const auto kind_and_state = [](Op& op) {  // a symbol's must be layer-free, a footprint's layered
    plot::RectOperation& rect = std::get<plot::RectOperation>(op);
    rect.kind = "Circle";
    if (rect.layer) rect.layer.reset();
    else rect.layer = "F.SilkS";
  };
  const std::string mismatch = "operation kind must match its structural variant";
  const std::string symbol_kind = "invalid_symbol_operation at $.records[1].operations[0].kind: " + mismatch;
  const std::string footprint_kind = "invalid_footprint_operation at $.records[0].operations[3].kind: " + mismatch;
  const Case cases[] = {
      {"another variant's kind", false, kind, symbol_kind},
      {"kind before index", false, kind_and_index, symbol_kind},
      {"kind before geometry", false, kind_and_state, symbol_kind},
      {"a forbidden variant before its kind", false, in_place_of_rect<plot::ThickSegmentOperation>,
       "invalid_symbol_operation at $.records[1].operations[0]: "
       "symbol records accept only canonical layer-free geometry and Text"},
      {"footprint kind before index", true, kind_and_index, footprint_kind},
      {"footprint kind before state", true, kind_and_state, footprint_kind},
      {"an image before its kind", true, in_place_of_rect<plot::PlotImageOperation>,
       "invalid_footprint_operation at $.records[0].operations[3]: "
       "operation is outside the footprint producer contract"},
  };
  for (const Case& c : cases) {
    const std::string got =
        c.footprint
            ? edited_breach(kFootprintDocument, read_footprint_plot_document, validate_footprint_plot_document,
                            [](FootprintPlotDocumentA0& d) -> Op& { return d.records[0].operations[3]; }, c.edit)
            : edited_breach(kSymbolDocument, read_symbol_plot_document, validate_symbol_plot_document,
                            [](SymbolPlotDocumentA0& d) -> Op& {
                              return std::get<LibSubsymbolPlotRecord>(d.records[1]).operations[0];
                            },
                            c.edit);
    EXPECT_EQ(got, c.display) << c.name;
  }
}

TEST(PlotContractRules, HoleVariants) {
  using plot_contract::HoleVariant;
  plot::CircleOperation c;
  c.layers = plot::TextList{};
  auto variant = [&](auto edit) {
    plot::CircleOperation x = c;
    edit(x);
    return plot_contract::hole_variant(x);
  };
  const plot::TextList two{"F.Cu", "B.Cu"};
  EXPECT_EQ(variant([](auto& x) { x.layer = "F.SilkS"; }), HoleVariant::Graphic);
  EXPECT_EQ(variant([](auto& x) { x.layer = ""; }), HoleVariant::Graphic);
  EXPECT_EQ(variant([](auto&) {}), HoleVariant::None);
  EXPECT_EQ(variant([&](auto& x) { x.layer = "L"; x.layers = two; }), HoleVariant::None);
  EXPECT_EQ(variant([&](auto& x) { x.role = json::PlotterDrillRole::PadDrill; x.layers = two; }), HoleVariant::PadDrill);
  EXPECT_EQ(variant([&](auto& x) {
              x.role = json::PlotterDrillRole::PadDrill;
              x.layers = two;
              x.pad_size_x_nm = 1;
            }),
            HoleVariant::None);
  EXPECT_EQ(variant([&](auto& x) {
              x.role = json::PlotterDrillRole::NpthHole;
              x.layers = two;
              x.mask_margin_nm = 0;
              x.pad_size_x_nm = 1;
              x.pad_size_y_nm = 1;
            }),
            HoleVariant::Npth);
  EXPECT_EQ(variant([&](auto& x) { x.role = json::PlotterDrillRole::NpthHole; x.layers = two; }), HoleVariant::None);
  for (auto role : {json::PlotterDrillRole::ViaDrill, json::PlotterDrillRole::ViaMaskDrill}) {
    EXPECT_EQ(variant([&](auto& x) { x.role = role; x.layers = two; }), HoleVariant::None);
    EXPECT_EQ(variant([&](auto& x) {
                x.role = role;
                x.layers = two;
                x.mask_margin_nm = 0;
                x.pad_size_x_nm = 1;
                x.pad_size_y_nm = 1;
              }),
              HoleVariant::None);
  }
  // A board circle may leave its layers out.
  EXPECT_EQ(variant([](auto& x) { x.layer = "L"; x.layers.reset(); }), HoleVariant::Graphic);
}

TEST(PlotContractRules, SaturatingTotalAndPaths) {
  EXPECT_EQ(plot_contract::saturating_add(UINT64_MAX - 1, 1), UINT64_MAX);
  EXPECT_EQ(plot_contract::saturating_add(UINT64_MAX, UINT64_MAX), UINT64_MAX);
  EXPECT_EQ(plot_contract::saturating_add(2, 3), 5u);
  EXPECT_EQ((plot_contract::OperationPath{12, 0}.text(".index")), "$.records[12].operations[0].index");
  EXPECT_EQ((plot_contract::OperationPath{0, 4294967296}.text()), "$.records[0].operations[4294967296]");
}

}  // namespace
}  // namespace sarvel
