// A table of render-svg requests, each either accepted by validation or
// refused with one contract error.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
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

// A request past validation. Board documents render; the other families
// render, or meet a limit of the renderer under the fixtures' small limits
// (the render itself is pinned elsewhere).
inline void expect_accepted(const EngineRun& run, std::string_view input, const char* name) {
  if (input.starts_with(R"({"document":{"kind":"board")")) {
    EXPECT_EQ(run.stderr_text, "") << name;
    EXPECT_EQ(run.status, 0) << name;
    EXPECT_TRUE(run.stdout_text.starts_with(R"({"document_id":")")) << name;
    EXPECT_NE(run.stdout_text.find(R"("svg_utf8":"<?xml version=\"1.0\")"), std::string::npos) << name;
    return;
  }
  if (run.status == 0) {
    EXPECT_EQ(run.stderr_text, "") << name;
    EXPECT_TRUE(run.stdout_text.starts_with(R"({"document_id":")")) << name;
    return;
  }
  EXPECT_EQ(run.stdout_text, "") << name;
  EXPECT_TRUE(run.stderr_text.starts_with(R"({"kind":"core",)")) << name << ": " << run.stderr_text;
  EXPECT_EQ(run.status, 1) << name;
}

inline void run_contract_cases(const std::vector<ContractCase>& cases) {
  for (const auto& c : cases) {
    EngineRun run = run_engine({"render-svg"}, c.input);
    if (c.code.empty() && !c.render_error.empty()) {
      EXPECT_EQ(run.stderr_text, envelope_line("core", c.render_error)) << c.name;
      EXPECT_EQ(run.status, 1) << c.name;
      continue;
    }
    if (c.code.empty()) {
      expect_accepted(run, c.input, c.name);
      continue;
    }
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.stdout_text, "") << c.name;
    EXPECT_EQ(run.stderr_text, envelope_line("request", "invalid native SVG request: native transport contract: " +
                                                            c.code + " at " + c.path + ": " + c.message))
        << c.name;
  }
}

}  // namespace sarvel::testing
