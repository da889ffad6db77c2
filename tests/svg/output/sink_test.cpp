// The sink: its budgets at their exact values and one past, the check order,
// escaping against a plain escaper, attribute names and ids.
#include "svg/output/sink.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "contracts/text/unicode.h"
#include "support/plain_xml_escape.h"

namespace sarvel::svg {
namespace {

// Drives the SVG sink through its write, escape, attribute, id and finish calls and checks the
// message, the output and the work counter after each. A sink carries its output, its counters and
// its budgets from call to call, so the order of calls in a test matters. For escaping, a second
// sink with equal budgets is filled by a plain version of the rule, and both must fail at the same
// point with the same bytes written. The helper here turns a status into "ok" or its message, so
// successes and failures compare as strings.
std::string failure(const SvgStatus& s) { return s ? "ok" : s.error().message; }

TEST(Sink, ByteBudgetHoldsAtItsValue) {
  // The arguments are the byte, element and work budgets in that order. Text writes do not touch
  // the element count, so 0 does no harm here.
  SvgSink sink = create_svg_sink(10, 0, 100);
  EXPECT_EQ(failure(write_svg_text(sink, "0123456789")), "ok");
  // An empty write adds nothing and passes even with the byte budget used up.
  EXPECT_EQ(failure(write_svg_text(sink, "")), "ok");
  auto r = write_svg_text(sink, "x");
  EXPECT_EQ(failure(r), "SVG bytes exceed the configured limit");
  EXPECT_EQ(r.error().kind, SvgErrorKind::ResourceLimit);
  // The refused write left the output as it was; no part of it is kept.
  EXPECT_EQ(sink.output, "0123456789");
}

TEST(Sink, WorkIsTestedBeforeBytes) {
  // Both budgets break on the sixth byte; the work message wins.
  SvgSink sink = create_svg_sink(5, 0, 5);
  EXPECT_EQ(failure(write_svg_text(sink, "abcde")), "ok");
  EXPECT_EQ(failure(write_svg_text(sink, "f")), "SVG render work exceeds the configured limit");
  // With work to spare the same overrun is reported as bytes, which shows that the message above
  // came from the order of the tests.
  SvgSink wide = create_svg_sink(5, 0, 100);
  EXPECT_EQ(failure(write_svg_text(wide, "abcdef")), "SVG bytes exceed the configured limit");
}

TEST(Sink, CountersThatWouldOverflow) {
  SvgSink sink = create_svg_sink(UINT64_MAX, UINT64_MAX, UINT64_MAX);
  // The counter is set by hand, as it could not be reached by writing. The limit is also
  // UINT64_MAX, so no limit comparison can fire and the addition itself must be caught.
  sink.render_work = UINT64_MAX;
  EXPECT_EQ(failure(write_svg_text(sink, "a")), "SVG render work overflowed");
  sink.element_count = UINT64_MAX;
  EXPECT_EQ(failure(count_svg_element(sink)), "SVG element count overflowed");
}

TEST(Sink, ElementBudgetAdmitsExactlyItsValue) {
  // A budget of 0 admits no element; it does not mean unlimited.
  SvgSink none = create_svg_sink(100, 0, 100);
  EXPECT_EQ(failure(count_svg_element(none)), "SVG elements exceed the configured limit");
  SvgSink two = create_svg_sink(100, 2, 100);
  EXPECT_EQ(failure(count_svg_element(two)), "ok");
  EXPECT_EQ(failure(count_svg_element(two)), "ok");
  EXPECT_EQ(failure(count_svg_element(two)), "SVG elements exceed the configured limit");
}

TEST(Sink, EscapingAndTheCharacterCheck) {
  struct Case {
    // A std::string, so that a text can hold a zero byte; a plain C string would end there.
    std::string text;
    const char* written;  // nullptr: refused with nothing written
  };
  // Tab, line feed, carriage return, U+0085 and 0x7F go through unchanged. The last case has its
  // bad byte after a long valid stretch and an ampersand, so writing while checking would leave
  // output behind.
  const Case cases[] = {
      {"a<b & 'c'", "a&lt;b &amp; &apos;c&apos;"},
      {"x\"y>", "x&quot;y&gt;"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {"next\xC2\x85line \x7F", "next\xC2\x85line \x7F"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"", ""},
      {"bell\x07", nullptr},
      {"nul" + std::string(1, '\0'), nullptr},
      {"\xEF\xBF\xBE", nullptr},          // U+FFFE
      {"\xEF\xBF\xBF", nullptr},          // U+FFFF
      {"broken \xC3", nullptr},           // cut-short UTF-8
      {std::string(40, 'a') + "&" + std::string(20, 'b') + "\x01", nullptr},
  };
  for (const Case& c : cases) {
    SvgSink sink = create_svg_sink(1000, 0, 1000);
    auto r = write_escaped_xml(sink, c.text);
    if (c.written == nullptr) {
      EXPECT_EQ(failure(r), kXmlControlCharacter) << c.text;
      EXPECT_EQ(r.error().kind, SvgErrorKind::Serialization);
      EXPECT_EQ(sink.output, "") << c.text;
      EXPECT_EQ(sink.render_work, 0u);
    } else {
      EXPECT_EQ(failure(r), "ok") << c.text;
      EXPECT_EQ(sink.output, c.written);
      // Work counts the bytes written, not those read: x"y> has four bytes and is charged 12 as
      // x&quot;y&gt;.
      EXPECT_EQ(sink.render_work, sink.output.size());
    }
  }
}

using testing::escape_plainly;

TEST(Sink, LongTextsMatchThePlainEscaper) {
  std::mt19937 rng(3);
  const std::string alphabet = "abc &<>\"'\t\n\xC3\xA9xyz0123456789";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 200);
    for (int i = 0; i < n; ++i) {
      const char c = alphabet[rng() % alphabet.size()];
      // The alphabet is drawn bytewise, so a draw of either half of the two-byte character puts in
      // the whole of it and the text stays valid UTF-8.
      if (c == '\xC3' || c == '\xA9') {
        text += "\xC3\xA9";
      } else {
        text += c;
      }
    }
    SvgSink sink = create_svg_sink(UINT64_MAX, 0, UINT64_MAX);
    // A prefix in the sink makes sure that escaping appends to the output and adds to the work
    // instead of starting over.
    ASSERT_EQ(failure(write_svg_text(sink, "<p>")), "ok");
    ASSERT_EQ(failure(write_escaped_xml(sink, text)), "ok");
    ASSERT_EQ(sink.output, "<p>" + escape_plainly(text)) << text;
    ASSERT_EQ(sink.render_work, sink.output.size());
  }
}

TEST(Sink, TextsLongerThanOneSegment) {
  // Several 64 KiB segments, with a two-byte character across each cut and
  // a refused character placed after the first segment.
  std::string text;
  while (text.size() < 200000) text += "0123456789abcd&<>\"'xyz";
  // The pair starts at 65535, so its second byte is the first of the next segment. Replacing two
  // bytes by two keeps the later cuts where they are.
  for (std::size_t cut = 65535; cut < text.size(); cut += 65536) text.replace(cut, 2, "\xC3\xA9");
  SvgSink sink = create_svg_sink(UINT64_MAX, 0, UINT64_MAX);
  ASSERT_EQ(failure(write_escaped_xml(sink, text)), "ok");
  EXPECT_EQ(sink.output, escape_plainly(text));
  EXPECT_EQ(sink.render_work, sink.output.size());

  std::string bad = text;
  // Position 100000 lies in the second segment, so a check made segment by segment would have
  // written the first one already.
  bad[100000] = '\x01';
  SvgSink refused = create_svg_sink(UINT64_MAX, 0, UINT64_MAX);
  ASSERT_TRUE(write_svg_text(refused, "<p>"));
  EXPECT_EQ(failure(write_escaped_xml(refused, bad)), kXmlControlCharacter);
  EXPECT_EQ(refused.output, "<p>");
  EXPECT_EQ(refused.render_work, 3u);

  // A budget far below the text: the character check still covers all of
  // it, and a good text fails at the write that crosses the budget.
  bad = text;
  bad[150000] = '\x02';
  SvgSink small = create_svg_sink(1000, 0, UINT64_MAX);
  EXPECT_EQ(failure(write_escaped_xml(small, bad)), kXmlControlCharacter);
  EXPECT_EQ(small.output, "");
  // The same sink serves again: the refusal wrote nothing, so its whole budget of 1000 is still
  // there.
  EXPECT_EQ(failure(write_escaped_xml(small, text)), "SVG bytes exceed the configured limit");
  // How much fits depends on where the writes are cut, so the output is required to be a prefix of
  // the right text and not one exact length.
  EXPECT_EQ(small.output, escape_plainly(text).substr(0, small.output.size()));
  EXPECT_LE(small.output.size(), 1000u);
}

TEST(Sink, EscapedTextFailsAtTheWriteThatCrossesABudget) {
  // "a&b" is written as "a", "&amp;", "b"; a budget of 3 fails on the
  // entity, after "a" went in.
  SvgSink sink = create_svg_sink(100, 0, 3);
  EXPECT_EQ(failure(write_escaped_xml(sink, "a&b")), "SVG render work exceeds the configured limit");
  EXPECT_EQ(sink.output, "a");
  SvgSink exact = create_svg_sink(7, 0, 7);
  EXPECT_EQ(failure(write_escaped_xml(exact, "a&b")), "ok");
  EXPECT_EQ(exact.output, "a&amp;b");
  SvgSink bytes = create_svg_sink(6, 0, 100);
  // The run and the entity take 1 + 5 = 6 bytes, which fills the budget, and the final b is the
  // write that fails.
  EXPECT_EQ(failure(write_escaped_xml(bytes, "a&b")), "SVG bytes exceed the configured limit");
  EXPECT_EQ(bytes.output, "a&amp;");
}

// The rule written plainly: every character checked first, then each run
// and each entity as its own write.
SvgStatus escape_by_the_rule(SvgSink& sink, std::string_view text) {
  // The whole text is checked before the second loop writes anything, so a refused character
  // leaves the sink untouched whatever the budgets are.
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t cp = c;
    std::size_t n = 1;
    if (c >= 0x80) {
      n = utf8_sequence_length(text, i);
      if (n == 0) return std::unexpected(SvgError{SvgErrorKind::Serialization, std::string(kXmlControlCharacter)});
      cp = decode_valid_utf8(text, i, n);
    }
    const bool ok = cp == 0x09 || cp == 0x0A || cp == 0x0D || (cp >= 0x20 && cp != 0xFFFE && cp != 0xFFFF);
    if (!ok) return std::unexpected(SvgError{SvgErrorKind::Serialization, std::string(kXmlControlCharacter)});
    i += n;
  }
  std::size_t run = 0;
  // Goes one step past the end to flush the last run. For a&b, i = 1 writes a and the entity and
  // sets run to 2; i = 3 then writes b.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const std::string entity = i < text.size() ? escape_plainly(text.substr(i, 1)) : "";
    // A result of one byte means the character needs no entity, so it stays in the pending run.
    if (i < text.size() && entity.size() == 1) continue;
    // Adjacent entities leave an empty run between them, which is skipped.
    if (i > run) SVG_TRY(write_svg_text(sink, text.substr(run, i - run)));
    if (!entity.empty()) SVG_TRY(write_svg_text(sink, entity));
    run = i + 1;
  }
  return {};
}

