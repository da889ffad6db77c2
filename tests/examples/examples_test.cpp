// The requests under examples/ stay in step with the bundle they describe:
// each answers with a complete result.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/run_engine.h"

namespace sarvel::testing {
namespace {

std::string read_example(const std::string& name) {
  std::ifstream in(source_dir() + "/examples/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Examples, DesignFactsRequestsReadTheWholeBundle) {
  for (const char* name : {"design-facts-request.json", "design-facts-a1-request.json"}) {
    std::string request = read_example(name);
    auto at = request.find("@BUNDLE_ROOT@");
    ASSERT_NE(at, std::string::npos) << name;
    request.replace(at, 13, source_dir() + "/examples/bundle");
    bool a1 = std::string(name).find("a1") != std::string::npos;
    EngineRun run = run_engine({a1 ? "design-facts-a1" : "design-facts"}, request);
    EXPECT_EQ(run.stderr_text, "") << name;
    EXPECT_TRUE(run.stdout_text.find("\"vodur_netlist") != std::string::npos) << name;
    EXPECT_EQ(run.status, 0);
  }
}

TEST(Examples, RenderRequestsAnswerWithTheirSvg) {
  const std::pair<const char*, const char*> examples[] = {
      {"render-svg-symbol-request.json", R"({"document_id":"demo-resistor","engine_version":"2026.9.1",)"
                                         R"("profile":"plotter-base-a0","source_kind":"SYM",)"},
      {"render-svg-footprint-request.json", R"({"document_id":"demo-r0603","engine_version":"2026.9.1",)"
                                            R"("profile":"plotter-base-a0","source_kind":"MOD",)"},
  };
  for (const auto& [name, head] : examples) {
    EngineRun run = run_engine({"render-svg"}, read_example(name));
    EXPECT_EQ(run.stderr_text, "") << name;
    EXPECT_TRUE(run.stdout_text.starts_with(head)) << name;
    EXPECT_EQ(run.status, 0) << name;
  }
}

}  // namespace
}  // namespace sarvel::testing
