// Failures of the schematic bundle stage as the host sees them: the error
// envelope on standard error, nothing on standard output, exit status 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/pipeline/bundle_fixture.h"
#include "support/run_engine.h"

namespace sarvel {
namespace {

// A source of the request: `path` and `text` are written to disk, and `kind` goes into the
// manifest as it stands, so a case can label a file as it likes.
struct File {
  std::string path;
  std::string text;
  std::string kind;
};

// Writes `files` into a fresh bundle root and builds the design-facts request
// that lists them, with top.vodur_sch as root and demo.vodur_pro as project
// when such a file is given.
std::string request_for(const testing::TempBundle& bundle, const std::vector<File>& files,
                        unsigned max_path_bytes = 4096) {
  // Two lists grow side by side, and the position in `files` serves as the slot number in both,
  // which ties a manifest source to its file slot.
  std::string slots, sources;
  bool has_project = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    bundle.write(files[i].path, files[i].text);
    const std::string n = std::to_string(i);
    if (i != 0) {
      slots += ",";
      sources += ",";
    }
    // Paths go into the JSON unescaped, so the cases must use paths without quotes or backslashes.
    // The bundle root comes from the system and is escaped below.
    slots += "{\"path\":\"" + files[i].path + "\",\"slot\":" + n + "}";
    // The byte count is taken from the same text that was just written, so the manifest agrees
    // with the file on disk.
    sources += "{\"kind\":\"" + files[i].kind + "\",\"path\":\"" + files[i].path + "\",\"slot\":" + n +
               ",\"source_bytes\":\"" + std::to_string(files[i].text.size()) + "\"}";
    // The manifest gets a project path only if a file has exactly this path; its `kind` plays no
    // part in the choice.
    has_project = has_project || files[i].path == "demo.vodur_pro";
  }
  return "{\"bundle_root\":\"" + testing::json_escape(bundle.path()) + "\",\"file_slots\":[" + slots +
         "],\"limits\":{\"max_output_bytes\":\"16777216\",\"max_path_bytes\":" + std::to_string(max_path_bytes) +
         ",\"max_source_bytes\":\"1048576\",\"max_sources\":64,\"max_total_source_bytes\":\"16777216\"},"
         "\"manifest\":{" +
         (has_project ? "\"project_path\":\"demo.vodur_pro\"," : "") +
         "\"root_schematic_path\":\"top.vodur_sch\",\"schema\":\"sarvel.source_bundle_manifest.a0\",\"sources\":[" +
         sources +
         "],\"type\":\"sarvel.source_bundle_manifest\",\"version\":\"a0\"},"
         "\"netlist\":{\"date\":\"2026-12-15\",\"source_path\":\"top.vodur_sch\",\"tool\":\"test\"},"
         "\"type\":\"sarvel.native.design_facts.request\",\"version\":\"a0\"}";
}

// The uuid matters to the callers because it becomes part of the occurrence path of the placed
// sheet, which is how one case makes that path too long.
std::string sheet(const std::string& uuid, const std::string& file) {
  return "(sheet (at 0 0) (size 10 10) (uuid \"" + uuid + "\") (property \"Sheetname\" \"N\") (property \"Sheetfile\" \"" +
         file + "\"))";
}

std::string schematic(const std::string& uuid, const std::string& body = "") {
  return "(vodur_sch (version 40000001) (uuid \"" + uuid + "\") " + body + ")\n";
}

// Each case runs the engine on a bundle of its own and compares the whole error output, so any
// extra line would fail it as well.
TEST(SchematicBundleEndToEnd, FailuresReachTheHostAsEnvelopes) {
  struct Case {
    const char* name;
    std::vector<File> files;
    unsigned max_path_bytes;
    std::string kind;
    std::string message;
  };
  // Sheet files are resolved from the folder of the schematic naming them, so "../top.vodur_sch"
  // in `sub` leads back to the root and closes the cycle. `notes.txt` is listed in the manifest,
  // so it fails for its kind and not as missing. The uuid of 70 characters alone exceeds the limit
  // of 64, while the file paths stay well below it. Only that case has the envelope kind
  // `resource_limit`.
  const std::vector<Case> cases = {
      {"a sheet cycle",
       {{"top.vodur_sch", schematic("R", sheet("S", "sub/child.vodur_sch")), "schematic"},
        {"sub/child.vodur_sch", schematic("C", sheet("T", "../top.vodur_sch")), "schematic"}},
       4096, "core", "HierarchyCycle in top.vodur_sch: schematic hierarchy contains a source cycle"},
      {"a missing sheet file",
       {{"top.vodur_sch", schematic("R", sheet("S", "gone.vodur_sch")), "schematic"}},
       4096, "core", "MissingSource in gone.vodur_sch: referenced schematic is absent from the source bundle"},
      {"a sheet naming another kind of source",
       {{"top.vodur_sch", schematic("R", sheet("S", "notes.txt")), "schematic"},
        {"notes.txt", "hello", "other"}},
       4096, "core", "Kind in notes.txt: referenced sheet source is not classified as schematic"},
      {"an occurrence path over max_path_bytes",
       {{"top.vodur_sch", schematic("R", sheet(std::string(70, 'u'), "c.vodur_sch")), "schematic"},
        {"c.vodur_sch", schematic("C"), "schematic"}},
       64, "resource_limit", "ResourceLimit in c.vodur_sch: schematic occurrence path exceeds max_path_bytes"},
      {"a schematic that does not parse",
       {{"top.vodur_sch", "(symbol_lib)", "schematic"}},
       4096, "core", "Schematic in top.vodur_sch: schematic source must contain exactly one vodur_sch root"},
      {"a project whose schematic member is not an object",
       {{"top.vodur_sch", schematic("R"), "schematic"}, {"demo.vodur_pro", "{\"schematic\": 5}", "project"}},
       4096, "core", "Project in demo.vodur_pro: project schematic settings container must be a JSON object"},
      {"a fractional project setting",
       {{"top.vodur_sch", schematic("R"), "schematic"},
        {"demo.vodur_pro", "{\"schematic\": {\"subpart_first_id\": 65.0}}", "project"}},
       4096, "core", "Project in demo.vodur_pro: schematic.subpart_first_id must be an integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempBundle bundle;
    const auto run = testing::run_engine({"design-facts"}, request_for(bundle, c.files, c.max_path_bytes));
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_EQ(run.stderr_text, testing::envelope_line(c.kind, c.message));
    EXPECT_EQ(run.status, 1);
  }
}

// The keys a library name implies are charged against each schematic's own
// limit (16 MiB under these request limits): a name of K colons charges K +
// K(K-1)/2 bytes, 16,776,528 for 5,792 colons and 16,782,321 for 5,793.
TEST(SchematicBundleEndToEnd, LibraryKeyBytesAreChargedPerSchematic) {
  // The name consists of colons only, so the number of colons alone sets how many key bytes are
  // charged.
  const auto library = [](std::size_t colons) {
    return "(lib_symbols (symbol \"" + std::string(colons, ':') + "\" (property \"Reference\" \"U\")))";
  };
  struct Case {
    const char* name;
    std::size_t top_colons;
    std::size_t other_colons;
    std::string error;
  };
  // At 5,792 colons a schematic stays 688 bytes below the limit of 16,777,216. Two of them charge
  // 33,553,056 bytes together, so the first case passes only because each has its own limit. One
  // more colon adds 5,793 bytes and goes 5,105 over. No sheet places the second schematic, yet it
  // is charged too.
  const std::vector<Case> cases = {
      {"two schematics each just within", 5'792, 5'792, ""},
      {"the second one byte over", 5'792, 5'793,
       testing::envelope_line("resource_limit", "ResourceLimit in other.vodur_sch: library lookup key bytes exceed their limit")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempBundle bundle;
    const std::vector<File> files = {{"top.vodur_sch", schematic("R", library(c.top_colons)), "schematic"},
                                     {"other.vodur_sch", schematic("O", library(c.other_colons)), "schematic"}};
    const auto run = testing::run_engine({"design-facts"}, request_for(bundle, files));
    // For the case that passes, the expected text is empty, so the engine must write nothing to
    // standard error.
    EXPECT_EQ(run.stderr_text, c.error);
    EXPECT_EQ(run.status, c.error.empty() ? 0 : 1);
  }
}

}  // namespace
}  // namespace sarvel