TEST(Sink, EscapingMatchesTheRuleUnderEveryBudget) {
  std::mt19937 rng(17);
  const std::string pieces[] = {"a", "bc", "&", "<", ">", "\"", "'", "\xC3\xA9", "\xE2\x82\xAC", "\t", "\x01", "\xEF\xBF\xBE"};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 120);
    const bool clean = rng() % 4 != 0;
    for (int i = 0; i < n; ++i) {
      // The two refused pieces are last in the array, so drawing from the first ten keeps a text
      // valid. About a quarter of the rounds may draw them.
      const std::string& piece = pieces[rng() % (clean ? 10 : 12)];
      text += piece;
    }
    const std::uint64_t escaped = escape_plainly(text).size();
    const std::uint64_t before = rng() % 8;
    // Ranges from just the head to two bytes more than needed, so budgets fall short, fit exactly
    // or have room. Adding 3 also keeps the divisor above zero for an empty text.
    const std::uint64_t bytes = before + rng() % (escaped + 3);
    const std::uint64_t work = before + rng() % (escaped + 3);
    SvgSink ours = create_svg_sink(bytes, 0, work);
    SvgSink rule = create_svg_sink(bytes, 0, work);
    const std::string head(before, 'h');
    ASSERT_TRUE(write_svg_text(ours, head));
    ASSERT_TRUE(write_svg_text(rule, head));
    const std::string got = failure(write_escaped_xml(ours, text));
    const std::string want = failure(escape_by_the_rule(rule, text));
    ASSERT_EQ(got, want) << text << " bytes " << bytes << " work " << work;
    ASSERT_EQ(ours.output, rule.output) << text;
    // Equal work after a failure shows that both sinks stopped at the same write.
    ASSERT_EQ(ours.render_work, rule.render_work);
  }
}

