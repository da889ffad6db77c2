// A two-sheet bundle through design-facts, its compiled graph and its netlist
// compared with texts worked out by hand: every row of the graph, in table
// and row order, with row ids computed here from their identity addresses
// through the tests' own SHA-256, apart from the engine's identity code and
// hash; and the netlist line by line.
//
// The bundle: the root "top.vodur_sch" (uuid R) holds resistor R1, the power
// symbol #PWR01 (GND) on R1 pin 2, the label VIN on R1 pin 1, and the sheet
// S1 "Amp" placing "child.vodur_sch" (uuid C) with pin H, wired to the label
// SIG. The child holds resistor R2 with the hierarchical label H on pin 1.
//
// What the earlier stages hand the graph, worked out by hand:
// - root wire subgraphs by driver name: GND {R1/2, #PWR01/1}, SIG {wire,
//   label SIG, sheet pin H}, VIN {R1/1, label VIN}; child: H {R2/1, label H},
//   R2-2 {R2/2}.
// - nets in group order: 1 GND, 2 /SIG (the root label outranks the
//   hierarchical label and the sheet pin), 3 /VIN, 4 unconnected-(R2-Pad2).
// - drawn pins carry the SVG ids u-R1__pin__1 and so on; the hidden GND pin
//   none, so its power port is drawn as the symbol.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bundle_fixture.h"
#include "support/reference_sha256.h"
#include "support/result_member.h"
#include "support/run_engine.h"

namespace sarvel::testing {
namespace {

// Pin positions are relative to the symbol, so they decide what touches what in both sheets. A
// Dev:R placed at (0,0) has pin 1 at (0,0) and pin 2 at (10,0), while the power:GND pin sits on
// its symbol's own origin. Moving a pin here moves it off the labels and symbols placed below and
// changes the nets both tests expect. The pin names and electrical types also come back word for
// word in the expected texts, as "~", "GND", "passive" and "power_in".
constexpr std::string_view kLibrary = R"((lib_symbols
    (symbol "Dev:R" (symbol "R_0_1"
      (pin passive line (at 0 0 0) (length 1) (name "~") (number "1"))
      (pin passive line (at 10 0 0) (length 1) (name "~") (number "2"))))
    (symbol "power:GND" (power)
      (symbol "GND_0_1" (pin power_in line (at 0 0 0) (length 0) (name "GND") (number "1") hide))))
)";

// Nothing is wired to R1: its connections come from equal coordinates alone. The power symbol at
// (10,0) lands on pin 2 and the label VIN at (0,0) on pin 1. The sheet spans x 20 to 30, so its
// pin H at (30,0) lies on the right edge, where the wire to (40,0) starts, and SIG sits on the
// wire's other end. The uuids return in the expected graph as source keys and drawn element ids,
// so one changed here has to change there too.
std::string top_sheet() {
  return std::string("(vodur_sch (version 40000001) (generator \"test\") (uuid \"R\")\n") + std::string(kLibrary) +
         R"(  (symbol (lib_id "Dev:R") (at 0 0 0) (unit 1) (uuid "u-R1") (property "Reference" "R1") (property "Value" "10k"))
  (symbol (lib_id "power:GND") (at 10 0 0) (unit 1) (uuid "u-PWR1") (property "Reference" "#PWR01") (property "Value" "GND"))
  (label "VIN" (at 0 0 0) (uuid "l-vin"))
  (wire (pts (xy 30 0) (xy 40 0)) (uuid "w-sig"))
  (label "SIG" (at 40 0 0) (uuid "l-sig"))
  (sheet (at 20 -10) (size 10 20) (uuid "S1") (property "Sheetname" "Amp") (property "Sheetfile" "child.vodur_sch")
    (pin "H" input (at 30 0 0) (uuid "S1-H")))
)
)";
}

// R2 takes the same place as R1 does in the root, so the label H at (0,0) meets pin 1, while pin 2
// at (10,0) touches nothing and becomes the unconnected net. The library text is the same as the
// root's, which is why the expected netlist lists Dev:R only once. The hierarchical label carries
// the name H of the sheet pin in the root, and the binding row joins the two.
std::string child_sheet() {
  return std::string("(vodur_sch (version 40000001) (generator \"test\") (uuid \"C\")\n") + std::string(kLibrary) +
         R"(  (symbol (lib_id "Dev:R") (at 0 0 0) (unit 1) (uuid "u-R2") (property "Reference" "R2") (property "Value" "1k"))
  (hierarchical_label "H" (shape input) (at 0 0 0) (uuid "h-h"))
)
)";
}

// The byte counts have to be those of the sheets as written to disk, so the caller passes the
// sizes of the very strings it writes. Slots 0 and 1 tie each path in file_slots to the manifest
// entry with the same slot. Byte limits and sizes are JSON strings, whereas path length, source
// count and slots are plain numbers. The closing type and version members are matched literally by
// the fixture when it turns the request into its a1 form, so the two texts must stay in step.
std::string request_text(const TempBundle& bundle, std::size_t top_bytes, std::size_t child_bytes) {
  // The root path comes from the machine running the test and may hold characters such as
  // backslashes, so it is escaped; the other values are fixed texts or digits that need none.
  return R"({"bundle_root":")" + json_escape(bundle.path()) +
         R"(","file_slots":[{"path":"top.vodur_sch","slot":0},{"path":"child.vodur_sch","slot":1}],)"
         R"("limits":{"max_output_bytes":"1000000","max_path_bytes":4096,"max_source_bytes":"1000000","max_sources":16,)"
         R"("max_total_source_bytes":"1000000"},"manifest":{"root_schematic_path":"top.vodur_sch",)"
         R"("schema":"sarvel.source_bundle_manifest.a0","sources":[)"
         R"({"kind":"schematic","path":"top.vodur_sch","slot":0,"source_bytes":")" +
         std::to_string(top_bytes) + R"("},{"kind":"schematic","path":"child.vodur_sch","slot":1,"source_bytes":")" +
         std::to_string(child_bytes) +
         R"("}],"type":"sarvel.source_bundle_manifest","version":"a0"},)"
         R"("netlist":{"date":"2026-01-01","source_path":"top.vodur_sch","tool":"sarvel"},)"
         R"("type":"sarvel.native.design_facts.request","version":"a0"})";
}

