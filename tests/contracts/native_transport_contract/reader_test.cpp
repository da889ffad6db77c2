// Reading design-facts requests from their text: both record forms, the
// key rules, member types, and JSON errors ahead of contract errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "contracts/native_transport_contract/native_transport_contract.h"

namespace sarvel {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The second slot lists its keys in the other order, so reading the baseline already shows that
// key order does not matter.
constexpr const char* kSlots = R"([{"path":"top.vodur_sch","slot":0},{"slot":1,"path":"p.vodur_pro"}])";
constexpr const char* kLimits =
    R"({"max_output_bytes":"5000","max_path_bytes":200,"max_source_bytes":"4000","max_sources":5000,"max_total_source_bytes":"9000"})";
// The two sources spell their kind differently: a bare string, and an object with the name as its
// one key and null as its value. Both forms must read as plain enum values.
constexpr const char* kManifest =
    R"({"project_path":"p.vodur_pro","root_schematic_path":"top.vodur_sch","schema":"sarvel.source_bundle_manifest.a0","sources":[{"kind":"schematic","path":"top.vodur_sch","slot":0,"source_bytes":"12"},{"kind":{"project":null},"path":"p.vodur_pro","slot":1,"source_bytes":"2"}],"type":"sarvel.source_bundle_manifest","version":"a0"})";
constexpr const char* kNetlist = R"({"date":"2026-01-01","source_path":"/x/top.vodur_sch","tool":"t \u00e9"})";

// Builds an a0 request on one line with its keys in ascending order. Tests pass their own manifest
// text to vary that part alone.
std::string a0_text(std::string_view manifest = kManifest) {
  return std::string(R"({"bundle_root":"/tmp/b","file_slots":)") + kSlots + R"(,"limits":)" + kLimits +
         R"(,"manifest":)" + std::string(manifest) + R"(,"netlist":)" + kNetlist +
         R"(,"type":"sarvel.native.design_facts.request","version":"a0"})";
}

// Lists the members in the reverse order of a0_text and adds the resource profile, so the a1
// reader too is shown not to depend on key order.
std::string a1_text() {
  return std::string(R"({"version":"a1","type":"sarvel.native.design_facts.request","resource_profile":"design-facts-bounded-a1","netlist":)") +
         kNetlist + R"(,"manifest":)" + kManifest + R"(,"limits":)" + kLimits + R"(,"file_slots":)" + kSlots +
         R"(,"bundle_root":"/tmp/b"})";
}

// The record that the object, array and mixed texts must all produce; it has to be kept in step
// with the constants above.
NativeDesignFactsRequestA0 expected_a0() {
  NativeDesignFactsRequestA0 r;
  r.bundle_root = "/tmp/b";
  r.file_slots = {{"top.vodur_sch", 0}, {"p.vodur_pro", 1}};
  r.limits = {"5000", 200, "4000", 5000, "9000"};
  r.manifest.project_path = "p.vodur_pro";
  r.manifest.root_schematic_path = "top.vodur_sch";
  r.manifest.schema = "sarvel.source_bundle_manifest.a0";
  r.manifest.sources = {{SourceKind::Schematic, "top.vodur_sch", 0, "12"}, {SourceKind::Project, "p.vodur_pro", 1, "2"}};
  r.manifest.type = "sarvel.source_bundle_manifest";
  r.manifest.version = "a0";
  r.netlist = {"2026-01-01", "/x/top.vodur_sch", "t \xc3\xa9"};
  r.type = "sarvel.native.design_facts.request";
  r.version = "a0";
  return r;
}

// Returns "read" on success and otherwise the full error text. Despite the name, contract errors
// come through here as well, told apart by their prefix.
std::string json_error_a0(std::string_view text) {
  auto r = read_design_facts_request_a0(text);
  if (r) return "read";
  return r.error().display();
}

// Changes the first match only, so position matters: "slot":0 hits file_slots, which comes before
// the manifest's sources. If nothing matches, the test is marked as failed and the text comes back
// unchanged. EXPECT is used because ASSERT cannot return from a function that has a result.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ReadRequest, ObjectArrayAndMixedFormsReadTheSameRecord) {
  auto object = read_design_facts_request_a0(a0_text());
  ASSERT_TRUE(object) << object.error().display();
  EXPECT_EQ(*object, expected_a0());

