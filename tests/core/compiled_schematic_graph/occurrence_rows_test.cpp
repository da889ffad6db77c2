/*
 * Checks the rows that the graph producer makes for each sheet occurrence, on a small design whose
 * one child sheet is placed twice. A bundle built from the fixture goes through produce, and the
 * resulting graph is compared as text, by ids worked out apart, and by the exact number of string
 * bytes charged. Other tests call the steps one at a time on a GraphProducer, which carries the
 * graph, the limits and the budget from call to call. Occurrences must be produced parent first,
 * because a child looks up the rows of its parent.
 */
#include "core/compiled_schematic_graph/producer/occurrence_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "core/compiled_schematic_graph/producer/artifact_links.h"
#include "core/compiled_schematic_graph/validation.h"
#include "reused_sheet_fixture.h"
#include "support/row_id_oracle.h"

namespace sarvel {
namespace {

using namespace reused_sheet;

// Prints just the fields that are set. A field that is present but empty still shows as "key=", so
// it can be told from an absent one.
std::string identity_dump(const SourceIdentity& s) {
  std::string out;
  auto add = [&](const char* key, const OptionalText& v) {
    if (v) out += std::string(out.empty() ? "" : " ") + key + "=" + std::string(*v);
  };
  add("element", s.artifact_element);
  add("path", s.source_path);
  add("record", s.source_record);
  add("sub", s.source_subobject);
  add("uuid", s.source_uuid);
  return "{" + out + "}";
}

// One line per row: the texts that the production rules decide; refs shown
// as the position of the row they name.
std::string dump(const CompiledSchematicGraph& g) {
  // Positions stand in for ids so that the expected text can be read and does not hang on hash
  // values. A reference that names no row prints as "?", which turns a dangling reference into a
  // plain text difference.
  auto pos = [](const auto& rows, const RowId& id) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].id == id) return std::to_string(i);
    }
    return std::string("?");
  };
  std::string out;
  const auto str = [](std::string_view t) { return std::string(t); };
  for (const auto& r : g.unit_definitions) {
    // Prints the first page reference; at() throws if there is none, so a definition without a
    // page fails the test at once.
    out += "UD " + str(r.display_name) + " " + identity_dump(r.source_identity) + " pd" + pos(g.page_definitions, r.page_definition_refs.at(0)) + "\n";
  }
  for (const auto& r : g.page_definitions) out += "PD " + str(r.display_name) + " ud" + pos(g.unit_definitions, r.unit_definition_ref) + "\n";
  for (const auto& r : g.unit_occurrences) {
    // The hierarchy part is left out for a unit without a parent, which is how the root shows in
    // the dump.
    out += "UO " + str(r.display_name) + " " + identity_dump(r.source_identity) + " ud" + pos(g.unit_definitions, r.unit_definition_ref) +
           " po" + pos(g.page_occurrences, r.page_occurrence_refs.at(0)) +
           (r.parent_hierarchy_occurrence_ref ? " ho" + pos(g.hierarchy_occurrences, *r.parent_hierarchy_occurrence_ref) : "") + "\n";
  }
  for (const auto& r : g.page_occurrences) {
    // Absent optional texts print as "-", so a lost address key or sheet number does not shift the
    // columns.
    out += "PO " + str(r.display_name) + " " + str(r.address_key.value_or("-")) + " " + str(r.sheet_number.value_or("-")) + " " +
           std::to_string(r.instance_order) + " pd" + pos(g.page_definitions, r.page_definition_ref) + " uo" +
           pos(g.unit_occurrences, r.unit_occurrence_ref) + "\n";
  }
  for (const auto& r : g.hierarchy_occurrences) {
    out += "HO " + identity_dump(r.source_identity) + " uo" + pos(g.unit_occurrences, r.parent_unit_occurrence_ref) + " po" +
           pos(g.page_occurrences, r.parent_page_occurrence_ref) + " child uo" + pos(g.unit_occurrences, r.child_unit_occurrence_ref) + "\n";
  }
  for (const auto& r : g.component_occurrences) {
    // The three designators stand side by side because a reused sheet parts them: "R1/R1/R?" has a
    // designator of its own in the occurrence, while the source still reads "R?".
    out += "CO " + str(r.display_designator) + "/" + str(r.physical_designator) + "/" + str(r.source_designator) + " unit " +
           std::to_string(r.unit) + " body " + std::to_string(r.body_style) + " " + identity_dump(r.source_identity) + " po" +
           pos(g.page_occurrences, r.page_occurrence_ref) + "\n";
  }
  for (const auto& r : g.graphical_artifact_links) {
    // Target types other than component and hierarchy are looked up among the pages, which suits
    // the bus and bus-entry links. A target that is not a page would print as "po?".
    std::string target = r.target_type == ArtifactTargetType::ComponentOccurrence   ? "co" + pos(g.component_occurrences, r.target_ref)
                         : r.target_type == ArtifactTargetType::HierarchyOccurrence ? "ho" + pos(g.hierarchy_occurrences, r.target_ref)
                                                                                    : "po" + pos(g.page_occurrences, r.target_ref);
    out += "GL " + str(r.element_id) + " " + identity_dump(r.source_identity) + " po" + pos(g.page_occurrences, r.page_occurrence_ref) +
           " -> " + target + "\n";
  }
  return out;
}