// Replaces every "@NAME@" by ids[NAME].
std::string fill(std::string_view text, const std::map<std::string, std::string>& ids) {
  // Markers are the only use of '@' in the texts passed in, so each one met by the loop opens a
  // name and the next one closes it. Inserted ids are not scanned again, because the position
  // moves on in the input and not in the output.
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] != '@') {
      out.push_back(text[at++]);
      continue;
    }
    // For "@PO1@" at position 0, end is 4, the name is the 3 characters from position 1, and the
    // scan goes on at 5. The failure message takes end - at + 1 = 5 characters, so it shows the
    // name with both markers.
    const std::size_t end = text.find('@', at + 1);
    const auto found = ids.find(std::string(text.substr(at + 1, end - at - 1)));
    // A fatal assertion needs a function returning void, so an unknown name is reported here and
    // then left out of the result. The test has failed by then, and the remaining names are still
    // checked.
    EXPECT_NE(found, ids.end()) << text.substr(at, end - at + 1);
    if (found != ids.end()) out += found->second;
    at = end + 1;
  }
  return out;
}

// A version-7 shaped id: the fixed time field 019fd985-0000, version 7 over
// the low nibble of digest byte 0, then byte 1, the variant over the low six
// bits of byte 2, then bytes 3 to 9.
std::string row_id(std::string_view type, const std::string& identity) {
  // The digest covers these exact bytes, so the member order (design_scope, identity, namespace,
  // object_type) and the lack of spaces are part of every id. The identity is inserted as raw JSON
  // and must already be in its final form, with its owners' ids filled in. The type takes part as
  // well, so two rows of different types with the same identity still get different ids.
  const std::string address =
      R"({"design_scope":{"project_file":"top.vodur_sch","source_cad":"vodur"},"identity":)" + identity +
      R"(,"namespace":"sch.compiled_schematic_graph.a0","object_type":")" + std::string(type) + "\"}";
  // Ten bytes of the digest go into the id, and the rest is dropped. With d[0] = 0xab, the third
  // group starts with 0x70 | 0x0b = 7b; with d[2] = 0xc5, the fourth starts with 0x80 | 0x05 = 85.
  const auto d = reference_sha256(address);
  // The id is 36 characters long, 32 hex digits and 4 hyphens, and the terminating zero makes 37,
  // so it fits whole.
  char buf[40];
  std::snprintf(buf, sizeof buf, "019fd985-0000-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", 0x70 | (d[0] & 0x0F),
                d[1], 0x80 | (d[2] & 0x3F), d[3], d[4], d[5], d[6], d[7], d[8], d[9]);
  return buf;
}

// A JSON array of the given ids, sorted bytewise.
std::string sorted_refs(std::vector<std::string> refs) {
  // Sorting makes the text, and so the id hashed from it, independent of the order in which a
  // caller names the terminals. The vector is taken by value so that the caller's order stays as
  // it was.
  std::sort(refs.begin(), refs.end());
  std::string out = "[";
  // The first id gets only an opening quote and later ones a comma before it, so two ids a and b
  // give ["a","b"] and an empty list gives []. Ids hold nothing but hex digits and hyphens and
  // need no escaping.
  for (std::size_t i = 0; i < refs.size(); ++i) out += (i ? ",\"" : "\"") + refs[i] + "\"";
  return out + "]";
}

