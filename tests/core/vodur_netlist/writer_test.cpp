// The netlist text of hand-built models, byte for byte, and the emitter's
// layout, escapes and output bound.
#include "core/vodur_netlist/writer.h"

#include <gtest/gtest.h>

#include <string>

namespace sarvel {
namespace {

// The nine empty title-block comments at the depth of a sheet's title block.
std::string comments() {
  // Each block carries its own indentation and closing newline, because the result is spliced
  // between two raw strings of the expected text.
  std::string out;
  for (int n = 1; n <= 9; ++n) {
    out += "        (comment\n          (number \"" + std::to_string(n) +
           "\"\n          )\n          (value \"\"\n          )\n        )\n";
  }
  return out;
}

// The model is chosen so that its text differs from its data. R2 copies R1 but has on_board false:
// the expected text holds no comp for it, and its pins are missing from both nets. Net 1 keeps its
// R1 node alone, while net 2 still prints its code and name with no node. A changed value here
// needs the same change in kSampleText, whose length also sets the bounds tried further down.
VodurNetlist sample_model() {
  VodurNetlist m;
  m.sheets.push_back({1, "", "", "T", "", "", ""});
  NetlistComponent r1;
  r1.ref = "R1";
  r1.footprint = "FP";
  // The two fields print differently: "FP" follows the closing parenthesis of its name, while the
  // empty x leaves nothing after that parenthesis.
  r1.fields = {{"Footprint", "FP"}, {"x", ""}};
  r1.libsource = {"Device", "R", ""};
  r1.properties = {{"Sheetfile", "a.vodur_sch"}};
  r1.sheetpath = {"", "/"};
  r1.tstamps = {"u1", "u2"};
  r1.units = {{"A", {"1", "2"}}, {"B", {}}};
  NetlistComponent r2 = r1;
  r2.ref = "R2";
  r2.on_board = false;
  m.components = {r1, r2};
  NetlistLibpart device;
  device.lib = "Device";
  device.part = "R";
  // An empty libpart field still prints its quotes, as in ) "", unlike the empty component field x
  // above.
  device.fields = {{"Reference", "R"}, {"Value", ""}};
  device.pins = {{"1", "~", "passive"}};
  NetlistLibpart bare;
  bare.part = "X";
  m.libparts = {device, bare};
  // The quote inside the name makes the expected text show an escaped net name. The strings "p",
  // "u" and "e" do not reach the text.
  m.nets.push_back({1, "N\"1", {{"R1", "1", "", "passive", "p", "u", "e"}, {"R2", "1", "f", "t", "", "", ""}}, "", ""});
  m.nets.push_back({2, "", {{"R2", "2", "", "", "", "", ""}}, "Default", "pin"});
  return m;
}

// Empty strings have several printed forms here, so none can be assumed from another: the
// component's value becomes "~", the sheet's name and tstamps become "/", company, rev and date
// are bare forms, and the title block's source keeps "". The raw string starts right after its
// opening delimiter, so the text has no leading newline, but it does end with one.
const std::string kSampleText = std::string(R"((export
  (version "E"
  )
  (design
    (source "s.vodur_sch"
    )
    (date "d"
    )
    (tool "t"
    )
    (sheet
      (number "1"
      )
      (name "/"
      )
      (tstamps "/"
      )
      (title_block
        (title "T"
        )
        (company
        )
        (rev
        )
        (date
        )
        (source ""
        )
)") + comments() + R"(      )
    )
  )
  (components
    (comp
      (ref "R1"
      )
      (value "~"
      )
      (footprint "FP"
      )
      (fields
        (field
          (name "Footprint"
          ) "FP"
        )
        (field
          (name "x"
          )
        )
      )
      (libsource
        (lib "Device"
        )
        (part "R"
        )
        (description ""
        )
      )
      (property
        (name "Sheetfile"
        )
        (value "a.vodur_sch"
        )
      )
      (sheetpath
        (names "/"
        )
        (tstamps "/"
        )
      )
      (tstamps "u1" "u2"
      )
      (units
        (unit
          (name "A"
          )
          (pins
            (pin
              (num "1"
              )
            )
            (pin
              (num "2"
              )
            )
          )
        )
        (unit
          (name "B"
          )
          (pins
          )
        )
      )
    )
  )
  (libparts
    (libpart
      (lib "Device"
      )
      (part "R"
      )
      (fields
        (field
          (name "Reference"
          ) "R"
        )
        (field
          (name "Value"
          ) ""
        )
      )
      (pins
        (pin
          (num "1"
          )
          (name "~"
          )
          (type "passive"
          )
        )
      )
    )
    (libpart
      (lib ""
      )
      (part "X"
      )
    )
  )
  (libraries
  )
  (nets
    (net
      (code "1"
      )
      (name "N\"1"
      )
      (node
        (ref "R1"
        )
        (pin "1"
        )
        (pintype "passive"
        )
      )
    )
    (net
      (code "2"
      )
      (name ""
      )
    )
  )
)
)";

TEST(NetlistWriter, SampleModelGivesTheExactText) {
  auto text = write_vodur_netlist(sample_model(), "s.vodur_sch", "d", "t", 1 << 20);
  ASSERT_TRUE(text.has_value()) << text.error().display();
  EXPECT_EQ(*text, kSampleText);
}

TEST(NetlistWriter, EmptyModelHasTheFourEmptySections) {
  // With no sheets, the design form closes right after the tool form, yet source, date and tool
  // are printed even when empty.
  auto text = write_vodur_netlist(VodurNetlist{}, "", "", "", 1 << 20);
  ASSERT_TRUE(text.has_value()) << text.error().display();
  EXPECT_EQ(*text, R"((export
  (version "E"
  )
  (design
    (source ""
    )
    (date ""
    )
    (tool ""
    )
  )
  (components
  )
  (libparts
  )
  (libraries
  )
  (nets
  )
)
)");
}