// The child sheet has one unit and one page definition but two of each occurrence. Its resistor r1
// keeps its uuid in both and is told apart by path and designator, as R1 under /S1/ and R2 under
// /S2/.
TEST(OccurrenceRowsTest, RowsOfATwiceReusedSheet) {
  const SourceBundle s = sources();
  auto bundle = testing::build(s);
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  auto p = produce(*bundle, limits());
  ASSERT_TRUE(p.has_value()) << p.error().display();
  // Rows come out in production order, so the text pins the order too. The component positions run
  // FLG1, R1, R9, R2, R9, which is why the last link, r1 on page 2, points to co3. The links to
  // the sheet symbols S1 and S2 lie on page 0, where the symbols are drawn, and not on the child
  // pages.
  EXPECT_EQ(dump(p->graph),
            "UD demo {path=demo.vodur_sch uuid=R} pd0\n"
            "UD amp {path=sub/amp.vodur_sch uuid=A} pd1\n"
            "PD demo ud0\n"
            "PD amp ud1\n"
            "UO demo {path=/ record=instance-path:/R uuid=R} ud0 po0\n"
            "UO Amp A {path=/S1/ record=instance-path:/R/S1 uuid=S1} ud1 po1 ho0\n"
            "UO Amp B {path=/S2/ record=instance-path:/R/S2 uuid=S2} ud1 po2 ho1\n"
            "PO demo sheet1 1 0 pd0 uo0\n"
            "PO Amp A sheet2 2 1 pd1 uo1\n"
            "PO Amp B sheet3 3 2 pd1 uo2\n"
            "HO {path=/S1/ record=instance-path:/R/S1 uuid=S1} uo0 po0 child uo1\n"
            "HO {path=/S2/ record=instance-path:/R/S2 uuid=S2} uo0 po0 child uo2\n"
            // power:GND and the power symbol behind lib_name are skipped, PWR_FLAG is kept;
            // "#R3" is skipped; unit 0 becomes 1; R9 has no uuid and gets no link.
            "CO FLG1/FLG1/FLG1 unit 1 body 1 {path=/ uuid=f1} po0\n"
            "CO R1/R1/R? unit 3 body 2 {path=/S1/ uuid=r1} po1\n"
            "CO R9/R9/R9 unit 1 body 1 {path=/S1/} po1\n"
            "CO R2/R2/R? unit 1 body 2 {path=/S2/ uuid=r1} po2\n"
            "CO R9/R9/R9 unit 1 body 1 {path=/S2/} po2\n"
            "GL f1 {element=f1} po0 -> co0\n"
            "GL b1 {element=b1} po0 -> po0\n"
            "GL be1 {element=be1} po0 -> po0\n"
            "GL S1 {element=S1} po0 -> ho0\n"
            "GL r1 {element=r1} po1 -> co1\n"
            "GL S2 {element=S2} po0 -> ho1\n"
            "GL r1 {element=r1} po2 -> co3\n");
  // The dump shows chosen texts; the validator then has to accept the graph as a whole.
  auto valid = validate_compiled_graph(p->graph);
  EXPECT_TRUE(valid.has_value()) << valid.error().display();

  // Ids from the rule, computed apart from the identity code.
  const std::string scope = R"({"project_file":"demo.vodur_pro","source_cad":"vodur"})";
  const CompiledSchematicGraph& g = p->graph;
  // A definition is addressed by path and uuid together and has no owner, so both placements share
  // this one row.
  EXPECT_EQ(g.unit_definitions[1].id,
            testing::expected_row_id(testing::identity_address_text(
                scope,
                R"({"owner_refs":[],"source_identity":{"sch.source_key.source_path":"sub/amp.vodur_sch",)"
                R"("sch.source_key.source_uuid":"A"}})",
                "sch.unit_definition")));
  // The path alone is hashed here, although the row also carries a uuid and a record, as the dump
  // shows.
  EXPECT_EQ(g.unit_occurrences[1].id,
            testing::expected_row_id(testing::identity_address_text(
                scope, R"({"owner_refs":[],"source_identity":{"sch.source_key.source_path":"/S1/"}})",
                "sch.unit_occurrence")));
  // The page is owned by its unit occurrence, so that id becomes part of the address. If the
  // unit's id is wrong, the check above fails first and points to the cause.
  EXPECT_EQ(g.page_occurrences[1].id,
            testing::expected_row_id(testing::identity_address_text(
                scope,
                R"({"owner_refs":[")" + g.unit_occurrences[1].id.text() +
                    R"("],"source_identity":{"sch.source_key.source_uuid":"S1"}})",
                "sch.page_occurrence")));
  // Link 3 is the "GL S1" line of the dump. A link has a derived identity: drawing, element, page,
  // target and target type all count, so the same element drawn on two pages gets two ids.
  EXPECT_EQ(g.graphical_artifact_links[3].id,
            testing::expected_row_id(testing::identity_address_text(
                scope,
                R"({"artifact_key":"sch.dwg_scene","element_id":"S1","page_occurrence_ref":")" +
                    g.page_occurrences[0].id.text() + R"(","target_ref":")" + g.hierarchy_occurrences[0].id.text() +
                    R"(","target_type":"sch.hierarchy_occurrence"})",
                "sch.graphical_artifact_link")));
}