// Every id of the graph, each from the identity its row is allocated with,
// in allocation order.
std::map<std::string, std::string> expected_ids() {
  // Grows as the rows are worked out below. An identity may name only ids already in the map, so
  // an owner has to come before the rows it owns, terminals before their net, and a target before
  // the links to it.
  std::map<std::string, std::string> ids;
  // For rows identified by their owners and source keys. The identity may hold markers such as
  // @PO1@, which are resolved against the ids known so far, so a change in one id carries through
  // to every row that names it.
  auto source = [&](const char* name, std::string_view type, std::string_view identity) {
    ids[name] = row_id(type, fill(identity, ids));
  };
  // For links from a drawn element to a row. The members are again in alphabetical order. The page
  // and the target are given by their short names, and at() throws if one has not been worked out
  // yet, which stops a wrongly ordered list at once.
  auto link = [&](const char* name, std::string_view element, const char* page, const char* target,
                  std::string_view target_type) {
    ids[name] = row_id("sch.graphical_artifact_link",
                       R"({"artifact_key":"sch.dwg_scene","element_id":")" + std::string(element) +
                           R"(","page_occurrence_ref":")" + ids.at(page) + R"(","target_ref":")" + ids.at(target) +
                           R"(","target_type":")" + std::string(target_type) + "\"}");
  };
  // A net occurrence is identified by its page and its set of terminals, not by its name or
  // number. That is why N2 and N4 get different ids although both are /SIG: N2 holds T3 on the
  // root page, N4 holds T5 and T6 on the child's.
  auto net = [&](const char* name, const char* page, std::vector<std::string> terminals) {
    std::vector<std::string> refs;
    for (const std::string& t : terminals) refs.push_back(ids.at(t));
    ids[name] = row_id("sch.local_net_occurrence", R"({"page_occurrence_ref":")" + ids.at(page) +
                                                       R"(","terminal_occurrence_refs":)" + sorted_refs(refs) + "}");
  };
  // The root. Definitions are governed by path and uuid, unit occurrences by
  // their path, every other source row by its uuid alone.
  source("UD1", "sch.unit_definition",
         R"({"owner_refs":[],"source_identity":{"sch.source_key.source_path":"top.vodur_sch","sch.source_key.source_uuid":"R"}})");
  // Carries the same path and uuid as the unit definition, since one sheet file gives both rows.
  // The owner reference and the type are what set the two ids apart.
  source("PD1", "sch.page_definition",
         R"({"owner_refs":["@UD1@"],"source_identity":{"sch.source_key.source_path":"top.vodur_sch","sch.source_key.source_uuid":"R"}})");
  source("UO1", "sch.unit_occurrence", R"({"owner_refs":[],"source_identity":{"sch.source_key.source_path":"/"}})");
  // The identity names only the uuid, although the expected row also shows a path and a record.
  // Such extra source keys are visible in the graph but take no part in the id.
  source("PO1", "sch.page_occurrence", R"({"owner_refs":["@UO1@"],"source_identity":{"sch.source_key.source_uuid":"R"}})");
  source("CO1", "sch.component_occurrence",
         R"({"owner_refs":["@PO1@"],"source_identity":{"sch.source_key.source_uuid":"u-R1"}})");
  // The resistor itself is linked under its bare symbol uuid, while its pins get links of their
  // own with the pin suffix, as in L2 and L7.
  link("L1", "u-R1", "PO1", "CO1", "sch.component_occurrence");
  // Net GND: R1 pin 2, then the power port (no component, so one owner).
  source("T1", "sch.terminal_occurrence",
         R"({"owner_refs":["@PO1@","@CO1@"],"source_identity":{"sch.source_key.source_subobject":"2","sch.source_key.source_uuid":"u-R1"}})");
  // Numbered before the link to pin 1 because links follow the nets: pin 2 is on GND, the first
  // net, and pin 1 on /VIN, the third.
  link("L2", "u-R1__pin__2", "PO1", "T1", "sch.terminal_occurrence");
  source("T2", "sch.terminal_occurrence",
         R"({"owner_refs":["@PO1@"],"source_identity":{"sch.source_key.source_subobject":"1","sch.source_key.source_uuid":"u-PWR1"}})");
  // The element is the uuid of the whole symbol, so it has no pin suffix, although the terminal it
  // points to is identified with subobject "1".
  link("L3", "u-PWR1", "PO1", "T2", "sch.terminal_occurrence");
  // Has to follow both terminals, since their ids go into the hash. The order given here does not
  // matter, because the references are sorted first.
  net("N1", "PO1", {"T1", "T2"});
  // Net /SIG: the sheet entry; the label and the wire are drawn elements of
  // the net.
  source("T3", "sch.terminal_occurrence",
         R"({"owner_refs":["@PO1@"],"source_identity":{"sch.source_key.source_uuid":"S1-H"}})");
  // The sheet pin has a uuid of its own, so that uuid serves as the element id and T3 needs no
  // subobject to tell it from other pins.
  link("L4", "S1-H", "PO1", "T3", "sch.terminal_occurrence");
  // Only the sheet entry counts as a terminal here. The label SIG and the wire do not enter the
  // identity, and the net's id would be the same without them.
  net("N2", "PO1", {"T3"});
  // The target is the net itself, so the links to its label and wire can only be worked out after
  // N2, unlike the terminal links, which come before their net.
  link("L5", "l-sig", "PO1", "N2", "sch.local_net_occurrence");
  link("L6", "w-sig", "PO1", "N2", "sch.local_net_occurrence");
  // Net /VIN.
  source("T4", "sch.terminal_occurrence",
         R"({"owner_refs":["@PO1@","@CO1@"],"source_identity":{"sch.source_key.source_subobject":"1","sch.source_key.source_uuid":"u-R1"}})");
  link("L7", "u-R1__pin__1", "PO1", "T4", "sch.terminal_occurrence");
  // R1 pin 1 is the single terminal; the label VIN names the net and is linked to it, but is not
  // part of its identity.
  net("N3", "PO1", {"T4"});
  link("L8", "l-vin", "PO1", "N3", "sch.local_net_occurrence");
  // The child, placed by S1.
  source("UD2", "sch.unit_definition",
         R"({"owner_refs":[],"source_identity":{"sch.source_key.source_path":"child.vodur_sch","sch.source_key.source_uuid":"C"}})");
  // The child file's own uuid C identifies its definitions, whereas the occurrences below use the
  // uuid S1 of the sheet symbol that places it.
  source("PD2", "sch.page_definition",
         R"({"owner_refs":["@UD2@"],"source_identity":{"sch.source_key.source_path":"child.vodur_sch","sch.source_key.source_uuid":"C"}})");
  // The path is built from the uuid of the sheet symbol, not from its name "Amp". The netlist
  // shows both forms for this sheet: "/Amp/" as the name and "/S1/" as the tstamps.
  source("UO2", "sch.unit_occurrence", R"({"owner_refs":[],"source_identity":{"sch.source_key.source_path":"/S1/"}})");
  // The root page had its file's uuid R in this place. A placed page takes the uuid of the sheet
  // symbol instead, so the child's file uuid does not appear in any occurrence id directly.
  source("PO2", "sch.page_occurrence", R"({"owner_refs":["@UO2@"],"source_identity":{"sch.source_key.source_uuid":"S1"}})");
  // Owned by both ends, the parent page that shows the sheet symbol and the child unit that it
  // opens, so UO2 has to be known first. The hierarchy row therefore comes after the child's page
  // although the symbol is drawn in the root.
  source("HO1", "sch.hierarchy_occurrence",
         R"({"owner_refs":["@PO1@","@UO2@"],"source_identity":{"sch.source_key.source_uuid":"S1"}})");
  // The page is PO1, because the sheet symbol is drawn on the root page even though its target
  // leads to the child.
  link("L9", "S1", "PO1", "HO1", "sch.hierarchy_occurrence");
  source("CO2", "sch.component_occurrence",
         R"({"owner_refs":["@PO2@"],"source_identity":{"sch.source_key.source_uuid":"u-R2"}})");
  // From here on the links name PO2, the page on which the child's elements are drawn.
  link("L10", "u-R2", "PO2", "CO2", "sch.component_occurrence");
  // Net /SIG again, on the child's page: R2 pin 1 and the port H.
  source("T5", "sch.terminal_occurrence",
         R"({"owner_refs":["@PO2@","@CO2@"],"source_identity":{"sch.source_key.source_subobject":"1","sch.source_key.source_uuid":"u-R2"}})");
  // R2's pins use the same suffix scheme as R1's; the differing symbol uuid and page keep the two
  // sets of links apart.
  link("L11", "u-R2__pin__1", "PO2", "T5", "sch.terminal_occurrence");
  source("T6", "sch.terminal_occurrence",
         R"({"owner_refs":["@PO2@"],"source_identity":{"sch.source_key.source_uuid":"h-h"}})");
  // The port is a label with its own uuid, so it is linked under that uuid, just as the sheet pin
  // was in L4. Being a terminal, it belongs to the net's identity, whereas the labels SIG and VIN
  // do not.
  link("L12", "h-h", "PO2", "T6", "sch.terminal_occurrence");
  // The same electrical net as N2, recorded once for each page it appears on. Both rows carry the
  // net number 2 in their source record, and the binding worked out below connects them through T3
  // and T6.
  net("N4", "PO2", {"T5", "T6"});
  source("T7", "sch.terminal_occurrence",
         R"({"owner_refs":["@PO2@","@CO2@"],"source_identity":{"sch.source_key.source_subobject":"2","sch.source_key.source_uuid":"u-R2"}})");
  // Pin 2 comes last because its net is the fourth and final one in group order.
  link("L13", "u-R2__pin__2", "PO2", "T7", "sch.terminal_occurrence");
  // An unconnected pin still gets a net occurrence, with itself as the single terminal, so every
  // terminal in the expected graph has a net to refer to.
  net("N5", "PO2", {"T7"});
  // The binding of sheet pin H to the port H: a derived row.
  ids["B1"] = row_id("sch.hierarchy_terminal_binding",
                     fill(R"({"child_terminal_occurrence_ref":"@T6@","hierarchy_occurrence_ref":"@HO1@","parent_terminal_occurrence_ref":"@T3@"})",
                          ids));
  // The map now holds 37 ids, one for each row in the ten tables of the expected graph.
  return ids;
}

