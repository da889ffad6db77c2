// End-to-end runs of render-svg requests with a board document: the
// document is read, an unreadable one is the one contract error, and a
// readable one meets the document_id check and then the board contract
// (these records are readable, not contract-valid).
#include <gtest/gtest.h>

#include <string>

#include "contracts/plot_documents/board_fixtures.h"
#include "native/render_svg/svg_fixtures.h"
#include "support/run_engine.h"

namespace sarvel::testing {
namespace {

// Wraps board documents in a render-svg request and pins the one error line that each of them
// gives. Every row ends in status 1 with nothing on standard output, the readable document
// included, since that one is stopped by the board contract. The rows thereby fix the order of the
// steps: reading, then the document_id, then the contract.
std::string board_request(const board::Members& document) {
  return svg_request(R"({"kind":"board","value":)" + board::object_of(document) + "}");
}

TEST(BoardRequestEndToEnd, ReadingAndTheDocumentIdCheck) {
  // The path stops at the document's value whatever is wrong inside it, so an unknown key, a bad
  // record and a null document share this text.
  const std::string invalid_document =
      "invalid native SVG request: native transport contract: invalid_document at $.document.value: embedded plot "
      "document does not match its frozen contract";
  const std::string empty_id =
      "invalid native SVG request: native transport contract: invalid_value at $.document.value.document_id: "
      "document_id must be a non-empty text";
  const board::Members& d = board::kBoardDocument;
  struct Case {
    const char* name;
    std::string input;
    std::string stderr_line;
    int status;
  };
  // The contract's path starts at the document itself, $.records[2], while reading errors count
  // from the request, $.document.value. The wide integer is 2 to the power of 64, one more than
  // the largest unsigned 64-bit value, and is refused while reading.
  const Case cases[] = {
      {"readable", board_request(d),
       envelope_line("request", "invalid native SVG request: native transport contract: invalid_board_operation at "
                                "$.records[2].operations: track arc records carry exactly one layerless three-point arc"),
       1},
      {"unknown key", board_request(board::with(d, "layers", "[]")), envelope_line("request", invalid_document), 1},
      {"bad record", board_request(board::with(d, "records", "[{}]")), envelope_line("request", invalid_document), 1},
      {"null document", svg_request(R"({"kind":"board","value":null})"), envelope_line("request", invalid_document),
       1},
      {"wide integer in a record",
       board_request(board::with(d, "records", R"([{"kind":"gr_line","layer":null,"object_id":"","operation_count":)"
                                               R"(18446744073709551616,"operations":[],"uuid":""}])")),
       envelope_line("request", invalid_document), 1},
      {"empty document_id", board_request(board::with(d, "document_id", R"("")")), envelope_line("request", empty_id),
       1},
      // The reader judges before the document_id check.
      {"empty document_id and a bad key",
       board_request(board::with(board::with(d, "document_id", R"("")"), "zz", "0")),
       envelope_line("request", invalid_document), 1},
  };
  for (const Case& c : cases) {
    EngineRun run = run_engine({"render-svg"}, c.input);
    EXPECT_EQ(run.stdout_text, "") << c.name;
    EXPECT_EQ(run.stderr_text, c.stderr_line) << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
  }
}

}  // namespace
}  // namespace sarvel::testing