TEST(NetlistWriter, LibrariesAndFootprintsWhenAModelHoldsThem) {
  VodurNetlist m;
  m.libraries = {"lib1"};
  NetlistLibpart part;
  part.part = "P";
  part.footprints = {"F1"};
  m.libparts = {part};
  auto text = write_vodur_netlist(m, "", "", "", 1 << 20);
  ASSERT_TRUE(text.has_value());
  // The pattern starts with a newline, which pins the first line's indentation as well. It also
  // shows that a libpart without fields or pins omits those forms, and that libraries come after
  // libparts.
  EXPECT_NE(text->find(R"(
    (libpart
      (lib ""
      )
      (part "P"
      )
      (footprints
        (fp "F1"
        )
      )
    )
  )
  (libraries
    (library
      (logical "lib1"
      )
    )
  )
)"), std::string::npos) << *text;
}

// The pieces a streaming writer hands on, and how many.
struct CollectingSink final : NetlistTextSink {
  // Appending copies the bytes, so the collected text does not depend on the view once the call
  // returns. The counter goes up per call, whatever the length of the piece.
  void write(std::string_view bytes) override {
    text.append(bytes);
    ++pieces;
  }
  std::string text;
  std::size_t pieces = 0;
};

// The bound is inclusive: a limit equal to the text's length succeeds, and one byte less already
// fails.
TEST(NetlistWriter, EveryBoundBelowTheTextLengthFailsWithNoText) {
  const VodurNetlist model = sample_model();
  const std::uint64_t length = kSampleText.size();
  auto exact = write_vodur_netlist(model, "s.vodur_sch", "d", "t", length);
  ASSERT_TRUE(exact.has_value()) << exact.error().display();
  // The count the pipeline takes before writing: the text's length, or the
  // writer's own failure; the stream it measures and writes, the same.
  EXPECT_EQ(count_vodur_netlist(model, "s.vodur_sch", "d", "t", length), length);
  CollectingSink streamed;
  ASSERT_TRUE(stream_vodur_netlist(model, "s.vodur_sch", "d", "t", length, streamed).has_value());
  EXPECT_EQ(streamed.text, *exact);
  // Going through the limits one by one puts the cut at each byte position, inside escapes and
  // indentation too. Every byte added to the sample therefore costs three more failing runs.
  for (std::uint64_t bound = 0; bound < length; ++bound) {
    auto cut = write_vodur_netlist(model, "s.vodur_sch", "d", "t", bound);
    ASSERT_FALSE(cut.has_value()) << bound;
    EXPECT_EQ(cut.error().message, "VoDur netlist output exceeds max_output_bytes");
    EXPECT_EQ(cut.error().kind, CoreErrorKind::ResourceLimit);
    EXPECT_FALSE(cut.error().source_path.has_value());
    auto counted = count_vodur_netlist(model, "s.vodur_sch", "d", "t", bound);
    ASSERT_FALSE(counted.has_value()) << bound;
    EXPECT_EQ(counted.error().display(), cut.error().display());
    // A new sink for each bound keeps the runs apart. The error is what gets compared, not what
    // the sink may have received.
    CollectingSink sink;
    auto stream = stream_vodur_netlist(model, "s.vodur_sch", "d", "t", bound, sink);
    ASSERT_FALSE(stream.has_value()) << bound;
    EXPECT_EQ(stream.error().display(), cut.error().display());
  }
}