// The graph member, row by row. Rows keep their members in the writer's
// order; optional members without a value are left out.
constexpr std::string_view kExpectedGraph =
    R"({"component_occurrences":[)"
    R"({"body_style":1,"display_designator":"R1","id":"@CO1@","page_occurrence_ref":"@PO1@","physical_designator":"R1","source_designator":"R1","source_identity":{"sch.source_key.source_path":"/","sch.source_key.source_uuid":"u-R1"},"type":"sch.component_occurrence","unit":1},)"
    R"({"body_style":1,"display_designator":"R2","id":"@CO2@","page_occurrence_ref":"@PO2@","physical_designator":"R2","source_designator":"R2","source_identity":{"sch.source_key.source_path":"/S1/","sch.source_key.source_uuid":"u-R2"},"type":"sch.component_occurrence","unit":1}],)"
    R"("graphical_artifact_links":[)"
    R"({"artifact_key":"sch.dwg_scene","element_id":"u-R1","id":"@L1@","page_occurrence_ref":"@PO1@","source_identity":{"sch.source_key.artifact_element":"u-R1"},"target_ref":"@CO1@","target_type":"sch.component_occurrence","type":"sch.graphical_artifact_link"},)"
    R"({"artifact_key":"sch.dwg_scene","element_id":"u-R1__pin__2","id":"@L2@","page_occurrence_ref":"@PO1@","source_identity":{"sch.source_key.artifact_element":"u-R1__pin__2"},"target_ref":"@T1@","target_type":"sch.terminal_occurrence","type":"sch.graphical_artifact_link"},)"
    R"({"artifact_key":"sch.dwg_scene","element_id":"u-PWR1","id":"@L3@","page_occurrence_ref":"@PO1@","source_identity":{"sch.source_key.artifact_element":"u-PWR1"},"target_ref":"@T2@","target_type":"sch.terminal_occurrence","type":"sch.graphical_artifact_link"},)"
    R"({"artifact_key":"sch.dwg_scene","element_id":"S1-H","id":"@L4@","page_occurrence_ref":"@PO1@","source_identity":{"sch.source_key.artifact_element":"S1-H"},"target_ref":"@T3@","target_type":"sch.terminal_occurrence","type":"sch.graphical_artifact_link"},)"
    R"({"artifact_key":"sch.dwg_scene","element_id":"l-sig","id":"@L5@","page_occurrence_ref":"@PO1@","source_identity":{"sch.source_key.artifact_element":"l-sig"},"target_ref":"@N2@","target_type":"sch.local_net_occurrence","type":"sch.graphical_artifact_link"},)"
    R"({"artifact_key":"sch.dwg_scene","element_id":"w-sig","id":"@L6@","page_occurrence_ref":"@PO1@","source_identity":{"sch.source_key.artifact_element":"w-sig"},"target_ref":"@N2@","target_type":"sch.local_net_occurrence","type":"sch.graphical_artifact_link"},)"
    R"({"artifact_key":"sch.dwg_scene","element_id":"u-R1__pin__1","id":"@L7@","page_occurrence_ref":"@PO1@","source_identity":{"sch.source_key.artifact_element":"u-R1__pin__1"},"target_ref":"@T4@","target_type":"sch.terminal_occurrence","type":"sch.graphical_artifact_link"},)"
    R"({"artifact_key":"sch.dwg_scene","element_id":"l-vin","id":"@L8@","page_occurrence_ref":"@PO1@","source_identity":{"sch.source_key.artifact_element":"l-vin"},"target_ref":"@N3@","target_type":"sch.local_net_occurrence","type":"sch.graphical_artifact_link"},)"
    R"({"artifact_key":"sch.dwg_scene","element_id":"S1","id":"@L9@","page_occurrence_ref":"@PO1@","source_identity":{"sch.source_key.artifact_element":"S1"},"target_ref":"@HO1@","target_type":"sch.hierarchy_occurrence","type":"sch.graphical_artifact_link"},)"
    R"({"artifact_key":"sch.dwg_scene","element_id":"u-R2","id":"@L10@","page_occurrence_ref":"@PO2@","source_identity":{"sch.source_key.artifact_element":"u-R2"},"target_ref":"@CO2@","target_type":"sch.component_occurrence","type":"sch.graphical_artifact_link"},)"
    R"({"artifact_key":"sch.dwg_scene","element_id":"u-R2__pin__1","id":"@L11@","page_occurrence_ref":"@PO2@","source_identity":{"sch.source_key.artifact_element":"u-R2__pin__1"},"target_ref":"@T5@","target_type":"sch.terminal_occurrence","type":"sch.graphical_artifact_link"},)"
    R"({"artifact_key":"sch.dwg_scene","element_id":"h-h","id":"@L12@","page_occurrence_ref":"@PO2@","source_identity":{"sch.source_key.artifact_element":"h-h"},"target_ref":"@T6@","target_type":"sch.terminal_occurrence","type":"sch.graphical_artifact_link"},)"
    R"({"artifact_key":"sch.dwg_scene","element_id":"u-R2__pin__2","id":"@L13@","page_occurrence_ref":"@PO2@","source_identity":{"sch.source_key.artifact_element":"u-R2__pin__2"},"target_ref":"@T7@","target_type":"sch.terminal_occurrence","type":"sch.graphical_artifact_link"}],)"
    R"("hierarchy_occurrences":[)"
    R"({"child_unit_occurrence_ref":"@UO2@","id":"@HO1@","parent_page_occurrence_ref":"@PO1@","parent_unit_occurrence_ref":"@UO1@","source_identity":{"sch.source_key.source_path":"/S1/","sch.source_key.source_record":"instance-path:/R/S1","sch.source_key.source_uuid":"S1"},"type":"sch.hierarchy_occurrence"}],)"
    R"("hierarchy_terminal_bindings":[)"
    R"({"child_terminal_occurrence_ref":"@T6@","hierarchy_occurrence_ref":"@HO1@","id":"@B1@","parent_terminal_occurrence_ref":"@T3@","source_identity":{"sch.source_key.source_subobject":"H","sch.source_key.source_uuid":"S1-H"},"type":"sch.hierarchy_terminal_binding"}],)"
    R"("identity_namespace":"sch.compiled_schematic_graph.a0",)"
    R"("local_net_occurrences":[)"
    R"({"aliases":[],"display_name":"GND","id":"@N1@","page_occurrence_ref":"@PO1@","qualified_name":"GND","source_identity":{"sch.source_key.source_path":"/","sch.source_key.source_record":"net-uid:000000000001"},"type":"sch.local_net_occurrence"},)"
    R"({"aliases":["H","SIG"],"display_name":"/SIG","id":"@N2@","page_occurrence_ref":"@PO1@","qualified_name":"/SIG","source_identity":{"sch.source_key.source_path":"/","sch.source_key.source_record":"net-uid:000000000002"},"type":"sch.local_net_occurrence"},)"
    R"({"aliases":["VIN"],"display_name":"/VIN","id":"@N3@","page_occurrence_ref":"@PO1@","qualified_name":"/VIN","source_identity":{"sch.source_key.source_path":"/","sch.source_key.source_record":"net-uid:000000000003"},"type":"sch.local_net_occurrence"},)"
    R"({"aliases":["H"],"display_name":"/SIG","id":"@N4@","page_occurrence_ref":"@PO2@","qualified_name":"/SIG","source_identity":{"sch.source_key.source_path":"/S1/","sch.source_key.source_record":"net-uid:000000000002"},"type":"sch.local_net_occurrence"},)"
    R"j({"aliases":[],"display_name":"unconnected-(R2-Pad2)","id":"@N5@","page_occurrence_ref":"@PO2@","qualified_name":"unconnected-(R2-Pad2)","source_identity":{"sch.source_key.source_path":"/S1/","sch.source_key.source_record":"net-uid:000000000004"},"type":"sch.local_net_occurrence"}],)j"
    R"("page_definitions":[)"
    R"({"display_name":"top","id":"@PD1@","source_identity":{"sch.source_key.source_path":"top.vodur_sch","sch.source_key.source_uuid":"R"},"type":"sch.page_definition","unit_definition_ref":"@UD1@"},)"
    R"({"display_name":"child","id":"@PD2@","source_identity":{"sch.source_key.source_path":"child.vodur_sch","sch.source_key.source_uuid":"C"},"type":"sch.page_definition","unit_definition_ref":"@UD2@"}],)"
    R"("page_occurrences":[)"
    R"({"address_key":"sheet1","display_name":"top","id":"@PO1@","instance_order":0,"page_definition_ref":"@PD1@","sheet_number":"1","source_identity":{"sch.source_key.source_path":"/","sch.source_key.source_record":"instance-path:/R","sch.source_key.source_uuid":"R"},"type":"sch.page_occurrence","unit_occurrence_ref":"@UO1@"},)"
    R"({"address_key":"sheet2","display_name":"Amp","id":"@PO2@","instance_order":1,"page_definition_ref":"@PD2@","sheet_number":"2","source_identity":{"sch.source_key.source_path":"/S1/","sch.source_key.source_record":"instance-path:/R/S1","sch.source_key.source_uuid":"S1"},"type":"sch.page_occurrence","unit_occurrence_ref":"@UO2@"}],)"
    R"("schema":"sarvel.compiled_schematic_graph.a0",)"
    R"("terminal_occurrences":[)"
    R"({"component_occurrence_ref":"@CO1@","id":"@T1@","local_net_occurrence_ref":"@N1@","name":"~","page_occurrence_ref":"@PO1@","pin_designator":"2","resolution_diagnostics":["logical_pin_unresolved","design_net_unresolved"],"role":"component_pin","source_identity":{"sch.source_key.source_path":"/","sch.source_key.source_subobject":"2","sch.source_key.source_uuid":"u-R1"},"type":"sch.terminal_occurrence"},)"
    R"({"id":"@T2@","local_net_occurrence_ref":"@N1@","name":"GND","page_occurrence_ref":"@PO1@","pin_designator":"1","resolution_diagnostics":["design_net_unresolved"],"role":"power_port","source_identity":{"sch.source_key.source_path":"/","sch.source_key.source_subobject":"1","sch.source_key.source_uuid":"u-PWR1"},"type":"sch.terminal_occurrence"},)"
    R"({"id":"@T3@","local_net_occurrence_ref":"@N2@","name":"H","page_occurrence_ref":"@PO1@","pin_designator":"","resolution_diagnostics":["design_net_unresolved"],"role":"sheet_entry","source_identity":{"sch.source_key.source_path":"/","sch.source_key.source_uuid":"S1-H"},"type":"sch.terminal_occurrence"},)"
    R"({"component_occurrence_ref":"@CO1@","id":"@T4@","local_net_occurrence_ref":"@N3@","name":"~","page_occurrence_ref":"@PO1@","pin_designator":"1","resolution_diagnostics":["logical_pin_unresolved","design_net_unresolved"],"role":"component_pin","source_identity":{"sch.source_key.source_path":"/","sch.source_key.source_subobject":"1","sch.source_key.source_uuid":"u-R1"},"type":"sch.terminal_occurrence"},)"
    R"({"component_occurrence_ref":"@CO2@","id":"@T5@","local_net_occurrence_ref":"@N4@","name":"~","page_occurrence_ref":"@PO2@","pin_designator":"1","resolution_diagnostics":["logical_pin_unresolved","design_net_unresolved"],"role":"component_pin","source_identity":{"sch.source_key.source_path":"/S1/","sch.source_key.source_subobject":"1","sch.source_key.source_uuid":"u-R2"},"type":"sch.terminal_occurrence"},)"
    R"({"id":"@T6@","local_net_occurrence_ref":"@N4@","name":"H","page_occurrence_ref":"@PO2@","pin_designator":"","resolution_diagnostics":["design_net_unresolved"],"role":"port","source_identity":{"sch.source_key.source_path":"/S1/","sch.source_key.source_uuid":"h-h"},"type":"sch.terminal_occurrence"},)"
    R"({"component_occurrence_ref":"@CO2@","id":"@T7@","local_net_occurrence_ref":"@N5@","name":"~","page_occurrence_ref":"@PO2@","pin_designator":"2","resolution_diagnostics":["logical_pin_unresolved","design_net_unresolved"],"role":"component_pin","source_identity":{"sch.source_key.source_path":"/S1/","sch.source_key.source_subobject":"2","sch.source_key.source_uuid":"u-R2"},"type":"sch.terminal_occurrence"}],)"
    R"("type":"sch.compiled_schematic_graph",)"
    R"("unit_definitions":[)"
    R"({"display_name":"top","id":"@UD1@","page_definition_refs":["@PD1@"],"source_identity":{"sch.source_key.source_path":"top.vodur_sch","sch.source_key.source_uuid":"R"},"type":"sch.unit_definition"},)"
    R"({"display_name":"child","id":"@UD2@","page_definition_refs":["@PD2@"],"source_identity":{"sch.source_key.source_path":"child.vodur_sch","sch.source_key.source_uuid":"C"},"type":"sch.unit_definition"}],)"
    R"("unit_occurrences":[)"
    R"({"display_name":"top","id":"@UO1@","page_occurrence_refs":["@PO1@"],"source_identity":{"sch.source_key.source_path":"/","sch.source_key.source_record":"instance-path:/R","sch.source_key.source_uuid":"R"},"type":"sch.unit_occurrence","unit_definition_ref":"@UD1@"},)"
    R"({"display_name":"Amp","id":"@UO2@","page_occurrence_refs":["@PO2@"],"parent_hierarchy_occurrence_ref":"@HO1@","source_identity":{"sch.source_key.source_path":"/S1/","sch.source_key.source_record":"instance-path:/R/S1","sch.source_key.source_uuid":"S1"},"type":"sch.unit_occurrence","unit_definition_ref":"@UD2@"}]})";