TEST(Sink, Attributes) {
  SvgSink sink = create_svg_sink(1000, 0, 1000);
  ASSERT_EQ(failure(write_svg_attribute(sink, "data-ref", "x\"y")), "ok");
  EXPECT_EQ(sink.output, " data-ref=\"x&quot;y\"");
  // An attribute name is refused, not escaped, and before the leading space is written, so the
  // output stays empty.
  for (std::string_view name : {"a b", "x\"", "on>", "", "name=", "\xC3\xA9"}) {
    SvgSink s = create_svg_sink(1000, 0, 1000);
    auto r = write_svg_attribute(s, name, "v");
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().kind, SvgErrorKind::Serialization);
    EXPECT_EQ(s.output, "");
  }
  for (std::string_view name : {"xlink:href", "data-footprint_object.index", "A-Z09"}) {
    SvgSink s = create_svg_sink(1000, 0, 1000);
    EXPECT_EQ(failure(write_svg_attribute(s, name, "")), "ok") << name;
  }
}

TEST(Sink, AttributesInOneAppendFailAsThePiecesWould) {
  // Short plain values are written in one piece; under every budget around
  // their length they must fail, write and count as the attribute's writes
  // made one by one.
  const std::string values[] = {"", "x", "#000000", std::string(64, 'v'), std::string(65, 'v'), "a&b", "\xC3\xA9"};
  for (const std::string& value : values) {
    // A space, data-ref, the equals sign with its quote and the closing quote make 1 + 8 + 2 + 1 =
    // 12 bytes; the 13th is the one past the end.
    const std::uint64_t n = 13 + escape_plainly(value).size();  // one past the whole attribute
    for (std::uint64_t bytes = 0; bytes <= n; ++bytes) {
      // Equal budgets make both break together, where work must win; n leaves bytes as the tighter
      // one, and bytes + 1 puts the work limit just behind it.
      for (std::uint64_t work : {bytes, n, bytes + 1}) {
        SvgSink ours = create_svg_sink(bytes, 0, work);
        SvgSink rule = create_svg_sink(bytes, 0, work);
        const std::string got = failure(write_svg_attribute(ours, "data-ref", value));
        std::string want = "ok";
        for (std::string_view piece : {" ", "data-ref", "=\""}) {
          // Later pieces are skipped after a failure, because a shorter one could still fit in
          // what is left of the budget.
          if (want == "ok") want = failure(write_svg_text(rule, piece));
        }
        if (want == "ok") want = failure(escape_by_the_rule(rule, value));
        if (want == "ok") want = failure(write_svg_text(rule, "\""));
        ASSERT_EQ(got, want) << value << " bytes " << bytes << " work " << work;
        ASSERT_EQ(ours.output, rule.output) << value;
        ASSERT_EQ(ours.render_work, rule.render_work);
      }
    }
  }
}

