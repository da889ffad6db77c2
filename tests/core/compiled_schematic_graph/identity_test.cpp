/*
 * Checks how a schematic row gets an id that depends on nothing but its address: the JSON text of
 * design scope, identity and object type. Most tests take an allocator from demo_allocator, ask it
 * for an id, and compare that with the id the oracle works out from address text written by hand.
 * An allocator remembers the ids it has issued, so a repeated address fails, and tests that need
 * the same id twice use two allocators. The later tests hold the direct identity writers to the
 * same results as the generic ones and drive the table of issued ids through its growth.
 */
#include "core/compiled_schematic_graph/identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_arena.h"
#include "support/row_id_oracle.h"

namespace sarvel {
namespace {

// The scope that demo_allocator builds, as canonical text: keys in order, no spaces. It is part of
// every hashed address, so a change of one byte here, or in the names demo_allocator passes, makes
// the two sides of these tests disagree.
constexpr std::string_view kDemoScope = R"({"project_file":"demo.vodur_pro","source_cad":"vodur"})";

std::string expected_id(std::string_view address) { return testing::expected_row_id(address); }

// The identity comes first here and the scope last, so that the demo scope can be a default; the
// oracle takes the scope first. The identity must already be in canonical form, since it is the
// expected text.
std::string address(std::string_view identity, std::string_view type, std::string_view scope = kDemoScope) {
  return testing::identity_address_text(scope, identity, type);
}

// Each call gives an allocator that has issued nothing, which is what lets tests repeat an
// address. EXPECT stands in for ASSERT because ASSERT returns without a value and so does not
// compile in a function that returns one.
StableIdentityAllocator demo_allocator() {
  auto scope = build_project_identity("vodur", "demo.vodur_pro");
  EXPECT_TRUE(scope.has_value());
  auto allocator = create_identity_allocator(*scope);
  EXPECT_TRUE(allocator.has_value());
  return std::move(*allocator);
}

// Leaves the path as given, padding included, so that a test can see what allocation itself does
// to it: " / " and "/" must come out as one address.
IdentityObject path_identity(std::string path) {
  return {{std::string(kSourceKeySourcePath), IdentityValue::of_string(std::move(path))}};
}

std::string scope_json(const IdentityObject& scope) {
  std::string out;
  write_identity_object_json(out, scope);
  return out;
}

// The same writer under a name that suits objects other than a scope. It adds no canonical form of
// its own, so callers pass the result of canonicalize_identity_map.
std::string value_json(const IdentityObject& object) { return scope_json(object); }

TEST(StableIdentityTest, UnitDefinitionIdComesFromItsAddress) {
  StableIdentityAllocator allocator = demo_allocator();
  std::string want_address =
      address(R"({"owner_refs":[],"source_identity":{"sch.source_key.source_path":"demo.vodur_sch"}})",
              "sch.unit_definition");
  // Pins the length so that the digest worked out by hand further down belongs to exactly this
  // text.
  EXPECT_EQ(want_address.size(), 248u);
  // Compares the address before any hashing, so a wrong text shows up here as readable JSON and
  // not just as a different id. The empty owner_refs stays in the address as [].
  EXPECT_EQ(identity_address(allocator.design_scope, "sch.unit_definition",
                             {{"owner_refs", IdentityValue::of_array({})},
                              {"source_identity", IdentityValue::of_object(path_identity("demo.vodur_sch"))}}),
            want_address);
  auto id = allocate_source_row_id(allocator, "sch.unit_definition", path_identity("demo.vodur_sch"), {});
  ASSERT_TRUE(id.has_value()) << id.error().display();
  // How the digest becomes the id, by the bytes quoted below: 17 16 gives 7716, as the version 7
  // replaces the first hex digit; 1f be gives 9fbe, as the top two bits of 1f become 10; the next
  // six bytes follow unchanged. The leading 019fd985-0000 does not come from the digest.
  EXPECT_EQ(*id, expected_id(want_address));
  // Once more by hand: sha256sum of the 248 bytes begins 17 16 1f be bb 63 c3 54 3b 65.
  EXPECT_EQ(*id, "019fd985-0000-7716-9fbe-bb63c3543b65");
}

TEST(StableIdentityTest, DesignScope) {
  // The file name is case-folded and not merely lowercased, as the sharp s becomes "ss", and
  // backslashes become slashes. Both texts lose white space at their ends, the Unicode kinds
  // U+3000 and U+00A0 included. A blank cad name turns into "unknown".
  struct Case {
    std::string_view cad, file, scope;
  } cases[] = {
      {"vodur", "Sub\\Demo.vodur_pro", R"({"project_file":"sub/demo.vodur_pro","source_cad":"vodur"})"},
      {" VoDur ", "D:\\Projekte\\Stra\u00dfe.vodur_pro",
       R"({"project_file":"d:/projekte/strasse.vodur_pro","source_cad":"vodur"})"},
      {"   ", "\u3000x.vodur_pro\u00a0", R"({"project_file":"x.vodur_pro","source_cad":"unknown"})"},
  };
  for (const Case& c : cases) {
    auto scope = build_project_identity(c.cad, c.file);
    ASSERT_TRUE(scope.has_value()) << c.file;
    EXPECT_EQ(scope_json(*scope), c.scope);
  }
  auto missing = build_project_identity("vodur", " \t ");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().display(),
            "missing_project: compiled schematic identity requires a source project filename or name");
  // Neither entry survives canonical form, one for its blank key and one for its blank value, so a
  // scope that was not empty when passed in counts as empty.
  auto empty = create_identity_allocator({{" ", IdentityValue::of_string("x")}, {"a", IdentityValue::of_string(" ")}});
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().display(), "missing_design_scope: schematic identity design_scope must not be empty");
}