// Retained bytes of the fixture, worked out from the charge rules:
//   literals                                    93
//   root:  definitions 19+19+144+2*4+2*14+2*1    = 220
//          occurrences 254+2*4+2*1+2*16+2*1+6+1 = 305
//          FLG1 24+72+2+1+4+2*4 = 111, its link 27+144+24+13+2*2 = 212
//          bus and bus-entry links 207 + 209
//   Amp A: definitions 19+19+144+2*3+2*17+2*1   = 224
//          occurrences 254+2*5+2*4+2*19+2*2+6+1 = 321
//          hierarchy 24+180+4+19+2 = 229, its link 212
//          R1 24+72+2+4+2+2*2 = 108 with link 212; R9 24+72+0+4+2+2*2 = 106
//   Amp B: 321 + 229 + 212 + 108 + 212 + 106
constexpr std::uint64_t kFixtureRetainedBytes = 93 + (220 + 305 + 111 + 212 + 207 + 209) +
                                                (224 + 321 + 229 + 212 + 108 + 212 + 106) +
                                                (321 + 229 + 212 + 108 + 212 + 106);

TEST(OccurrenceRowsTest, LimitsAndBudget) {
  const SourceBundle s = sources();
  auto bundle = testing::build(s);
  ASSERT_TRUE(bundle.has_value());
  // The fixture makes 2 unit definitions, 2 page definitions, 3 unit occurrences, 3 page
  // occurrences, 2 hierarchy occurrences, 5 components and 7 links. Each failing count case sets
  // its limit below that number, and the page occurrence case sets it equal to show that a limit
  // may be reached. A change to the fixture means new numbers here.
  struct Case {
    const char* what;
    std::function<void(CompiledGraphLimits&)> set;
    std::string error;  // empty: passes
  } cases[] = {
      {"budget reached exactly", [](auto& l) { l.max_graph_retained_string_bytes = kFixtureRetainedBytes; }, ""},
      {"budget one short", [](auto& l) { l.max_graph_retained_string_bytes = kFixtureRetainedBytes - 1; },
       "ResourceLimit: compiled graph retained string bytes exceed their limit"},
      {"literals only", [](auto& l) { l.max_graph_retained_string_bytes = 93; },
       "ResourceLimit: compiled graph retained string bytes exceed their limit"},
      {"unit definitions", [](auto& l) { l.max_unit_definitions = 1; },
       "ResourceLimit: compiled graph unit-definition count exceeds its limit"},
      {"page definitions", [](auto& l) { l.max_page_definitions = 0; },
       "ResourceLimit: compiled graph page-definition count exceeds its limit"},
      {"unit occurrences", [](auto& l) { l.max_unit_occurrences = 2; },
       "ResourceLimit: compiled graph unit-occurrence count exceeds its limit"},
      {"page occurrences", [](auto& l) { l.max_page_occurrences = 3; }, ""},
      {"hierarchy occurrences", [](auto& l) { l.max_hierarchy_occurrences = 1; },
       "ResourceLimit: compiled graph hierarchy-occurrence count exceeds its limit"},
      {"component occurrences", [](auto& l) { l.max_component_occurrences = 4; },
       "ResourceLimit: compiled graph component-occurrence count exceeds its limit"},
      {"links", [](auto& l) { l.max_graphical_artifact_links = 6; },
       "ResourceLimit: compiled graph graphical-artifact-link count exceeds its limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the fixture's limits and changes one, so the error can come from that
    // limit alone.
    CompiledGraphLimits l = limits();
    c.set(l);
    auto p = produce(*bundle, l);
    EXPECT_EQ(p ? "" : p.error().display(), c.error);
    // In the exact case the bytes used must also equal the sum, 93 + 1264 + 1412 + 1188 = 3957.
    // Passing under the limit would not show that by itself.
    if (p && c.error.empty() && l.max_graph_retained_string_bytes == kFixtureRetainedBytes) {
      EXPECT_EQ(p->budget.used, kFixtureRetainedBytes);
    }
  }
  // The start charges the schema, the type and the identity namespace: a
  // budget of exactly their bytes starts, one byte fewer does not.
  constexpr std::uint64_t kLiterals = std::string_view("sarvel.compiled_schematic_graph.a0").size() +
                                      std::string_view("sch.compiled_schematic_graph").size() +
                                      std::string_view("sch.compiled_schematic_graph.a0").size();
  // The three lengths are 34 + 28 + 31. They tie the 93 used as a bare number in these tests to
  // the texts it stands for.
  static_assert(kLiterals == 93);
  CompiledGraphLimits tight = limits();
  tight.max_graph_retained_string_bytes = kLiterals;
  // Starts the producer without making rows, so the outcome depends on the literals alone. The
  // "literals only" case above gets this far and then fails on the first row.
  auto fits = start_graph_producer(*bundle, tight);
  ASSERT_TRUE(fits.has_value()) << fits.error().display();
  EXPECT_EQ(fits->budget.used, kLiterals);
  tight.max_graph_retained_string_bytes = kLiterals - 1;
  auto start = start_graph_producer(*bundle, tight);
  ASSERT_FALSE(start.has_value());
  EXPECT_EQ(start.error().display(), "ResourceLimit: compiled graph retained string bytes exceed their limit");
}

TEST(OccurrenceRowsTest, BrokenBundles) {
  const SourceBundle s = sources();
  auto bundle = testing::build(s);
  ASSERT_TRUE(bundle.has_value());

  SchematicBundle nameless = *bundle;
  // The copy is changed and the bundle left intact for the cases below. A blank name breaks the
  // design scope, so the failure comes at the start, before any row.
  nameless.design_file_name = " ";
  auto start = start_graph_producer(nameless, limits());
  ASSERT_FALSE(start.has_value());
  EXPECT_EQ(start.error().display(),
            "Schematic: compiled graph identity: missing_project: compiled schematic identity requires a source "
            "project filename or name");

  // A failed build is dropped whole, so every case starts afresh.
  auto fresh = [&] { return start_graph_producer(*bundle, limits()).value(); };
  GraphProducer p = fresh();
  // Occurrences are numbered from 1, so entry 1 of the list is passed as number 2. Its parent, the
  // root, has not been produced on this new producer, and the lookup finds nothing.
  auto orphan = produce_occurrence_rows(p, bundle->occurrences[1], 2);
  ASSERT_FALSE(orphan.has_value());
  EXPECT_EQ(orphan.error().display(), "Schematic: compiled graph hierarchy parent is missing");

  HierarchyOccurrence zero_parent = bundle->occurrences[1];
  // As numbers start at 1, a parent of 0 cannot name an occurrence. It is reported as an invalid
  // index, apart from a valid number whose rows are not there yet.
  zero_parent.parent = 0;
  p = fresh();
  EXPECT_EQ(produce_occurrence_rows(p, zero_parent, 2).error().display(),
            "Schematic: compiled graph hierarchy parent index is invalid");

  HierarchyOccurrence missing = bundle->occurrences[0];
  // An index equal to the size is one past the last schematic, the smallest value out of range.
  missing.schematic = bundle->schematics.size();
  p = fresh();
  EXPECT_EQ(produce_occurrence_rows(p, missing, 1).error().display(),
            "MissingSource in : graph source definition is missing");

  // The same rows twice: the second unit occurrence has the address of the first.
  GraphProducer again = fresh();
  // On the second call it is the unit occurrence that is refused, not the unit definition: a
  // definition seen before is reused, as it must be for a sheet placed twice.
  ASSERT_TRUE(produce_occurrence_rows(again, bundle->occurrences[0], 1).has_value());
  EXPECT_EQ(produce_occurrence_rows(again, bundle->occurrences[0], 1).error().display(),
            "Schematic: compiled graph identity: duplicate_address: duplicate stable schematic identity address "
            "for sch.unit_occurrence");
}

TEST(OccurrenceRowsTest, TextRules) {
  // The base is removed only as a whole leading folder: "projx/a.vodur_sch" keeps its start
  // because no slash follows "proj", and "other/proj/a" because the base is not at the front. A
  // path equal to the base stays whole, and so does any path under an empty base.
  struct Case {
    std::string_view base, path, relative;
  } paths[] = {
      {"proj", "proj/sub/amp.vodur_sch", "sub/amp.vodur_sch"},
      {"", "sub/amp.vodur_sch", "sub/amp.vodur_sch"},
      {"proj", "projx/a.vodur_sch", "projx/a.vodur_sch"},
      {"proj", "proj", "proj"},
      {"proj", "other/proj/a", "other/proj/a"},
  };
  for (const Case& c : paths) EXPECT_EQ(project_relative_path(c.base, c.path), c.relative) << c.path;
  // The name is the last path component without its last extension, so "a.b.vodur_sch" gives
  // "a.b". A dot at the very start does not begin an extension, as nothing would be left before
  // it. The fallback serves when the last component is empty, as in "sub/".
  struct Name {
    std::string_view path, display;
  } names[] = {
      {"sub/amp.vodur_sch", "amp"}, {"a.b.vodur_sch", "a.b"}, {".vodur_sch", ".vodur_sch"},
      {"sub/", "fallback"},         {"noext", "noext"},       {"", "fallback"},
  };
  for (const Name& n : names) EXPECT_EQ(source_display_name(n.path, "fallback"), n.display) << n.path;
}

TEST(ArtifactLinksTest, ChargesIdentitiesAndLimits) {
  const SourceBundle s = sources();
  auto bundle = testing::build(s);
  ASSERT_TRUE(bundle.has_value());
  CompiledGraphLimits l = limits();
  // Room for exactly two links, so that the third call below meets the count limit.
  l.max_graphical_artifact_links = 2;
  GraphProducer p = start_graph_producer(*bundle, l).value();
  const auto& links = p.graph.graphical_artifact_links;

  ASSERT_TRUE(produce_graphical_artifact_links(p, "page", ArtifactTargetType::PageOccurrence, "page", "0123456789"));
  // The 93 are the literals; the link adds 27 + 144 + 19 + 13 + 20 = 223. The 19 is the length of
  // "sch.page_occurrence" and the 13 that of "sch.dwg_scene". The 20 is the ten-byte element
  // counted twice, once as element id and once in the source identity. The 144 stays the same
  // although the ids passed here are short.
  EXPECT_EQ(p.budget.used, 93u + 27 + 144 + 19 + 13 + 20);
  // An empty element adds no bytes of its own, and "sch.terminal_occurrence" is 23 long, so this
  // link costs 27 + 144 + 23 + 13 = 207.
  ASSERT_TRUE(produce_graphical_artifact_links(p, "page", ArtifactTargetType::TerminalOccurrence, "t", ""));
  EXPECT_EQ(p.budget.used, 93u + 223 + 207);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[1].element_id, "");
  // The row keeps the empty element id as text, while in the source identity the empty element
  // becomes an absent field.
  EXPECT_EQ(links[1].source_identity, SourceIdentity{});
  EXPECT_EQ(links[0].source_identity.artifact_element, "0123456789");

  auto third = produce_graphical_artifact_links(p, "page", ArtifactTargetType::PageOccurrence, "page", "x");
  ASSERT_FALSE(third.has_value());
  EXPECT_EQ(third.error().display(), "ResourceLimit: compiled graph graphical-artifact-link count exceeds its limit");
  EXPECT_EQ(links.size(), 2u);

  // The limit is read from the producer at each call, so raising it lets the next call get past
  // the count check and reach the identity check.
  p.limits.max_graphical_artifact_links = 10;
  // Page, target type, target and element repeat the second link, so the address is a duplicate.
  // The refused call must leave no row behind.
  auto again = produce_graphical_artifact_links(p, "page", ArtifactTargetType::TerminalOccurrence, "t", "");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().display(),
            "Schematic: compiled graph identity: duplicate_address: duplicate stable schematic identity address "
            "for sch.graphical_artifact_link");
  EXPECT_EQ(links.size(), 2u);
}

