// The design-facts commands end to end: every refusal of the limits, the
// netlist header, the bundle root and the file slots, in check order, with
// bundles made in temporary directories.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>

#include <optional>
#include <string>
#include <vector>

#include "bench/std_hash_collisions.h"
#include "bundle_fixture.h"
#include "core/schematic_design/design_fixture.h"
#include "support/run_engine.h"
#include "support/sanitizers.h"
#include "support/system_text.h"

namespace sarvel::testing {
namespace {

constexpr const char* kTop =
    "(vodur_sch (version 40000001) (generator \"sarvel_test\") (uuid \"a1\"))\n";

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      static const char* hex = "0123456789abcdef";
      out += "\\u00";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

struct Slot {
  std::string path;
  std::uint32_t slot;
};
struct Source {
  std::string kind;
  std::string path;
  std::uint32_t slot;
  std::string source_bytes;
};

struct Request {
  std::string bundle_root;
  std::vector<Slot> slots;
  std::string max_output_bytes = "1000000";
  std::uint32_t max_path_bytes = 4096;
  std::string max_source_bytes = "1000000";
  std::uint32_t max_sources = 100;
  std::string max_total_source_bytes = "1000000";
  std::optional<std::string> project_path;
  std::string root_schematic_path = "top.vodur_sch";
  std::vector<Source> sources;
  std::string date = "2026-01-01";
  std::string source_path = "top.vodur_sch";
  std::string tool = "sarvel";

  std::string text(bool a1) const {
    std::string out = "{\"bundle_root\":" + quote(bundle_root) + ",\"file_slots\":[";
    for (std::size_t i = 0; i < slots.size(); ++i) {
      out += (i ? "," : "") + std::string("{\"path\":") + quote(slots[i].path) +
             ",\"slot\":" + std::to_string(slots[i].slot) + "}";
    }
    out += "],\"limits\":{\"max_output_bytes\":" + quote(max_output_bytes) +
           ",\"max_path_bytes\":" + std::to_string(max_path_bytes) + ",\"max_source_bytes\":" +
           quote(max_source_bytes) + ",\"max_sources\":" + std::to_string(max_sources) +
           ",\"max_total_source_bytes\":" + quote(max_total_source_bytes) + "},\"manifest\":{";
    if (project_path) out += "\"project_path\":" + quote(*project_path) + ",";
    out += "\"root_schematic_path\":" + quote(root_schematic_path) +
           ",\"schema\":\"sarvel.source_bundle_manifest.a0\",\"sources\":[";
    for (std::size_t i = 0; i < sources.size(); ++i) {
      out += (i ? "," : "") + std::string("{\"kind\":") + quote(sources[i].kind) + ",\"path\":" +
             quote(sources[i].path) + ",\"slot\":" + std::to_string(sources[i].slot) +
             ",\"source_bytes\":" + quote(sources[i].source_bytes) + "}";
    }
    out += "],\"type\":\"sarvel.source_bundle_manifest\",\"version\":\"a0\"},\"netlist\":{\"date\":" + quote(date) +
           ",\"source_path\":" + quote(source_path) + ",\"tool\":" + quote(tool) + "},";
    if (a1) out += "\"resource_profile\":\"design-facts-bounded-a1\",";
    out += std::string("\"type\":\"sarvel.native.design_facts.request\",\"version\":\"") + (a1 ? "a1" : "a0") + "\"}";
    return out;
  }
};

struct Outcome {
  std::string kind;
  std::string message;
};

// An empty kind: the request passes every stage and answers with its result.
void expect_run(const EngineRun& run, const Outcome& want, bool a1) {
  if (want.kind.empty()) {
    EXPECT_EQ(run.stderr_text, "");
    EXPECT_TRUE(run.stdout_text.starts_with("{\"compiled_schematic_graph\":{")) << run.stdout_text;
    EXPECT_EQ(run.stdout_text.find("\"source_snapshot_sha256\":") != std::string::npos, a1);
    EXPECT_EQ(run.status, 0);
    return;
  }
  EXPECT_EQ(run.stdout_text, "");
  EXPECT_EQ(run.stderr_text, envelope_line(want.kind, want.message));
  EXPECT_EQ(run.status, 1);
}

void expect_outcome(const Request& request, const Outcome& want, bool a1 = false) {
  expect_run(run_engine({a1 ? "design-facts-a1" : "design-facts"}, request.text(a1)), want, a1);
}

const Outcome kPasses{"", ""};

Outcome io(std::string_view what, SystemFailure failure) {
  return {"io", std::string(what) + ": " + system_text(failure)};
}

// A bundle with one root schematic, read through slot 0.
class DesignFacts : public ::testing::Test {
 protected:
  void SetUp() override { bundle.write("top.vodur_sch", kTop); }

  Request one_sheet(std::string slot_path = "top.vodur_sch", std::string manifest_path = "top.vodur_sch") const {
    Request r;
    r.bundle_root = bundle.path();
    r.slots = {{std::move(slot_path), 0}};
    r.root_schematic_path = manifest_path;
    r.sources = {{"schematic", std::move(manifest_path), 0, std::to_string(std::string_view(kTop).size())}};
    return r;
  }