TEST(StableIdentityTest, CanonicalForm) {
  // What an object drops: blank strings, null, blank keys, and an object left with no members, as
  // f is once g has gone. What it keeps: false, 0 and the empty array, since these are values and
  // not gaps. Keys are trimmed at each depth, so "y " becomes "y" inside z.
  IdentityObject object = {
      {"f", IdentityValue::of_object({{"g", IdentityValue::of_string("")}})},
      {" a ", IdentityValue::of_string(" x ")},
      {"b", IdentityValue::of_string("  ")},
      {"c", IdentityValue::null_value()},
      {"d", IdentityValue::of_bool(false)},
      {"e", IdentityValue::of_array({})},
      {"n", IdentityValue::of_number("0")},
      {"", IdentityValue::of_string("dropped")},
      {"z", IdentityValue::of_object({{"y ", IdentityValue::of_number("2")}, {"x", IdentityValue::of_bool(true)}})},
  };
  EXPECT_EQ(value_json(canonicalize_identity_map(object)),
            R"({"a":"x","d":false,"e":[],"n":0,"z":{"x":true,"y":2}})");

  // Keys that trim alike: the greater untrimmed key is visited later and wins.
  EXPECT_EQ(value_json(canonicalize_identity_map(
                {{"k ", IdentityValue::of_string("second")}, {" k", IdentityValue::of_string("first")}})),
            R"({"k":"second"})");
  // A value that is dropped does not take part in the contest between keys: the null under the
  // later "k " leaves "first" in place and does not erase it.
  EXPECT_EQ(value_json(canonicalize_identity_map(
                {{"k ", IdentityValue::null_value()}, {" k", IdentityValue::of_string("first")}})),
            R"({"k":"first"})");

  // Arrays follow harsher rules than objects. False, zero, blank and null elements go, and so do
  // nested arrays and objects even when they hold something. What stays becomes a string: true is
  // "True", and a number keeps its spelling, so 1.50 does not shorten. Zero is judged by value:
  // -0, 0.0 and 0e5 go, as does 1e-400, which is too small for a double, while 1e400 stays.
  std::vector<IdentityValue> array = {
      IdentityValue::of_bool(true),     IdentityValue::of_bool(false),       IdentityValue::of_number("0"),
      IdentityValue::of_number("1.50"), IdentityValue::of_string(" y "),     IdentityValue::of_string(""),
      IdentityValue::null_value(),      IdentityValue::of_array({IdentityValue::of_number("1")}),
      IdentityValue::of_object({{"a", IdentityValue::of_bool(true)}}),
      IdentityValue::of_number("-0"),   IdentityValue::of_number("0.0"),     IdentityValue::of_number("0e5"),
      IdentityValue::of_number("1e-400"), IdentityValue::of_number("1e400"), IdentityValue::of_number("0.001"),
  };
  std::string out;
  write_identity_json(out, IdentityValue::of_array(canonicalize_identity_array(array)));
  EXPECT_EQ(out, R"(["True","1.50","y","1e400","0.001"])");
}