// The empty title block of both sheets: four bare forms, the empty source
// and the nine empty comments.
constexpr std::string_view kTitleBlock = R"n(      (title_block
        (title
        )
        (company
        )
        (rev
        )
        (date
        )
        (source ""
        )
        (comment
          (number "1"
          )
          (value ""
          )
        )
        (comment
          (number "2"
          )
          (value ""
          )
        )
        (comment
          (number "3"
          )
          (value ""
          )
        )
        (comment
          (number "4"
          )
          (value ""
          )
        )
        (comment
          (number "5"
          )
          (value ""
          )
        )
        (comment
          (number "6"
          )
          (value ""
          )
        )
        (comment
          (number "7"
          )
          (value ""
          )
        )
        (comment
          (number "8"
          )
          (value ""
          )
        )
        (comment
          (number "9"
          )
          (value ""
          )
        )
      )
)n";

// The netlist of the bundle. Components are the two resistors (the power
// symbol is not one); the library parts are the root's in discovery order,
// the child's Dev:R being the same part; each net keeps only the nodes of
// written components.
constexpr std::string_view kExpectedNetlist = R"n((export
  (version "E"
  )
  (design
    (source "top.vodur_sch"
    )
    (date "2026-01-01"
    )
    (tool "sarvel"
    )
    (sheet
      (number "1"
      )
      (name "/"
      )
      (tstamps "/"
      )
@TITLE_BLOCK@    )
    (sheet
      (number "2"
      )
      (name "/Amp/"
      )
      (tstamps "/S1/"
      )
@TITLE_BLOCK@    )
  )
  (components
    (comp
      (ref "R1"
      )
      (value "10k"
      )
      (fields
        (field
          (name "Datasheet"
          )
        )
        (field
          (name "Description"
          )
        )
        (field
          (name "Footprint"
          )
        )
      )
      (libsource
        (lib "Dev"
        )
        (part "R"
        )
        (description ""
        )
      )
      (property
        (name "Sheetfile"
        )
        (value "top.vodur_sch"
        )
      )
      (property
        (name "Sheetname"
        )
        (value "top"
        )
      )
      (sheetpath
        (names "/"
        )
        (tstamps "/"
        )
      )
      (tstamps "u-R1"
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
      )
    )
    (comp
      (ref "R2"
      )
      (value "1k"
      )
      (fields
        (field
          (name "Datasheet"
          )
        )
        (field
          (name "Description"
          )
        )
        (field
          (name "Footprint"
          )
        )
      )
      (libsource
        (lib "Dev"
        )
        (part "R"
        )
        (description ""
        )
      )
      (property
        (name "Sheetfile"
        )
        (value "child.vodur_sch"
        )
      )
      (property
        (name "Sheetname"
        )
        (value "Amp"
        )
      )
      (sheetpath
        (names "/Amp/"
        )
        (tstamps "/S1/"
        )
      )
      (tstamps "u-R2"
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
      )
    )
  )
  (libparts
    (libpart
      (lib "Dev"
      )
      (part "R"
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
        (pin
          (num "2"
          )
          (name "~"
          )
          (type "passive"
          )
        )
      )
    )
    (libpart
      (lib "power"
      )
      (part "GND"
      )
      (pins
        (pin
          (num "1"
          )
          (name "GND"
          )
          (type "power_in"
          )
        )
      )
    )
  )
  (libraries
  )
  (nets
    (net
      (code "1"
      )
      (name "GND"
      )
      (node
        (ref "R1"
        )
        (pin "2"
        )
        (pinfunction "~"
        )
        (pintype "passive"
        )
      )
    )
    (net
      (code "2"
      )
      (name "/SIG"
      )
      (node
        (ref "R2"
        )
        (pin "1"
        )
        (pinfunction "~"
        )
        (pintype "passive"
        )
      )
    )
    (net
      (code "3"
      )
      (name "/VIN"
      )
      (node
        (ref "R1"
        )
        (pin "1"
        )
        (pinfunction "~"
        )
        (pintype "passive"
        )
      )
    )
    (net
      (code "4"
      )
      (name "unconnected-(R2-Pad2)"
      )
      (node
        (ref "R2"
        )
        (pin "2"
        )
        (pinfunction "~"
        )
        (pintype "passive"
        )
      )
    )
  )
)
)n";