  TempBundle bundle;
};

TEST_F(DesignFacts, AValidBundleRunsToTheLastStage) {
  expect_outcome(one_sheet(), kPasses);
  expect_outcome(one_sheet(), kPasses, true);
}

TEST_F(DesignFacts, AProjectFileIsLoadedForTheNetlist) {
  const std::string project = R"({"meta":{"version":1}})";
  bundle.write("p.vodur_pro", project);
  Request r = one_sheet();
  r.project_path = "p.vodur_pro";
  r.slots.push_back({"p.vodur_pro", 1});
  r.sources.push_back({"project", "p.vodur_pro", 1, std::to_string(project.size())});
  expect_outcome(r, kPasses);
  expect_outcome(r, kPasses, true);
}

TEST_F(DesignFacts, StageErrorsReachTheHostThroughTheirConversions) {
  // The source bundle: a ResourceLimit error keeps its kind, any other becomes core.
  Request r = one_sheet();
  r.sources[0].source_bytes = "1";
  expect_outcome(r, {"core", "Contract in top.vodur_sch: source_bytes does not match its byte slot"});
  r = one_sheet();
  r.sources[0].kind = "other";
  expect_outcome(r, {"core", "Kind in top.vodur_sch: manifest entry path has the wrong source kind"});
  // The schematic bundle runs after it.
  const std::string sheet = R"((vodur_sch (version 1) (sheet (property "Sheetname" "x"))))";
  bundle.write("top.vodur_sch", sheet);
  r = one_sheet();
  r.sources[0].source_bytes = std::to_string(sheet.size());
  expect_outcome(r, {"core", "Schematic in top.vodur_sch: hierarchical sheet is missing Sheetfile"});
}

TEST_F(DesignFacts, LimitCeilingsInCheckOrder) {
  struct Case {
    const char* name;
    void (*edit)(Request&);
    Outcome want;
  };
  const Case cases[] = {
      {"max_sources at ceiling", [](Request& r) { r.max_sources = 4096; }, kPasses},
      {"max_sources over", [](Request& r) { r.max_sources = 4097; },
       {"resource_limit", "max_sources exceeds its fixed application ceiling"}},
      {"max_sources reported first",
       [](Request& r) {
         r.max_sources = 4097;
         r.max_source_bytes = "67108865";
       },
       {"resource_limit", "max_sources exceeds its fixed application ceiling"}},
      {"max_source_bytes at ceiling", [](Request& r) { r.max_source_bytes = "67108864"; }, kPasses},
      {"max_source_bytes over",
       [](Request& r) {
         r.max_source_bytes = "67108865";
         r.max_total_source_bytes = "268435457";
       },
       {"resource_limit", "max_source_bytes exceeds its fixed application ceiling"}},
      {"max_total_source_bytes at ceiling", [](Request& r) { r.max_total_source_bytes = "268435456"; }, kPasses},
      {"max_total_source_bytes over",
       [](Request& r) {
         r.max_total_source_bytes = "268435457";
         r.max_path_bytes = 4097;
       },
       {"resource_limit", "max_total_source_bytes exceeds its fixed application ceiling"}},
      {"max_path_bytes at ceiling", [](Request& r) { r.max_path_bytes = 4096; }, kPasses},
      {"max_path_bytes over",
       [](Request& r) {
         r.max_path_bytes = 4097;
         r.max_output_bytes = "268435457";
       },
       {"resource_limit", "max_path_bytes exceeds its fixed application ceiling"}},
      {"max_output_bytes at ceiling", [](Request& r) { r.max_output_bytes = "268435456"; }, kPasses},
      {"max_output_bytes over", [](Request& r) { r.max_output_bytes = "268435457"; },
       {"resource_limit", "max_output_bytes exceeds its fixed application ceiling"}},
      {"a 21-digit limit fails the contract first", [](Request& r) { r.max_source_bytes = "100000000000000000000"; },
       {"request",
        "invalid native request: native transport contract: invalid_uint64 at $.limits.max_source_bytes: native "
        "limit must be canonical unsigned 64-bit decimal"}},
      {"a leading zero fails the contract first", [](Request& r) { r.max_output_bytes = "07"; },
       {"request",
        "invalid native request: native transport contract: invalid_uint64 at $.limits.max_output_bytes: native "
        "limit must be canonical unsigned 64-bit decimal"}},
      {"limits before the netlist header",
       [](Request& r) {
         r.max_output_bytes = "268435457";
         r.source_path = std::string(5000, 's');
       },
       {"resource_limit", "max_output_bytes exceeds its fixed application ceiling"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request r = one_sheet();
    c.edit(r);
    expect_outcome(r, c.want);
  }
}

TEST_F(DesignFacts, NetlistHeaderBounds) {
  Request r = one_sheet();
  r.max_path_bytes = 300;
  r.source_path = std::string(300, 'p');
  expect_outcome(r, kPasses);
  r.source_path.push_back('p');
  expect_outcome(r, {"resource_limit", "netlist source_path exceeds max_path_bytes"});

  r = one_sheet();
  r.date = std::string(30000, 'd');
  r.tool = std::string(35536, 't');
  expect_outcome(r, kPasses);
  r.tool.push_back('t');
  // Before the bundle root is looked at.
  r.bundle_root = "relative";
  expect_outcome(r, {"resource_limit", "netlist date/tool exceed the fixed metadata limit"});
}

TEST_F(DesignFacts, BundleRootResolution) {
  bundle.write("plain_file", "x");
  struct Case {
    std::string root;
    std::uint32_t max_path_bytes;
    Outcome want;
  };
  const std::string separator(1, kPathSeparator);
  std::vector<Case> cases = {
      {"", 4096, {"path", "bundle_root is empty or exceeds max_path_bytes"}},
      {bundle.path(), static_cast<std::uint32_t>(bundle.path().size() - 1),
       {"path", "bundle_root is empty or exceeds max_path_bytes"}},
      {bundle.path(), static_cast<std::uint32_t>(bundle.path().size()), kPasses},
      {"relative/dir", 4096, {"path", "bundle_root must be absolute"}},
      {bundle.path("missing"), 4096, io("could not resolve bundle_root", SystemFailure::NotFound)},
      {bundle.path() + std::string("\0x", 2), 4096, io("could not resolve bundle_root", SystemFailure::InvalidName)},
      {bundle.path("plain_file"), 4096, {"path", "bundle_root must resolve to a directory"}},
      {bundle.path() + separator + "." + separator, 4096, kPasses},
  };
  // What the other platform calls absolute.
#if defined(_WIN32)
  for (const char* root : {"/tmp", "\\x", "C:x"}) cases.push_back({root, 4096, {"path", "bundle_root must be absolute"}});
#else
  for (const char* root : {"C:\\x", "C:/x", "\\\\server\\share"}) {
    cases.push_back({root, 4096, {"path", "bundle_root must be absolute"}});
  }
  TempBundle elsewhere;
  elsewhere.symlink(bundle.path(), "via_link");
  cases.push_back({elsewhere.path("via_link"), 4096, kPasses});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    Request r = one_sheet();
    r.bundle_root = c.root;
    r.max_path_bytes = c.max_path_bytes;
    r.source_path = "s";
    expect_outcome(r, c.want);
  }
}

TEST_F(DesignFacts, SlotCountAndNumbering) {
  bundle.write("b.vodur_sch", kTop);
  Request r = one_sheet();
  r.max_sources = 1;
  r.slots = {{"top.vodur_sch", 0}, {"b.vodur_sch", 1}};
  // Resolution of the root comes before the count.
  r.bundle_root = bundle.path("missing");
  expect_outcome(r, io("could not resolve bundle_root", SystemFailure::NotFound));
  r.bundle_root = bundle.path();
  expect_outcome(r, {"resource_limit", "file_slots exceeds max_sources"});

  r = one_sheet();
  r.max_sources = 0;
  r.slots.clear();
  r.sources.clear();
  expect_outcome(r, {"resource_limit", "ResourceLimit: source count is outside the configured bundle limit"});

  const std::string size = std::to_string(std::string_view(kTop).size());
  r = one_sheet();
  r.slots = {{"b.vodur_sch", 1}, {"top.vodur_sch", 0}};
  r.sources.push_back({"schematic", "b.vodur_sch", 1, size});
  expect_outcome(r, kPasses);
  for (std::vector<Slot> slots : {std::vector<Slot>{{"top.vodur_sch", 0}, {"b.vodur_sch", 0}},
                                  std::vector<Slot>{{"top.vodur_sch", 0}, {"b.vodur_sch", 2}}}) {
    r.slots = slots;
    expect_outcome(r, {"request", "file slots must be unique and contiguous from zero"});
  }
}

TEST_F(DesignFacts, SlotPathForms) {
  bundle.write("a/b.vodur_sch", kTop);
  struct Case {
    std::string slot_path;
    Outcome want;
  };
  const Outcome not_portable{"path", "source slot path is not a portable relative path"};
  const Outcome non_normal{"path", "source slot path contains a non-normal component"};
  const Case cases[] = {
      {"a/b.vodur_sch", kPasses},
      {"a//b.vodur_sch", kPasses},
      {"a/./b.vodur_sch", kPasses},
      {"a/b.vodur_sch/", kPasses},  // the plain names are opened
      {"./a/b.vodur_sch", non_normal},
      {"a/../a/b.vodur_sch", non_normal},
      {"..", non_normal},
      {"/a/b.vodur_sch", not_portable},
      {bundle.path("a/b.vodur_sch"), not_portable},
      {"a\\b.vodur_sch", not_portable},
      {"c:a/b.vodur_sch", not_portable},
      {"", not_portable},
      {std::string("a/b.vodur_sch\0.x", 16), not_portable},
      {"a/" + std::string(4095, 'x'), not_portable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot_path);
    expect_outcome(one_sheet(c.slot_path, "a/b.vodur_sch"), c.want);
  }
}

TEST_F(DesignFacts, SlotsMustBeRegularFilesBeneathTheRoot) {
  TempBundle outside;
  outside.write("top.vodur_sch", kTop);
  bundle.write("sub/top.vodur_sch", kTop);
  bundle.mkdir("dir.vodur_sch");
  const Outcome not_regular{"path", "source slot is not a regular file"};
  const std::string_view open_failed = "could not open contained source slot";
  struct Case {
    const char* slot_path;
    Outcome want;
  };
  std::vector<Case> cases = {
      {"sub/top.vodur_sch", kPasses},
      {"dir.vodur_sch", not_regular},
      {"missing.vodur_sch", io(open_failed, SystemFailure::NotFound)},
      {"top.vodur_sch/x", io(open_failed, SystemFailure::NotADirectory)},
  };
#if !defined(_WIN32)
  // Links, FIFOs and sockets are POSIX's alone here: wine shows a link as
  // what it names.
  bundle.symlink("top.vodur_sch", "link_in.vodur_sch");
  bundle.symlink(outside.path("top.vodur_sch"), "link_out.vodur_sch");
  bundle.symlink("sub", "link_dir");
  bundle.symlink(outside.path(), "link_outside_dir");
  bundle.fifo("fifo.vodur_sch");
  bundle.socket("sock.vodur_sch");
  const std::string loop = "Too many levels of symbolic links";
  cases.insert(cases.end(), {
                                {"link_in.vodur_sch", not_regular},
                                {"link_out.vodur_sch", not_regular},
                                {"fifo.vodur_sch", not_regular},
                                {"sock.vodur_sch", not_regular},
                                {"link_dir/top.vodur_sch", {"io", std::string(open_failed) + ": " + loop}},
                                {"link_outside_dir/top.vodur_sch", {"io", std::string(open_failed) + ": " + loop}},
                            });
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot_path);
    expect_outcome(one_sheet(c.slot_path), c.want);
  }
}

TEST_F(DesignFacts, TheFirstBadSlotInRequestOrderIsReported) {
  Request r = one_sheet();
  r.slots = {{"missing.vodur_sch", 1}, {"/abs", 0}};
  expect_outcome(r, io("could not open contained source slot", SystemFailure::NotFound));
  r.slots = {{"/abs", 1}, {"missing.vodur_sch", 0}};
  expect_outcome(r, {"path", "source slot path is not a portable relative path"});
}

TEST_F(DesignFacts, AnUnreadableSlotFailsWhenItIsOpened) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: file modes and a user to drop to";
#else
  // Root reads every file, so as root the engine runs as nobody instead.
  std::string prefix;
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv to drop root";
    prefix = "exec /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (run_shell(prefix + "\"$ENGINE\" handshake").status != 0) {
      GTEST_SKIP() << "the engine cannot be run by an unprivileged user here";
    }
  } else {
    prefix = "exec ";
  }
  ::chmod(bundle.path().c_str(), 0755);
  ::chmod(bundle.path("top.vodur_sch").c_str(), 0644);
  bundle.write("secret.vodur_sch", kTop);
  ::chmod(bundle.path("secret.vodur_sch").c_str(), 0);
  struct Case {
    const char* slot_path;
    Outcome want;
  };
  const Case cases[] = {
      {"top.vodur_sch", kPasses},
      {"secret.vodur_sch", {"io", "could not open contained source slot: Permission denied"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot_path);
    expect_run(run_shell(prefix + "\"$ENGINE\" design-facts", one_sheet(c.slot_path).text(false)), c.want, false);
  }
#endif
}