TEST(StableIdentityTest, Truthiness) {
  EXPECT_FALSE(identity_value_truthy(IdentityValue::null_value()));
  // A number is judged by its value, not by whether its text is empty or equals "0".
  EXPECT_FALSE(identity_value_truthy(IdentityValue::of_number("0.000")));
  EXPECT_TRUE(identity_value_truthy(IdentityValue::of_number("-2")));
  EXPECT_FALSE(identity_value_truthy(IdentityValue::of_string("")));
  // A container is true when it has a member at all; the null inside is not looked at.
  EXPECT_TRUE(identity_value_truthy(IdentityValue::of_object({{"a", IdentityValue::null_value()}})));
  EXPECT_FALSE(identity_value_truthy(IdentityValue::of_array({})));
}

TEST(StableIdentityTest, GoverningKeysPerObjectType) {
  // All six fields are filled, so a key that is absent from an expected identity was left out by
  // the rule for that type and not for want of a value.
  const IdentityObject full = source_identity_to_map(
      SourceIdentity{"art", "net", "/a/", "rec", "pin 1", "uuid-1"});
  // Which fields count depends on the type. A unit occurrence takes the path; definitions take the
  // path, and the uuid if there is one; a terminal needs both uuid and subobject. A local net
  // accepts no source identity, however full. The remaining types here take one field: the uuid,
  // or the path when the uuid is blank, or the artifact element when both are absent.
  struct Case {
    std::string_view type;
    IdentityObject source;
    std::string_view governed;  // empty: missing_source_identity
  } cases[] = {
      {"sch.unit_occurrence", full, R"({"sch.source_key.source_path":"/a/"})"},
      {"sch.unit_definition", full, R"({"sch.source_key.source_path":"/a/","sch.source_key.source_uuid":"uuid-1"})"},
      {"sch.page_definition", path_identity("p"), R"({"sch.source_key.source_path":"p"})"},
      {"sch.terminal_occurrence", full,
       R"({"sch.source_key.source_subobject":"pin 1","sch.source_key.source_uuid":"uuid-1"})"},
      {"sch.terminal_occurrence", source_identity_to_map(make_source_identity("/a/", "", "rec", "pin 1")), ""},
      {"sch.local_net_occurrence", full, ""},
      {"sch.component_occurrence", full, R"({"sch.source_key.source_uuid":"uuid-1"})"},
      {"sch.component_occurrence", source_identity_to_map(SourceIdentity{"art", "", "/a/", "rec", {}, "  "}),
       R"({"sch.source_key.source_path":"/a/"})"},
      {"sch.graphical_artifact_link", source_identity_to_map(SourceIdentity{"art", {}, {}, "rec", {}, {}}),
       R"({"sch.source_key.artifact_element":"art"})"},
      {" sch.unit_occurrence", full, R"({"sch.source_key.source_uuid":"uuid-1"})"},  // types compare as passed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // A new allocator for each case keeps the cases independent, so rows can be added or reordered
    // without one being refused as a duplicate of another.
    StableIdentityAllocator allocator = demo_allocator();
    auto id = allocate_source_row_id(allocator, c.type, c.source, {});
    if (c.governed.empty()) {
      ASSERT_FALSE(id.has_value());
      EXPECT_EQ(id.error().display(), "missing_source_identity: " + std::string(c.type) +
                                          " requires governed source identity for stable allocation");
      continue;
    }
    ASSERT_TRUE(id.has_value()) << id.error().display();
    std::string identity = std::string(R"({"owner_refs":[],"source_identity":)") + std::string(c.governed) + "}";
    // The rule is picked by the type as passed, but the address holds the trimmed type. So "
    // sch.unit_occurrence" falls to the uuid rule and is still hashed as "sch.unit_occurrence".
    std::string_view trimmed = c.type.substr(c.type.find_first_not_of(' '));
    EXPECT_EQ(*id, expected_id(address(identity, trimmed)));
  }
}