// A final newline adds no empty entry: "a\nb\n" and "a\nb" both give the two entries a and b.
// Empty lines within the text are kept, and an empty text gives an empty list. Because the end of
// the text is not told apart here, the netlist test also compares the texts as a whole.
std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t end = text.find('\n', from);
    // The last line may lack a newline; it then reaches to the end of the text, and from becomes
    // size + 1, which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(from, end - from));
    from = end + 1;
  }
  return out;
}

// Writes the two sheets and runs the engine on them, for both tests. GoogleTest builds a new
// fixture object for each test, so the tests do not share a bundle, and each has to call run
// itself before it has any output to compare.
class GraphBundle : public ::testing::Test {
 protected:
  // Each call writes both files again with the same content, so it may be called several times in
  // one test, as the netlist test does for its two request versions. It checks nothing itself: the
  // caller has to look at the status and stderr before using the output.
  EngineRun run(bool a1 = false) const {
    // Kept in variables because each string is used twice, once as the file's content and once for
    // the size stated in the request. The two must agree byte for byte.
    const std::string top = top_sheet(), child = child_sheet();
    bundle.write("top.vodur_sch", top);
    bundle.write("child.vodur_sch", child);
    std::string request = request_text(bundle, top.size(), child.size());
    if (a1) {
      // Has to match the end of request_text exactly. The closing brace and the request's type
      // name keep it from matching the manifest, which has a version "a0" of its own.
      const std::string a0 = R"("type":"sarvel.native.design_facts.request","version":"a0"})";
      // The new resource_profile member goes in front of type, which keeps the request's members
      // in alphabetical order. If the a0 text were not found, find would return npos and replace
      // would throw std::out_of_range, so the a1 run cannot silently send an a0 request.
      request.replace(request.find(a0), a0.size(),
                      R"("resource_profile":"design-facts-bounded-a1","type":"sarvel.native.design_facts.request","version":"a1"})");
    }
    // The command name and the version inside the request change together, so both depend on the
    // same flag.
    return run_engine({a1 ? "design-facts-a1" : "design-facts"}, request);
  }
  // Holds the sheet files and supplies the bundle_root of the request. As a member it stays alive
  // across all run calls of a test.
  TempBundle bundle;
};

