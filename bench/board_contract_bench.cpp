// The board contract on a board at the structural limit: the fuzz seed's
// records repeated, every footprint moved to the end. Reports the contract
// time against SHA-256 of the document bytes. Run from a Release tree.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/best_of.h"
#include "contracts/json/value.h"
#include "contracts/plot_contracts/board_plot_contract.h"
#include "core/sha256.h"
#include "native/json_prescan.h"

namespace {

using namespace sarvel;

// The two record runs carry no comma at either end, so document() can join any number of copies.
// The tail holds '@' where the operation total goes.
struct Pieces {
  std::string head, boards, footprints, tail;
  std::size_t operations = 0;  // of one copy
};

Pieces seed_pieces() {
  std::string path = __FILE__;
  path = path.substr(0, path.rfind('/')) + "/../fuzz/corpus/board_document_fuzz/contract_valid.json";
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string s = ss.str();
  // The marker is 11 characters long, so open lands on the first record. When it is missing, npos
  // + 11 wraps round to 10, which the open < 11 test below catches.
  std::size_t open = s.find("\"records\":[") + 11, close = s.rfind("],\"schema\"");
  std::size_t fp = s.find("{\"attr\":", open);
  if (open < 11 || close == std::string::npos || fp == std::string::npos) std::abort();
  // Ending at fp - 1 leaves out the comma between the last board record and the first footprint.
  Pieces p{s.substr(0, open), s.substr(open, fp - 1 - open), s.substr(fp, close - fp), s.substr(close)};
  std::size_t total = p.tail.find("\"total_operations\":") + 19;
  p.operations = std::stoul(p.tail.substr(total));
  p.tail = p.tail.substr(0, total) + "@" + p.tail.substr(p.tail.find(',', total));
  return p;
}

std::string document(const Pieces& p, std::size_t copies) {
  std::string out = p.head;
  for (std::size_t k = 0; k < copies; ++k) out += (k ? "," : "") + p.boards;
  for (std::size_t k = 0; k < copies; ++k) out += "," + p.footprints;
  std::string tail = p.tail;
  tail.replace(tail.find('@'), 1, std::to_string(p.operations * copies));
  return out + tail;
}

}  // namespace

int main() {
  Pieces p = seed_pieces();
  // Doubling stops at an accepted power of two, then halving steps fill in the rest. If 13 copies
  // were the most that fit, copies would go 1, 2, 4, 8, then 12, stay there as 14 is refused, and
  // end at 13.
  std::size_t copies = 1;
  while (check_json_structure(document(p, copies * 2), kSvgNodeLimit, "SVG")) copies *= 2;
  for (std::size_t step = copies / 2; step > 0; step /= 2) {
    if (check_json_structure(document(p, copies + step), kSvgNodeLimit, "SVG")) copies += step;
  }
  std::string text = document(p, copies);
  auto doc = json::parse_document(text);
  if (!doc) std::abort();
  auto board = read_board_plot_document(doc->root());
  if (!board) std::abort();
  // Checked once outside the timing, so that a rejected document prints its error before the
  // abort.
  if (auto v = validate_board_plot_document(*board); !v) {
    std::printf("%s at %s: %s\n", std::string(v.error().code).c_str(), v.error().path.c_str(), std::string(v.error().message).c_str());
    std::abort();
  }
  // The volatile write keeps the compiler from dropping a hash whose result nothing else reads.
  volatile unsigned char sink = 0;
  double sha = best_seconds([&] { sink = sink ^ sha256(text)[0]; });
  double contract = best_seconds(
      [&] {
        if (!validate_board_plot_document(*board)) std::abort();
      });
  std::printf("%.1f MiB, %zu records, %zu operations; sha256 %.4f s, board contract %.4f s (%.3fx sha256)\n",
              text.size() / 1048576.0, board->records.size(), p.operations * copies, sha, contract, contract / sha);
  return 0;
}
