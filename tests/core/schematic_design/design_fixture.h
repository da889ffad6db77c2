// Small hand-written designs for the design stage tests: a resistor, a
// two-pin part numbered 2 and 10, a global and a local power symbol, and
// helpers that place them, draw wires, labels and sheets, and print nets.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/schematic_bundle/bundle_fixture.h"
#include "core/schematic_design/schematic_design.h"
#include "native/stage_limits.h"

namespace sarvel::testing {

// Pins sit at the symbol's position and 10 mm to its right.
inline const char* const kDesignLibrary = R"((lib_symbols
  (symbol "Dev:R" (symbol "R_0_1"
    (pin passive line (at 0 0 0) (length 1) (name "~") (number "1"))
    (pin passive line (at 10 0 0) (length 1) (name "~") (number "2"))))
  (symbol "Dev:Q" (symbol "Q_0_1"
    (pin passive line (at 0 0 0) (length 1) (name "~") (number "2"))
    (pin passive line (at 0 0 0) (length 1) (name "~") (number "10"))))
  (symbol "power:GND" (power)
    (symbol "GND_0_1" (pin power_in line (at 0 0 0) (length 0) (name "GND") (number "1") hide)))
  (symbol "power:LOC" (power local)
    (symbol "LOC_0_1" (pin power_in line (at 0 0 0) (length 0) (name "L") (number "1") hide))))
)";

// The fixture's symbols and `symbols` (library symbol forms) in one list.
inline std::string design_library_with(const std::string& symbols) {
  std::string text = kDesignLibrary;
  text.erase(text.rfind(')'));  // the list's end
  return text + symbols + ")\n";
}

// One pin of the form "Dev:M".
struct FormPin {
  std::string number;
  std::string name = "~";
  std::string type = "passive";
};

// Pins numbered 1 to 16, unnamed and passive: alone a subgraph of many.
inline std::vector<FormPin> sixteen_pins() {
  std::vector<FormPin> pins;
  for (int n = 1; n <= 16; ++n) pins.push_back({std::to_string(n)});
  return pins;
}

// The form "Dev:M" of `pins`, all at its position, in its first unit of
// one, or of two when `two_units`.
inline std::string pin_form(const std::vector<FormPin>& pins, bool two_units = false) {
  std::string text = "(symbol \"Dev:M\" (symbol \"M_1_1\"";
  for (const FormPin& pin : pins) {
    text += " (pin " + pin.type + " line (at 0 0 0) (length 1) (name \"" + pin.name + "\") (number \"" +
            pin.number + "\"))";
  }
  text += ")";
  if (two_units) text += " (symbol \"M_2_1\" (pin passive line (at 50 0 0) (length 1) (name \"~\") (number \"99\")))";
  return text + ")";
}

// The form "Dev:M" of sixteen pins, of which 2 and 3 share a name of
// `slashes` "/".
inline std::string shared_name_form(std::size_t slashes, bool two_units) {
  std::vector<FormPin> pins = sixteen_pins();
  pins[1].name = pins[2].name = std::string(slashes, '/');
  return pin_form(pins, two_units);
}

inline std::string at(int x, int y) { return "(at " + std::to_string(x) + " " + std::to_string(y) + " 0)"; }

inline std::string part(const std::string& lib_id, const std::string& reference, int x, int y,
                        const std::string& value = "") {
  std::string text = "(symbol (lib_id \"" + lib_id + "\") " + at(x, y) + " (unit 1) (uuid \"u-" + reference +
                     "\") (property \"Reference\" \"" + reference + "\")";
  if (!value.empty()) text += " (property \"Value\" \"" + value + "\")";
  return text + ")\n";
}

inline std::string resistor(const std::string& reference, int x, int y) { return part("Dev:R", reference, x, y); }

inline std::string wire(int x1, int y1, int x2, int y2) {
  return "(wire (pts (xy " + std::to_string(x1) + " " + std::to_string(y1) + ") (xy " + std::to_string(x2) + " " +
         std::to_string(y2) + ")) (uuid \"w" + std::to_string(x1) + "_" + std::to_string(y1) + "_" +
         std::to_string(x2) + "_" + std::to_string(y2) + "\"))\n";
}

inline std::string bus(int x1, int y1, int x2, int y2) {
  return "(bus (pts (xy " + std::to_string(x1) + " " + std::to_string(y1) + ") (xy " + std::to_string(x2) + " " +
         std::to_string(y2) + ")) (uuid \"b" + std::to_string(x1) + "\"))\n";
}

// kind: "label", "global_label" or "hierarchical_label".
inline std::string label(const std::string& kind, const std::string& text, int x, int y, const std::string& uuid) {
  const std::string shape = kind == "label" ? "" : " (shape input)";
  return "(" + kind + " \"" + text + "\"" + shape + " " + at(x, y) + " (uuid \"" + uuid + "\"))\n";
}

// A sheet with its pins (name, x, y); `extra` adds forms such as "(on_board no)".
inline std::string placed_sheet(const std::string& uuid, const std::string& name, const std::string& file,
                                const std::vector<std::pair<std::string, std::pair<int, int>>>& pins,
                                const std::string& extra = "") {
  std::string body;
  for (const auto& [pin, xy] : pins) {
    body += " (pin \"" + pin + "\" input " + at(xy.first, xy.second) + " (uuid \"" + uuid + "-" + pin + "\"))";
  }
  return sheet(uuid, name, file, extra + body);
}

inline std::string sheet_file(const std::string& uuid, const std::string& body) {
  return schematic(uuid, std::string(kDesignLibrary) + body);
}

inline DesignLimits roomy_design_limits() {
  return build_design_limits({4096, 67108864, 268435456, 4096, 268435456});
}

// `adjust`, when given, sees the inputs before the design is built from them.
inline std::expected<SchematicDesign, CoreError> build_design(
    const std::vector<FixtureFile>& files, const DesignLimits& limits = roomy_design_limits(),
    const std::function<void(DesignInputs&)>& adjust = {},
    const SchematicSourceLimits& source_limits = fixture_limits()) {
  auto built = build_schematic_bundle(make_sources(files.front().path, files), source_limits, false);
  if (!built) return std::unexpected(built.error());
  // The design views the bundle's texts: the bundle stays for the whole run.
  static std::deque<SchematicBundle> bundles;
  const SchematicBundle* bundle = &bundles.emplace_back(std::move(*built));
  auto inputs = collect_design_inputs(*bundle, 1, bundle->settings.subpart_first_id,
                                      bundle->settings.subpart_id_separator, limits);
  if (!inputs) return std::unexpected(inputs.error());
  if (adjust) adjust(*inputs);
  return build_schematic_design(std::move(*inputs));
}

// "code name kK rR | pins | occurrences of the members".
inline std::string dump_net(const SchematicDesign& design, const DesignNet& net) {
  std::string out = std::to_string(net.code) + " " + std::string(net.name) + " k" + std::to_string(net.driver_kind) + " r" +
                    std::to_string(net.driver_rank) + (net.automatic ? " auto" : "") + " |";
  for (const NetPinEndpoint& endpoint : design.pin_endpoints(net)) {
    const PinRecord& pin = design.pin(endpoint);
    out.append(" ").append(pin.reference()).append("/").append(pin.number);
  }
  out += " | o";
  for (const auto& [occurrence, subgraph] : design.members(net)) out += std::to_string(occurrence);
  return out;
}

inline std::vector<std::string> dump_nets(const SchematicDesign& design) {
  std::vector<std::string> out;
  for (const DesignNet& net : design.nets) out.push_back(dump_net(design, net));
  return out;
}

}  // namespace sarvel::testing