  // In the array form a member is known by its position, in the same order as the sorted keys of
  // a0_text. One slot and one source stay objects inside their arrays, which shows that the form
  // is chosen value by value. Blanks and a newline after the end are accepted.
  const std::string array_form =
      R"(["/tmp/b",[["top.vodur_sch",0],{"slot":1,"path":"p.vodur_pro"}],["5000",200,"4000",5000,"9000"],)"
      R"(["p.vodur_pro","top.vodur_sch","sarvel.source_bundle_manifest.a0",[["schematic","top.vodur_sch",0,"12"],)"
      R"({"source_bytes":"2","slot":1,"path":"p.vodur_pro","kind":"project"}],"sarvel.source_bundle_manifest","a0"],)"
      R"(["2026-01-01","/x/top.vodur_sch","t \u00e9"],"sarvel.native.design_facts.request","a0"]  )"
      "\n";
  auto array = read_design_facts_request_a0(array_form);
  ASSERT_TRUE(array) << array.error().display();
  EXPECT_EQ(*array, expected_a0());

  auto a1 = read_design_facts_request_a1(a1_text());
  ASSERT_TRUE(a1) << a1.error().display();
  EXPECT_EQ(a1->resource_profile, "design-facts-bounded-a1");
  EXPECT_EQ(a1->manifest, expected_a0().manifest);
  EXPECT_EQ(a1->file_slots, expected_a0().file_slots);
}

TEST(ReadRequest, VersionsRefuseEachOthersShape) {
  // The a1 text also has the wrong version for a0, yet the unknown key is what gets reported: the
  // shape is settled before the literals are compared.
  auto as_a0 = read_design_facts_request_a0(a1_text());
  ASSERT_FALSE(as_a0);
  EXPECT_THAT(as_a0.error().display(), StartsWith("native transport JSON: "));
  EXPECT_THAT(as_a0.error().display(), HasSubstr("unknown field `resource_profile`"));

  auto as_a1 = read_design_facts_request_a1(a0_text());
  ASSERT_FALSE(as_a1);
  EXPECT_THAT(as_a1.error().display(), StartsWith("native transport JSON: "));
  EXPECT_THAT(as_a1.error().display(), HasSubstr("missing field `resource_profile`"));
}

TEST(ReadRequest, KeyRules) {
  const std::string text = a0_text();
  EXPECT_THAT(json_error_a0(replaced(text, R"("bundle_root")", R"("comment":1,"bundle_root")")),
              HasSubstr("unknown field `comment`, expected one of `bundle_root`, `file_slots`, `limits`, `manifest`, "
                        "`netlist`, `type`, `version`"));
  // The first match is the version that closes the manifest, so the repeated key sits there and
  // not at the top level. Equal values do not excuse a repeat.
  EXPECT_THAT(json_error_a0(replaced(text, R"("version":"a0"})", R"("version":"a0","version":"a0"})")),
              HasSubstr("duplicate field `version`"));
  EXPECT_THAT(json_error_a0(replaced(text, R"("bundle_root")", R"("bundle_\u0072oot")")), "read")
      << "keys compare after decoding";
  EXPECT_THAT(json_error_a0(replaced(text, R"("bundle_root")", R"("Bundle_root")")),
              HasSubstr("unknown field `Bundle_root`"));
  // Missing keys: the first in declaration order is named.
  EXPECT_THAT(json_error_a0(R"({"version":"a0","type":"x"})"), HasSubstr("missing field `bundle_root`"));
  EXPECT_THAT(json_error_a0(replaced(text, R"(,"version":"a0")", "")),
              AllOf(StartsWith("native transport JSON: "), HasSubstr("missing field `version`"),
                    HasSubstr(" at line 1 column ")));
}

