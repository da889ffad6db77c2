// End to end: bundles and project files with each fault of source intake
// fail with the exact error envelope.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/pipeline/bundle_fixture.h"
#include "support/run_engine.h"

namespace sarvel {
namespace {

using testing::envelope_line;
using testing::run_engine;
using testing::TempBundle;

// Escapes only quotation marks and backslashes, which is enough for the paths used here: a\b
// becomes "a\\b". A control character would pass through raw and make the JSON invalid.
std::string quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// One file on disk, its file slot and its manifest source.
struct File {
  // Written to the manifest as given, with no check against the file name, so a case can pair
  // root.vodur_sch with "other".
  std::string kind;
  std::string disk_path;                                 // relative to the bundle root, also the slot path
  std::string content;
  std::optional<std::string> manifest_path = std::nullopt;  // default: disk_path
  std::optional<unsigned> manifest_slot = std::nullopt;     // default: its own slot
  // Kept as text because the manifest carries the count as a quoted decimal.
  std::optional<std::string> source_bytes = std::nullopt;   // default: the content length
};

// With root_file() as its only file and everything else at its default, this describes a bundle
// whose root is present; each case departs from there.
struct Bundle {
  // A file's position in this vector is its slot number.
  std::vector<File> files;
  std::string root_path = "root.vodur_sch";
  // Unset leaves the key out of the manifest, while an empty string writes an empty path; the two
  // are different cases.
  std::optional<std::string> project_path;
  // Manifest sources with no file of their own: (kind, path, slot).
  std::vector<File> extra_sources;
  // Empties the file_slots array only; the manifest sources are still listed.
  bool omit_slots = false;
  unsigned max_sources = 64;
  std::string max_source_bytes = "67108864";
};

// `slot` is only the fallback for manifest_slot. The byte count falls back to the real content
// size, so a case states it only to make it wrong.
std::string source_json(const File& f, unsigned slot) {
  return "{\"kind\":" + quote(f.kind) + ",\"path\":" + quote(f.manifest_path.value_or(f.disk_path)) +
         ",\"slot\":" + std::to_string(f.manifest_slot.value_or(slot)) +
         ",\"source_bytes\":" + quote(f.source_bytes.value_or(std::to_string(f.content.size()))) + "}";
}

// Also writes the files to disk, so the request is good only while `dir` exists; callers keep it
// in scope until the engine has run. The keys are in alphabetical order at each level, and
// run_cases relies on where type and version stand.
std::string request_for(const TempBundle& dir, const Bundle& b) {
  std::string slots, sources;
  for (unsigned i = 0; i < b.files.size(); ++i) {
    const File& f = b.files[i];
    dir.write(f.disk_path, f.content);
    if (!slots.empty()) slots += ",";
    slots += "{\"path\":" + quote(f.disk_path) + ",\"slot\":" + std::to_string(i) + "}";
    if (!sources.empty()) sources += ",";
    sources += source_json(f, i);
  }
  // These get no file and no file_slots entry, which is how a manifest comes to list more sources
  // than there are slots.
  for (const File& f : b.extra_sources) {
    if (!sources.empty()) sources += ",";
    sources += source_json(f, 0);
  }
  if (b.omit_slots) slots.clear();
  std::string manifest = "{";
  if (b.project_path) manifest += "\"project_path\":" + quote(*b.project_path) + ",";
  manifest += "\"root_schematic_path\":" + quote(b.root_path) +
              ",\"schema\":\"sarvel.source_bundle_manifest.a0\",\"sources\":[" + sources +
              "],\"type\":\"sarvel.source_bundle_manifest\",\"version\":\"a0\"}";
  return "{\"bundle_root\":" + quote(dir.path()) + ",\"file_slots\":[" + slots +
         "],\"limits\":{\"max_output_bytes\":\"268435456\",\"max_path_bytes\":4096,\"max_source_bytes\":" +
         quote(b.max_source_bytes) + ",\"max_sources\":" + std::to_string(b.max_sources) +
         ",\"max_total_source_bytes\":\"268435456\"},\"manifest\":" + manifest +
         ",\"netlist\":{\"date\":\"d\",\"source_path\":\"s\",\"tool\":\"t\"},"
         "\"type\":\"sarvel.native.design_facts.request\",\"version\":\"a0\"}";
}

// Only its length reaches the request, so the line feed never has to pass through quote.
const std::string kRootText = "(vodur_sch (version 40000001) (uuid \"R\"))\n";

// The path equals the default Bundle::root_path; change both together.
File root_file() { return File{"schematic", "root.vodur_sch", kRootText}; }
// Adds the file only. The manifest names it as the project once the caller sets
// Bundle::project_path.
File project_file(std::string content) { return File{"project", "demo.vodur_pro", std::move(content)}; }

struct Case {
  const char* name;
  Bundle bundle;
  std::string kind;
  // The whole message, with its code and path prefix, since it is compared for equality.
  std::string message;
  // The a1 snapshot digest refuses slot mismatches of its own before the bundle is built.
  bool a0_only = false;
};

// Runs each case under both commands on the same files, deriving the a1 request from a fresh copy
// of the a0 text. A fault must give exactly the expected envelope, an empty stdout and status 1.
void run_cases(std::vector<Case>& cases) {
  for (Case& c : cases) {
    TempBundle dir;
    std::string request = request_for(dir, c.bundle);
    for (const char* command : {"design-facts", "design-facts-a1"}) {
      if (c.a0_only && std::string_view(command) == "design-facts-a1") continue;
      std::string text = request;
      if (std::string_view(command) == "design-facts-a1") {
        // The manifest has a version "a0" of its own earlier in the text, so the search runs from
        // the end to reach the request's. 14 is the length of the replaced text.
        text.replace(text.rfind("\"version\":\"a0\""), 14,
                     "\"version\":\"a1\"");
        // A replace of length 0 inserts. The key lands just before type, which keeps the
        // alphabetical order, and searching for the full type value avoids the manifest's own type
        // key.
        text.replace(text.find(",\"type\":\"sarvel.native.design_facts.request\""), 0,
                     ",\"resource_profile\":\"design-facts-bounded-a1\"");
      }
      auto run = run_engine({command}, text);
      EXPECT_EQ(run.stderr_text, envelope_line(c.kind, c.message)) << c.name << " (" << command << ")";
      EXPECT_EQ(run.stdout_text, "") << c.name;
      EXPECT_EQ(run.status, 1) << c.name;
    }
  }
}

// Messages about a path's form quote it as given, such as a/../../root.vodur_sch; later checks
// quote the normalised path, so a\b.vodur_sch is reported as a/b.vodur_sch.
TEST(SourceIntakeEndToEnd, BundleFaults) {
  std::vector<Case> cases;
  auto add = [&](const char* name, Bundle b, std::string kind, std::string message, bool a0_only = false) {
    cases.push_back(Case{name, std::move(b), std::move(kind), std::move(message), a0_only});
  };
  {
    Bundle b;
    b.omit_slots = true;
    add("no sources", b, "resource_limit", "ResourceLimit: source count is outside the configured bundle limit");
  }
  {
    Bundle b;
    b.files = {root_file()};
    // Two sources against one slot and a limit of 1: both counts are off, and the source limit is
    // the one reported. The next case has the same files under the default limit and so reaches
    // the slot count.
    b.extra_sources = {File{"other", "x", "", std::nullopt, 0u, "0"}};
    b.max_sources = 1;
    add("more sources than max_sources", b, "resource_limit",
        "ResourceLimit: source count is outside the configured bundle limit", true);
  }
  {
    Bundle b;
    b.files = {root_file()};
    b.extra_sources = {File{"other", "x", "", std::nullopt, 0u, "0"}};
    add("fewer slots than sources", b, "core",
        "Slot: the byte-slot count must exactly equal the source descriptor count", true);
  }
  {
    Bundle b;
    b.files = {root_file()};
    // The first .. cancels a, the second climbs above the root.
    b.root_path = "a/../../root.vodur_sch";
    add("root escapes", b, "core", "Path in a/../../root.vodur_sch: source path escapes the bundle root");
  }
  {
    Bundle b;
    b.files = {root_file(), File{"other", "x.txt", "x", std::string(".\\")}};
    add("source resolves to the root", b, "core", "Path in .\\: source path resolves to the bundle root");
  }
  {
    Bundle b;
    b.files = {root_file(), File{"other", "x.txt", "x", std::string("C:x.txt")}};
    add("drive path", b, "core", "Path in C:x.txt: source paths must be relative portable paths");
  }
  {
    Bundle b;
    b.files = {root_file()};
    b.project_path = "";
    add("empty project path", b, "core",
        "Path in : source path is empty, contains NUL, or exceeds max_path_bytes");
  }
  {
    Bundle b;
    b.files = {root_file(), File{"worksheet", "page.vodur_wks.bak", "w"}};
    add("file name of the wrong kind", b, "core",
        "Kind in page.vodur_wks.bak: source kind does not match its VoDur filename");
  }
  {
    Bundle b;
    // Both sources claim slot 0. There are still two slots for two sources, so the count check
    // passes and the uniqueness check reports the second claimant.
    b.files = {root_file(), File{"other", "x.txt", "x", std::nullopt, 0u}};
    add("shared slot", b, "core", "Slot in x.txt: source slots must be unique and in range", true);
  }
  {
    Bundle b;
    b.files = {root_file(), File{"other", "x.txt", "xyz", std::nullopt, std::nullopt, "4"}};
    add("declared byte count", b, "core", "Contract in x.txt: source_bytes does not match its byte slot");
  }
  {
    Bundle b;
    // The last two manifest paths differ only in their separator. On disk the second is
    // a_b.vodur_sch, so that one file does not overwrite the other.
    b.files = {root_file(), File{"schematic", "a/b.vodur_sch", "1"},
               File{"schematic", "a_b.vodur_sch", "2", std::string("a\\b.vodur_sch")}};
    add("duplicate normalised path", b, "core", "Path in a/b.vodur_sch: normalized source paths must be unique");
  }
  {
    Bundle b;
    // The kind "other" gets past the file name check even for a .vodur_sch name; the fault appears
    // when the root entry is looked up.
    b.files = {File{"other", "root.vodur_sch", kRootText}};
    add("root of the wrong kind", b, "core", "Kind in root.vodur_sch: manifest entry path has the wrong source kind");
  }
  {
    Bundle b;
    b.files = {root_file()};
    b.root_path = "./sub/../missing.vodur_sch";
    add("root absent", b, "core",
        "MissingSource in missing.vodur_sch: manifest entry path is absent from the source inventory");
  }
  {
    Bundle b;
    b.files = {root_file()};
    b.project_path = "demo.vodur_pro";
    add("project absent", b, "core",
        "MissingSource in demo.vodur_pro: manifest entry path is absent from the source inventory");
  }
  {
    Bundle b;
    b.files = {root_file(), File{"other", "demo.vodur_pro", "{}"}};
    b.project_path = "demo.vodur_pro";
    add("project of the wrong kind", b, "core",
        "Kind in demo.vodur_pro: manifest entry path has the wrong source kind");
  }
  run_cases(cases);
}

TEST(SourceIntakeEndToEnd, ProjectFileFaults) {
  std::vector<Case> cases;
  const std::string at = "Project in demo.vodur_pro: ";
  // Line and column count from 1, the UTF-8 byte offset from 0: in the last row ten bytes precede
  // \xC3, hence byte 10. That row has its own prefix because the encoding fault is reported under
  // Utf8, not Project. The no-break space is valid UTF-8 but not JSON whitespace.
  const std::pair<std::string, std::string> contents[] = {
      {"[]", at + "VoDur project JSON root must be an object"},
      {"\xEF\xBB\xBF{}", at + "VoDur project JSON root must be an object"},
      {"{\n  \"a\":", at + "invalid VoDur project JSON: EOF while parsing a value at line 2 column 7"},
      {"{} x", at + "invalid trailing VoDur project JSON: trailing characters at line 1 column 4"},
      {"\xC2\xA0{}", at + "invalid VoDur project JSON: expected value at line 1 column 1"},
      {"{\"name\": \"\xC3\x28\"}", "Utf8 in demo.vodur_pro: source is not UTF-8 at byte 10"},
  };
  for (const auto& [content, message] : contents) {
    Bundle b;
    b.files = {root_file(), project_file(content)};
    b.project_path = "demo.vodur_pro";
    cases.push_back(Case{"project content", b, "core", message});
  }
  // A project file that is not the manifest's project is checked all the same.
  Bundle stray;
  // project_path stays unset here, so the file is reached only through the source list.
  stray.files = {root_file(), File{"project", "old/stray.vodur_pro", "[1]"}};
  cases.push_back(Case{"stray project", stray, "core",
                       "Project in old/stray.vodur_pro: VoDur project JSON root must be an object"});
  run_cases(cases);
}

TEST(SourceIntakeEndToEnd, NetlistProjectReadKeepsItsNodeLimit) {
  // 250,001 nodes and more pass the schematic settings read (8,000,000) but
  // not the netlist's read of the same file (250,000).
  std::string content = "{\"text_variables\": {}, \"n\": [";
  // 250,000 elements here and one more below make 250,001, so the array's elements alone pass the
  // limit, however the enclosing values are counted. The last is added separately because JSON
  // allows no trailing comma.
  for (int i = 0; i < 250000; ++i) content += "1,";
  content += "1]}";
  std::vector<Case> cases;
  Bundle b;
  b.files = {root_file(), project_file(content)};
  b.project_path = "demo.vodur_pro";
  cases.push_back(Case{"netlist nodes", b, "core", "project project JSON nodes exceed configured limit"});
  run_cases(cases);
}

}  // namespace
}  // namespace sarvel