// Compares the raw text of the graph member rather than parsed JSON, so member order, spacing and
// row order all count. Only the a0 request is run here; the netlist test covers both versions.
TEST_F(GraphBundle, TheGraphIsWrittenRowByRowAsWorkedOutByHand) {
  const EngineRun result = run();
  // Checked before the status, so that if the engine fails with a message, the report shows that
  // message and not just a number.
  ASSERT_EQ(result.stderr_text, "");
  ASSERT_EQ(result.status, 0);
  // The graph is cut out by the texts around it, which requires it to be the first member of the
  // output and engine_version to follow it directly.
  const std::string head = "{\"compiled_schematic_graph\":";
  const std::size_t end = result.stdout_text.find(",\"engine_version\":\"2026.9.1\",");
  // Both cuts must be found before the substr below, whose length is computed from them. A changed
  // layout or engine version thus stops the test here instead of giving a misleading difference.
  ASSERT_TRUE(result.stdout_text.starts_with(head));
  ASSERT_NE(end, std::string::npos);
  // The head is 28 characters long, so the graph starts at 28 and runs up to, but not including,
  // the comma in front of engine_version.
  const std::string graph = result.stdout_text.substr(head.size(), end - head.size());
  const std::string expected = fill(kExpectedGraph, expected_ids());
  // Row by row, so that a mismatch names its row.
  auto rows = [](const std::string& text) {
    // Cuts between neighbouring rows of a table. The text [{a},{b}] gives "[{a}" and "{b}]": the
    // piece ends after the closing brace at position 3, and the next starts at 5, past the comma.
    // Tables are not cut apart, so the last row of one shares a piece with the first row of the
    // next. The 37 expected rows give 28 pieces.
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("},{", from)) != std::string::npos; from = at + 2) {
      out.push_back(text.substr(from, at + 1 - from));
    }
    // What follows the last cut, including the end of the graph. A text with no cut at all comes
    // back as one piece.
    out.push_back(text.substr(from));
    return out;
  };
  EXPECT_EQ(rows(graph), rows(expected));
  // Holds the graph to the exact bytes, whatever the splitting above does.
  EXPECT_EQ(graph, expected);
}