TEST(StableIdentityTest, OwnerRefsTypesAndEscapes) {
  StableIdentityAllocator allocator = demo_allocator();
  // The blank owner is dropped and " x" is trimmed. The order given is kept: sorting would put the
  // id, which starts with 0, ahead of "x".
  const std::string_view owners[] = {"  ", " x", "019fd985-0000-7000-8000-000000000000"};
  // A type with no rule of its own is accepted as long as it lies in the namespace. The text is
  // hashed as pure ASCII: a character beyond U+FFFF becomes a surrogate pair, the byte 7f is
  // escaped too, and the slash is left bare.
  auto id = allocate_source_row_id(allocator, " sch.foo ", path_identity("a\t\u00e9\U0001F600\"\\\x7f/"), owners);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(*id, expected_id(address(
                     R"({"owner_refs":["x","019fd985-0000-7000-8000-000000000000"],)"
                     R"("source_identity":{"sch.source_key.source_path":"a\t\u00e9\ud83d\ude00\"\\\u007f/"}})",
                     "sch.foo")));
  // The bare prefix "sch." passes the namespace check with nothing after the dot. Keys are escaped
  // in the same way as values.
  auto derived = allocate_derived_row_id(allocator, "sch.", {{"k\x01", IdentityValue::of_string("v")}});
  ASSERT_TRUE(derived.has_value());
  EXPECT_EQ(*derived, expected_id(address(R"({"k\u0001":"v"})", "sch.")));

  // The check wants the dot and lower case: "scheme.foo" starts with "sch" but not with "sch.",
  // and "SCH.foo" is not folded first.
  for (std::string_view bad : {"scheme.foo", "sch", "", "SCH.foo"}) {
    auto r = allocate_derived_row_id(allocator, bad, {{"k", IdentityValue::of_string("v")}});
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error().display(),
              "invalid_object_type: schematic occurrence identity object_type must use the sch. namespace");
  }
  auto empty = allocate_derived_row_id(allocator, "sch.local_net_occurrence", {{"k", IdentityValue::of_string(" ")}});
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().display(),
            "missing_derived_identity: sch.local_net_occurrence derived identity must not be empty");
}

TEST(StableIdentityTest, DuplicatesAndCollisions) {
  StableIdentityAllocator allocator = demo_allocator();
  auto first = allocate_source_row_id(allocator, "sch.page_occurrence", path_identity("/"), {});
  ASSERT_TRUE(first.has_value());
  auto other_type = allocate_source_row_id(allocator, "sch.unit_occurrence", path_identity("/"), {});
  ASSERT_TRUE(other_type.has_value());
  EXPECT_NE(*first, *other_type);
  // Padding on the type and on the path is trimmed before the address is made, so this is the
  // first address again and must be refused.
  auto again = allocate_source_row_id(allocator, " sch.page_occurrence", path_identity(" / "), {});
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(identity_error_to_core_error(again.error()).display(),
            "Schematic: compiled graph identity: duplicate_address: duplicate stable schematic identity address "
            "for sch.page_occurrence");

  // The uuid alone governs a component: another path gives the same id.
  IdentityObject a = source_identity_to_map(make_source_identity("/x/", "u", "", ""));
  IdentityObject b = source_identity_to_map(make_source_identity("/y/", "u", "", ""));
  // A second allocator is needed because the two ids are meant to be equal, and one allocator
  // would refuse the second as a duplicate.
  StableIdentityAllocator other = demo_allocator();
  auto id_a = allocate_source_row_id(allocator, "sch.component_occurrence", a, {});
  auto id_b = allocate_source_row_id(other, "sch.component_occurrence", b, {});
  ASSERT_TRUE(id_a.has_value() && id_b.has_value());
  EXPECT_EQ(*id_a, *id_b);

  // A different address under an id already issued: a digest that differs
  // from the address's own only in bytes the id does not use.
  StableIdentityAllocator colliding = demo_allocator();
  const std::string colliding_address = address(R"({"k":"v"})", "sch.x");
  std::string want = expected_id(colliding_address);
  // The id draws on the first ten digest bytes, so flipping a bit of byte 31 gives another digest
  // with the same id. Planted in issued_ids, it makes the next allocation find its id taken by a
  // different digest, which is a collision and not a duplicate address.
  Sha256Digest another_digest = sha256(colliding_address);
  another_digest[31] ^= 1;
  colliding.issued_ids.insert(another_digest);
  auto collision = allocate_derived_row_id(colliding, "sch.x", {{"k", IdentityValue::of_string("v")}});
  ASSERT_FALSE(collision.has_value());
  EXPECT_EQ(collision.error().display(), "identity_collision: stable schematic identity collision for sch.x: " + want);
}

