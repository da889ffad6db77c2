// A table of render-svg requests and the contract error each must end in.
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
};

// Runs each request; an accepted one ends in the interim renderer answer.
inline void run_contract_cases(const std::vector<ContractCase>& cases) {
  for (const auto& c : cases) {
    EngineRun run = run_engine({"render-svg"}, c.input);
    if (c.code.empty()) {
      EXPECT_EQ(run.stderr_text, envelope_line("core", "SVG rendering is not available yet")) << c.name;
      continue;
    }
    EXPECT_EQ(run.stdout_text, "") << c.name;
    EXPECT_EQ(run.stderr_text, envelope_line("request", "invalid native SVG request: native transport contract: " +
                                                            c.code + " at " + c.path + ": " + c.message))
        << c.name;
    EXPECT_EQ(run.status, 1) << c.name;
  }
}

}  // namespace sarvel::testing