TEST_F(DesignFacts, RunningOutOfMemoryAnswersOneEnvelope) {
#if defined(SARVEL_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#elif defined(_WIN32)
  GTEST_SKIP() << "POSIX only: an address-space cap";
#else
  const std::string limited = "ulimit -v 65536 && exec \"$ENGINE\" design-facts";
  Request r = one_sheet();
  r.max_source_bytes = "67108864";
  r.max_total_source_bytes = "268435456";
  // The limit leaves room for an ordinary run...
  expect_run(run_shell(limited, r.text(false)), kPasses, false);
  // ...but not for holding a 64 MiB source slot.
  std::filesystem::resize_file(bundle.path("top.vodur_sch"), 67108864);
  EngineRun run = run_shell(limited, r.text(false));
  EXPECT_EQ(run.stdout_text, "");
  EXPECT_EQ(run.stderr_text, envelope_line("resource_limit", "engine memory is exhausted"));
  EXPECT_EQ(run.status, 1);
#endif
}

TEST_F(DesignFacts, AnExplodingHierarchyFailsWithinASmallMemory) {
#if defined(SARVEL_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
  // s0 to s16 each place the next schematic twice, with 230-byte uuids and
  // names: 2^18 - 1 occurrences of paths near 4 KiB. The occurrence limit
  // (250,000) is met first in pre-order at a placement of s15, well before
  // the walk could hold every path text.
  const std::string pad(229, 'p');
  Request r = one_sheet();
  r.root_schematic_path = "s0.vodur_sch";
  r.slots.clear();
  r.sources.clear();
  for (std::uint32_t i = 0; i <= 17; ++i) {
    std::string text = "(vodur_sch (version 40000001) (generator \"test\") (uuid \"R" + std::to_string(i) + "\")\n";
    for (const char* which : {"a", "b"}) {
      if (i == 17) break;
      text += std::string("(sheet (at 10 10) (size 20 20) (uuid \"") + which + pad + "\") (property \"Sheetname\" \"" +
              which + pad + "\") (property \"Sheetfile\" \"s" + std::to_string(i + 1) + ".vodur_sch\"))\n";
    }
    text += ")\n";
    const std::string name = "s" + std::to_string(i) + ".vodur_sch";
    bundle.write(name, text);
    r.slots.push_back({name, i});
    r.sources.push_back({"schematic", name, i, std::to_string(text.size())});
  }
#if defined(_WIN32)
  // No address-space cap here: the answer is still the occurrence limit.
  EngineRun run = run_engine({"design-facts"}, r.text(false));
#else
  EngineRun run = run_shell("ulimit -v 262144 && exec \"$ENGINE\" design-facts", r.text(false));
#endif
  EXPECT_EQ(run.stderr_text,
            envelope_line("resource_limit", "ResourceLimit in s15.vodur_sch: hierarchy occurrence count exceeds its limit"));
  EXPECT_EQ(run.status, 1);
}