// Both request versions have to give the same netlist, so one expected text serves for both runs.
TEST_F(GraphBundle, TheNetlistIsTheHandDerivedTextLineByLine) {
  std::string expected(kExpectedNetlist);
  // The marker appears once for each of the two sheets. The loop ends because the title block does
  // not contain the marker itself; 13 is the marker's length. The block ends in a newline, so the
  // four spaces after the marker become the indentation of the line that closes the sheet.
  for (std::size_t at; (at = expected.find("@TITLE_BLOCK@")) != std::string::npos;) {
    expected.replace(at, 13, kTitleBlock);
  }
  for (bool a1 : {false, true}) {
    // Adds the version to every failure message in the loop, since the assertions are the same for
    // both runs. A failed ASSERT leaves the whole test, so a1 is not tried once a0 has failed to
    // run.
    SCOPED_TRACE(a1 ? "a1" : "a0");
    const EngineRun result = run(a1);
    ASSERT_EQ(result.stderr_text, "");
    ASSERT_EQ(result.status, 0);
    // The netlist is a string inside the JSON output, while the expected text has real newlines
    // and quotes, so the value has to arrive here with its escapes resolved.
    const std::string netlist = string_member(result.stdout_text, "vodur_netlist");
    EXPECT_EQ(lines(netlist), lines(expected));
    // Also catches what the line lists cannot show, a missing newline at the end of the netlist.
    EXPECT_EQ(netlist, expected);
  }
}

}  // namespace
}  // namespace sarvel::testing
