/*
 * Checks the a0 and a1 design-facts results as whole strings, then the byte ceiling that covers
 * everything in them. The graph part of the expected text comes from the graph writer itself, so
 * these tests pin only the members around it. The ceiling is tried both with the graph measured
 * during the call and with a byte count passed in.
 */
#include "native/design_facts_result.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "native/compiled_graph_json.h"
#include "native/json_sink.h"

namespace sarvel {
namespace {

// The object is left open on purpose: the text then ends with the graph member, and only the
// leading brace has to be cut off before it is placed in the expected result.
std::string graph_member(const CompiledSchematicGraph& g) {
  BoundedWriter w = unbounded_writer();
  auto o = w.begin_object();
  EXPECT_TRUE(o && write_compiled_graph_json(w, *o, g));
  return std::move(w).into_bytes().substr(1);  // without the result's "{"
}

TEST(DesignFactsResultTest, MembersInByteOrder) {
  const CompiledSchematicGraph g;
  const std::string graph = graph_member(g);
  auto a0 = write_design_facts_result_a0({g, "(export)\n", UINT64_MAX, std::nullopt});
  ASSERT_TRUE(a0.has_value());
  EXPECT_EQ(*a0, "{" + graph +
                     R"(,"engine_version":"2026.9.1","type":"sarvel.native.design_facts.result","version":"a0",)"
                     R"("vodur_netlist":"(export)\n","vodur_netlist_version":"E"})");

  // Any 64 characters will do here: the value is expected back unchanged.
  const std::string snapshot(64, 'c');
  // The a1 form adds the profile, the snapshot, and the netlist's size and digest. The size is
  // written as a string, "0", not as a number.
  auto a1 = write_design_facts_result_a1({g, "", UINT64_MAX, snapshot});
  ASSERT_TRUE(a1.has_value());
  EXPECT_EQ(*a1, "{" + graph +
                     R"(,"engine_version":"2026.9.1","resource_profile":"design-facts-bounded-a1",)"
                     R"("source_snapshot_sha256":")" + snapshot +
                     R"(","type":"sarvel.native.design_facts.result","version":"a1","vodur_netlist":"",)"
                     R"("vodur_netlist_bytes":"0",)"
                     R"("vodur_netlist_sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",)"
                     R"("vodur_netlist_version":"E"})");

  // Only a1 needs the snapshot; the a0 call above succeeds without one.
  auto no_snapshot = write_design_facts_result_a1({g, "x", UINT64_MAX, std::nullopt});
  ASSERT_FALSE(no_snapshot.has_value());
  EXPECT_EQ(no_snapshot.error().message, "source snapshot was not built");
  EXPECT_EQ(no_snapshot.error().kind, NativeErrorKind::Core);
}

TEST(DesignFactsResultTest, CeilingIsTheWholeResult) {
  const CompiledSchematicGraph g;
  CountingSink graph_bytes;
  write_compiled_graph_object(graph_bytes, g);
  // The graph walked by the count, or its bytes given as the pipeline counted them.
  for (std::optional<std::uint64_t> given : {std::optional<std::uint64_t>(), std::optional(graph_bytes.size())}) {
    SCOPED_TRACE(given ? "count given" : "graph walked");
    const std::string full = write_design_facts_result_a0({g, "net", UINT64_MAX, std::nullopt, given}).value();
    EXPECT_EQ(write_design_facts_result_a0({g, "net", full.size(), std::nullopt, given}).value(), full);
    // One byte short, room for the opening brace only, and no room at all must give the same
    // error.
    for (std::uint64_t ceiling : {full.size() - 1, std::uint64_t{1}, std::uint64_t{0}}) {
      auto cut = write_design_facts_result_a0({g, "net", ceiling, std::nullopt, given});
      ASSERT_FALSE(cut.has_value());
      EXPECT_EQ(cut.error().message, "result exceeds max_output_bytes");
      EXPECT_EQ(cut.error().kind, NativeErrorKind::ResourceLimit);
    }
  }
  // A given count is what the ceiling is held to: one byte more no longer fits.
  const std::uint64_t size = write_design_facts_result_a0({g, "net", UINT64_MAX, std::nullopt}).value().size();
  // The ceiling equals the true size, so the text itself would fit. Raising the given count by one
  // makes the total size + 1 and the call fails, which shows that the count is used as given. A
  // caller must therefore pass the exact number.
  EXPECT_FALSE(write_design_facts_result_a0({g, "net", size, std::nullopt, graph_bytes.size() + 1}).has_value());
}

}  // namespace
}  // namespace sarvel