TEST_F(DesignFacts, ByteBudgets) {
  const std::string top = kTop;
  const std::string second = "(vodur_sch (version 40000001))";
  bundle.write("b.vodur_sch", second);
  Request r = one_sheet();
  r.slots.push_back({"b.vodur_sch", 1});
  r.sources.push_back({"schematic", "b.vodur_sch", 1, std::to_string(second.size())});

  r.max_source_bytes = std::to_string(top.size());
  r.max_total_source_bytes = std::to_string(top.size() + second.size());
  expect_outcome(r, kPasses);

  r.max_source_bytes = std::to_string(top.size() - 1);
  expect_outcome(r, {"resource_limit", "source slot exceeds max_source_bytes"});

  r.max_source_bytes = std::to_string(top.size());
  r.max_total_source_bytes = std::to_string(top.size() + second.size() - 1);
  expect_outcome(r, {"resource_limit", "source slots exceed max_total_source_bytes"});

  r.max_total_source_bytes = "0";
  r.max_source_bytes = "0";
  expect_outcome(r, {"resource_limit", "source slot exceeds max_source_bytes"});

  // An empty file meets a zero budget.
  bundle.write("empty", "");
  Request empty = one_sheet("empty", "empty");
  empty.sources[0] = {"other", "empty", 0, "0"};
  empty.max_source_bytes = "0";
  empty.max_total_source_bytes = "0";
  EngineRun run = run_engine({"design-facts"}, empty.text(false));
  EXPECT_EQ(run.stderr_text.find("max_source_bytes"), std::string::npos) << run.stderr_text;
  EXPECT_EQ(run.stderr_text.find("max_total_source_bytes"), std::string::npos) << run.stderr_text;
}

TEST_F(DesignFacts, A1ChecksTheSnapshotPairingBeforeTheSourceBundle) {
  Request r = one_sheet();
  r.sources.push_back(r.sources[0]);
  r.sources[1].path = "again.vodur_sch";
  expect_outcome(r, {"request", "source snapshot manifest and loaded slots have different lengths"}, true);
  expect_outcome(r, {"core", "Slot: the byte-slot count must exactly equal the source descriptor count"}, false);

  bundle.write("b.vodur_sch", kTop);
  r.slots.push_back({"b.vodur_sch", 1});
  expect_outcome(r, {"request", "source snapshot manifest contains a duplicate slot"}, true);
}

TEST_F(DesignFacts, HandlerPrefixesAndSize) {
  EngineRun a1_to_a0 = run_engine({"design-facts"}, one_sheet().text(true));
  EXPECT_EQ(a1_to_a0.stderr_text.rfind(
                "{\"kind\":\"request\",\"message\":\"invalid native request: native transport JSON: unknown field "
                "`resource_profile`",
                0),
            0u)
      << a1_to_a0.stderr_text;
  EngineRun a0_to_a1 = run_engine({"design-facts-a1"}, one_sheet().text(false));
  EXPECT_EQ(a0_to_a1.stderr_text.rfind(
                "{\"kind\":\"request\",\"message\":\"invalid native a1 request: native transport JSON: missing field "
                "`resource_profile`",
                0),
            0u)
      << a0_to_a1.stderr_text;

  std::string big = one_sheet().text(false);
  big.append(1048577 - big.size(), ' ');
  for (const char* command : {"design-facts", "design-facts-a1"}) {
    EngineRun run = run_engine({command}, big);
    EXPECT_EQ(run.stderr_text, envelope_line("resource_limit", "request exceeds the fixed 1 MiB limit"));
    EXPECT_EQ(run.status, 1);
  }
}

// Bundles of several schematics for the connectivity and design stages,
// which run after the schematic bundle and the project.
class DesignStages : public ::testing::Test {
 protected:
  // Writes the files; the first is the root.
  Request request(const std::vector<std::pair<std::string, std::string>>& files) const {
    Request r;
    r.bundle_root = bundle.path();
    r.root_schematic_path = files.front().first;
    for (std::uint32_t i = 0; i < files.size(); ++i) {
      bundle.write(files[i].first, files[i].second);
      r.slots.push_back({files[i].first, i});
      r.sources.push_back({"schematic", files[i].first, i, std::to_string(files[i].second.size())});
    }
    return r;
  }

  TempBundle bundle;
};

// A child sheet placed `copies` times, with pin H; the child's label H sits
// on its resistor, and the first placement's pin is wired to a root resistor.
std::vector<std::pair<std::string, std::string>> reused_sheet(int copies) {
  std::string root = resistor("R1", 0, 0) + wire(10, 0, 20, 0);
  for (int k = 0; k < copies; ++k) {
    const std::string n = std::to_string(k);
    root += placed_sheet("S" + n, "S" + n, "child.vodur_sch", {{"H", {20, 50 * k}}});
  }
  return {{"top.vodur_sch", sheet_file("R", root)},
          {"child.vodur_sch", sheet_file("C", resistor("RC", 0, 0) + label("hierarchical_label", "H", 0, 0, "h"))}};
}