TEST(StableIdentityTest, CountLimitAndMakers) {
  // The first argument is the number of rows already held and the check asks for room for one
  // more: 2 of 3 passes, 3 of 3 does not.
  EXPECT_TRUE(check_graph_count_limit(2, 3, "compiled graph page-occurrence count").has_value());
  auto full = check_graph_count_limit(3, 3, "compiled graph page-occurrence count");
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().display(), "ResourceLimit: compiled graph page-occurrence count exceeds its limit");
  EXPECT_EQ(retained_string_overflow_error().display(),
            "ResourceLimit: compiled graph retained string bytes overflow");
  // The maker takes path, uuid, record and subobject in that order and turns an empty text into an
  // absent field. It does not trim: " u " stays as it is until allocation.
  SourceIdentity s = make_source_identity("", " u ", "", "sub");
  EXPECT_EQ(s, (SourceIdentity{{}, {}, {}, {}, "sub", " u "}));
}

// Texts of every kind the rules treat apart: empty, blank, padded with
// Unicode white space, with escapes and non-ASCII, and ids.
const std::vector<std::string> kSampleTexts = {
    "", " ", "\u3000\t", "a", " b ", "\u00a0c\u2029", "d\x01\"\\", "\u00e9\U0001F600", "/S1/", "sheet2",
    "019fd985-0000-7000-8000-00000000002a", " 019fd985-0000-7000-8000-00000000002b",
};

