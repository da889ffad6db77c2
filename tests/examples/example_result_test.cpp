// The README example answered in full: the same bytes on every run, the a1
// digests recomputed here with the tests' own SHA-256, and the output ceiling.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "support/reference_sha256.h"
#include "support/result_member.h"
#include "support/run_engine.h"

namespace sarvel::testing {
namespace {

// Binary mode keeps line endings as they are on disk, which matters because these bytes go into a
// digest. A path that cannot be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Both replacements need their text to be present, since std::string::replace throws when find
// returns npos. The 13 is the length of @BUNDLE_ROOT@, and the path is escaped because it lands
// inside a JSON string. The limit must be spelled in the request file exactly as it is below,
// without spaces, and it stays a quoted decimal after the change.
std::string example_request(bool a1, std::string_view max_output_bytes = "16777216") {
  std::string request = read_file(source_path(a1 ? "examples/design-facts-a1-request.json" : "examples/design-facts-request.json"));
  request.replace(request.find("@BUNDLE_ROOT@"), 13, json_escape(source_path("examples/bundle")));
  const std::string limit = "\"max_output_bytes\":\"16777216\"";
  request.replace(request.find(limit), limit.size(), "\"max_output_bytes\":\"" + std::string(max_output_bytes) + "\"");
  return request;
}

// One flag picks both the command and its request file, so the two cannot get out of step.
EngineRun run(bool a1, std::string_view max_output_bytes = "16777216") {
  return run_engine({a1 ? "design-facts-a1" : "design-facts"}, example_request(a1, max_output_bytes));
}

// Writes eight bytes with the highest first, so 2 becomes seven zero bytes and then 0x02.
void put_u64(std::string& out, std::uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}
// The length goes first so that neighbouring texts cannot run together: "ab" then "c" differs from
// "a" then "bc". For "demo.vodur_sch" the prefix holds 14.
void put_prefixed(std::string& out, std::string_view text) {
  put_u64(out, text.size());
  out.append(text);
}

TEST(ExampleResult, BothCommandsAnswerTheSameBytesOnEveryRun) {
  for (bool a1 : {false, true}) {
    SCOPED_TRACE(a1 ? "a1" : "a0");
    const EngineRun first = run(a1);
    const EngineRun second = run(a1);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.stderr_text, "");
    // Comparing two separate runs catches output that varies between processes, such as a time or
    // an unstable order.
    EXPECT_EQ(first.stdout_text, second.stdout_text);
    EXPECT_TRUE(first.stdout_text.starts_with("{\"compiled_schematic_graph\":{")) << first.stdout_text;
    EXPECT_TRUE(first.stdout_text.ends_with(",\"vodur_netlist_version\":\"E\"}")) << first.stdout_text;
    // The member is compared in decoded form, with real newlines and quotes instead of JSON
    // escapes.
    const std::string netlist = string_member(first.stdout_text, "vodur_netlist");
    EXPECT_TRUE(netlist.starts_with("(export\n  (version \"E\"\n  )\n  (design\n    (source \"demo.vodur_sch\"\n    )\n"))
        << netlist;
    // A resistor and a connector on two labelled nets; nodes in natural reference order.
    EXPECT_TRUE(netlist.ends_with(
        "  (nets\n"
        "    (net\n"
        "      (code \"1\"\n"
        "      )\n"
        "      (name \"/VIN\"\n"
        "      )\n"
        "      (node\n"
        "        (ref \"J1\"\n"
        "        )\n"
        "        (pin \"1\"\n"
        "        )\n"
        "        (pinfunction \"Pin_1\"\n"
        "        )\n"
        "        (pintype \"passive\"\n"
        "        )\n"
        "      )\n"
        "      (node\n"
        "        (ref \"R1\"\n"
        "        )\n"
        "        (pin \"1\"\n"
        "        )\n"
        "        (pinfunction \"~\"\n"
        "        )\n"
        "        (pintype \"passive\"\n"
        "        )\n"
        "      )\n"
        "    )\n"
        "    (net\n"
        "      (code \"2\"\n"
        "      )\n"
        "      (name \"/VOUT\"\n"
        "      )\n"
        "      (node\n"
        "        (ref \"J1\"\n"
        "        )\n"
        "        (pin \"2\"\n"
        "        )\n"
        "        (pinfunction \"Pin_2\"\n"
        "        )\n"
        "        (pintype \"passive\"\n"
        "        )\n"
        "      )\n"
        "      (node\n"
        "        (ref \"R1\"\n"
        "        )\n"
        "        (pin \"2\"\n"
        "        )\n"
        "        (pinfunction \"~\"\n"
        "        )\n"
        "        (pintype \"passive\"\n"
        "        )\n"
        "      )\n"
        "    )\n"
        "  )\n"
        ")\n"))
        << netlist;
  }
}

TEST(ExampleResult, TheA1DigestsCoverTheNetlistAndTheSources) {
  const EngineRun a1 = run(true);
  ASSERT_EQ(a1.status, 0) << a1.stderr_text;
  const std::string netlist = string_member(a1.stdout_text, "vodur_netlist");
  // The size is a decimal string and counts the decoded netlist, not its longer escaped form in
  // the JSON. The digest below covers the same decoded bytes.
  EXPECT_EQ(string_member(a1.stdout_text, "vodur_netlist_bytes"), std::to_string(netlist.size()));
  EXPECT_EQ(string_member(a1.stdout_text, "vodur_netlist_sha256"), reference_sha256_hex(netlist));
  // The a0 netlist is the same text.
  EXPECT_EQ(string_member(run(false).stdout_text, "vodur_netlist"), netlist);

  const std::string dir = source_path("examples/bundle/");
  std::string snapshot = "sarvel.native.source_snapshot.a1";
  // The zero byte is pushed separately because a string literal assigned to std::string would end
  // at an embedded one.
  snapshot.push_back('\0');
  put_prefixed(snapshot, "demo.vodur_sch");
  snapshot.push_back('\x01');
  put_prefixed(snapshot, "demo.vodur_pro");
  // The count must equal the number of entries in the sources table below, and it is written
  // before the first of them.
  put_u64(snapshot, 2);
  const struct {
    std::uint32_t slot;
    const char* path;
    const char* kind;
  } sources[] = {{0, "demo.vodur_sch", "schematic"}, {1, "demo.vodur_pro", "project"}};
  // Each record is the slot as four bytes, highest first, then the path, the kind and the whole
  // file content, each with its length prefix. Slot 1 therefore starts with 00 00 00 01. The order
  // of the table is part of the digest, so swapping the two entries would change it.
  for (const auto& s : sources) {
    for (int shift = 24; shift >= 0; shift -= 8) snapshot.push_back(static_cast<char>((s.slot >> shift) & 0xff));
    put_prefixed(snapshot, s.path);
    put_prefixed(snapshot, s.kind);
    put_prefixed(snapshot, read_file(dir + s.path));
  }
  EXPECT_EQ(string_member(a1.stdout_text, "source_snapshot_sha256"), reference_sha256_hex(snapshot));
}

TEST(ExampleResult, TheResultFitsMaxOutputBytesExactly) {
  for (bool a1 : {false, true}) {
    SCOPED_TRACE(a1 ? "a1" : "a0");
    const EngineRun full = run(a1);
    ASSERT_EQ(full.status, 0);
    const std::string exact = std::to_string(full.stdout_text.size());
    // The ceiling is inclusive: a limit equal to the result's own size gives the same answer.
    EXPECT_EQ(run(a1, exact).stdout_text, full.stdout_text);
    // One byte short of the whole, one short of the graph alone (whose
    // texts and netlist still fit), and around the graph and the netlist
    // text together: each fits alone, so their failures do not come first.
    const std::size_t graph = full.stdout_text.find(",\"engine_version\":") - std::string("{\"compiled_schematic_graph\":").size();
    // The graph's length is the position of the engine_version member less the 28 bytes in front
    // of the graph: a match at 1028 would mean a graph of 1000 bytes. This relies on
    // engine_version coming straight after the graph. The netlist is added at its decoded size,
    // which is smaller than its escaped form, so the sum stays below the whole result.
    const std::size_t both = graph + string_member(full.stdout_text, "vodur_netlist").size();
    for (std::size_t ceiling : {full.stdout_text.size() - 1, graph - 1, both - 1, both}) {
      // Whichever limit is hit, the answer is the same single envelope with nothing on stdout, so
      // a caller does not have to deal with a partial result.
      const EngineRun short_one = run(a1, std::to_string(ceiling));
      EXPECT_EQ(short_one.stdout_text, "");
      EXPECT_EQ(short_one.stderr_text, envelope_line("resource_limit", "result exceeds max_output_bytes"));
      EXPECT_EQ(short_one.status, 1);
    }
  }
}

}  // namespace
}  // namespace sarvel::testing
