// The requests under examples/ stay in step with the bundle they describe:
// each answers with a complete result.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "native/pipeline/bundle_fixture.h"
#include "support/run_engine.h"

namespace sarvel::testing {
namespace {

std::string read_example(const std::string& name) {
  std::ifstream in(source_path("examples/" + name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Examples, DesignFactsRequestsReadTheWholeBundle) {
  for (const char* name : {"design-facts-request.json", "design-facts-a1-request.json"}) {
    std::string request = read_example(name);
    auto at = request.find("@BUNDLE_ROOT@");
    ASSERT_NE(at, std::string::npos) << name;
    request.replace(at, 13, json_escape(source_path("examples/bundle")));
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
      {"render-svg-footprint-request.json", R"({"document_id":"demo-r1608","engine_version":"2026.9.1",)"
                                            R"("profile":"plotter-base-a0","source_kind":"MOD",)"},
  };
  for (const auto& [name, head] : examples) {
    EngineRun run = run_engine({"render-svg"}, read_example(name));
    EXPECT_EQ(run.stderr_text, "") << name;
    EXPECT_TRUE(run.stdout_text.starts_with(head)) << name;
    EXPECT_EQ(run.status, 0) << name;
  }
}

// Whatever OPENSSL_CONF names, libcrypto reads no configuration: every
// command answers as it does without the variable. A FIFO that nobody
// writes blocks whoever opens it, so a hang here is caught by the deadline.
// Tests run as root, which reads a mode 000 file regardless, so that file
// holds a configuration asking for a provider that does not exist: loaded,
// it makes every digest fail. Windows has no FIFOs; its build has no
// libcrypto either, and answers alike with the variable set.
TEST(Examples, EveryCommandIgnoresTheLibcryptoConfiguration) {
  const TempBundle dir;
  const std::string config = dir.path("openssl.cnf");
  dir.write("openssl.cnf", "openssl_conf = init\n[init]\nproviders = providers\n"
                           "[providers]\nmissing = missing\n[missing]\nactivate = 1\n");
  std::vector<std::string> conf_paths{config};
#if !defined(_WIN32)
  ASSERT_EQ(::chmod(config.c_str(), 0), 0);
  dir.fifo("fifo");
  conf_paths.push_back(dir.path("fifo"));
#endif

  std::string design_facts = read_example("design-facts-request.json");
  std::string design_facts_a1 = read_example("design-facts-a1-request.json");
  for (std::string* request : {&design_facts, &design_facts_a1}) {
    request->replace(request->find("@BUNDLE_ROOT@"), 13, json_escape(source_path("examples/bundle")));
  }
  const std::pair<const char*, std::string> runs[] = {
      {"handshake", ""},
      {"handshake-a1", ""},
      {"handshake-a2", ""},
      {"design-facts", design_facts},
      {"design-facts-a1", design_facts_a1},
      {"render-svg", read_example("render-svg-symbol-request.json")},
      {"render-svg", read_example("render-svg-footprint-request.json")},
  };
  constexpr std::chrono::seconds kDeadline{20};
  for (const auto& [command, request] : runs) {
    const EngineRun plain = run_engine_with({command}, request, {"OPENSSL_CONF", std::nullopt}, kDeadline);
    ASSERT_FALSE(plain.timed_out) << command;
    EXPECT_EQ(plain.status, 0) << command;
    for (const std::string& named : conf_paths) {
      const EngineRun run = run_engine_with({command}, request, {"OPENSSL_CONF", named}, kDeadline);
      EXPECT_FALSE(run.timed_out) << command << " " << named;
      // Whole answers compared, their sizes shown: a full result is too long to read in a failure.
      EXPECT_TRUE(run.stdout_text == plain.stdout_text)
          << command << " " << named << ": " << run.stdout_text.size() << " bytes against " << plain.stdout_text.size();
      EXPECT_EQ(run.stderr_text, plain.stderr_text) << command << " " << named;
      EXPECT_EQ(run.status, plain.status) << command << " " << named;
    }
  }
}

}  // namespace
}  // namespace sarvel::testing