// The producer's direct identity writers against the generic ones that
// build identity objects, over many mixes of those texts: same ids, same
// failures.
TEST(StableIdentityTest, DirectWritersMatchTheIdentityObjects) {
  // The texts as a graph keeps them.
  TextArena arena;
  const auto kept = [&](std::string_view t) { return Text::counted(arena.add_counted(t)); };
  // A fixed seed gives the same mixes on every run, so a round number in a failure trace is enough
  // to repeat it.
  std::uint64_t seed = 7;
  const auto pick = [&]() -> const std::string& {
    // The multiplication wraps modulo 2^64 by design. The index comes from the upper bits because
    // the low bits of such a generator repeat after short periods.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return kSampleTexts[(seed >> 33) % kSampleTexts.size()];
  };
  // The sample "a" stands for an absent field, which keeps absent apart from present but empty, as
  // "" is also among the samples.
  const auto optional = [&]() -> OptionalText {
    const std::string& t = pick();
    return t == "a" ? OptionalText() : OptionalText(kept(t));
  };
  const std::string_view types[] = {"sch.unit_occurrence",     "sch.unit_definition",     "sch.page_definition",
                                    "sch.terminal_occurrence", "sch.local_net_occurrence", "sch.page_occurrence",
                                    " sch.component_occurrence", "sch", "sch.x "};
  // Agreement means equal ids, or failures with the same message; one side failing alone is a
  // mismatch.
  const auto same = [](const IdentityResult& generic, const RowIdResult& direct) {
    if (generic.has_value() != direct.has_value()) return false;
    return generic ? *generic == direct->text() : generic.error().display() == direct.error().display();
  };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    // Each side needs its own allocator, as both issue the same address, and each round needs new
    // ones, as the small set of samples soon repeats a mix.
    StableIdentityAllocator generic = demo_allocator();
    StableIdentityAllocator direct = demo_allocator();
    // Braces evaluate their items from left to right, so the fields draw from the generator in a
    // fixed order.
    const SourceIdentity source{optional(), optional(), optional(), optional(), optional(), optional()};
    const std::string_view owner_texts[] = {pick(), pick()};
    const std::vector<RowId> owners = {RowId::of_text(kept(owner_texts[0])), RowId::of_text(kept(owner_texts[1]))};
    const std::string_view type = types[round % std::size(types)];
    EXPECT_TRUE(same(allocate_source_row_id(generic, type, source_identity_to_map(source), owner_texts),
                     issue_source_row_id(direct, type, source, owners)));

    const std::string& element = pick();
    const std::string& page = pick();
    const std::vector<std::string_view> list = {pick(), pick(), pick()};
    // The generic side joins the prefix to each text itself; the direct writer is handed the
    // prefix and the bare list and must arrive at the same strings.
    std::vector<IdentityValue> prefixed;
    for (std::string_view t : list) prefixed.push_back(IdentityValue::of_string("p\x1f" + std::string(t)));
    std::vector<IdentityValue> ids;
    for (std::string_view t : list) ids.push_back(IdentityValue::of_string(std::string(t)));
    const std::vector<RowId> list_ids = {RowId::of_text(kept(list[0])), RowId::of_text(kept(list[1])),
                                         RowId::of_text(kept(list[2]))};
    IdentityObject object = {{"element_id", IdentityValue::of_string(element)},
                             {"page_occurrence_ref", IdentityValue::of_string(page)},
                             {"selectors", IdentityValue::of_array(prefixed)},
                             {"terminal_refs", IdentityValue::of_array(ids)}};
    // Fields are added in ascending key order, which is the order in which the generic side writes
    // them.
    auto derived = DerivedIdentity(direct)
                       .text("element_id", element)
                       .id("page_occurrence_ref", RowId::of_text(kept(page)))
                       .texts("selectors", "p\x1f", list)
                       .ids("terminal_refs", list_ids)
                       .issue(type);
    EXPECT_TRUE(same(allocate_derived_row_id(generic, type, object), derived));
  }
  // The rounds cannot reach an empty derived identity, because the prefixed selectors are not
  // blank; a lone blank field covers that failure here.
  StableIdentityAllocator generic = demo_allocator();
  StableIdentityAllocator direct = demo_allocator();
  EXPECT_TRUE(same(allocate_derived_row_id(generic, "sch.x", {{"k", IdentityValue::of_string(" ")}}),
                   DerivedIdentity(direct).text("k", " ").issue("sch.x")));
}

TEST(IssuedRowIdsTest, EveryDigestIsFoundAgainAfterTheTableGrows) {
  // Thousands of ids take the table through several doublings; each
  // recorded digest must still be found under its id, and a digest that
  // differs only in bits the id leaves out must meet the first one.
  IssuedRowIds issued;
  std::vector<Sha256Digest> digests;
  for (int i = 0; i < 5000; ++i) digests.push_back(sha256(std::to_string(i)));
  // A null result means that the digest was new and has been recorded.
  for (const Sha256Digest& d : digests) EXPECT_EQ(issued.insert(d), nullptr);
  ASSERT_EQ(issued.size(), digests.size());
  for (const Sha256Digest& d : digests) {
    // Inserting a digest that is already held adds nothing and returns the held one.
    const Sha256Digest* again = issued.insert(d);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(*again, d);
  }
  for (std::size_t i = 0; i < digests.size(); i += 97) {
    // Changes just the bits that the id overwrites or does not use, so the twin has the same id.
    // The table must answer with the digest recorded first, since that is how the allocator tells
    // a collision from a duplicate.
    Sha256Digest twin = digests[i];
    twin[0] ^= 0xF0;  // the version nibble's place
    twin[2] ^= 0xC0;  // the variant bits' place
    twin[31] ^= 0xFF;
    const Sha256Digest* met = issued.insert(twin);
    ASSERT_NE(met, nullptr);
    EXPECT_EQ(*met, digests[i]);
  }
  // Neither the repeats nor the twins may have been added.
  EXPECT_EQ(issued.size(), digests.size());
}

}  // namespace
}  // namespace sarvel