TEST(Sink, IdsAreUnique) {
  SvgSink sink = create_svg_sink(1000, 0, 1000);
  // An empty id is accepted repeatedly and writes nothing: the output further down holds r1 alone.
  EXPECT_EQ(failure(register_svg_id(sink, "")), "ok");
  EXPECT_EQ(failure(register_svg_id(sink, "")), "ok");
  EXPECT_EQ(failure(register_svg_id(sink, "r1")), "ok");
  EXPECT_EQ(sink.output, " id=\"r1\"");
  auto again = register_svg_id(sink, "r1");
  EXPECT_EQ(failure(again), "duplicate nonempty SVG id r1");
  EXPECT_EQ(again.error().kind, SvgErrorKind::Serialization);
}

TEST(Sink, Finishing) {
  // A sink without output is an error even though no write has failed.
  auto empty = finish_svg_sink(create_svg_sink(10, 10, 10));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "SVG serializer produced no output");
  SvgSink sink = create_svg_sink(10, 10, 10);
  ASSERT_TRUE(count_svg_element(sink));
  ASSERT_TRUE(write_svg_text(sink, "<g/>"));
  // The sink is handed over by move, so the results are read from the returned value from here on.
  auto done = finish_svg_sink(std::move(sink));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->svg, "<g/>");
  EXPECT_EQ(done->element_count, 1u);
  // Four bytes of text make the work 4; counting the element added nothing to it.
  EXPECT_EQ(done->render_work, 4u);
}

}  // namespace
}  // namespace sarvel::svg
