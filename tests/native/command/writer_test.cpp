// The bounded writer, the error envelope and the pre-scan's counting.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/sha256.h"
#include "native/bounded_writer.h"
#include "native/json_prescan.h"
#include "native/native_error.h"

namespace sarvel {
namespace {

TEST(BoundedWriter, EscapesAsTheResponsesNeed) {
  BoundedWriter w = unbounded_writer();
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
  // the d would be read as part of it. The length 17 counts raw bytes, before escaping.
  ASSERT_TRUE(w.write_json_string(std::string("q\"b\\c\x01" "d\x7f" "\xC3\xA9/\b\t\n\f\r\x1f", 17)));
  EXPECT_EQ(std::move(w).into_bytes(), "\"q\\\"b\\\\c\\u0001d\x7f\xC3\xA9/\\b\\t\\n\\f\\r\\u001f\"");
}

TEST(BoundedWriter, CeilingIsInclusiveAndCountsEscapedBytes) {
  // {"k":"a\n"} is 11 bytes.
  auto write = [](std::uint64_t ceiling) {
    // The newline is one byte in the value but two in the output. With a ceiling of 10 everything
    // up to the closing brace fits and the brace does not; with 0 even the opening brace is
    // refused.
    BoundedWriter w(ceiling);
    auto o = w.begin_object();
    // The && chain keeps *o from being read when begin_object failed, as it does at ceiling 0.
    bool ok = o && w.write_string_member(*o, "k", "a\n") && w.end_object(*o);
    return std::pair{ok, w.exceeded()};
  };
  EXPECT_EQ(write(11), std::pair(true, false));
  EXPECT_EQ(write(10), std::pair(false, true));
  EXPECT_EQ(write(0), std::pair(false, true));
}

// The counting pass that sizes a result must refuse exactly where the real
// writer does, or a result at the ceiling would be lost or one past it kept.
TEST(BoundedWriter, CountingAgreesWithWritingAtTheCeiling) {
  // {"k":"a\n","l":[]} is 18 bytes.
  auto write = [](BoundedWriter w) {
    auto o = w.begin_object();
    bool ok = o && w.write_string_member(*o, "k", "a\n") &&
              w.write_string_list_member(*o, "l", std::vector<std::string>{}) && w.end_object(*o);
    // Size and state are read before into_bytes is called on the moved writer, so they don't
    // depend on what that call leaves behind.
    const std::size_t size = w.size();
    const bool exceeded = w.exceeded();
    return std::tuple{ok, exceeded, size, std::move(w).into_bytes()};
  };
  // At 18 the text just fits, at 17 only the closing brace is missing, 5 ends right after the
  // first colon, and 0 refuses the first byte. The sizes must agree after a refusal too, not just
  // on success.
  for (std::uint64_t ceiling : {18u, 17u, 5u, 0u}) {
    SCOPED_TRACE(ceiling);
    auto [ok, exceeded, size, bytes] = write(BoundedWriter(ceiling));
    auto [counted_ok, counted_exceeded, counted, kept] = write(BoundedWriter::counting(ceiling));
    EXPECT_EQ(ok, ceiling == 18u);
    EXPECT_EQ(counted_ok, ok);
    EXPECT_EQ(counted_exceeded, exceeded);
    EXPECT_EQ(counted, size);
    EXPECT_EQ(counted, bytes.size());
    // A counting writer reports the size but holds no text, even when every write succeeded.
    EXPECT_EQ(kept, "");
  }
}

TEST(BoundedWriter, RefusedWriteCopiesNothing) {
  // Two of the four bytes are taken by "ab". One or two bytes of "cde" would still fit, but a
  // write goes in whole or not at all, so the size stays 2.
  BoundedWriter w(4);
  ASSERT_TRUE(w.write_all("ab"));
  auto r = w.write_all("cde");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "bounded output exceeded");
  EXPECT_EQ(w.size(), 2u);
  EXPECT_TRUE(w.exceeded());
}

TEST(BoundedWriter, MemberForms) {
  BoundedWriter w = unbounded_writer();
  auto o = *w.begin_object();
  ASSERT_TRUE(w.write_string_list_member(o, "a", std::vector<std::string>{}));
  std::string list[] = {"x", "y"};
  ASSERT_TRUE(w.write_string_list_member(o, "b", list));
  ASSERT_TRUE(w.write_u32_member(o, "c", 0));
  ASSERT_TRUE(w.write_u32_member(o, "d", 4294967295u));
  ASSERT_TRUE(w.write_u64_member(o, "e", 18446744073709551615ull));
  // Opened with false, the object follows the previous value directly, with no comma or key: the
  // expected text runs 615{}}. It has to be closed before the outer object.
  auto empty = *w.begin_object(false);
  ASSERT_TRUE(w.end_object(empty));
  ASSERT_TRUE(w.end_object(o));
  EXPECT_EQ(std::move(w).into_bytes(),
            R"({"a":[],"b":["x","y"],"c":0,"d":4294967295,"e":18446744073709551615{}})");
}

TEST(ErrorEnvelope, WrittenWhenItFitsAndReplacedWhenNot) {
  EXPECT_EQ(build_error_response({"", NativeErrorKind::Io}),
            R"({"kind":"io","message":"","type":"sarvel.native.error","version":"a0"})");
  // The envelope around the message takes this many bytes.
  const std::size_t frame = build_error_response({"", NativeErrorKind::Path}).size();
  // Each 'm' takes one byte in the envelope, so this message fills it to the last byte. The kind's
  // name is part of the frame, so the frame must be measured with the same kind as the messages
  // here.
  std::string fits(kMaxEnvelopeBytes - frame, 'm');
  EXPECT_EQ(build_error_response({fits, NativeErrorKind::Path}).size(), kMaxEnvelopeBytes);
  // One byte too many replaces the whole message instead of cutting it short; the kind is kept.
  EXPECT_EQ(build_error_response({fits + "m", NativeErrorKind::Path}),
            R"({"kind":"path","message":"native error detail exceeded the fixed diagnostic limit","type":"sarvel.native.error","version":"a0"})");
  // Control characters count six bytes each once escaped.
  std::string controls((kMaxEnvelopeBytes - frame) / 6 + 1, '\x02');
  // With room for 100 bytes, for example, this makes 17 characters, which escape to 102 bytes.
  // Counted unescaped, they would fit easily.
  EXPECT_NE(build_error_response({controls, NativeErrorKind::Core}).find("fixed diagnostic limit"), std::string::npos);
}

TEST(ErrorEnvelope, Conversions) {
  NativeError core = native_error_from_core(make_core_error(CoreErrorKind::ResourceLimit, std::nullopt, "x"));
  EXPECT_EQ(core.message, "ResourceLimit: x");
  EXPECT_EQ(core.kind, NativeErrorKind::ResourceLimit);
  // An empty path is still a path: " in " is written with nothing after it, while nullopt above
  // leaves the part out. The kind becomes Core, not the native Path kind of the same name.
  NativeError with_path = native_error_from_core(make_core_error(CoreErrorKind::Path, "", "y"));
  EXPECT_EQ(with_path.message, "Path in : y");
  EXPECT_EQ(with_path.kind, NativeErrorKind::Core);
  NativeError utf8 = native_error_from_core(make_core_error(CoreErrorKind::Utf8, "a.vodur_sch", "z"));
  EXPECT_EQ(utf8.message, "Utf8 in a.vodur_sch: z");
  NativeError contract = native_error_from_contract({"invalid_uint64", "$.a", "msg"});
  EXPECT_EQ(contract.message, "invalid_uint64 at $.a: msg");
  EXPECT_EQ(contract.kind, NativeErrorKind::Core);
  EXPECT_EQ(native_error_from_io("could not read request", "Bad file descriptor").message,
            "could not read request: Bad file descriptor");
  EXPECT_EQ(source_byte_overflow_error().kind, NativeErrorKind::ResourceLimit);
}

// The node count of a text: the smallest limit it passes with.
std::uint64_t nodes_of(const std::string& text) {
  // Starts from 0 so that the first limit to pass is the smallest. A text that is malformed or
  // needs more than 63 nodes passes none and gives 999, which no expected count equals.
  for (std::uint64_t limit = 0; limit < 64; ++limit) {
    if (check_json_structure(text, limit, "t")) return limit;
  }
  return 999;
}

// A container, a key and a plain value count one node each. A number with a fraction or exponent,
// or one outside the 64-bit integer range, counts three: {"a":1.5} is 1 + 1 + 3 = 5. The two
// integer extremes still count one, and their neighbours just outside count three.
TEST(Prescan, NodeCounts) {
  struct Case {
    const char* text;
    std::uint64_t nodes;
  } cases[] = {
      {"[]", 1}, {"{}", 1}, {"{\"a\":1}", 3}, {"{\"a\":1.5}", 5}, {"[1e3]", 4},
      {"[\"x\",true,null]", 4}, {"18446744073709551615", 1}, {"-9223372036854775808", 1},
      {"18446744073709551616", 3}, {"-9223372036854775809", 3}, {"1.0", 3}, {"-0", 1},
      {"[false,{\"k\":[]}]", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(nodes_of(c.text), c.nodes) << c.text;
}

TEST(Prescan, LimitOrReaderFailureWhicheverComesFirst) {
  // The array and the 1 use up both nodes, so the 2 breaks the limit before the reader gets to the
  // x.
  auto r = check_json_structure("[1,2,x]", 2, "design-facts");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "design-facts request exceeds the fixed structural node limit");
  // Here the x is met after one node, so the syntax error wins although the later elements would
  // have passed the limit.
  auto s = check_json_structure("[x,2,3]", 2, "design-facts");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "invalid native design-facts request: expected value at line 1 column 2");
  EXPECT_EQ(s.error().kind, NativeErrorKind::Request);
}

// The digest of the empty text is also the one an a1 design-facts result carries for an empty
// netlist.
TEST(Sha256, KnownDigests) {
  EXPECT_EQ(encode_hex_lower(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(encode_hex_lower(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace sarvel