std::string with_instances(const std::string& paths) {
  return std::string("(symbol (lib_id \"Dev:R\") (at 0 0 0) (unit 1) (uuid \"u1\") (property \"Reference\" \"R\")") +
         " (instances (project \"\"" + paths + ")))\n";
}

std::string instance_path(const std::string& path, const std::string& reference) {
  return " (path \"" + path + "\" (reference \"" + reference + "\") (unit 1))";
}

TEST_F(DesignStages, AConnectedDesignRunsToTheLastStage) {
  expect_outcome(request(reused_sheet(2)), kPasses);
  expect_outcome(request(reused_sheet(2)), kPasses, true);
}

TEST_F(DesignStages, TheNetlistsOwnLimitComesBeforeTheResults) {
  // A long tool name makes the netlist text longer than the ceiling while
  // the graph's texts fit it and its JSON does not: the netlist's own
  // failure is the answer, not the result's.
  Request r = request({{"top.vodur_sch", sheet_file("R", resistor("R1", 0, 0))}});
  r.tool = std::string(6000, 't');
  r.max_output_bytes = "4000";
  expect_outcome(r, {"resource_limit", "ResourceLimit: VoDur netlist output exceeds max_output_bytes"});
  expect_outcome(r, {"resource_limit", "ResourceLimit: VoDur netlist output exceeds max_output_bytes"}, true);
}

TEST_F(DesignStages, AGraphThatFitsWithoutRoomForTheNetNamesIsRefusedAfterTheNetlist) {
  // The ceiling holds the graph's JSON and one byte more: the netlist's net
  // names cannot fit beside it, so the result is refused, but only once
  // the netlist stages have run, whose own failure comes first.
  Request r = request({{"top.vodur_sch", sheet_file("R", resistor("R1", 0, 0))}});
  const EngineRun full = run_engine({"design-facts"}, r.text(false));
  ASSERT_EQ(full.status, 0) << full.stderr_text;
  const std::string_view head = "{\"compiled_schematic_graph\":";
  const std::size_t graph_end = full.stdout_text.find(",\"engine_version\":");
  ASSERT_EQ(full.stdout_text.rfind(head, 0), 0u);
  ASSERT_NE(graph_end, std::string::npos);
  const std::size_t graph_bytes = graph_end - head.size();
  r.max_output_bytes = std::to_string(graph_bytes + 1);
  expect_outcome(r, {"resource_limit", "result exceeds max_output_bytes"});
  expect_outcome(r, {"resource_limit", "result exceeds max_output_bytes"}, true);
  r.tool = std::string(graph_bytes + 2, 't');
  const Outcome netlist_first{"resource_limit", "ResourceLimit: VoDur netlist output exceeds max_output_bytes"};
  expect_outcome(r, netlist_first);
  expect_outcome(r, netlist_first, true);
}

TEST_F(DesignStages, TheResultCeilingCountsEveryEscapeInsideALongText) {
  // A label's name reaches the graph's JSON strings and the netlist; each
  // byte below stands well inside a sixteen-byte block of it, where the
  // result is counted a block at a time before it is written.
  struct Case {
    const char* name;
    const char* source;  // as the schematic writes it
    std::string json;    // as the result writes it
  };
  const Case cases[] = {
      {"quotation mark", R"(\")", R"(\")"},
      {"reverse solidus", R"(\\)", R"(\\)"},
      {"backspace", R"(\b)", R"(\b)"},
      {"form feed", R"(\f)", R"(\f)"},
      {"line feed", R"(\n)", R"(\n)"},
      {"carriage return", R"(\r)", R"(\r)"},
      {"tab", R"(\t)", R"(\t)"},
      {"start of heading", R"(\x01)", R"(\u0001)"},
      {"vertical tab", R"(\v)", R"(\u000b)"},
      {"unit separator", R"(\x1f)", R"(\u001f)"},
      {"delete, written as it is", R"(\x7f)", "\x7f"},
      {"UTF-8, written as it is", R"(\xe9)", "\xC3\xA9"},
  };
  const std::string before(20, 'a'), after(20, 'b');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = before + c.source + after;
    Request r = request({{"top.vodur_sch", sheet_file("R", resistor("R1", 0, 0) + label("label", name, 0, 0, "l"))}});
    const EngineRun full = run_engine({"design-facts"}, r.text(false));
    ASSERT_EQ(full.status, 0) << full.stderr_text;
    EXPECT_NE(full.stdout_text.find("\"aliases\":[\"" + before + c.json + after + "\"]"), std::string::npos)
        << full.stdout_text;
    r.max_output_bytes = std::to_string(full.stdout_text.size());
    const EngineRun exact = run_engine({"design-facts"}, r.text(false));
    EXPECT_EQ(exact.stderr_text, "");
    EXPECT_EQ(exact.stdout_text, full.stdout_text);
    r.max_output_bytes = std::to_string(full.stdout_text.size() - 1);
    expect_outcome(r, {"resource_limit", "result exceeds max_output_bytes"});
  }
}

TEST_F(DesignStages, AmbiguousSymbolInstancesFailInPinNaming) {
  // The root's instance path is "/R": two records of it.
  Request r = request({{"top.vodur_sch", sheet_file("R", with_instances(instance_path("/R", "R1") +
                                                                         instance_path("/R", "R2")))}});
  expect_outcome(r, {"core", "Schematic: symbol instance path /R is ambiguous across 2 records"});
  // In the child "/R/S" and "/S/" match nothing and two paths end with "/S".
  r = request({{"top.vodur_sch", sheet_file("R", placed_sheet("S", "S", "child.vodur_sch", {}))},
               {"child.vodur_sch",
                sheet_file("C", with_instances(instance_path("/Q/S", "Q1") + instance_path("/P/S", "P1")))}});
  expect_outcome(r, {"core", "Schematic in child.vodur_sch: symbol instance suffix match is ambiguous across 2 records"});
}

// The text of member `key` of the first object at or after `from`: a
// string's contents, or a number as written.
std::string member_after(const std::string& json, std::size_t from, std::string_view key) {
  const std::string open = "\"" + std::string(key) + "\":";
  const std::size_t at = json.find(open, from);
  if (at == std::string::npos) return "?";
  const std::size_t start = at + open.size();
  if (json[start] == '"') return json.substr(start + 1, json.find('"', start + 1) - start - 1);
  return json.substr(start, json.find_first_of(",}", start) - start);
}

