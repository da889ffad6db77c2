// A table of render-svg requests, each either accepted by validation or
// refused with one contract error.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/render_svg/svg_fixtures.h"
#include "support/run_engine.h"

namespace sarvel::testing {

struct ContractCase {
  const char* name;
  std::string input;
  // The contract error's code, path and message; an empty code: accepted.
  std::string code, path, message;
  // Accepted and rendered: the renderer's own error, when it refuses.
  std::string render_error = {};
};

// What an accepted document meets: the renderer's answer, or the interim
// error of a family whose driver has not landed.
enum class Accepted { NotAvailable, Rendered };

inline void run_contract_cases(const std::vector<ContractCase>& cases, Accepted accepted_as = Accepted::NotAvailable) {
  const std::string accepted = envelope_line("core", "SVG rendering is not available yet");
  for (const auto& c : cases) {
    EngineRun run = run_engine({"render-svg"}, c.input);
    if (c.code.empty() && accepted_as == Accepted::Rendered && !c.render_error.empty()) {
      EXPECT_EQ(run.stderr_text, envelope_line("core", c.render_error)) << c.name;
      EXPECT_EQ(run.status, 1) << c.name;
      continue;
    }
    if (c.code.empty() && accepted_as == Accepted::Rendered) {
      EXPECT_EQ(run.stderr_text, "") << c.name;
      EXPECT_EQ(run.status, 0) << c.name;
      EXPECT_EQ(run.stdout_text.rfind(R"({"document_id":)", 0), 0u) << c.name;
      EXPECT_NE(run.stdout_text.find(R"("svg_utf8":"<?xml version=\"1.0\")"), std::string::npos) << c.name;
      continue;
    }
    EXPECT_EQ(run.status, 1) << c.name;
    if (c.code.empty()) {
      EXPECT_EQ(run.stderr_text, accepted) << c.name;
      continue;
    }
    EXPECT_EQ(run.stdout_text, "") << c.name;
    EXPECT_EQ(run.stderr_text, envelope_line("request", "invalid native SVG request: native transport contract: " +
                                                            c.code + " at " + c.path + ": " + c.message))
        << c.name;
  }
}

}  // namespace sarvel::testing