TEST(ReadRequest, MemberTypes) {
  const std::string text = a0_text();
  struct Case {
    const char* from;
    const char* to;
    const char* expect;  // a part of the error, or "read"
  };
  // Slots are unsigned 32-bit integers: 4294967295 fits, one more does not, and 1.0 or 1e0 is
  // refused although its value is whole. Where a member is replaced by a null, a bool or an empty
  // list, an extra key such as "x" takes over the old contents, so the brackets still balance and
  // the text stays well-formed JSON. An empty expectation checks the prefix alone.
  const Case cases[] = {
      {R"("slot":0)", R"("slot":4294967295)", "read"},
      {R"("slot":0)", R"("slot":4294967296)", "4294967296"},
      {R"("slot":0)", R"("slot":-1)", "-1"},
      {R"("slot":0)", R"("slot":1.0)", "u32"},
      {R"("slot":0)", R"("slot":1e0)", "u32"},
      {R"("slot":0)", R"("slot":"1")", "u32"},
      {R"("slot":0)", R"("slot":18446744073709551616)", "u32"},
      {R"("max_output_bytes":"5000")", R"("max_output_bytes":268435456)", "a string"},
      {R"("max_sources":5000)", R"("max_sources":5000)", "read"},
      {R"("netlist":{)", R"("netlist":null,"x":{)", "struct NativeNetlistMetadata"},
      {R"("date":"2026-01-01")", R"("date":null)", "a string"},
      {R"("file_slots":[{)", R"("file_slots":[],"x":[{)", "unknown field `x`"},
      {R"("limits":{)", R"("limits":true,"y":{)", "struct NativeDesignFactsLimits"},
      {R"("/tmp/b")", R"("\ud800")", ""},
      {R"("file_slots":[{"path":"top.vodur_sch","slot":0},)", R"("file_slots":[["top.vodur_sch"],)",
       "invalid length 1, expected struct NativeFileSlot with 2 elements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    // The edit is made on a copy, so each case starts again from the valid text.
    std::string got = json_error_a0(replaced(text, c.from, c.to));
    if (std::string_view(c.expect) == "read") {
      EXPECT_EQ(got, "read");
    } else {
      EXPECT_THAT(got, StartsWith("native transport JSON: "));
      EXPECT_THAT(got, HasSubstr(c.expect));
    }
  }
  // An empty list is a legal value for file_slots, unlike a missing key.
  auto empty_slots = read_design_facts_request_a0(replaced(text, kSlots, "[]"));
  ASSERT_TRUE(empty_slots);
  EXPECT_TRUE(empty_slots->file_slots.empty());
}

TEST(ReadRequest, WhatMayFollowTheRequest) {
  const std::string text = a0_text();
  EXPECT_EQ(json_error_a0(text + "\n"), "read");
  // Space, tab, carriage return and newline, the four JSON whitespace characters, may stand on
  // both sides of the request.
  EXPECT_EQ(json_error_a0(" \t\r\n" + text + " \t"), "read");
  EXPECT_THAT(json_error_a0(text + " x"), HasSubstr("trailing characters"));
  EXPECT_THAT(json_error_a0(text + "{}"), HasSubstr("trailing characters"));
  EXPECT_THAT(json_error_a0(""), StartsWith("native transport JSON: "));
  EXPECT_THAT(json_error_a0("  \n"), StartsWith("native transport JSON: "));
}

TEST(ReadRequest, ArrayFormLength) {
  // The last member, version, is left out. The manifest's literals are wrong as well, but the
  // length error comes first.
  const std::string six = R"(["/b",[],["1",1,"1",1,"1"],["","r","s",[],"t","a0"],["d","s","t"],"sarvel.native.design_facts.request"])";
  EXPECT_THAT(json_error_a0(six), HasSubstr("invalid length 6, expected struct NativeDesignFactsRequestA0 with 7 elements"));
  // This manifest needs the right literals, because the full seven-element request below must pass
  // the contract checks too.
  const std::string manifest = R"(["","r","sarvel.source_bundle_manifest.a0",[],"sarvel.source_bundle_manifest","a0"])";
  // The closing bracket is left off so that each check can supply its own ending.
  const std::string seven = R"(["/b",[],["1",1,"1",1,"1"],)" + manifest +
                            R"(,["d","s","t"],"sarvel.native.design_facts.request","a0")";
  EXPECT_EQ(json_error_a0(seven + "]"), "read");
  // An element too many counts as trailing characters, not as a wrong length, while a comma with
  // nothing after it has an error of its own.
  EXPECT_THAT(json_error_a0(seven + R"(,"extra"])"), HasSubstr("trailing characters"));
  EXPECT_THAT(json_error_a0(seven + ",]"), HasSubstr("trailing comma"));
}

TEST(ReadRequest, JsonErrorsWinOverContractErrors) {
  const std::string wrong_type = replaced(a0_text(), R"("type":"sarvel.native.design_facts.request")", R"("type":"x")");
  // Reading also validates: well-formed text with a wrong literal fails with the contract prefix
  // instead of the JSON one.
  EXPECT_EQ(json_error_a0(wrong_type),
            "native transport contract: unsupported_contract at $.type: native transport literal does not match the a0 "
            "contract");
  // The type literal is still wrong, but a member is now missing too, and the JSON error wins
  // because the whole text is read before any literal is checked.
  EXPECT_THAT(json_error_a0(replaced(wrong_type, R"(,"version":"a0")", "")),
              StartsWith("native transport JSON: "));
  auto a1 = read_design_facts_request_a1(replaced(a1_text(), R"("version":"a1")", R"("version":"a0")"));
  ASSERT_FALSE(a1);
  EXPECT_EQ(a1.error().display(),
            "native transport contract: unsupported_contract at $.version: native transport literal does not match the "
            "a0 contract");
}

TEST(ReadManifest, OptionalProjectPathKindsAndByteCounts) {
  const std::string manifest = kManifest;
  // A missing project_path reads as no value, an empty string as a value that is empty, and null
  // is refused. The three must not be merged, since the record keeps the first two apart.
  auto without = read_design_facts_request_a0(a0_text(replaced(manifest, R"("project_path":"p.vodur_pro",)", "")));
  ASSERT_TRUE(without) << without.error().display();
  EXPECT_FALSE(without->manifest.project_path.has_value());
  auto empty = read_design_facts_request_a0(a0_text(replaced(manifest, R"("p.vodur_pro",)", R"("",)")));
  ASSERT_TRUE(empty) << empty.error().display();
  EXPECT_EQ(empty->manifest.project_path, std::optional<std::string>(""));
  EXPECT_THAT(json_error_a0(a0_text(replaced(manifest, R"("p.vodur_pro",)", "null,"))), HasSubstr("a string"));

  // Kind names are case-sensitive, and the error lists the accepted ones.
  EXPECT_THAT(json_error_a0(a0_text(replaced(manifest, R"("kind":"schematic")", R"("kind":"Schematic")"))),
              HasSubstr("`Schematic`, expected one of `project`, `schematic`, `symbol_library`, `symbol_table`, "
                        "`worksheet`, `other`"));
  auto worksheet = read_design_facts_request_a0(
      a0_text(replaced(manifest, R"("kind":"schematic")", R"("kind":{"worksheet":null})")));
  ASSERT_TRUE(worksheet) << worksheet.error().display();
  EXPECT_EQ(worksheet->manifest.sources[0].kind, SourceKind::Worksheet);
  // The object form needs exactly one known name with null as its value; a number, null, an array,
  // a payload or a second key is refused.
  for (const char* bad : {R"("kind":1)", R"("kind":null)", R"("kind":["schematic"])", R"("kind":{"schematic":1})",
                          R"("kind":{"schematic":null,"other":null})"}) {
    EXPECT_THAT(json_error_a0(a0_text(replaced(manifest, R"("kind":"schematic")", bad))),
                StartsWith("native transport JSON: "))
        << bad;
  }

  EXPECT_THAT(json_error_a0(a0_text(replaced(manifest, R"("source_bytes":"12")", R"("source_bytes":12)"))),
              HasSubstr("a string"));
  // The pattern matches only the second source, since the first has "12". The text "01024" is a
  // valid JSON string, so it passes the reader and then fails the contract check on its leading
  // zero, at index 1.
  EXPECT_EQ(json_error_a0(a0_text(replaced(manifest, R"("source_bytes":"2")", R"("source_bytes":"01024")"))),
            "native transport contract: invalid_uint64 at $.sources[1].source_bytes: source_bytes must be canonical "
            "unsigned 64-bit decimal");
  EXPECT_THAT(json_error_a0(a0_text(replaced(manifest, R"("schema")", R"("sheets":[],"schema")"))),
              HasSubstr("unknown field `sheets`, expected one of `project_path`, `root_schematic_path`, `schema`, "
                        "`sources`, `type`, `version`"));
}

TEST(ReadManifest, ArrayForm) {
  auto six = read_design_facts_request_a0(
      a0_text(R"(["p.vodur_pro","top.vodur_sch","sarvel.source_bundle_manifest.a0",[],"sarvel.source_bundle_manifest","a0"])"));
  ASSERT_TRUE(six) << six.error().display();
  EXPECT_EQ(six->manifest.project_path, std::optional<std::string>("p.vodur_pro"));
  EXPECT_TRUE(six->manifest.sources.empty());
  // The error speaks of length 1 although the array is empty; project_path, the first of the six
  // elements, is the optional one.
  EXPECT_THAT(json_error_a0(a0_text("[]")),
              HasSubstr("invalid length 1, expected struct SourceBundleManifestA0 with 6 elements"));
  // The source has three elements and lacks its byte count, which is reported ahead of the wrong
  // "s" and "t" literals.
  EXPECT_THAT(json_error_a0(a0_text(R"(["p","r","s",[["schematic","a",0]],"t","a0"])")),
              HasSubstr("struct SourceBundleSource with 4 elements"));
}

}  // namespace
}  // namespace sarvel