// "display/physical/source unit N" of every component occurrence of an answer.
std::vector<std::string> component_designators(const std::string& answer) {
  std::vector<std::string> out;
  const std::string_view key = "\"display_designator\":";
  for (std::size_t at = answer.find(key); at != std::string::npos; at = answer.find(key, at + 1)) {
    out.push_back(member_after(answer, at, "display_designator") + "/" + member_after(answer, at, "physical_designator") +
                  "/" + member_after(answer, at, "source_designator") + " unit " + member_after(answer, at, "unit"));
  }
  return out;
}

TEST_F(DesignStages, DesignatorsOfASymbolWithoutInstanceRecords) {
  // A resistor of the root without instances: its occurrence's legacy key
  // is "/u-R1". A component whose reference comes out empty leaves the graph.
  struct Case {
    const char* name;
    std::string properties;
    std::string legacy;
    std::vector<std::string> components;
  };
  const Case cases[] = {
      {"the legacy record's reference and unit", R"((property "Reference" "R1"))",
       R"((path "/u-R1" (reference "L5") (unit 2)))", {"L5/L5/R1 unit 2"}},
      {"a legacy record with an empty reference: the property's, with the record's unit",
       R"((property "Reference" "R1"))", R"((path "/u-R1" (reference "") (unit 2)))", {"R1/R1/R1 unit 2"}},
      {"two Reference properties: the later is the field, the first the source designator",
       R"((property "Reference" "R1") (property "Reference" "R2"))", "", {"R2/R2/R1 unit 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body = "(symbol (lib_id \"Dev:R\") (at 0 0 0) (unit 1) (uuid \"u-R1\") " + c.properties + ")\n";
    if (!c.legacy.empty()) body += "(symbol_instances " + c.legacy + ")\n";
    const EngineRun run = run_engine({"design-facts"}, request({{"top.vodur_sch", sheet_file("R", body)}}).text(false));
    ASSERT_EQ(run.stderr_text, "");
    EXPECT_EQ(component_designators(run.stdout_text), c.components);
  }
}

TEST_F(DesignStages, EachPinNamesItsOwnSymbolsComponentWhateverTheLengthOfItsUuid) {
  // Two resistors whose uuids differ only in their last byte, short or
  // longer than a memo of long uuids takes: each pin's terminal refers to
  // its own symbol's component, both pins of each to the same one.
  for (const std::size_t bytes : {std::size_t{8}, std::size_t{300}}) {
    SCOPED_TRACE(bytes);
    std::string body;
    for (const char* reference : {"R1", "R2"}) {
      const std::string uuid = std::string(bytes - 1, 'u') + reference[1];
      body += "(symbol (lib_id \"Dev:R\") (at 0 " + std::string(reference[1] == '1' ? "0" : "50") +
              " 0) (unit 1) (uuid \"" + uuid + "\") (property \"Reference\" \"" + reference + "\"))\n";
    }
    const EngineRun run = run_engine({"design-facts"}, request({{"top.vodur_sch", sheet_file("R", body)}}).text(false));
    ASSERT_EQ(run.stderr_text, "");
    const std::string& answer = run.stdout_text;
    for (const char* reference : {"R1", "R2"}) {
      SCOPED_TRACE(reference);
      const std::size_t row = answer.find("\"display_designator\":\"" + std::string(reference) + "\"");
      ASSERT_NE(row, std::string::npos);
      const std::string ref = "\"component_occurrence_ref\":\"" + member_after(answer, row, "id") + "\"";
      std::size_t pins = 0;
      for (std::size_t at = answer.find(ref); at != std::string::npos; at = answer.find(ref, at + 1)) ++pins;
      EXPECT_EQ(pins, 2u);
    }
  }
}

TEST_F(DesignStages, APinDrawnForItsAlternateAloneIsLinked) {
  // Pin 1 shows nothing of itself (a zero-length line, no name, an unsized
  // number): only a pin entry of its number that names an alternate draws
  // it, and only a drawn pin gets an artifact link. Pin 2 is always drawn.
  const std::string library = R"((lib_symbols (symbol "Dev:P" (symbol "P_0_1"
    (pin passive line (at 0 0 0) (length 0) (name "~") (number "1" (effects (font (size 0 0)))))
    (pin passive line (at 10 0 0) (length 1) (name "~") (number "2")))))
)";
  struct Case {
    const char* name;
    std::string entries;
    bool drawn;
  };
  const Case cases[] = {
      {"the earlier of two entries names it", R"((pin "1" (alternate "ALT")) (pin "1"))", true},
      {"the later of two entries names it", R"((pin "1") (pin "1" (alternate "ALT")))", true},
      {"its one entry names none", R"((pin "1"))", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = library + "(symbol (lib_id \"Dev:P\") (at 0 0 0) (unit 1) (uuid \"u-P1\") " +
                             "(property \"Reference\" \"P1\") " + c.entries + ")\n";
    const EngineRun run = run_engine({"design-facts"}, request({{"top.vodur_sch", schematic("R", body)}}).text(false));
    ASSERT_EQ(run.stderr_text, "");
    EXPECT_NE(run.stdout_text.find(R"("pin_designator":"1")"), std::string::npos);  // a terminal either way
    EXPECT_EQ(run.stdout_text.find(R"("element_id":"u-P1__pin__1")") != std::string::npos, c.drawn);
    EXPECT_NE(run.stdout_text.find(R"("element_id":"u-P1__pin__2")"), std::string::npos);
  }
}

TEST_F(DesignStages, AOneCharacterRangeMatchesThatCharacter) {
  // Net "a" (a global label on R1's pin 1) and R1's unconnected pin 2 meet
  // three patterns: the first, a class, costs "a" (1 + 1 + 1) x 1 + 2; "?*?"
  // takes every longer name; the last, 90,000 "?", would cost "a" 270,001,
  // past the netlist's 250,000, were "a" left to reach it.
  struct Case {
    const char* first;
    Outcome want;
  };
  const Case cases[] = {
      {"[a-a]", kPasses},
      {"[b-b]", {"resource_limit", "ResourceLimit: VoDur netlist wildcard match work exceeds its limit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    const std::string project = std::string(R"({"meta":{"version":1},"net_settings":{"classes":[{"name":"C"}],)") +
                                R"("netclass_patterns":[{"netclass":"C","pattern":")" + c.first + R"("},)" +
                                R"({"netclass":"C","pattern":"?*?"},{"netclass":"C","pattern":")" +
                                std::string(90000, '?') + R"("}]}})";
    bundle.write("p.vodur_pro", project);
    Request r = request({{"top.vodur_sch", sheet_file("R", resistor("R1", 0, 0) + label("global_label", "a", 0, 0, "g"))}});
    r.project_path = "p.vodur_pro";
    r.slots.push_back({"p.vodur_pro", 1});
    r.sources.push_back({"project", "p.vodur_pro", 1, std::to_string(project.size())});
    expect_outcome(r, c.want);
  }
}