namespace sarvel {
namespace {

// Deep projects pass the bundle's check, which accepts any depth without
// recursing, and are refused by the project readers: past 256 levels by the
// pre-scan, from 128 levels by the JSON reader. Which project read reports it
// first (schematic settings or netlist) is not pinned here.
TEST(SourceIntakeEndToEnd, DeepProjectsPassTheBundleAndFailInTheReaders) {
  struct Case {
    // Counts the outer object as one level, so depth 200 means 199 nested arrays.
    std::size_t depth;
    // Matched as a substring, which leaves the column number open.
    std::string refusal;
  };
  // 1,000,000 levels exceed the pre-scan's 256. 200 levels stay under that but exceed what the
  // JSON reader takes, so each row reaches a different refusal.
  const Case cases[] = {
      {1000000, "project project JSON depth exceed configured limit"},
      {200, "recursion limit exceeded at line 1 column "},
  };
  for (const Case& c : cases) {
    std::string content = "{\"a\":";
    content.append(c.depth - 1, '[');
    content.append(c.depth - 1, ']');
    content.append("}");
    TempBundle dir;
    Bundle b;
    b.files = {root_file(), project_file(content)};
    b.project_path = "demo.vodur_pro";
    // Called directly rather than through run_cases, which would demand the complete envelope.
    auto run = run_engine({"design-facts"}, request_for(dir, b));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_NE(run.stderr_text.find(c.refusal), std::string::npos) << run.stderr_text;
    // The bundle's own project check words its errors with "VoDur project JSON", as
    // ProjectFileFaults shows. Its absence proves that the refusal came from a later reader.
    EXPECT_EQ(run.stderr_text.find("VoDur project JSON"), std::string::npos) << run.stderr_text;
  }
}

}  // namespace
}  // namespace sarvel
