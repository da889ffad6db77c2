// Placements of a reused sheet whose symbols' instances give them other
// references or units per sheet path: each placement answers with its own
// pins, names and ports, as it would if its sheet were built for it alone,
// whether it views an earlier placement's subgraphs, lays its own pins over
// them or builds its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/schematic_design/design_fixture.h"

namespace sarvel {
namespace {

using namespace sarvel::testing;

using Files = std::vector<FixtureFile>;

// The fixture's symbols, and L, whose pins are R's the other way round.
// AB's unit 1 has pin 1, its unit 2 pin 2, both at its position; CD's two
// units share its one pin, named IN; EF's unit 1 has pin 1 at its position,
// its unit 2 pin 2 there and pin 3 10 mm off. LOGO has no pin; P41 has pin
// 1 and forty pins "[]", which make no pin record, all at its position.
// T3 has pins 3, 1 and 2, in that order, all at its position. HN's units
// have pin 1 or 2 at its position and a hidden no-connect pin 9 10 mm off,
// which HN1 has alone; HM's unit 1 has pin 1 and hidden no-connect pin 9
// 10 mm off, its unit 2 pin 2 and two such pins, 8 and 9, 10 and 20 mm
// off, its unit 3 pin 3 alone; HF's unit 1 has a hidden no-connect pin 9
// 10 mm off, its unit 2 a hidden passive pin 9 where the first one's place
// moves it (10^8 mm to the left); HW has hidden no-connect pins 8 and 9
// 10 mm off, the second 500 nm right of the first; JP's pins 1 and 2 are
// jumpered. UV's units 1 to 3 have pin 1, 2 or 3 (an input named IN) at
// its position.
const std::string kLibrary = [] {
  std::string text = kDesignLibrary;
  text.erase(text.rfind(')'));  // the list's end
  text += R"(
  (symbol "Dev:L" (symbol "L_0_1"
    (pin passive line (at 0 0 0) (length 1) (name "~") (number "2"))
    (pin passive line (at 10 0 0) (length 1) (name "~") (number "1"))))
  (symbol "Dev:AB"
    (symbol "AB_1_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "1")))
    (symbol "AB_2_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "2"))))
  (symbol "Dev:CD" (symbol "CD_0_1" (pin input line (at 0 0 0) (length 1) (name "IN") (number "1")))
    (symbol "CD_1_1") (symbol "CD_2_1"))
  (symbol "Dev:EF"
    (symbol "EF_1_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "1")))
    (symbol "EF_2_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "2"))
      (pin passive line (at 0 10 0) (length 1) (name "~") (number "3"))))
  (symbol "Dev:T3" (symbol "T3_0_1"
    (pin passive line (at 0 0 0) (length 1) (name "~") (number "3"))
    (pin passive line (at 0 0 0) (length 1) (name "~") (number "1"))
    (pin passive line (at 0 0 0) (length 1) (name "~") (number "2"))))
  (symbol "Dev:HN"
    (symbol "HN_1_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "1"))
      (pin no_connect line (at 0 10 0) (length 1) (name "~") (number "9") hide))
    (symbol "HN_2_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "2"))
      (pin no_connect line (at 0 10 0) (length 1) (name "~") (number "9") hide)))
  (symbol "Dev:HM"
    (symbol "HM_1_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "1"))
      (pin no_connect line (at 0 10 0) (length 1) (name "~") (number "9") hide))
    (symbol "HM_2_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "2"))
      (pin no_connect line (at 0 10 0) (length 1) (name "~") (number "8") hide)
      (pin no_connect line (at 0 20 0) (length 1) (name "~") (number "9") hide))
    (symbol "HM_3_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "3"))))
  (symbol "Dev:HF"
    (symbol "HF_1_1" (pin no_connect line (at 0 10 0) (length 1) (name "~") (number "9") hide))
    (symbol "HF_2_1" (pin passive line (at -100000000 10 0) (length 1) (name "~") (number "9") hide)))
  (symbol "Dev:HN1" (symbol "HN1_0_1" (pin no_connect line (at 0 10 0) (length 1) (name "~") (number "9") hide)))
  (symbol "Dev:HW" (symbol "HW_0_1" (pin no_connect line (at 0 10 0) (length 1) (name "~") (number "8") hide)
    (pin no_connect line (at 0.0005 10 0) (length 1) (name "~") (number "9") hide)))
  (symbol "Dev:JP" (jumper_pin_groups ("1" "2")) (symbol "JP_0_1"
    (pin passive line (at 0 0 0) (length 1) (name "~") (number "1"))
    (pin passive line (at 10 0 0) (length 1) (name "~") (number "2"))))
  (symbol "Dev:JU" (jumper_pin_groups ("1" "2" "3"))
    (symbol "JU_1_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "1"))
      (pin passive line (at 10 0 0) (length 1) (name "~") (number "2")))
    (symbol "JU_2_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "1"))
      (pin passive line (at 10 0 0) (length 1) (name "~") (number "2"))
      (pin passive line (at 20 0 0) (length 1) (name "~") (number "3"))))
  (symbol "Dev:JV" (jumper_pin_groups ("1" "2"))
    (symbol "JV_1_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "1"))
      (pin passive line (at 10 0 0) (length 1) (name "~") (number "2")))
    (symbol "JV_2_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "3"))
      (pin passive line (at 10 0 0) (length 1) (name "~") (number "4"))))
  (symbol "Dev:UV"
    (symbol "UV_1_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "1")))
    (symbol "UV_2_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "2")))
    (symbol "UV_3_1" (pin input line (at 0 0 0) (length 1) (name "IN") (number "3"))))
  (symbol "Dev:PV"
    (symbol "PV_1_1" (pin power_in line (at 0 0 0) (length 1) (name "VCC") (number "1") hide))
    (symbol "PV_2_1" (pin power_in line (at 0 0 0) (length 1) (name "VCC") (number "2") hide)))
  (symbol "Dev:LOGO" (symbol "LOGO_0_1"))
  (symbol "Dev:P41" (symbol "P41_0_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "1")))";
  for (int k = 0; k < 40; ++k) text += R"( (pin passive line (at 0 0 0) (length 1) (name "~") (number "[]")))";
  return text + "))\n)\n";
}();

// A symbol whose instances give it, in the sheet placed as S<i>, the i-th
// reference and unit (unit 1 when `units` is empty).
std::string per_path(const std::string& lib_id, const std::string& uuid, int x, int y,
                     const std::vector<std::string>& references, const std::vector<int>& units = {},
                     const std::string& value = "") {
  std::string paths;
  for (std::size_t i = 0; i < references.size(); ++i) {
    paths += " (path \"/R/S" + std::to_string(i) + "\" (reference \"" + references[i] + "\") (unit " +
             std::to_string(units.empty() ? 1 : units[i]) + "))";
  }
  std::string text = "(symbol (lib_id \"" + lib_id + "\") " + at(x, y) + " (unit 1) (uuid \"" + uuid +
                     "\") (property \"Reference\" \"X?\")";
  if (!value.empty()) text += " (property \"Value\" \"" + value + "\")";
  return text + " (instances (project \"p\"" + paths + ")))\n";
}

// The root places the child `count` times, as sheets S0, S1, ... named P0,
// P1, ...: all of one file `child.vodur_sch`, or (`apart`) each of a file
// of its own with the same text, so that every placement builds its own.
// Each sheet has the pin `sheet_pin`, if any, on a point of its own; `below`
// are the files the child's own sheets place.
Files placements(const std::string& child, std::size_t count, bool apart = false, const std::string& root_extra = "",
                 const std::string& sheet_pin = "", const Files& below = {}) {
  std::string sheets;
  Files files;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const std::string file = apart ? "child" + n + ".vodur_sch" : "child.vodur_sch";
    std::vector<std::pair<std::string, std::pair<int, int>>> pins;
    if (!sheet_pin.empty()) pins.push_back({sheet_pin, {1000, 10 * static_cast<int>(i)}});
    sheets += placed_sheet("S" + n, "P" + n, file, pins);
    if (apart || i == 0) files.push_back({file, schematic("C", kLibrary + child)});
  }
  files.insert(files.begin(), {"top.vodur_sch", schematic("R", sheets + root_extra)});
  files.insert(files.end(), below.begin(), below.end());
  return files;
}

// Every net: code, name, driver kind and rank, pins and ports with their
// occurrence paths, and members (occurrence:subgraph), which tell the
// subgraphs' order in each occurrence; then every occurrence's subgraphs
// with the name, kind and rank of their preferred driver, as the compiled
// graph reads them, and "nc" where a marker stands on one.
std::vector<std::string> answer(const SchematicDesign& design) {
  std::vector<std::string> out;
  for (const DesignNet& net : design.nets) {
    std::string line = std::to_string(net.code) + " " + std::string(net.name) + " k" +
                       std::to_string(net.driver_kind) + " r" + std::to_string(net.driver_rank) + " |";
    for (const NetPinEndpoint& endpoint : design.pin_endpoints(net)) {
      const NetPinTexts texts = design.pin_texts(endpoint);
      line.append(" ").append(texts.reference).append("/").append(texts.number).append("@").append(
          texts.occurrence_path);
    }
    line += " |";
    for (const NetPortEndpoint& port : design.port_endpoints(net)) {
      line.append(" ").append(port.role).append(":").append(port.name).append("@").append(port.occurrence_path);
    }
    line += " | ps";
    for (std::string_view uuid : design.elements(net, kNetPowerSymbolUuids)) line.append(" ").append(uuid);
    line += " | m";
    for (const auto& [occurrence, subgraph] : design.members(net)) {
      line += " " + std::to_string(occurrence) + ":" + std::to_string(subgraph);
    }
    out.push_back(line);
  }
  for (std::size_t r = 0; r < design.occurrence_records.size(); ++r) {
    const ConnectivityRecord& record = design.occurrence_records[r];
    for (std::size_t s = 0; s < record.wire_subgraphs.size(); ++s) {
      const WireSubgraph& subgraph = record.wire_subgraphs[s];
      out.push_back("subgraph " + std::to_string(r) + ":" + std::to_string(s) + " " +
                    std::string(subgraph.driver_name) + " k" + std::to_string(subgraph.driver_kind) + " r" +
                    std::to_string(subgraph.driver_rank) + (subgraph.no_connect ? " nc" : ""));
    }
  }
  return out;
}

// Every line of the answer, or the error: its kind and message, and its
// file with a placement's own file number left out.
std::vector<std::string> answer_of(const Files& files, const DesignLimits& limits,
                                   const SchematicSourceLimits& source_limits, bool every_subgraph) {
  const auto adjust = [every_subgraph](DesignInputs& inputs) {
    if (every_subgraph) inputs.subgraph_facts = SubgraphFactsTable(0);
  };
  auto design = build_design(files, limits, adjust, source_limits);
  if (design) return answer(*design);
  std::string file = design.error().source_path.value_or("");
  if (file.starts_with("child")) file = "child.vodur_sch";
  return {"error " + std::to_string(static_cast<int>(design.error().kind)) + " " + file + ": " +
          design.error().message};
}

std::string many(char c, std::size_t n) { return std::string(n, c); }

// `text` with its first symbol moved 100 nm (`by` 100 nm) to the right.
std::string nudged(std::string text, const std::string& by = ".0001") {
  const std::size_t at = text.find("(at ");
  text.insert(text.find(' ', at + 4), by);
  return text;
}

// HN1 parts N<first>, N<first + 1>... at (x, 0), each moved right by the
// text `by` gives it ("" for none).
std::string hn1_row(int first, int x, const std::vector<std::string>& by) {
  std::string out;
  for (std::size_t k = 0; k < by.size(); ++k) {
    const std::string text = part("Dev:HN1", "N" + std::to_string(first + static_cast<int>(k)), x, 0);
    out += by[k].empty() ? text : nudged(text, by[k]);
  }
  return out;
}

// A bus entry from the bus at (x, y) to a wire end 10 mm below.
std::string bus_entry(int x, int y) {
  return "(bus_entry " + at(x, y) + " (size 0 10) (uuid \"be" + std::to_string(x) + "\"))\n";
}

// `text` with its first symbol's own reference left empty, so that an
// empty per-path one stays empty.
std::string without_own_reference(std::string text) {
  text.replace(text.find("X?"), 2, "");
  return text;
}

// A GND symbol whose instances give it `references`, on R1's first pin.
std::string ground_on_r1(const std::vector<std::string>& references) {
  return without_own_reference(per_path("power:GND", "u-G", 0, 0, references, {}, "GND")) + resistor("R1", 0, 0);
}

// Sixteen resistors stacked at one place, so that each of their pins makes
// one subgraph of many pins; the i-th resistor's reference in placement p
// is references[p][i] ("" is R<i+1>).
std::string stacked_resistors(const std::vector<std::vector<std::string>>& references) {
  std::string text;
  for (std::size_t i = 0; i < 16; ++i) {
    std::vector<std::string> own;
    for (const auto& placement : references) {
      own.push_back(placement.empty() ? "R" + std::to_string(i + 1) : placement[i]);
    }
    text += per_path("Dev:R", "u-S" + std::to_string(i), 0, 0, own);
  }
  return text;
}

struct Case {
  const char* what;
  std::string child;
  std::size_t count;
  std::string root_extra;
  // Beginnings of lines the answer holds.
  std::vector<std::string> lines;
  // Tightened limits, under which `error` (a message) is expected.
  std::function<void(DesignLimits&, SchematicSourceLimits&)> tighten;
  std::string error;
  std::string sheet_pin = "";
  Files below = {};
};

std::vector<Case> cases() {
  std::string chain;
  for (int x = 0; x < 20; ++x) chain += wire(x, 40, x + 1, 40);
  const std::string u70 = many('U', 70);
  const std::string r200 = many('R', 200);
  const std::vector<std::string> sixteen_r1(16, "R1");
  const auto flip = [](std::vector<std::string> references) {
    return per_path("Dev:R", "u-R", 0, 0, references) + resistor("R9", 50, 0) + label("label", "M", 50, 0, "lm");
  };
  const auto terminals = [](std::uint64_t limit) {
    return [limit](DesignLimits& design, SchematicSourceLimits&) { design.max_design_terminals = limit; };
  };
  // The limit a request's max_output_bytes sets on each occurrence's
  // connectivity strings, pin naming among them.
  const auto strings = [](std::uint64_t limit) {
    return [limit](DesignLimits& design, SchematicSourceLimits&) {
      design.max_connectivity_retained_string_bytes = limit;
    };
  };
  std::string chain100;
  for (int x = 0; x < 100; ++x) chain100 += wire(10 + x, 0, 11 + x, 0);
  // Sixteen wires and a global label L, with R9 at their end: a subgraph of
  // many items named L in every placement.
  std::string many_labels;
  for (int i = 0; i < 20; ++i) many_labels += label("hierarchical_label", "H", 50, 50, "hn" + std::to_string(i));
  std::string global_chain = label("global_label", "L", 20, 40, "gl") + resistor("R9", 36, 40);
  for (int x = 20; x < 36; ++x) global_chain += wire(x, 40, x + 1, 40);
  const std::string units_1_2 = per_path("Dev:AB", "u-U", 0, 0, {"U1", "U1"}, {1, 2});
  std::string sixteen_resistors;
  for (int k = 5; k < 21; ++k) sixteen_resistors += resistor("R" + std::to_string(k), 50, 0);
  const std::string long_units = per_path("Dev:AB", "u-U", 0, 0, {"U1", many('U', 60)}, {1, 2});
  const std::string power_on_label =
      label("label", "VL", 50, 50, "lv") + resistor("R5", 50, 50) + part("power:LOC", "#PWR1", 80, 0, "VL");
  const std::string unit_2_apart = per_path("Dev:EF", "u-E", 0, 0, {"E1", "E1"}, {1, 2}) + resistor("R5", 50, 50);
  std::string labels_at_pin;
  for (int i = 0; i < 16; ++i) labels_at_pin += label("label", "A", 0, 0, "lp" + std::to_string(i));
  const auto design_strings = [](std::uint64_t limit) {
    return [limit](DesignLimits& design, SchematicSourceLimits&) { design.max_design_retained_string_bytes = limit; };
  };
  const std::string two_p41 =
      without_own_reference(per_path("Dev:P41", "u-P", 0, 0, {"U1", "#" + many('U', 60)})) +
      part("Dev:P41", many('K', 60), 50, 50);
  const auto retained_points = [](std::uint64_t limit) {
    return [limit](DesignLimits& design, SchematicSourceLimits&) { design.max_retained_subgraph_points = limit; };
  };
  // A wire down from (x, 0) of sixteen segments.
  const auto sixteen_segments = [](int x) {
    std::string text;
    for (int y = 0; y < 16; ++y) text += wire(x, y, x, y + 1);
    return text;
  };
  const auto wire_subgraphs = [](std::uint64_t limit) {
    return [limit](DesignLimits& design, SchematicSourceLimits&) { design.max_wire_subgraphs = limit; };
  };
  std::string hash_parts;
  for (int i = 0; i < 16; ++i) hash_parts += part("Dev:R", "#H" + std::to_string(i), 0, 0);
  return {
      {"labels, a chain, power symbols and a symbol without instances",
       per_path("Dev:R", "u-R", 0, 0, {"R1", "R2", "R3"}) + label("label", "A", 0, 0, "la") +
           per_path("Dev:R", "u-U", -10, 40, {"U1", "U2", "U3"}) + chain +
           per_path("Dev:L", "u-V", 20, 40, {"U1", "T2", "V3"}) +
           per_path("power:GND", "u-G", 30, 40, {"#PWR01", "#PWR02", "#PWR03"}, {}, "GND") +
           per_path("power:LOC", "u-L", -10, 40, {"#PWR11", "#PWR12", "#PWR13"}) + resistor("R8", 50, 0) +
           per_path("power:GND", "u-H", 50, 0, {"#PWR29", "#PWR22", "#PWR23"}),
       3,
       "",
       {"4 GND k2 r6 | T2/1@/S1/ U1/1@/S0/ V3/1@/S2/ | power_port:GND@/S0/ power_port:GND@/S1/ power_port:GND@/S2/",
        "7 Net-(U1-Pad2) k0 r1 | U1/2@/S0/ |", "8 #PWR12-1 k1 r5 | U2/1@/S1/ | power_port:L@/S1/ | ps u-L | m 3:0",
        "9 /P1/A k3 r4 | R2/1@/S1/ |", "12 Net-(T2-Pad2) k0 r1 | T2/2@/S1/ U2/2@/S1/ |",
        "17 Net-(U3-Pad2) k0 r1 | U3/2@/S2/ V3/2@/S2/ |"},
       {},
       ""},
      // The per-path reference that sorts first against R9 changes between
      // placements, and with it the order of their subgraphs.
      {"A1 Z1 Y3 against R9", flip({"A1", "Z1", "Y3"}), 3, "",
       {"1 unconnected-(A1-Pad1) k0 r1 | A1/1@/S0/", "5 /P1/M k3 r4 | R9/1@/S1/",
        "7 unconnected-(Z1-Pad1) k0 r1 | Z1/1@/S1/ | | ps | m 3:2"},
       {}, ""},
      {"Z1 A1 B3 against R9", flip({"Z1", "A1", "B3"}), 3, "",
       {"3 unconnected-(Z1-Pad1) k0 r1 | Z1/1@/S0/ | | ps | m 2:2",
        "5 unconnected-(A1-Pad1) k0 r1 | A1/1@/S1/ | | ps | m 3:0",
        "9 unconnected-(B3-Pad1) k0 r1 | B3/1@/S2/ | | ps | m 4:0"},
       {}, ""},
      // A pin of a symbol without instances shares a point with per-path
      // ones: it keeps naming their net in every placement; a per-path pin
      // that keeps its reference leaves the name to one that changes, before
      // or after it among the subgraph's pins.
      {"a symbol without instances names a per-path symbol's net",
       per_path("Dev:R", "u-R", 0, 0, {"Z1", "Z2", "Z3"}) + resistor("A9", -10, 0), 3, "",
       {"5 Net-(A9-Pad2) k0 r1 | A9/2@/S1/ Z2/1@/S1/ |"}, {}, ""},
      // VC's pins share their subgraphs with M5's, named C1-1 and C1-2
      // before M5's under the first placement, M5-1 and M5-2 under the
      // second: they sort after B1's in the one and before N1's in the other.
      {"a symbol without instances names the subgraphs it shares in one placement only",
       per_path("Dev:R", "u-VA", 0, 0, {"B1", "N1"}) + resistor("M5", 0, 20) +
           per_path("Dev:R", "u-VC", 0, 40, {"C1", "X1"}) + wire(0, 20, 0, 40) + wire(10, 20, 10, 40),
       2, "",
       {"2 unconnected-(B1-Pad2) k0 r1 | B1/2@/S0/ | | ps | m 2:1",
        "3 Net-(C1-Pad1) k0 r1 | C1/1@/S0/ M5/1@/S0/ | | ps | m 2:2",
        "6 Net-(M5-Pad2) k0 r1 | M5/2@/S1/ X1/2@/S1/ | | ps | m 3:1",
        "7 unconnected-(N1-Pad1) k0 r1 | N1/1@/S1/ | | ps | m 3:2"},
       {}, ""},
      // A symbol without pins has no pin slot: the resistor after it keeps
      // its own reference in each placement.
      {"a pinless symbol with per-path references before a resistor",
       per_path("Dev:LOGO", "u-G", 50, 50, {"G1", "G2"}) + per_path("Dev:R", "u-R", 0, 0, {"R1", "R2"}), 2, "",
       {"1 unconnected-(R1-Pad1) k0 r1 | R1/1@/S0/ |", "4 unconnected-(R2-Pad2) k0 r1 | R2/2@/S1/ |"}, {}, ""},
      {"a kept per-path reference beside a changing one",
       per_path("Dev:R", "u-P", 0, 0, {"Q1", "Q1", "Q1"}) + per_path("Dev:R", "u-S", -10, 0, {"B1", "C2", "D3"}), 3,
       "", {}, {}, ""},
      {"a changing per-path reference beside a kept one",
       per_path("Dev:R", "u-P", 0, 0, {"B1", "C2", "D3"}) + per_path("Dev:R", "u-S", -10, 0, {"Q1", "Q1", "Q1"}), 3,
       "", {}, {}, ""},
      {"a per-path reference that takes the name from a kept one after it",
       per_path("Dev:R", "u-P", 0, 0, {"Q1", "Q1", "Q1"}) + per_path("Dev:AB", "u-S", 0, 0, {"R5", "Q0", "R6"}), 3,
       "", {}, {}, ""},
      {"a GND whose reference in one placement is no power one", ground_on_r1({"#PWR01", "PWR02", "#PWR03"}), 3, "",
       {"1 GND k2 r6 | PWR02/1@/S1/ R1/1@/S0/ | power_port:GND@/S0/ power_port:GND@/S2/ |"}, {}, ""},
      {"a GND whose reference is no power one but in later placements", ground_on_r1({"PWR01", "#PWR02", "PWR03"}),
       3, "", {"1 GND k2 r6 | PWR01/1@/S0/ PWR03/1@/S2/ R1/1@/S0/ | power_port:GND@/S1/ |"}, {}, ""},
      // Neither a pin nor a port in the second placement.
      {"a GND without a reference in one placement", ground_on_r1({"#PWR01", "", "#PWR03"}), 3, "",
       {"1 GND k2 r6 | R1/1@/S0/ | power_port:GND@/S0/ power_port:GND@/S2/ |"}, {}, ""},
      {"a resistor without a reference in the first placement",
       without_own_reference(per_path("Dev:R", "u-R", 0, 0, {"", "R2", "R3"}) + label("label", "A", 0, 0, "la")), 3, "",
       {"1 /P1/A k3 r4 | R2/1@/S1/ |", "3 /P2/A k3 r4 | R3/1@/S2/ |"}, {}, ""},
      {"units 1 2 1 2 of one reference", per_path("Dev:AB", "u-U", 0, 0, {"U1", "U1", "U1", "U1"}, {1, 2, 1, 2}), 4,
       "", {"2 unconnected-(U1-Pad2) k0 r1 | U1/2@/S1/ | | ps | m 3:0"}, {}, ""},
      // The second placement lays its own unit's pins over those of every
      // other symbol, which each placement shares, unless the stage that
      // names them all would name them otherwise or refuse them.
      {"over the shared pins, a varying power symbol of a shared one's text",
       units_1_2 + per_path("power:GND", "u-G", 50, 0, {"#PWR1", "#PWR2"}, {}, "GND") +
           part("power:GND", "#PWR9", 80, 0, "GND") + resistor("R5", 80, 0),
       2, "", {"1 GND k2 r6 | R5/1@/S0/ | power_port:GND@/S0/ power_port:GND@/S0/ power_port:GND@/S1/ power_port:GND@/S1/ | ps "
        "u-G u-#PWR9 | m 2:0 3:0"}, {},
       ""},
      {"over the shared pins, a varying power symbol of a label's text",
       units_1_2 + per_path("power:LOC", "u-P", 50, 0, {"#PWR1", "#PWR2"}, {}, "VL") +
           label("label", "VL", 80, 0, "lv") + resistor("R5", 80, 0),
       2, "", {"3 VL k1 r5 | R5/1@/S0/ | power_port:VL@/S0/ | ps u-P | m 2:2"}, {}, ""},
      {"over the shared pins, varying hidden power pins of a shared one's name",
       per_path("Dev:PV", "u-V", 50, 0, {"V1", "V1", "V1"}, {1, 2, 1}) + part("Dev:PV", "V2", 80, 0) +
           resistor("R5", 80, 0) + resistor("R6", 0, 0),
       3, "", {"4 VCC k2 r6 | R5/1@/S0/ V1/1@/S0/ V1/2@/S1/ V2/1@/S0/ | | ps | m 2:3 3:3 4:3"}, {}, ""},
      // The subgraphs it passes hold many items, whose sums it reads
      // through their places.
      {"over the shared pins, a view of a laid placement whose new name sorts past a hierarchical label",
       per_path("Dev:AB", "u-U", 0, 0, {"A1", "A1", "Z1"}, {1, 2, 2}) + sixteen_resistors +
           label("hierarchical_label", "H", 50, 0, "lh"),
       3, "", {"3 /P2/H k5 r3 | R10/1@/S2/", "subgraph 3:2 Z1-2"}, {}, "", "H"},
      {"over the shared pins, a varying symbol's hidden no-connect pins beside no other",
       per_path("Dev:HN", "u-N", 0, 0, {"N1", "N1", "N1"}, {1, 2, 1}) + resistor("R5", 0, 0), 3, "", {}, {}, ""},
      {"over the shared pins, hidden no-connect pins of a varying and a shared symbol at one place",
       per_path("Dev:HN", "u-N", 0, 0, {"N1", "N1"}, {1, 2}) + part("Dev:HN1", "N2", 0, 0), 2, "", {}, {}, ""},
      // A hidden no-connect pin's place counts those before it, the
      // varying ones' too: HM's units have one, two and none of them.
      {"over the shared pins, varying hidden no-connect pins of other counts before shared ones",
       per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1", "M1", "M1"}, {1, 2, 3, 2, 1}) + part("Dev:HN1", "N2", 0, 0) +
           resistor("R5", 0, 0) + part("Dev:HN1", "N3", 50, 0) + per_path("Dev:HN", "u-N", 50, 50, {"N4", "N4", "N5", "N4", "N4"}, {1, 1, 2, 1, 1}) +
           part("Dev:HN1", "N6", 80, 0),
       5, "", {}, {}, ""},
      // N2 stands 100 nm right of M1: where M1 has one such pin before N2's,
      // the two stand at one place, and where it has two or none, N2's
      // stands alone; N0's, before M9's, meets the second of two.
      {"over the shared pins, varying hidden no-connect pins moved onto shared ones' places",
       per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1"}, {1, 2, 3}) + nudged(part("Dev:HN1", "N2", 0, 0)),
       3, "", {"2 unconnected-(M1-Pad9) k0 r1 | M1/9@/S0/ N2/9@/S0/ |", "6 unconnected-(N2-Pad9) k0 r1 | N2/9@/S1/ |"}, {}, ""},
      {"over the shared pins, shared hidden no-connect pins before varying ones at their places",
       part("Dev:HN1", "N0", 0, 0) + nudged(per_path("Dev:HM", "u-M", 0, 0, {"M9", "M9", "M9"}, {1, 2, 3})),
       3, "", {"2 unconnected-(M9-Pad9) k0 r1 | M9/9@/S0/ N0/9@/S0/ |", "4 unconnected-(M9-Pad8) k0 r1 | M9/8@/S1/ N0/9@/S1/ |"}, {}, ""},
      // Fixed hidden no-connect pins stay where they are where every such
      // pin stands alone and sorts alike wherever the varying ones move it;
      // in each of these they would not. N3, 200 nm right of N2, meets it
      // where M1 has one before N3 alone.
      {"over the shared pins, shared hidden no-connect pins that a varying one between them moves together",
       part("Dev:HN1", "N2", 0, 0) + per_path("Dev:HM", "u-M", 50, 0, {"M1", "M1", "M1"}, {3, 1, 2}) +
           nudged(part("Dev:HN1", "N3", 0, 0), ".0002"),
       3, "", {"6 unconnected-(N2-Pad9) k0 r1 | N2/9@/S1/ N3/9@/S1/ |"}, {}, ""},
      // M1's pin 9 stands 100 nm right of N2's, which it moves by two.
      {"over the shared pins, a varying hidden no-connect pin onto the place a shared one had left of it",
       nudged(per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1"}, {3, 2})) + part("Dev:HN1", "N2", 0, -10), 2, "",
       {"5 unconnected-(M1-Pad9) k0 r1 | M1/9@/S1/ |", "6 unconnected-(N2-Pad9) k0 r1 | N2/9@/S1/ |"}, {}, ""},
      // F1's unit 2 has a passive pin where N2's stood before M1's moved it.
      {"over the shared pins, a varying pin where a shared hidden no-connect pin had stood",
       per_path("Dev:HM", "u-M", 50, 0, {"M1", "M1"}, {3, 1}) + per_path("Dev:HF", "u-F", 0, 0, {"F1", "F1"}, {1, 2}) +
           part("Dev:HN1", "N2", 0, 0),
       2, "", {"4 unconnected-(F1-Pad9) k0 r1 | F1/9@/S1/ |", "7 unconnected-(N2-Pad9) k0 r1 | N2/9@/S1/ |"}, {}, ""},
      // A label and a marker where M1's pin moves N2's.
      {"over the shared pins, a label where a varying hidden no-connect pin moves a shared one",
       per_path("Dev:HM", "u-M", 50, 0, {"M1", "M1"}, {3, 1}) + part("Dev:HN1", "N2", 0, 0) +
           "(label \"Q\" (at -100000000.0001 -10 0) (uuid \"lq\"))\n",
       2, "", {"5 /P1/Q k3 r4 | N2/9@/S1/ |"}, {}, ""},
      {"over the shared pins, a marker where a varying hidden no-connect pin moves a shared one",
       per_path("Dev:HM", "u-M", 50, 0, {"M1", "M1"}, {3, 1}) + part("Dev:HN1", "N2", 0, 0) +
           "(no_connect (at -100000000.0001 -10) (uuid \"nq\"))\n",
       2, "", {"subgraph 2:2 N2-9 k0 r1 nc"}, {}, ""},
      // Where they would not, each pin may stand where it would if every
      // varying symbol before it had all its library's pins as hidden
      // no-connect pins (six of HM): where every such pin stands alone
      // there and where it really is, and those of other x farther apart
      // than all those places. M2 and N3 of one x keep the shared pins
      // from staying; each other case puts something where a pin would
      // stand in one of the two.
      {"over the shared pins, shared hidden no-connect pins of a varying one's x, counted with room for every varying pin",
       per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1"}, {3, 1, 2}) + part("Dev:HN1", "N2", 0, 0), 3, "",
       {"subgraph 3:1 M1-8 k0 r1", "subgraph 3:3 N2-9 k0 r1"}, {}, ""},
      // Shared ones that meet each other move together by one count: they
      // keep their places where the span each run of them moves over
      // keeps apart from every other and from every varying pin. N2 and
      // N3 meet; M2's pin meets N4 where M1's move it, and nowhere else.
      {"over the shared pins, shared hidden no-connect pins that meet, moved together",
       per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1"}, {3, 1, 2}) + hn1_row(2, 50, {"", ".0001", ".0003"}),
       3, "", {"6 unconnected-(N2-Pad9) k0 r1 | N2/9@/S1/ N3/9@/S1/ |", "11 unconnected-(N2-Pad9) k0 r1 | N2/9@/S2/ N3/9@/S2/ |"}, {}, ""},
      {"over the shared pins, shared hidden no-connect pins moved together onto a varying one",
       per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1"}, {3, 1, 2}) + hn1_row(2, 50, {"", ".0001", ".0003"}) +
           nudged(per_path("Dev:HM", "u-M2", 50, 0, {"M2", "M2", "M2"}, {1, 1, 2}), ".0004"),
       3, "", {}, {}, ""},
      // Counted with room for every varying pin, each run stands as far
      // left of its place as the rooms before it hold more: N2 to N4, of
      // M1's x, meet each other, and N4 at 300 nm meets M1's pin 9 in the
      // second placement.
      {"over the shared pins, shared hidden no-connect pins of a varying one's x that meet, counted with room",
       per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1"}, {3, 1, 2}) + hn1_row(2, 0, {"", ".0001", ".0002"}),
       3, "", {"5 unconnected-(N2-Pad9) k0 r1 | N2/9@/S1/ N3/9@/S1/ N4/9@/S1/ |", "9 unconnected-(N2-Pad9) k0 r1 | N2/9@/S2/ N3/9@/S2/ N4/9@/S2/ |"}, {}, ""},
      {"over the shared pins, shared hidden no-connect pins of a varying one's x that meet it, counted with room",
       per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1"}, {3, 1, 2}) + hn1_row(2, 0, {"", ".0001", ".0003"}),
       3, "", {"5 unconnected-(M1-Pad9) k0 r1 | M1/9@/S1/ N4/9@/S1/ |"}, {}, ""},
      // The same before M2, far off; and M2's pin meets N0, 500 nm left of
      // it, where M1's unit 1 moves it.
      {"over the shared pins, shared hidden no-connect pins of a varying one's x that meet it, before another varying one",
       per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1"}, {3, 1, 2}) + hn1_row(2, 0, {"", ".0001", ".0003"}) +
           per_path("Dev:HM", "u-M2", 200, 0, {"M2", "M2", "M2"}, {1, 1, 2}),
       3, "", {"7 unconnected-(M1-Pad9) k0 r1 | M1/9@/S1/ N4/9@/S1/ |"}, {}, ""},
      {"over the shared pins, a varying hidden no-connect pin counted with room onto a shared one",
       part("Dev:HN1", "N0", 100, 0) + per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1"}, {3, 1, 2}) +
           hn1_row(2, 0, {"", ".0001", ".0002"}) +
           nudged(per_path("Dev:HM", "u-M2", 100, 0, {"M2", "M2", "M2"}, {1, 1, 1}), ".0005"),
       3, "", {"9 unconnected-(M2-Pad9) k0 r1 | M2/9@/S1/ N0/9@/S1/ |"}, {}, ""},
      // M2's pin meets N3, or W1's pin 9, where M1's move them.
      {"over the shared pins, shared hidden no-connect pins moved together onto a varying one, the last of them",
       per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1"}, {3, 1, 1}) + part("Dev:HN1", "N2", 50, 0) +
           nudged(part("Dev:HN1", "N3", 50, 0), ".0006") +
           nudged(per_path("Dev:HM", "u-M2", 50, 0, {"M2", "M2", "M2"}, {1, 1, 2}), ".0007"),
       3, "", {}, {}, ""},
      {"over the shared pins, shared hidden no-connect pins moved together onto a varying one, the last of a symbol",
       per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1"}, {3, 1, 1}) + part("Dev:HW", "W1", 50, 0) +
           nudged(per_path("Dev:HM", "u-M2", 50, 0, {"M2", "M2", "M2"}, {1, 1, 2}), ".0006"),
       3, "", {}, {}, ""},
      // A bus's members are found by name, so it keeps both.
      {"over the shared pins, shared hidden no-connect pins of a varying one's x, beside a bus",
       per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1"}, {3, 1, 2}) + part("Dev:HN1", "N2", 0, 0) +
           nudged(part("Dev:HN1", "N3", 50, 0)) + bus(200, 200, 200, 300) + label("label", "{M N}", 200, 250, "bl"),
       3, "", {"subgraph 3:1 M1-8 k0 r1", "subgraph 3:3 N2-9 k0 r1"}, {}, ""},
      {"over the shared pins, a label where a varying hidden no-connect pin stands, above every shared one",
       per_path("Dev:HM", "u-M", 50, 0, {"M1", "M1", "M1"}, {1, 1, 1}) + part("Dev:HN1", "N2", 50, 0) +
           per_path("Dev:HM", "u-M2", 100, 0, {"M2", "M2", "M2"}, {3, 1, 2}) +
           "(label \"Q\" (at -99999900.0002 -10 0) (uuid \"lq\"))\n",
       3, "", {"9 /P1/Q k3 r4 | M2/9@/S1/ |", "15 /P2/Q k3 r4 | M2/8@/S2/ |"}, {}, ""},
      {"over the shared pins, a marker where a varying hidden no-connect pin stands, above every shared one",
       per_path("Dev:HM", "u-M", 50, 0, {"M1", "M1", "M1"}, {1, 1, 1}) + part("Dev:HN1", "N2", 50, 0) +
           per_path("Dev:HM", "u-M2", 100, 0, {"M2", "M2", "M2"}, {3, 1, 2}) +
           "(no_connect (at -99999900.0002 -10) (uuid \"nq\"))\n",
       3, "", {"subgraph 2:3 M2-9 k0 r1 nc", "subgraph 3:3 M2-8 k0 r1 nc"}, {}, ""},
      {"over the shared pins, a varying pin where a shared hidden no-connect pin stands, of its x",
       per_path("Dev:HM", "u-M", 1, 0, {"M1", "M1", "M1"}, {1, 1, 1}) + part("Dev:HN1", "N2", 1, 0) +
           nudged(per_path("Dev:HF", "u-F", 0, 0, {"F1", "F1", "F1"}, {1, 2, 1}), ".9999"),
       3, "", {"5 Net-(F1-Pad9) k0 r1 | F1/9@/S1/ N2/9@/S1/ |"}, {}, ""},
      {"over the shared pins, a varying hidden no-connect pin between shared ones of its x",
       part("Dev:HN1", "N0", 0, 0) + per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1"}, {3, 1, 2}) +
           part("Dev:HN1", "N2", 0, 0),
       3, "", {}, {}, ""},
      {"over the shared pins, shared hidden no-connect pins of other x nearer than their places",
       per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1"}, {1, 2, 1}) + part("Dev:HN1", "N2", 0, 0) +
           nudged(part("Dev:HN1", "N3", 0, 0), ".0007"),
       3, "", {}, {}, ""},
      {"over the shared pins, a shared hidden no-connect pin nearer a varying one of other x than their places",
       per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1"}, {1, 1, 1}) + nudged(part("Dev:HN1", "N2", 0, 0), ".0006") +
           per_path("Dev:HM", "u-M2", 50, 0, {"M2", "M2", "M2"}, {1, 2, 1}) + part("Dev:HN1", "N3", 50, 0),
       3, "", {}, {}, ""},
      {"over the shared pins, a shared hidden no-connect pin below a varying one of other x, nearer than their places",
       nudged(part("Dev:HN1", "N2", 0, 0), ".9993") + per_path("Dev:HM", "u-V", 100, 0, {"V0", "V0", "V0"}, {3, 3, 1}) +
           per_path("Dev:HM", "u-M", 1, 0, {"M1", "M1", "M1"}, {1, 2, 1}) +
           per_path("Dev:HM", "u-M2", 50, 0, {"M2", "M2", "M2"}, {1, 1, 2}) + part("Dev:HN1", "N3", 50, 0),
       3, "", {}, {}, ""},
      {"over the shared pins, varying hidden no-connect pins of other x nearer than their places",
       per_path("Dev:HM", "u-V", 0, 0, {"V1", "V1", "V1"}, {1, 1, 2}) +
           nudged(per_path("Dev:HM", "u-W", 0, 0, {"V2", "V2", "V2"}, {1, 1, 1}), ".0006") +
           per_path("Dev:HM", "u-M2", 50, 0, {"M2", "M2", "M2"}, {1, 2, 1}) + part("Dev:HN1", "N3", 50, 0),
       3, "", {}, {}, ""},
      // The second and third placements lay their varying pins over the
      // shared ones, F1's and U1's standing alike in both; but N2's meets
      // F1's in the second alone: the third does not view the second.
      {"over the shared pins, varying pins that stand alike before shared hidden no-connect pins they move otherwise",
       per_path("Dev:HF", "u-F", 0, 0, {"F1", "F1", "F1"}, {2, 1, 2}) +
           per_path("Dev:AB", "u-U", 50, 50, {"U1", "U1", "U1"}, {1, 1, 2}) + nudged(part("Dev:HN1", "N2", 0, 0)),
       3, "", {"4 unconnected-(F1-Pad9) k0 r1 | F1/9@/S1/ N2/9@/S1/ |", "7 unconnected-(N2-Pad9) k0 r1 | N2/9@/S2/ |"}, {},
       ""},
      {"over the shared pins, a jumper", units_1_2 + part("Dev:JP", "JP1", 50, 0), 2, "",
       {"3 Net-(JP1-Pad1) k0 r1 | JP1/1@/S1/ JP1/2@/S1/ |"}, {}, ""},
      {"over the shared pins, a jumper from the varying pins to a shared one",
       per_path("Dev:AB", "u-U", 0, 0, {"U1", "U1", "U1"}, {1, 2, 1}) + part("Dev:JP", "JP1", 0, 0) +
           resistor("R5", 10, 0),
       3, "", {"3 Net-(JP1-Pad1) k0 r1 | JP1/1@/S1/ JP1/2@/S1/ R5/1@/S1/ U1/2@/S1/ | | ps | m 3:0"}, {}, ""},
      {"over the shared pins, a varying jumper from a varying unit's pin to a shared one",
       per_path("Dev:AB", "u-U", 0, 0, {"U1", "U1", "U1"}, {1, 2, 1}) + per_path("Dev:JP", "u-J", 0, 0, {"J1", "J2", "J3"}) +
           resistor("R5", 10, 0),
       3, "", {"3 Net-(J2-Pad1) k0 r1 | J2/1@/S1/ J2/2@/S1/ R5/1@/S1/ U1/2@/S1/ |"}, {}, ""},
      // JV's unit 1 joins its pins, its unit 2 at the same places does not:
      // the third placement's pins stand where the second's do.
      {"over the shared pins, a varying jumper's unit that joins no pins",
       per_path("Dev:AB", "u-U", 0, 0, {"U1", "U1", "U1"}, {1, 2, 2}) +
           per_path("Dev:JV", "u-J", 50, 0, {"J1", "J1", "J1"}, {2, 1, 2}),
       3, "", {"4 Net-(J1-Pad1) k0 r1 | J1/1@/S1/ J1/2@/S1/ |", "6 unconnected-(J1-Pad3) k0 r1 | J1/3@/S2/ |"}, {}, ""},
      // Unit 2 of JU joins three pins where unit 1 joins two: beside JP's
      // two, the second placement is past the limit the first meets.
      {"over the shared pins, a varying jumper past the work a shared one leaves",
       per_path("Dev:JU", "u-J", 0, 0, {"J1", "J1"}, {1, 2}) + part("Dev:JP", "JP1", 50, 50), 2, "", {},
       [](DesignLimits& design, SchematicSourceLimits&) { design.max_jumper_union_work = 4; },
       "schematic jumper union work exceeds its limit"},
      {"over the shared pins, a jumper past its work limit",
       per_path("Dev:AB", "u-U", 0, 0, {"U1", "U1"}, {1, 2}) + part("Dev:JP", "JP1", 0, 0), 2, "", {},
       [](DesignLimits& design, SchematicSourceLimits&) { design.max_jumper_union_work = 1; },
       "schematic jumper union work exceeds its limit"},
      {"over the shared pins, at the pin driver limit", unit_2_apart, 2, "", {},
       [](DesignLimits& design, SchematicSourceLimits&) { design.max_pin_drivers = 4; }, ""},
      {"over the shared pins, past the pin driver limit", unit_2_apart, 2, "", {},
       [](DesignLimits& design, SchematicSourceLimits&) { design.max_pin_drivers = 3; },
       "schematic pin driver count exceeds its limit"},
      {"over the shared pins, past the expanded pin limit", unit_2_apart, 2, "", {},
       [](DesignLimits& design, SchematicSourceLimits&) { design.max_expanded_pins = 3; },
       "expanded pin count exceeds its limit"},
      {"over the shared pins, past the symbol terminal limit", unit_2_apart, 2, "", {},
       [](DesignLimits&, SchematicSourceLimits& source) { source.max_symbol_terminals = 3; },
       "symbol terminal count exceeds its limit"},
      // P41's reference, a "#" one in the second placement, names its forty
      // pins without records beside those of a P41 every placement shares.
      {"over the shared pins, at the pin naming limit", two_p41, 2, "", {}, strings(8442), ""},
      {"over the shared pins, past the pin naming limit", two_p41, 2, "", {}, strings(8441),
       "pin naming string bytes exceed their limit"},
      {"over the shared pins, at the symbol terminal byte limit", two_p41, 2, "", {},
       [](DesignLimits&, SchematicSourceLimits& source) { source.max_symbol_terminal_bytes = 8772; }, ""},
      {"over the shared pins, past the symbol terminal byte limit", two_p41, 2, "", {},
       [](DesignLimits&, SchematicSourceLimits& source) { source.max_symbol_terminal_bytes = 8771; },
       "symbol terminal retained bytes exceed their limit"},
      // T3's pins share one subgraph with K5's: its own pin 1 names it
      // before or after K5's, whatever its reference.
      {"a symbol of three pins at one point whose reference sorts before or after a kept one",
       per_path("Dev:T3", "u-T", 0, 0, {"A1", "Z1", "M1", "K4"}) + resistor("K5", 0, 0), 4, "",
       {"1 Net-(A1-Pad1) k0 r1 | A1/1@/S0/ A1/2@/S0/ A1/3@/S0/ K5/1@/S0/ |", "3 Net-(K5-Pad1) k0 r1 |",
        "7 Net-(K4-Pad1) k0 r1 |"},
       {}, ""},
      // The fourth placement resolves as the second, which was laid over
      // the first one's subgraphs or the bare ones: it views the second.
      {"references X1 laid over R1's, then again", per_path("Dev:R", "u-R", 0, 0, {"R1", "X1", "R1", "X1"}) +
           label("label", "A", 0, 0, "la"),
       4, "", {"7 /P3/A k3 r4 | X1/1@/S3/ |", "8 unconnected-(X1-Pad2) k0 r1 | X1/2@/S3/ |"}, {}, ""},
      {"references that move their subgraphs past a subgraph of many labels, then again",
       per_path("Dev:R", "u-R", 0, 0, {"A1", "Z2", "A1", "Z2"}) + resistor("M5", 0, 20) + resistor("K9", 50, 50) +
           many_labels,
       4,
       label("label", "T", 1000, 0, "t0") + label("label", "T", 1000, 10, "t1") + label("label", "T", 1000, 20, "t2") +
           label("label", "T", 1000, 30, "t3"),
       {"20 unconnected-(Z2-Pad1) k0 r1 | Z2/1@/S3/ | | ps | m 5:4", "subgraph 4:0 H k5 r3"}, {}, "", "H"},
      {"units 1 2 1 2 over bare subgraphs beside power symbols and a hierarchical label",
       per_path("Dev:AB", "u-U", 0, 0, {"U1", "U1", "U1", "U1"}, {1, 2, 1, 2}) +
           label("hierarchical_label", "H", 30, 30, "hl") + resistor("R5", 30, 30) +
           part("power:LOC", "#PWR1", 0, 0, "VQ") + part("power:LOC", "#PWR2", 60, 60, "VQ"),
       4, label("label", "T", 1000, 10, "t1") + label("label", "T", 1000, 30, "t3"),
       {"3 /T k3 r4 | R5/1@/S1/ | sheet_entry:H@/ sheet_entry:H@/ port:H@/S1/ port:H@/S3/ | ps | m 1:2 3:0 5:0",
        "11 VQ k1 r5 | U1/2@/S3/ | power_port:VQ@/S3/ power_port:VQ@/S3/ | ps u-#PWR1 u-#PWR2 | m 5:2"}, {}, "", "H"},
      {"units 1 2 1 2 of short references", per_path("Dev:AB", "u-U", 0, 0, {"U1", "U2", "U3", "U4"}, {1, 2, 1, 2}),
       4, "",
       {"1 unconnected-(U1-Pad1) k0 r1 | U1/1@/S0/", "2 unconnected-(U2-Pad2) k0 r1 | U2/2@/S1/",
        "3 unconnected-(U3-Pad1) k0 r1 | U3/1@/S2/", "4 unconnected-(U4-Pad2) k0 r1 | U4/2@/S3/"},
       {}, ""},
      {"units 1 2 1 2 of long references",
       per_path("Dev:AB", "u-U", 0, 0, {u70 + "1", u70 + "2", u70 + "3", u70 + "4"}, {1, 2, 1, 2}), 4, "",
       {"3 unconnected-(" + u70 + "3-Pad1) k0 r1 | " + u70 + "3/1@/S2/"}, {}, ""},
      // The pin's subgraph, A1-1 and A3-1, sorts before L's, Z2-2 after it:
      // every placement's L joins the root's, whichever earlier placement's
      // subgraphs the third one takes.
      {"units 1 2 1 of a pin that sorts before or after a global label",
       per_path("Dev:AB", "u-U", 0, 0, {"A1", "Z2", "A3"}, {1, 2, 1}) + wire(0, 0, 0, 10) + global_chain, 3,
       label("global_label", "L", 0, 0, "rl"),
       {"1 L k4 r7 | R9/1@/S0/ | | ps | m 1:0 2:1 3:0 4:1", "2 unconnected-(A1-Pad1) k0 r1 | A1/1@/S0/",
        "5 unconnected-(Z2-Pad2) k0 r1 | Z2/2@/S1/", "6 unconnected-(A3-Pad1) k0 r1 | A3/1@/S2/"},
       {}, ""},
      // Beside a bus the second lays its unit's pin over the fixed
      // subgraphs; the third lays its pins over the first's, not the second's.
      {"units 1 2 1 of a pin that sorts before or after a global label, beside a bus",
       per_path("Dev:AB", "u-U", 0, 0, {"A1", "Z2", "A3"}, {1, 2, 1}) + wire(0, 0, 0, 10) + global_chain +
           bus(200, 200, 200, 300),
       3, label("global_label", "L", 0, 0, "rl"),
       {"1 L k4 r7 | R9/1@/S0/ | | ps | m 1:0 2:3 3:2 4:3", "2 unconnected-(A1-Pad1) k0 r1 | A1/1@/S0/",
        "5 unconnected-(Z2-Pad2) k0 r1 | Z2/2@/S1/", "6 unconnected-(A3-Pad1) k0 r1 | A3/1@/S2/"},
       {}, ""},
      // A symbol of one instance takes it under every path, though it names
      // only the first: the other placements view the first one's pins.
      // Z2's subgraphs sort after the hierarchical labels' where A1's and
      // A3's sort before: the second placement moves them, and the labels'
      // subgraph of many drivers keeps its own sums in its new place, where
      // the root's sheet pins find its labels.
      {"references that move their subgraphs past a subgraph of many labels",
       per_path("Dev:R", "u-R", 0, 0, {"A1", "Z2", "A3"}) + resistor("M5", 0, 20) + resistor("K9", 50, 50) +
           many_labels,
       3, label("label", "T", 1000, 0, "t0") + label("label", "T", 1000, 10, "t1") + label("label", "T", 1000, 20, "t2"),
       {"1 /T k3 r4 | K9/1@/S0/ |", "7 unconnected-(K9-Pad2) k0 r1 | K9/2@/S1/", "subgraph 2:0 H k5 r3"}, {}, "", "H"},
      {"a symbol of one instance in every placement", per_path("Dev:AB", "u-U", 0, 0, {"Q7"}, {2}) + resistor("R4", 0, 0),
       3, "", {"1 Net-(Q7-Pad2) k0 r1 | Q7/2@/S0/ R4/1@/S0/ |", "5 Net-(Q7-Pad2) k0 r1 | Q7/2@/S2/ R4/1@/S2/ |"}, {},
       ""},
      {"units 1 2 1 2 of a shared pin", per_path("Dev:CD", "u-U", 0, 0, {"U1", "U1", "U2", "U1"}, {1, 2, 1, 2}), 4,
       "", {"2 unconnected-(U1B-IN-Pad1) k0 r1 | U1/1@/S1/ |", "3 unconnected-(U2A-IN-Pad1) k0 r1 | U2/1@/S2/ |"}, {},
       ""},
      // Records for the first and last placements, and one for a path that
      // is none; the second keeps the symbol's own reference.
      {"legacy instances in the root", resistor("R7", 0, 0) + resistor("K1", 0, 20) + label("label", "A", 0, 0, "la"),
       3,
       "(symbol_instances (path \"/S0/u-R7\" (reference \"L1\") (unit 1)) (path \"/S2/u-R7\" (reference \"L3\") (unit "
       "1)) (path \"/S9/u-K1\" (reference \"L9\") (unit 1)))",
       {"1 /P0/A k3 r4 | L1/1@/S0/ |", "5 /P1/A k3 r4 | R7/1@/S1/ |", "9 /P2/A k3 r4 | L3/1@/S2/ |",
        "10 unconnected-(K1-Pad1) k0 r1 | K1/1@/S2/"},
       {}, ""},
      // Two symbols named by records of one placement's path, and one of no
      // uuid whose record is keyed by that path alone.
      {"legacy instances of two symbols in one placement",
       resistor("R7", 0, 0) + resistor("K1", 0, 20) + label("label", "A", 0, 0, "la") +
           "(symbol (lib_id \"Dev:R\") (at 0 40 0) (unit 1) (uuid \"\") (property \"Reference\" \"E1\"))\n",
       3,
       "(symbol_instances (path \"/S1/u-R7\" (reference \"L2\") (unit 1)) (path \"/S1/u-K1\" (reference \"L6\") (unit "
       "1)) (path \"/S1\" (reference \"E9\") (unit 1)))",
       {"7 /P1/A k3 r4 | L2/1@/S1/ |", "8 unconnected-(E9-Pad1) k0 r1 | E9/1@/S1/", "11 unconnected-(L6-Pad1) k0 r1 | L6/1@/S1/",
        "14 unconnected-(E1-Pad1) k0 r1 | E1/1@/S2/"},
       {}, ""},
      // Each placement's stacked pins count their own distinct references:
      // one per pin number in the one of a single reference, 16 in the other,
      // 34 in all.
      {"stacked pins, fewer references first, at the terminal limit", stacked_resistors({sixteen_r1, {}}), 2, "",
       {"1 Net-(R1-Pad1) k0 r1 | R1/1@/S0/ |", "3 Net-(R1-Pad1) k0 r1 | R1/1@/S1/ R10/1@/S1/"}, terminals(34), ""},
      {"stacked pins, fewer references first, past the terminal limit", stacked_resistors({sixteen_r1, {}}), 2, "",
       {}, terminals(33), "design terminal count exceeds its limit"},
      {"stacked pins, more references first, at the terminal limit", stacked_resistors({{}, sixteen_r1}), 2, "", {},
       terminals(34), ""},
      {"stacked pins, more references first, past the terminal limit", stacked_resistors({{}, sixteen_r1}), 2, "", {},
       terminals(33), "design terminal count exceeds its limit"},
      // A later placement's long reference takes its terminals past their
      // bytes though the first placement's fit.
      {"a long reference past the terminal bytes", per_path("Dev:R", "u-R", 0, 0, {"R1", r200, "R3"}), 3, "", {},
       [](DesignLimits&, SchematicSourceLimits& source) { source.max_symbol_terminal_bytes = 100; },
       "symbol terminal retained bytes exceed their limit"},
      // The long reference's placement needs 950 bytes of connectivity
      // strings: its symbol's two pin records each charge it again.
      {"a long reference at the connectivity string limit",
       per_path("Dev:R", "u-R", 0, 0, {"R1", std::string(150, 'L'), "R3"}), 3, "", {},
       [](DesignLimits& design, SchematicSourceLimits&) { design.max_connectivity_retained_string_bytes = 950; }, ""},
      {"a long reference past the connectivity string limit",
       per_path("Dev:R", "u-R", 0, 0, {"R1", std::string(150, 'L'), "R3"}), 3, "", {},
       [](DesignLimits& design, SchematicSourceLimits&) { design.max_connectivity_retained_string_bytes = 949; },
       "connectivity retained string bytes exceed their limit"},
      // The long reference's placement charges the 100 wires' uuids as the
      // first one does, with its longer pin records: 1,431 bytes.
      {"a long reference on a long chain at the connectivity string limit",
       per_path("Dev:R", "u-R", 0, 0, {"R1", many('L', 60)}) + chain100, 2, "", {}, strings(1431), ""},
      {"a long reference on a long chain past the connectivity string limit",
       per_path("Dev:R", "u-R", 0, 0, {"R1", many('L', 60)}) + chain100, 2, "", {}, strings(1430),
       "connectivity retained string bytes exceed their limit"},
      // Each of P41's 41 pins names its reference, the "[]" ones too: the
      // long reference's placement needs 12,831 bytes of pin naming, where
      // its one pin record needs far fewer connectivity strings.
      {"a long reference of many pins without records at the pin naming limit",
       per_path("Dev:P41", "u-P", 0, 0, {"U1", many('U', 300)}), 2, "", {}, strings(12831), ""},
      {"a long reference of many pins without records past the pin naming limit",
       per_path("Dev:P41", "u-P", 0, 0, {"U1", many('U', 300)}), 2, "", {}, strings(12830),
       "pin naming string bytes exceed their limit"},
      // In the second placement of each row below, the unit of U1 changes
      // its pin: that placement lays its pins over the sheet's bare
      // subgraphs. A local power pin joins the label of its text, on a pin
      // or on a wire alone, and its symbol joins that subgraph's lists
      // beside the label.
      {"over bare subgraphs, a power pin joins the label of its text",
       units_1_2 + power_on_label + label("label", "VN", 50, 70, "ln") + wire(50, 70, 60, 70) +
           part("power:LOC", "#PWR2", 90, 0, "VN"),
       2, "",
       {"6 VL k1 r5 | R5/1@/S1/ | power_port:VL@/S1/ | ps u-#PWR1 | m 3:2"},
       {}, ""},
      // Without a label, power pins of one text join each other.
      {"over bare subgraphs, power pins of one text join each other",
       units_1_2 + part("power:LOC", "#PWR1", 80, 0, "VM") + part("power:LOC", "#PWR2", 90, 0, "VM"), 2, "",
       {"subgraph 2:1 VM k1 r5"}, {}, ""},
      // The power pin sits on R6's wire and names the label on R5: it would
      // join two bare subgraphs, and the placement builds its own.
      {"over bare subgraphs, a power pin joining two of them", units_1_2 + power_on_label + wire(80, 0, 90, 0) +
           resistor("R6", 90, 0), 2, "",
       {"8 VL k1 r5 | R5/1@/S1/ R6/1@/S1/ | power_port:VL@/S1/ | ps u-#PWR1 | m 3:3"}, {}, ""},
      // The flag's point is in no wire: only the pins bring it.
      {"over bare subgraphs, pins at a no-connect flag",
       units_1_2 + resistor("R5", 0, 0) + "(no_connect (at 0 0) (uuid \"nc\"))\n", 2, "",
       {"3 unconnected-(R5-Pad1) k0 r1 | R5/1@/S1/ U1/2@/S1/ |"}, {}, ""},
      // A1's subgraph sorts before the sheet pin's, which the child's sheet
      // finds at its own place among the placement's subgraphs.
      {"over bare subgraphs, a sheet pin to a sheet below",
       per_path("Dev:AB", "u-U", 0, 0, {"A1", "A1"}, {1, 2}) +
           placed_sheet("G0", "Q", "grand.vodur_sch", {{"H", {30, 30}}}) + wire(30, 30, 40, 30) +
           resistor("R5", 40, 30),
       2, "",
       {"6 /P1/Q/H k5 r3 | R1/1@/S1/G0/ R5/1@/S1/ | sheet_entry:H@/S1/ port:H@/S1/G0/ | ps | m 4:1 5:0"}, {}, "", "",
       {{"grand.vodur_sch", sheet_file("G", label("hierarchical_label", "H", 0, 0, "hl") + resistor("R1", 0, 0))}}},
      // The fourth placement views the second's, and with them the bare
      // subgraphs' lookup, where the child's sheet pin finds its own.
      {"over bare subgraphs, a sheet pin to a sheet below, then again",
       per_path("Dev:AB", "u-U", 0, 0, {"A1", "A1", "A1", "A1"}, {1, 2, 1, 2}) +
           placed_sheet("G0", "Q", "grand.vodur_sch", {{"H", {30, 30}}}) + wire(30, 30, 40, 30) +
           resistor("R5", 40, 30),
       4, "", {"14 /P3/Q/H k5 r3 | R1/1@/S3/G0/ R5/1@/S3/ | sheet_entry:H@/S3/ port:H@/S3/G0/ | ps | m 8:1 9:0"}, {}, "", "",
       {{"grand.vodur_sch", sheet_file("G", label("hierarchical_label", "H", 0, 0, "hl") + resistor("R1", 0, 0))}}},
      // A1's subgraph sorts before the labels', Z1's after them: two
      // placements over the same bare subgraphs in two orders, merged
      // beside M's, which no pin reaches, and each found by the root's
      // sheet pin.
      {"over bare subgraphs in two orders, a hierarchical label",
       per_path("Dev:AB", "u-U", 0, 0, {"U1", "A1", "Z1"}, {1, 2, 2}) + label("hierarchical_label", "H", 30, 30, "hl") +
           resistor("R5", 30, 30) + label("label", "M", 60, 60, "lm") + wire(60, 60, 70, 60),
       3, "",
       {"2 /P1/H k5 r3 | R5/1@/S1/ | sheet_entry:H@/ port:H@/S1/ | ps | m 1:1 3:1",
        "3 /P2/H k5 r3 | R5/1@/S2/ | sheet_entry:H@/ port:H@/S2/ | ps | m 1:2 4:0",
        "6 unconnected-(A1-Pad2) k0 r1 | A1/2@/S1/ | | ps | m 3:0"},
       {}, "", "H"},
      // The long reference's placement, over bare subgraphs, needs 314
      // bytes of connectivity strings: its pins' and the names of the
      // subgraphs they reach in place of the bare ones'.
      {"over bare subgraphs, a long reference at the connectivity string limit", long_units + power_on_label, 2, "",
       {}, strings(314), ""},
      {"over bare subgraphs, a long reference past the connectivity string limit", long_units + power_on_label, 2,
       "", {}, strings(313), "connectivity retained string bytes exceed their limit"},
      // E1's second pin makes a subgraph beside those of its first and R5's.
      // A power symbol whose reference is no "#" one names no power symbol
      // of the subgraph its pin joins.
      {"over bare subgraphs, a power pin of a reference without \"#\"",
       units_1_2 + part("power:LOC", "PWR7", 0, 0, "VQ") + part("power:LOC", "#PWR8", 0, 0, "VQ"), 2, "", {}, {},
       ""},
      // The second placement's subgraph of many labels takes a power
      // symbol's uuid into its own lists, which the net's bytes count.
      {"over bare subgraphs, a subgraph of many labels and a power symbol at the design string limit",
       units_1_2 + labels_at_pin + part("power:LOC", "#PWR8", 0, 0, "VQ"), 2, "", {}, design_strings(274), ""},
      {"over bare subgraphs, a subgraph of many labels and a power symbol past the design string limit",
       units_1_2 + labels_at_pin + part("power:LOC", "#PWR8", 0, 0, "VQ"), 2, "", {}, design_strings(273),
       "design retained string bytes exceed their limit"},
      // The second placement's pin 3 adds a point of its own to the graph.
      {"over bare subgraphs, pins of their own at the retained point limit", unit_2_apart, 2, "", {},
       retained_points(4), ""},
      {"over bare subgraphs, pins of their own past the retained point limit", unit_2_apart, 2, "", {},
       retained_points(3), "retained subgraph points exceed their limit"},
      {"over bare subgraphs, pins of their own at the wire subgraph limit", unit_2_apart, 2, "", {},
       wire_subgraphs(4), ""},
      {"over bare subgraphs, pins of their own past the wire subgraph limit", unit_2_apart, 2, "", {},
       wire_subgraphs(3), "schematic wire subgraph count exceeds its limit"},
      // U2's unit 2 lays the second placement's pins over the sheet's bare
      // subgraphs. R5's net meets a local label of the root's at the sheet
      // pin P: of two local labels, the one nearer the root names it.
      {"over bare subgraphs, a root label names the net beside a local label of the sheet",
       per_path("Dev:AB", "u-U", 0, 0, {"U1", "U2"}, {1, 2}) + resistor("R5", 50, 50) + wire(50, 50, 50, 70) +
           label("label", "AA", 50, 60, "la") + label("hierarchical_label", "P", 50, 70, "hp"),
       2, label("label", "ZZA", 1000, 0, "za") + label("label", "ZZB", 1000, 10, "zb"),
       {"1 /ZZA k3 r4 | R5/1@/S0/", "2 /ZZB k3 r4 | R5/1@/S1/"}, {}, "", "P"},
      // A bus keeps each pin layout's placement building its subgraphs
      // whole: the third, of the second's unit, lays its pins over the
      // second's, which stand in another order than the first's (A1's
      // subgraph sorts before the labels', Z1's after them). Each of R9's
      // wires of many items keeps its own preferred label, MA after MB on
      // the one, OA before OB on the other.
      {"units 1 2 2 beside a bus, the third over the second placement's subgraphs",
       per_path("Dev:AB", "u-U", 0, 0, {"A1", "Z1", "Z2"}, {1, 2, 2}) + resistor("R9", 100, 0) +
           sixteen_segments(100) + label("label", "MB", 100, 5, "mb") + label("label", "MA", 100, 10, "ma") +
           sixteen_segments(110) + label("label", "OA", 110, 5, "oa") + label("label", "OB", 110, 10, "ob") +
           bus(200, 200, 200, 300),
       3, "", {"7 /P2/MA k3 r4 | R9/1@/S2/", "8 /P2/OA k3 r4 | R9/2@/S2/"}, {}, ""},
      // The third placement views the second's subgraphs, which its unit's
      // pin reaches as the second's does, with its own pin's texts.
      {"units 1 2 3 on a resistor's pin, beside a global label",
       per_path("Dev:UV", "u-U", 0, 0, {"U1", "U1", "U1"}, {1, 2, 3}) + resistor("R5", 0, 0) +
           label("global_label", "G", 0, 0, "g"),
       3, "", {"1 G k4 r7 | R5/1@/S0/ U1/1@/S0/ U1/2@/S1/ U1/3@/S2/ |"}, {}, ""},
      {"units 1 2 3 on a resistor's pin, beside a global label, past the terminals",
       per_path("Dev:UV", "u-U", 0, 0, {"U1", "U1", "U1"}, {1, 2, 3}) + resistor("R5", 0, 0) +
           label("global_label", "G", 0, 0, "g"),
       3, "", {}, terminals(6), "design terminal count exceeds its limit"},
      // A "#" part's pins are summed with the sixteen stacked on their
      // point, by their numbers: the third placement's unit, a "#" part's
      // as the second's, is read with its own.
      {"units 1 2 3 on a resistor's pin among \"#\" parts, the later two \"#\" ones",
       per_path("Dev:UV", "u-U", 0, 0, {"U1", "#U1", "#U1"}, {1, 2, 3}) + resistor("R5", 0, 0) + hash_parts,
       3, "", {}, {}, ""},
      {"units 1 2 3 among \"#\" parts, the later two \"#\" ones",
       per_path("Dev:UV", "u-U", 0, 0, {"U1", "#A1", "#A1"}, {1, 2, 3}) + hash_parts, 3, "", {}, {}, ""},
      // The bus D[0..1] reaches the wires labelled D0 and D1, one on each
      // unit's pin, the other on R5's: the members are looked up in the
      // subgraphs each placement lays or views.
      {"units 1 2 3 on a bus member's wire",
       bus(0, 0, 50, 0) + label("label", "D[0..1]", 40, 0, "bl") + bus_entry(10, 0) + bus_entry(20, 0) +
           wire(10, 10, 10, 30) + label("label", "D0", 10, 20, "d0") + wire(20, 10, 20, 30) +
           label("label", "D1", 20, 20, "d1") + per_path("Dev:UV", "u-U", 10, 30, {"U1", "U1", "U1"}, {1, 2, 3}) +
           resistor("R5", 20, 30),
       3, "", {"4 /P1/D0 k3 r5 | U1/2@/S1/ |", "7 /P2/D0 k3 r5 | U1/3@/S2/ |"}, {}, ""},
      // The two stubs' labels write the member A/B two ways: tapped off
      // one bus, they join.
      {"units 1 2 3 on a stub tapped off a bus, joined to another by the member",
       bus(0, 0, 50, 0) + label("label", "{A/B C}", 40, 0, "bl") + bus_entry(10, 0) + bus_entry(20, 0) +
           wire(10, 10, 10, 30) + label("label", "A{slash}B", 10, 20, "d0") + wire(20, 10, 20, 30) +
           label("label", "A/B", 20, 20, "d1") + per_path("Dev:UV", "u-U", 10, 30, {"U1", "U1", "U1"}, {1, 2, 3}) +
           resistor("R5", 20, 30),
       3, "", {"3 /P1/A{slash}B k3 r5 | R5/1@/S1/ U1/2@/S1/ |", "5 /P2/A{slash}B k3 r5 | R5/1@/S2/ U1/3@/S2/ |"}, {},
       ""},
      // The bus leaves each placement through its sheet pin; the root's bus
      // ends at the first and the third, and joins their member A/B: the
      // tapped stub's, not the subgraph of the label written A/B that sorts
      // before it elsewhere on the sheet.
      {"units 1 2 3 on a stub tapped off a bus that leaves the sheet",
       bus(0, 0, 50, 0) + label("hierarchical_label", "{A/B C}", 40, 0, "bh") + bus_entry(10, 0) +
           wire(10, 10, 10, 30) + label("label", "A{slash}B", 10, 20, "t") +
           per_path("Dev:UV", "u-U", 10, 30, {"U1", "U1", "U1"}, {1, 2, 3}) + resistor("R5", 60, 60) +
           label("label", "A/B", 60, 60, "u"),
       3, bus(1000, 0, 1000, 20) + label("label", "{A/B C}", 1000, 15, "rb"),
       {"2 /A{slash}B k3 r5 | U1/1@/S0/ U1/3@/S2/ |"}, {}, "", "{A/B C}"},
      // The design charges each pin's own texts: the third unit's pin is
      // an input named IN.
      {"units 1 2 3 on a resistor's pin, beside a global label, at the design's strings",
       per_path("Dev:UV", "u-U", 0, 0, {"U1", "U1", "U1"}, {1, 2, 3}) + resistor("R5", 0, 0) +
           label("global_label", "G", 0, 0, "g"),
       3, "", {"1 G k4 r7"}, design_strings(250), ""},
      {"units 1 2 3 on a resistor's pin, beside a global label, past the design's strings",
       per_path("Dev:UV", "u-U", 0, 0, {"U1", "U1", "U1"}, {1, 2, 3}) + resistor("R5", 0, 0) +
           label("global_label", "G", 0, 0, "g"),
       3, "", {}, design_strings(249), "design retained string bytes exceed their limit"},
      // The unit's pin names the subgraph it shares with W5's, U1-2 and
      // then a longer one, charged to the placement's strings.
      {"units 1 2 3 naming the subgraph of a resistor's pin",
       per_path("Dev:UV", "u-U", 0, 0, {"U1", "U1", "U1" + many('0', 20)}, {1, 2, 3}) + resistor("W5", 0, 0), 3, "",
       {}, strings(153), ""},
      {"units 1 2 3 naming the subgraph of a resistor's pin, past the strings",
       per_path("Dev:UV", "u-U", 0, 0, {"U1", "U1", "U1" + many('0', 20)}, {1, 2, 3}) + resistor("W5", 0, 0), 3, "",
       {}, strings(152), "connectivity retained string bytes exceed their limit"},
      {"past the subgraph limit", per_path("Dev:R", "u-R", 0, 0, {"R1", "R2", "R3"}), 3, "", {},
       [](DesignLimits& design, SchematicSourceLimits&) { design.max_design_subgraphs = 5; },
       "design subgraph count exceeds its limit"},
  };
}

// Whichever way a placement takes an earlier one's subgraphs, its answer is
// the one it gives when it builds its own from a file of its own.
TEST(PinOverlay, EveryPlacementAnswersAsIfItsSheetWereBuiltForItAlone) {
  const auto check = [](const Case& c, bool every_subgraph) {
    DesignLimits limits = roomy_design_limits();
    SchematicSourceLimits source_limits = fixture_limits();
    if (c.tighten) c.tighten(limits, source_limits);
    const std::vector<std::string> shared =
        answer_of(placements(c.child, c.count, false, c.root_extra, c.sheet_pin, c.below), limits, source_limits, every_subgraph);
    const std::vector<std::string> apart =
        answer_of(placements(c.child, c.count, true, c.root_extra, c.sheet_pin, c.below), limits, source_limits, every_subgraph);
    EXPECT_EQ(shared, apart);
    ASSERT_FALSE(shared.empty());
    if (!c.error.empty()) {
      EXPECT_EQ(shared.size(), 1u);
      EXPECT_TRUE(shared.front().ends_with(": " + c.error)) << shared.front();
      return;
    }
    EXPECT_FALSE(shared.front().starts_with("error")) << shared.front();
    for (const std::string& line : c.lines) {
      EXPECT_TRUE(std::ranges::any_of(shared, [&](const std::string& l) { return l.starts_with(line); })) << line << ::testing::PrintToString(shared);
    }
  };
  for (const Case& c : cases()) {
    for (const bool every_subgraph : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (every_subgraph ? ", sums of every subgraph" : ""));
      check(c, every_subgraph);
    }
  }
}

}  // namespace
}  // namespace sarvel

namespace sarvel {
namespace {

using namespace sarvel::testing;

// A placement whose instances resolve as an earlier one's that was laid
// over others views that one: its subgraphs, pins and places, whichever
// rule laid it.
// A sheet placed four times under the root, and what is asked of it.
struct FourPlacements {
  const char* what;
  std::string child;
};

// `check` of each case's records, the root's first.
template <std::size_t N, class Check>
void check_four_placements(const FourPlacements (&cases)[N], Check check) {
  for (const FourPlacements& c : cases) {
    SCOPED_TRACE(c.what);
    auto design = build_design(placements(c.child, 4));
    ASSERT_TRUE(design) << design.error().display();
    ASSERT_EQ(design->occurrence_records.size(), 5u);
    check(design->occurrence_records);
  }
}

TEST(PinOverlay, APlacementLikeAnEarlierLaidOneViewsIt) {
  const FourPlacements cases[] = {
      {"units over the shared pins", per_path("Dev:AB", "u-U", 0, 0, {"U1", "U1", "U1", "U1"}, {1, 2, 1, 2}) +
                                          resistor("R5", 50, 50)},
      {"references over an owner", per_path("Dev:R", "u-R", 0, 0, {"R1", "X1", "R1", "X1"})},
  };
  check_four_placements(cases, [](const std::vector<ConnectivityRecord>& records) {
    EXPECT_NE(records[2].wire_subgraphs.all().data(), records[1].wire_subgraphs.all().data());
    EXPECT_EQ(records[4].wire_subgraphs.all().data(), records[2].wire_subgraphs.all().data());
    EXPECT_EQ(records[4].wire_pools.later_pins.data(), records[2].wire_pools.later_pins.data());
    EXPECT_EQ(records[4].base_places->data(), records[2].base_places->data());
  });
}

// Varying hidden no-connect pins beside shared ones that meet each other
// lay over one sheet for every count they move the shared ones by: the
// shared runs keep their places, in the fixed sheet or in the one counted
// with room for every varying pin, and no count builds a moved sheet.
TEST(PinOverlay, HiddenNoConnectRunsLayEveryCountOverOneSheet) {
  const FourPlacements cases[] = {
      {"runs that keep their places",
       per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1", "M1"}, {3, 1, 2, 1}) + hn1_row(2, 50, {"", ".0001", ".0003"})},
      {"runs counted with room",
       per_path("Dev:HM", "u-M", 0, 0, {"M1", "M1", "M1", "M1"}, {3, 1, 2, 1}) + hn1_row(2, 0, {"", ".0001", ".0002"})},
  };
  check_four_placements(cases, [](const std::vector<ConnectivityRecord>& records) {
    ASSERT_NE(records[2].bare, nullptr);
    EXPECT_EQ(records[3].bare, records[2].bare);
    EXPECT_EQ(records[4].bare, records[2].bare);
  });
}

// Sheets made at random of the fixture's symbols, wires, labels, power
// symbols and a bus, some symbols with a reference, a kind of reference and
// a unit per placement: each placement answers as its own file would.
TEST(PinOverlay, RandomSheetsAnswerAsIfEachPlacementWereBuiltAlone) {
  int bad = 0;
  for (unsigned seed = 1; seed <= 400 && bad < 3; ++seed) {
    std::mt19937 rng(seed);
    const auto r = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::size_t count = 2 + static_cast<std::size_t>(r(3));
    std::string child;
    const char* libs[] = {"Dev:R",   "Dev:AB", "Dev:EF", "Dev:CD", "Dev:T3", "Dev:L",  "Dev:P41",
                          "Dev:UV",  "Dev:PV", "Dev:HN", "Dev:JP", "Dev:HM", "Dev:HN1", "Dev:HW"};
    const int symbols = 2 + r(5);
    for (int k = 0; k < symbols; ++k) {
      const std::string lib = libs[r(14)];
      const int x = 10 * r(4);
      const int y = 10 * r(4);
      // Some 100 nm off the grid, so that hidden no-connect pins, whose
      // places count those before them, meet others.
      const bool nudge = r(4) == 0;
      if (r(3) == 0) {
        const std::string fixed = part(lib, "K" + std::to_string(k), x, y);
        child += nudge ? nudged(fixed) : fixed;
        continue;
      }
      std::vector<std::string> references;
      std::vector<int> units;
      for (std::size_t p = 0; p < count; ++p) {
        const int v = r(4);
        references.push_back(v == 0 ? "#Q" + std::to_string(k) : (v == 1 ? "A" : "Z") + std::to_string(k + r(3)));
        units.push_back(1 + r(lib == "Dev:UV" || lib == "Dev:HM" ? 3 : 2));
      }
      const std::string varying = per_path(lib, "u-" + std::to_string(k), x, y, references, units);
      child += nudge ? nudged(varying) : varying;
    }
    for (int w = r(4); w > 0; --w) child += wire(10 * r(4), 10 * r(4), 10 * r(4), 10 * r(4));
    for (int l = r(3); l > 0; --l) {
      const char* kinds[] = {"label", "hierarchical_label", "global_label"};
      // Of the names of the labels and of the power pins.
      const char* names[] = {"M", "N", "O", "GND", "VL", "VCC"};
      child += label(kinds[r(3)], names[r(6)], 10 * r(4), 10 * r(4), "l" + std::to_string(l));
    }
    if (r(3) == 0) child += part("power:GND", "#PWR9", 10 * r(4), 10 * r(4), "GND");
    if (r(4) == 0) child += part("power:LOC", "#PWR8", 10 * r(4), 10 * r(4), "VL");
    // A bus of members M and N above the parts, tapped down to the row y = 0.
    if (r(3) == 0) {
      child += bus(0, -10, 40, -10) + label("label", "{M N}", 35, -10, "bl");
      for (int e = 1 + r(2); e > 0; --e) child += bus_entry(10 * r(4), -10);
    }
    for (const bool every_subgraph : {false, true}) {
      const DesignLimits limits = roomy_design_limits();
      const auto shared = answer_of(placements(child, count, false), limits, fixture_limits(), every_subgraph);
      const auto apart = answer_of(placements(child, count, true), limits, fixture_limits(), every_subgraph);
      if (shared != apart) {
        ++bad;
        ADD_FAILURE() << "seed " << seed << (every_subgraph ? ", sums of every subgraph" : "") << "\n" << child;
        break;
      }
    }
  }
}

}  // namespace
}  // namespace sarvel