TEST_F(DesignStages, AWireUuidInTwoSubgraphsLinksOneSelectorToTwoNets) {
  // A wire alone, and a chain whose last wire repeats its uuid: both local
  // nets link that selector. Past sixteen wires the chain's uuids are kept
  // through the long-list path, up to it through the short one.
  const auto wire_with_uuid = [](int x1, int y1, int x2, int y2, const std::string& uuid) {
    return "(wire (pts (xy " + std::to_string(x1) + " " + std::to_string(y1) + ") (xy " + std::to_string(x2) + " " +
           std::to_string(y2) + ")) (uuid \"" + uuid + "\"))\n";
  };
  for (int chain : {2, 16, 17, 40}) {
    SCOPED_TRACE(chain);
    std::string body = wire_with_uuid(0, 100, 10, 100, "shared");
    for (int k = 0; k < chain; ++k) {
      body += wire_with_uuid(10 * k, 0, 10 * k + 10, 0, k + 1 == chain ? "shared" : "c" + std::to_string(k));
    }
    const Request r = request({{"top.vodur_sch", sheet_file("R", body)}});
    const Outcome clash{"core", "Schematic: invalid_ownership at $: graphical artifact selector resolves to multiple targets"};
    expect_outcome(r, clash);
    expect_outcome(r, clash, true);
  }
}

TEST_F(DesignStages, ByteLimitsFollowTheRequestLimits) {
  // Every occurrence's connectivity fits in 400 output bytes; the design's
  // retained texts over eight placements do not.
  Request r = request(reused_sheet(8));
  r.max_output_bytes = "400";
  expect_outcome(r, {"resource_limit", "ResourceLimit in top.vodur_sch: design retained string bytes exceed their limit"});

  // Each pin of an off-board sheet keeps the placed sheet's path, here longer
  // than the whole bundle.
  const std::string name(300, 'N');
  std::string pins;
  for (int k = 0; k < 4; ++k) pins += " (pin \"P" + std::to_string(k) + "\" input (at 0 0 0) (uuid \"p" + std::to_string(k) + "\"))";
  r = request({{"top.vodur_sch", schematic("R", sheet("S", name, "child.vodur_sch", " (on_board no)" + pins))},
               {"child.vodur_sch", schematic("C")}});
  std::uint64_t total = 0;
  for (const Source& source : r.sources) total += std::stoull(source.source_bytes);
  ASSERT_LT(total, 4 * (2 + name.size() + 2));
  r.max_total_source_bytes = std::to_string(total);
  expect_outcome(r, {"resource_limit", "ResourceLimit in top.vodur_sch: sheet-pin target string bytes exceed their limit"});
  r.max_total_source_bytes = std::to_string(4 * (2 + name.size() + 2));
  expect_outcome(r, kPasses);

  // The design's per-occurrence connectivity texts follow the output limit
  // too: a wire uuid longer than the limit, which still holds the graph's
  // 93 bytes of literals.
  r = request({{"top.vodur_sch",
                sheet_file("R", resistor("R1", 0, 0) + "(wire (pts (xy 0 0) (xy 0 10)) (uuid \"" +
                                    std::string(200, 'w') + "\"))\n")}});
  r.max_output_bytes = "150";
  expect_outcome(r, {"resource_limit",
                     "ResourceLimit in top.vodur_sch: connectivity retained string bytes exceed their limit"});
  // Below the literals the graph's own start check, which comes before any
  // design work, fails first.
  r = request(reused_sheet(1));
  r.max_output_bytes = "92";
  expect_outcome(r, {"resource_limit", "ResourceLimit: compiled graph retained string bytes exceed their limit"});
  expect_outcome(r, {"resource_limit", "ResourceLimit: compiled graph retained string bytes exceed their limit"}, true);

  // Twenty global labels of 60 slashes and no pin: one net group whose
  // drivers' texts and fixed record charge outgrow the bundle.
  std::string labels;
  for (int k = 0; k < 20; ++k) labels += label("global_label", std::string(60, '/'), 0, 10 * k, "g" + std::to_string(k));
  r = request({{"top.vodur_sch", schematic("R", labels)}});
  total = std::stoull(r.sources[0].source_bytes);
  ASSERT_LT(total, 20 * 128);
  r.max_total_source_bytes = std::to_string(total);
  expect_outcome(r, {"resource_limit", "ResourceLimit in top.vodur_sch: merged design driver bytes exceed their limit"});

  // Eight pins sharing one uuid on an off-board sheet: the target keeps the
  // long sheet path once, but every pin's name under it is worked out.
  pins.clear();
  for (int k = 0; k < 8; ++k) pins += " (pin \"P" + std::to_string(k) + "\" input (at 0 " + std::to_string(k) + " 0) (uuid \"u\"))";
  r = request({{"top.vodur_sch", schematic("R", sheet("S", name, "child.vodur_sch", " (on_board no)" + pins))},
               {"child.vodur_sch", schematic("C")}});
  total = 0;
  for (const Source& source : r.sources) total += std::stoull(source.source_bytes);
  ASSERT_LT(total, 8 * (1 + name.size() + 2));
  r.max_total_source_bytes = std::to_string(total);
  expect_outcome(r, {"resource_limit", "ResourceLimit in top.vodur_sch: design work string bytes exceed their limit"});
}