TEST(ArtifactLinksTest, OccurrenceUuid) {
  // A schematic without a uuid of its own. For the root this gives an empty text and not an error.
  const SourceBundle s = testing::make_sources("a.vodur_sch", {{"a.vodur_sch", testing::schematic(std::nullopt)}});
  auto bundle = testing::build(s);
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  EXPECT_EQ(resolve_occurrence_uuid(*bundle, bundle->occurrences[0]).value(), "");
  HierarchyOccurrence lost = bundle->occurrences[0];
  // One past the last schematic: here the source itself cannot be found, which is an error, unlike
  // a source that has no uuid.
  lost.schematic = bundle->schematics.size();
  EXPECT_EQ(resolve_occurrence_uuid(*bundle, lost).error().display(),
            "MissingSource in : graph occurrence source is missing");
  // A placed occurrence takes its placing sheet's uuid.
  const SourceBundle h = sources();
  auto tree = testing::build(h);
  ASSERT_TRUE(tree.has_value());
  // Entry 1 is the first placement of the child sheet. The child file has the uuid "A", as its
  // unit definition shows, and both placements share it, so the placing sheet's uuid is what tells
  // them apart.
  EXPECT_EQ(resolve_occurrence_uuid(*tree, tree->occurrences[1]).value(), "S1");
}

}  // namespace
}  // namespace sarvel
