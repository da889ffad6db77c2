// Times the schematic bundle on a generated hierarchy near the fixed limits:
// a root placing sheet A many times, A placing B, B placing C, so that one
// reused leaf sheet has about 245,000 occurrences, and its placed symbol
// carries one instance per occurrence. Then resolves every occurrence's
// symbols and places their pins. Run once with exact instance paths and once
// with paths written under another root, which sends every lookup through
// the suffix match.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_bundle_indexes/occurrence_definitions.h"
#include "native/stage_limits.h"

namespace {

// The product 50 * 50 * 98 = 245,000 is the number of leaf occurrences. The calls of sheet_file
// and the loops of leaf_file use the same three constants, which keeps the instance paths in step
// with the placed sheets.
constexpr int kSheetsInRoot = 50;
constexpr int kSheetsInA = 50;
constexpr int kSheetsInB = 98;

// Pads n with zeros to twelve digits: uuid_of('b', 7) gives b0000000-0000-4000-8000-000000000007,
// 36 characters in a buffer of 40. Equal arguments give equal text, which lets leaf_file rebuild
// the uuids that sheet_file wrote.
std::string uuid_of(char group, long n) {
  char text[40];
  std::snprintf(text, sizeof text, "%c0000000-0000-4000-8000-%012ld", group, n);
  return text;
}

// The pin IN pairs with the hierarchical label IN that sheet_file and leaf_file write into the
// child, so the name must agree in all three.
std::string sheet_form(const std::string& uuid, int n, const char* file) {
  return "  (sheet (at " + std::to_string(n) + " 0) (size 10 10) (uuid \"" + uuid + "\")\n" +
         "    (property \"Sheetname\" \"S" + std::to_string(n) + "\")\n" + "    (property \"Sheetfile\" \"" + file +
         "\")\n    (pin \"IN\" input (at " + std::to_string(n) + " 5 180) (uuid \"" + uuid + "-p\")))\n";
}

// own_uuid belongs to the file itself, while group is the letter of the sheets placed in it; the
// instance paths below the root are made of the latter.
std::string sheet_file(const std::string& own_uuid, char group, int count, const char* child) {
  std::string text = "(vodur_sch (version 40000001) (generator \"bench\") (uuid \"" + own_uuid + "\")\n";
  for (int i = 0; i < count; ++i) text += sheet_form(uuid_of(group, i), i, child);
  text += "  (hierarchical_label \"IN\" (shape input) (at 0 0 0) (uuid \"" + own_uuid + "-l\"))\n)\n";
  return text;
}

// The wire starts on pin 1: the symbol sits at y 50 and the pin offset of 3.81 points up, which
// gives 50 - 3.81 = 46.19. Its other end, at y 40, meets the label IN. Moving the symbol means
// moving the wire too.
std::string leaf_file(const std::string& root_prefix) {
  std::string text =
      "(vodur_sch (version 40000001) (generator \"bench\") (uuid \"c0000000-0000-4000-8000-000000000000\")\n"
      "  (lib_symbols\n"
      "    (symbol \"Device:R\" (property \"Reference\" \"R\")\n"
      "      (symbol \"R_1_1\"\n"
      "        (pin passive line (at 0 3.81 270) (length 1.27) (name \"~\") (number \"1\"))\n"
      "        (pin passive line (at 0 -3.81 90) (length 1.27) (name \"~\") (number \"2\")))))\n"
      "  (wire (pts (xy 100 46.19) (xy 100 40)) (uuid \"w1\"))\n"
      "  (hierarchical_label \"IN\" (shape input) (at 100 40 0) (uuid \"l1\"))\n"
      "  (symbol (lib_id \"Device:R\") (at 100 50 0) (unit 1) (uuid \"s1\")\n"
      "    (property \"Reference\" \"R\") (property \"Value\" \"1k\")\n"
      "    (pin \"1\" (uuid \"p1\")) (pin \"2\" (uuid \"p2\"))\n"
      "    (instances (project \"bench\"\n";
  // Runs on across the three loops, so that no two paths share a reference: the first path gets
  // R1, the last R245000.
  long n = 0;
  for (int i = 0; i < kSheetsInRoot; ++i) {
    for (int j = 0; j < kSheetsInA; ++j) {
      for (int k = 0; k < kSheetsInB; ++k) {
        text += "      (path \"" + root_prefix + "/" + uuid_of('a', i) + "/" + uuid_of('b', j) + "/" +
                uuid_of('c', k) + "\" (reference \"R" + std::to_string(++n) + "\") (unit 1))\n";
      }
    }
  }
  text += "    ))))\n";
  return text;
}

sarvel::SourceBundle make_sources(const std::string& root_prefix) {
  sarvel::SourceBundle sources;
  sources.root_schematic_path = "top.vodur_sch";
  sources.project_path = "bench.vodur_pro";
  auto add = [&](std::string path, std::string content, sarvel::SourceKind kind) {
    // The size is taken before the next line moves the content away.
    sources.total_bytes += content.size();
    sources.entries.emplace(path, sarvel::SourceEntry{path, std::move(content), kind});
  };
  add("top.vodur_sch", sheet_file("r0000000-0000-4000-8000-000000000000", 'a', kSheetsInRoot, "sub/a.vodur_sch"),
      sarvel::SourceKind::Schematic);
  add("sub/a.vodur_sch", sheet_file("a0000000-0000-4000-8000-ffffffffffff", 'b', kSheetsInA, "b.vodur_sch"),
      sarvel::SourceKind::Schematic);
  // Child names are relative to the file that holds them: c.vodur_sch lies beside the root, so the
  // reference from sub/ climbs one level.
  add("sub/b.vodur_sch", sheet_file("b0000000-0000-4000-8000-ffffffffffff", 'c', kSheetsInB, "../c.vodur_sch"),
      sarvel::SourceKind::Schematic);
  add("c.vodur_sch", leaf_file(root_prefix), sarvel::SourceKind::Schematic);
  add("bench.vodur_pro", "{\"schematic\": {\"subpart_first_id\": 65}}", sarvel::SourceKind::Project);
  sources.max_path_bytes = 4096;
  return sources;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns 0 if the build, the lookups and the pin placement succeed and no symbol is left
// unresolved, else 1. The sources are generated before the clock starts.
int run(const char* label, const std::string& root_prefix) {
  const sarvel::StageLimits limits =
      sarvel::build_stage_limits({4096, 67108864, 268435456, 4096, 268435456}, false);
  const sarvel::SourceBundle sources = make_sources(root_prefix);
  std::printf("%s: %llu source bytes\n", label, static_cast<unsigned long long>(sources.total_bytes));

  auto start = std::chrono::steady_clock::now();
  auto bundle = sarvel::build_schematic_bundle(sources, limits.schematic_source, true);
  const double build_seconds = seconds_since(start);
  if (!bundle) {
    std::printf("  build failed: %s\n", bundle.error().display().c_str());
    return 1;
  }
  std::printf("  build_schematic_bundle: %.3f s (parse %.3f s, walk %.3f s, finish %.3f s), %zu occurrences\n",
              build_seconds, static_cast<double>(bundle->parse_nanos) * 1e-9,
              static_cast<double>(bundle->walk_nanos) * 1e-9, static_cast<double>(bundle->finish_nanos) * 1e-9,
              bundle->occurrences.size());

  start = std::chrono::steady_clock::now();
  std::size_t symbols = 0, terminals = 0, mismatches = 0;
  for (const sarvel::HierarchyOccurrence& occurrence : bundle->occurrences) {
    auto resolved = sarvel::find_occurrence_definition(*bundle, occurrence.id, std::nullopt);
    if (!resolved) {
      std::printf("  resolution failed: %s\n", resolved.error().display().c_str());
      return 1;
    }
    symbols += resolved->size();
    for (const auto& symbol : *resolved) {
      // The placed symbol's own Reference is the bare "R", while its instances carry R1, R2 and so
      // on. A reference still equal to "R" therefore shows that no instance was applied.
      if (!symbol.instance_path || symbol.reference == "R") ++mismatches;
    }
    auto placed = sarvel::place_symbol_terminals(*bundle, occurrence.id);
    if (!placed) {
      std::printf("  terminals failed: %s\n", placed.error().display().c_str());
      return 1;
    }
    terminals += placed->size();
  }
  std::printf("  resolve + place over every occurrence: %.3f s, %zu symbol occurrences, %zu terminals, %zu unresolved\n",
              seconds_since(start), symbols, terminals, mismatches);
  return mismatches == 0 ? 0 : 1;
}

}  // namespace

int main() {
  // This prefix repeats the uuid that make_sources gives the root file, so the paths in the leaf
  // match from their first element.
  int status = run("exact instance paths", "/r0000000-0000-4000-8000-000000000000");
  // No generated file has this uuid, so a path agrees with the hierarchy just in its three sheet
  // elements. The |= runs this case even after a failure and keeps the earlier status.
  status |= run("paths under another root (suffix match)", "/z0000000-0000-4000-8000-000000000000");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux reports ru_maxrss in KiB. The peak belongs to the whole process and so covers both runs.
  std::printf("peak resident memory: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  return status;
}