TEST_F(DesignStages, HashPinsOfOneSymbolOfManyPinsNameAndRefuseTheirNet) {
  // The leaf placed twice, as /S0/ and /S1/, with one part of the form
  // "Dev:M" on a wire: sixteen "#" pins, read by their sums.
  struct Case {
    const char* what;
    std::string form;
    std::string reference;
    std::string instances = "";  // of the part
    std::string marker = "";     // beside it
    std::string name = "";       // of each placement's net, when it is named
    std::uint64_t limit = 0;     // else the smallest max_total_source_bytes that passes
  };
  std::vector<FormPin> twice_one = sixteen_pins();
  twice_one[0].type = "no_connect";
  twice_one[1].number = "1";
  std::vector<FormPin> one_ninth = sixteen_pins();
  std::swap(one_ninth[0].number, one_ninth[8].number);
  std::vector<FormPin> named_z = sixteen_pins();
  named_z[1].name = "Z";
  const std::string per_path = " (instances (project \"p\"" + instance_path("/R/S0", "#HA") +
                               instance_path("/R/S1", "#HBB") + "))";
  const Case cases[] = {
      // Of two equal candidates the first pin's, which leaves the net unconnected.
      {"equal candidates", pin_form(twice_one), "#H1", "", "", "unconnected-(#H1-Pad1)"},
      // The preferred candidate is a later pin's: pin 1 comes ninth.
      {"a later pin's candidate", pin_form(one_ninth), "#H1", "", "", "Net-(#H1-Pad1)"},
      // The marker puts the named pin's candidate in the pad form.
      {"a no-connect marker", pin_form(named_z), "#H1", "", "(no_connect (at 0 10) (uuid \"nc\"))\n",
       "unconnected-(#H1-Pad1)"},
      // Pins 2 and 3 share a long name: the net is Net-(#H...-Pad1), and
      // their candidates count against the limit. #HBB, the second
      // placement's own reference, takes 4 bytes, "-", 10,500 and "-Pad2".
      {"a candidate under a replaced reference", shared_name_form(1500, false), "#HA", per_path, "", "", 10510},
      // The unit's reference names only the named pins: #HA, "-", 14,000
      // and "-Pad2".
      {"a named pin under its unit's reference", shared_name_form(2000, true), "#H", "", "", "", 14009},
  };
  const std::string top =
      sheet_file("R", placed_sheet("S0", "P0", "leaf.vodur_sch", {}) + placed_sheet("S1", "P1", "leaf.vodur_sch", {}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Request r = request(
        {{"top.vodur_sch", top},
         {"leaf.vodur_sch",
          schematic("L", design_library_with(c.form) + "(symbol (lib_id \"Dev:M\") (at 0 0 0) (unit 1) (uuid \"u-M\")" +
                             " (property \"Reference\" \"" + c.reference + "\")" + c.instances + ")\n" +
                             wire(0, 0, 0, 10) + c.marker)}});
    if (c.limit == 0) {
      const EngineRun run = run_engine({"design-facts"}, r.text(false));
      EXPECT_EQ(run.stderr_text, "");
      for (const char* path : {"/S0/", "/S1/"}) {
        EXPECT_NE(run.stdout_text.find("\"qualified_name\":\"" + c.name +
                                       "\",\"source_identity\":{\"sch.source_key.source_path\":\"" + path + "\"}"),
                  std::string::npos)
            << path << " " << run.stdout_text;
      }
      continue;
    }
    std::uint64_t total = 0;
    for (const Source& source : r.sources) total += std::stoull(source.source_bytes);
    ASSERT_LT(total, c.limit);
    r.max_total_source_bytes = std::to_string(c.limit);
    expect_outcome(r, kPasses);
    r.max_total_source_bytes = std::to_string(c.limit - 1);
    expect_outcome(r, {"resource_limit", "ResourceLimit in leaf.vodur_sch: local net name bytes exceed their limit"});
  }
}

TEST_F(DesignStages, VariableWorkIsBoundByTheRequestsSourceLimitNotTheBytesRead) {
  // ${V2} expands to 10,000 copies of V0 over three passes, far more work
  // than the bytes of the bundle, which the request's limit allows.
  std::string project = R"({"meta":{"version":1},"text_variables":{"V0":"0123456789")";
  for (int level = 1; level <= 2; ++level) {
    project += ",\"V" + std::to_string(level) + "\":\"";
    for (int k = 0; k < 100; ++k) project += "${V" + std::to_string(level - 1) + "}";
    project += "\"";
  }
  project += "}}";
  bundle.write("p.vodur_pro", project);
  Request r = request({{"top.vodur_sch", sheet_file("R", part("Dev:R", "R1", 0, 0, "${V2}"))}});
  r.project_path = "p.vodur_pro";
  r.slots.push_back({"p.vodur_pro", 1});
  r.sources.push_back({"project", "p.vodur_pro", 1, std::to_string(project.size())});
  std::uint64_t read = 0;
  for (const Source& source : r.sources) read += std::stoull(source.source_bytes);
  ASSERT_LT(read, 100000u);
  const EngineRun run = run_engine({"design-facts"}, r.text(false));
  EXPECT_EQ(run.stderr_text, "");
  std::string value;
  for (int k = 0; k < 10000; ++k) value += "0123456789";
  EXPECT_NE(run.stdout_text.find("(value \\\"" + value + "\\\""), std::string::npos);
  // The same bundle with the request's limit at the bytes read.
  r.max_total_source_bytes = std::to_string(read);
  expect_outcome(r, {"resource_limit", "ResourceLimit: variable expansion work exceeds its limit"});
  expect_outcome(r, {"resource_limit", "ResourceLimit: variable expansion work exceeds its limit"}, true);
}

TEST_F(DesignStages, TextVariablesOfCollidingNamesAnswerAsRandomOnes) {
  // 20,000 project variables whose names share one std::hash, the middle
  // one given again with another text, against random names of the same
  // shape. The resistor's value refers to the repeated name: the later text
  // wins in both, and the answers differ only by that one name.
  constexpr std::size_t kCount = 20000;
  auto answer = [&](const std::vector<std::string>& names) {
    const std::string& repeated = names[kCount / 2];
    std::string project = R"({"meta":{"version":1},"text_variables":{)";
    for (std::size_t i = 0; i < names.size(); ++i) project += "\"" + names[i] + "\":\"v" + std::to_string(i) + "\",";
    project += "\"" + repeated + "\":\"later\"}}";
    bundle.write("p.vodur_pro", project);
    Request r = request({{"top.vodur_sch", sheet_file("R", part("Dev:R", "R1", 0, 0, "${" + repeated + "}"))}});
    r.project_path = "p.vodur_pro";
    r.slots.push_back({"p.vodur_pro", 1});
    r.sources.push_back({"project", "p.vodur_pro", 1, std::to_string(project.size())});
    r.max_source_bytes = r.max_total_source_bytes = "16777216";
    EngineRun run = run_engine({"design-facts"}, r.text(false));
    for (std::size_t at = run.stdout_text.find(repeated); at != std::string::npos;
         at = run.stdout_text.find(repeated, at)) {
      run.stdout_text.replace(at, repeated.size(), "REPEATED");
    }
    return run;
  };
  const EngineRun flood = answer(bench::std_hash_colliding_keys(kCount));
  const EngineRun control = answer(bench::random_keys_like_collisions(kCount));
  EXPECT_EQ(control.stderr_text, "");
  EXPECT_NE(control.stdout_text.find(R"((value \"later\")"), std::string::npos) << control.stdout_text.substr(0, 2000);
  EXPECT_EQ(flood.stdout_text, control.stdout_text);
  EXPECT_EQ(flood.stderr_text, control.stderr_text);
  EXPECT_EQ(flood.status, control.status);
}

}  // namespace
}  // namespace sarvel::testing