TEST(NetlistWriter, AStreamHandsOnStretchesAndLongAtomsWhole) {
  // Values of a few bytes and of 100,000, with an escape at either end of
  // the long one: the text is the written one, in far fewer pieces than
  // the writer makes.
  VodurNetlist model = sample_model();
  // The quote and the newline each become two bytes when escaped, so the 100,002 bytes of this
  // value take 100,004 in the text, plus the enclosing quotes.
  const std::string long_value = "\"" + std::string(100000, 'v') + "\n";
  // Pushing a vector's own element is well defined even if the vector reallocates. The copies made
  // in the loop below all repeat the ref R1, and the write still succeeds.
  model.components.push_back(model.components.front());
  model.components.back().ref = "U9";
  model.components.back().value = long_value;
  for (int k = 0; k < 2000; ++k) model.components.push_back(model.components.front());
  auto text = write_vodur_netlist(model, "s.vodur_sch", "d", "t", 1 << 30);
  ASSERT_TRUE(text.has_value()) << text.error().display();
  CollectingSink sink;
  ASSERT_TRUE(stream_vodur_netlist(model, "s.vodur_sch", "d", "t", 1 << 30, sink).has_value());
  EXPECT_EQ(sink.text, *text);
  // The pieces must average more than 16,384 bytes: a text of 163,840 bytes would have to arrive
  // in fewer than ten.
  EXPECT_LT(sink.pieces, text->size() / 16384);
}

TEST(NetlistEmitter, AtomsEscapeFourCharactersAndKeepTheRest) {
  NetlistEmitter e(1000);
  // Newline, carriage return, quote and backslash are the four escaped characters; the tab and the
  // multi-byte UTF-8 sequences must come through unchanged.
  ASSERT_TRUE(e.write_leaf_form("v", "a\nb\rc\"d\\e\tf \xC2\xB5\xE2\x84\xA6").has_value());
  ASSERT_TRUE(e.write_leaf_form_bare_if_empty("w", "").has_value());
  auto text = std::move(e).finish_netlist_output();
  ASSERT_TRUE(text.has_value());
  // Forms opened at depth zero have no indentation, and two of them may follow one another. The
  // empty w has no quotes after its name.
  EXPECT_EQ(*text, "(v \"a\\nb\\rc\\\"d\\\\e\tf \xC2\xB5\xE2\x84\xA6\"\n)\n(w\n)\n");
}

TEST(NetlistEmitter, UnbalancedUseIsAStateError) {
  // A failed ASSERT returns from this lambda only, so the rest of the test still runs.
  auto expect_state_error = [](const std::expected<void, CoreError>& r) {
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "VoDur netlist emitter state is invalid");
    EXPECT_EQ(r.error().kind, CoreErrorKind::Schematic);
  };
  NetlistEmitter empty(0);
  expect_state_error(empty.close_form());  // the depth check comes before the bound

  // Finishing demands that all forms are closed; here "a" is still open, so no text is returned.
  NetlistEmitter open(100);
  ASSERT_TRUE(open.open_form("a").has_value());
  auto unfinished = std::move(open).finish_netlist_output();
  ASSERT_FALSE(unfinished.has_value());
  EXPECT_EQ(unfinished.error().message, "VoDur netlist emitter state is invalid");

  // With a bound of zero the very first form fails at its own call, not later when the output is
  // finished.
  NetlistEmitter none(0);
  auto first = none.open_form("a");
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().message, "VoDur netlist output exceeds max_output_bytes");
}

}  // namespace
}  // namespace sarvel
