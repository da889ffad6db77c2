// A root sheet that places one child sheet twice, with power symbols, a
// PWR_FLAG, buses and resistors, for the graph producer tests; and the
// producer run over every occurrence of it.
#pragma once

#include <expected>
#include <string>

#include "core/compiled_schematic_graph/producer/occurrence_rows.h"
#include "core/schematic_bundle/bundle_fixture.h"
#include "native/stage_limits.h"

namespace sarvel::reused_sheet {

// Supplies a small in-memory project and runs the graph producer over it. The root text places the
// child text through two sheet symbols, sources() files both under paths together with a project
// file, and produce() starts one producer and feeds it the bundle's occurrences in turn. A test
// makes a SchematicBundle from the sources itself before calling produce(), which takes the bundle
// and not the texts. The uuids R, S1 and S2 here are spelled out again in the instance paths of
// kAmp, so they must change together.
inline const char* const kRoot = R"((vodur_sch (version 40000001) (generator "test")
  (uuid "R")
  (lib_symbols
    (symbol "power:GND" (power) (property "Reference" "#PWR")
      (symbol "GND_1_1" (pin power_in line (at 0 0 270) (length 0) (name "GND") (number "1"))))
    (symbol "power:PWR_FLAG" (power) (property "Reference" "#FLG")
      (symbol "PWR_FLAG_1_1" (pin power_out line (at 0 0 90) (length 0) (name "pwr") (number "1"))))
    (symbol "Custom:VCC" (power) (property "Reference" "P")
      (symbol "VCC_1_1" (pin power_in line (at 0 0 90) (length 0) (name "VCC") (number "1")))))
  (sheet (at 10 10) (size 20 20) (uuid "S1") (property "Sheetname" "Amp A") (property "Sheetfile" "sub/amp.vodur_sch"))
  (sheet (at 40 10) (size 20 20) (uuid "S2") (property "Sheetname" "Amp B") (property "Sheetfile" "sub/amp.vodur_sch"))
  (bus (pts (xy 0 0) (xy 10 0)) (uuid "b1"))
  (bus (pts (xy 0 5) (xy 10 5)))
  (bus_entry (at 2 0) (size 2.54 2.54) (uuid "be1"))
  (symbol (lib_id "power:GND") (at 50 70 0) (unit 1) (uuid "g1") (property "Reference" "G1"))
  (symbol (lib_id "power:PWR_FLAG") (at 50 80 0) (unit 1) (uuid "f1") (property "Reference" "FLG1"))
  (symbol (lib_id "Other:VCC") (lib_name "Custom:VCC") (at 50 90 0) (unit 1) (uuid "v1") (property "Reference" "V1"))
)
)";

// The first resistor's own reference is "R?" with unit 3, while its instances give R1 with unit 3
// under /R/S1 and R2 with unit 0 under /R/S2. The second has neither uuid nor instances, and the
// third has a "#" reference although its library symbol is not marked as power.
inline const char* const kAmp = R"((vodur_sch (version 40000001) (generator "test")
  (uuid "A")
  (lib_symbols
    (symbol "Device:R" (property "Reference" "R")
      (symbol "R_1_1" (pin passive line (at 0 3.81 270) (length 1.27) (name "~") (number "1")))))
  (symbol (lib_id "Device:R") (at 50 50 90) (unit 3) (convert 2) (uuid "r1")
    (property "Reference" "R?")
    (instances (project "demo" (path "/R/S1" (reference "R1") (unit 3)) (path "/R/S2" (reference "R2") (unit 0)))))
  (symbol (lib_id "Device:R") (at 60 50 90) (unit 1) (property "Reference" "R9"))
  (symbol (lib_id "Device:R") (at 70 50 90) (unit 1) (uuid "r3") (property "Reference" "#R3"))
)
)";

// The child's key is the root's folder joined with the Sheetfile text: "proj/" and
// "sub/amp.vodur_sch" give "proj/sub/amp.vodur_sch".
inline SourceBundle sources() {
  return testing::make_sources("proj/demo.vodur_sch",
                               {{"proj/demo.vodur_sch", kRoot},
                                {"proj/sub/amp.vodur_sch", kAmp},
                                {"proj/demo.vodur_pro", R"({"meta": {"filename": "demo.vodur_pro"}})", SourceKind::Project}},
                               "proj/demo.vodur_pro");
}

inline CompiledGraphLimits limits() {
  return build_stage_limits({4096, 67108864, 268435456, 4096, 268435456}, false).compiled_graph;
}

// A failed start is returned as it is, with its error. A bundle without occurrences gives back the
// producer just as it was started.
inline std::expected<GraphProducer, CoreError> produce(const SchematicBundle& bundle, const CompiledGraphLimits& l) {
  auto p = start_graph_producer(bundle, l);
  if (!p) return p;
  // One producer takes the rows of all occurrences, in bundle order.
  for (std::size_t k = 0; k < bundle.occurrences.size(); ++k) {
    // The position passed counts from 1, so three occurrences get 1, 2 and 3. The first failure
    // ends the run, and the rows made so far are dropped with the producer.
    if (auto r = produce_occurrence_rows(*p, bundle.occurrences[k], k + 1); !r) return std::unexpected(r.error());
  }
  return p;
}

}  // namespace sarvel::reused_sheet
