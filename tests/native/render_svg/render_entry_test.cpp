// The renderer entry through the executable: what follows validation.
#include <gtest/gtest.h>

#include <string>

#include "native/render_svg/svg_fixtures.h"
#include "support/run_engine.h"

namespace sarvel::testing {
namespace {

TEST(RenderEntry, PositionalDocumentPassesValidationButHasNoDocumentIdMember) {
  // The symbol document in its array form, keys in table order: the readers
  // accept it, the entry looks document_id up by name.
  const std::string positional = R"([{"unit":"nm","y_axis":"down"},"sym-1",[)" + kSymbolHeader + "," + kSymbolUnit +
                                 R"(],"vodur.plotter_ir.a0","SYM","lib.vodur_sym",3])";
  const EngineRun run = run_engine({"render-svg"}, svg_request(R"({"kind":"symbol","value":)" + positional + "}"));
  EXPECT_EQ(run.stdout_text, "");
  EXPECT_EQ(run.stderr_text, envelope_line("core", "plot document_id is missing"));
  EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace sarvel::testing
