// Times the compiled graph rows that need no design: a root placing one
// sheet 1,000 times, the sheet holding 100 resistors, a bus and a bus entry,
// so 100,000 component occurrences with their links. Then validates the
// graph, counts and writes it as JSON and hashes the bytes.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/compiled_schematic_graph/producer/occurrence_rows.h"
#include "core/compiled_schematic_graph/validation.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/sha256.h"
#include "native/compiled_graph_json.h"
#include "native/stage_limits.h"

namespace {

constexpr int kSheets = 1000;
constexpr int kSymbolsPerSheet = 100;

// The group letter keeps ids with the same n apart: the root uses r, the placements a, the child
// sheet c and its symbols s. n is zero-padded to twelve digits, so uuid_of('a', 7) gives
// a0000000-0000-4000-8000-000000000007. That is 36 characters and a terminator, which fits the
// 40-byte buffer while n has at most twelve digits.
std::string uuid_of(char group, long n) {
  char text[40];
  std::snprintf(text, sizeof text, "%c0000000-0000-4000-8000-%012ld", group, n);
  return text;
}

std::string root_file() {
  std::string text = "(vodur_sch (version 40000001) (generator \"bench\") (uuid \"" + uuid_of('r', 0) + "\")\n";
  for (int i = 0; i < kSheets; ++i) {
    text += "  (sheet (at " + std::to_string(i) + " 0) (size 10 10) (uuid \"" + uuid_of('a', i) +
            "\") (property \"Sheetname\" \"S" + std::to_string(i) + "\") (property \"Sheetfile\" \"amp.vodur_sch\"))\n";
  }
  return text + ")\n";
}

// The bus runs from (0, 0) to (10, 0) and the entry starts at (2, 0), so it sits on the bus. The
// resistors lie at y 50, clear of both. The root names this one text in each of its sheets, so the
// same references and symbol ids come back under each placement.
std::string sheet_file() {
  std::string text = "(vodur_sch (version 40000001) (generator \"bench\") (uuid \"" + uuid_of('c', 0) +
                     "\")\n  (lib_symbols (symbol \"Device:R\" (property \"Reference\" \"R\")\n"
                     "    (symbol \"R_1_1\" (pin passive line (at 0 3.81 270) (length 1.27) (name \"~\") (number \"1\")))))\n"
                     "  (bus (pts (xy 0 0) (xy 10 0)) (uuid \"bus\"))\n"
                     "  (bus_entry (at 2 0) (size 2.54 2.54) (uuid \"entry\"))\n";
  for (int k = 0; k < kSymbolsPerSheet; ++k) {
    // Ids count from 0 and references from 1: k = 0 gives R1 at x 0, k = 99 gives R100 at x 99.
    text += "  (symbol (lib_id \"Device:R\") (at " + std::to_string(k) + " 50 0) (unit 1) (uuid \"" + uuid_of('s', k) +
            "\") (property \"Reference\" \"R" + std::to_string(k + 1) + "\"))\n";
  }
  return text + ")\n";
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  const sarvel::StageLimits limits = sarvel::build_stage_limits({4096, 67108864, 268435456, 4096, 268435456}, false);
  sarvel::SourceBundle sources;
  sources.root_schematic_path = "top.vodur_sch";
  sources.max_path_bytes = 4096;
  // The binding copies each pair out of the constant initializer list, which is what makes text
  // movable here. Its size has to be added before the move, since the string's content is
  // unspecified afterwards.
  for (auto [path, text] : {std::pair{"top.vodur_sch", root_file()}, std::pair{"amp.vodur_sch", sheet_file()}}) {
    sources.total_bytes += text.size();
    sources.entries.emplace(path, sarvel::SourceEntry{path, std::move(text), sarvel::SourceKind::Schematic});
  }
  // Both sheet texts exist by now, so generating them is not part of the bundle time.
  auto start = std::chrono::steady_clock::now();
  auto bundle = sarvel::build_schematic_bundle(sources, limits.schematic_source);
  if (!bundle) {
    std::printf("bundle failed: %s\n", bundle.error().display().c_str());
    return 1;
  }
  std::printf("bundle: %.3f s, %zu occurrences\n", seconds_since(start), bundle->occurrences.size());

  start = std::chrono::steady_clock::now();
  auto producer = sarvel::start_graph_producer(*bundle, limits.compiled_graph);
  if (!producer) return 1;
  // The occurrences go in by bundle order, each with its one-based position. The rows gather in
  // the producer across calls, and the first error ends the run, so a partly filled graph is never
  // measured.
  for (std::size_t k = 0; k < bundle->occurrences.size(); ++k) {
    if (auto r = sarvel::produce_occurrence_rows(*producer, bundle->occurrences[k], k + 1); !r) {
      std::printf("rows failed: %s\n", r.error().display().c_str());
      return 1;
    }
  }
  // A reference into the producer, not a copy, so the producer must stay alive through validation
  // and writing.
  const sarvel::CompiledSchematicGraph& graph = producer->graph;
  std::printf("rows: %.3f s, %zu components, %zu links, %llu retained bytes\n", seconds_since(start),
              graph.component_occurrences.size(), graph.graphical_artifact_links.size(),
              static_cast<unsigned long long>(producer->budget.used));

  start = std::chrono::steady_clock::now();
  auto valid = sarvel::validate_compiled_graph(graph);
  // The text from display() is a temporary that lives until the end of this statement, long enough
  // for printf to read its pointer. A graph that fails validation is still written and hashed; the
  // failure only shows in the exit status.
  std::printf("validation: %.3f s, %s\n", seconds_since(start), valid ? "ok" : valid.error().display().c_str());

  // As the result writer does it: counted, then written into a text of that size.
  start = std::chrono::steady_clock::now();
  sarvel::CountingSink count;
  sarvel::write_compiled_graph_object(count, graph);
  std::printf("json count: %.3f s, %llu bytes\n", seconds_since(start), static_cast<unsigned long long>(count.size()));
  // The clock starts before the reserve, so the json time includes allocating the text. The
  // reserve relies on both passes running the same writer over the same unchanged graph.
  start = std::chrono::steady_clock::now();
  std::string bytes;
  bytes.reserve(count.size());
  sarvel::StringSink sink(bytes);
  sarvel::write_compiled_graph_object(sink, graph);
  std::printf("json: %.3f s, %zu bytes\n", seconds_since(start), bytes.size());

  start = std::chrono::steady_clock::now();
  // The hex encoding is timed along with the hash. Just the first 16 digits, 8 bytes of the
  // digest, are printed; differing prefixes from two runs mean that their JSON differed.
  const std::string digest = sarvel::encode_hex_lower(sarvel::sha256(bytes));
  std::printf("sha-256 of the json: %.3f s (%s)\n", seconds_since(start), digest.substr(0, 16).c_str());

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB, hence the division by 1024. It is the high-water mark of the
  // whole process, including sheet generation and the bundle, not of the last stage.
  std::printf("peak resident memory: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  return valid ? 0 : 1;
}
