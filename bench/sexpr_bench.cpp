// Lexing and projecting a generated multi-megabyte schematic, against SHA-256
// over the same bytes as a yardstick.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/sexpr/lexer.h"
#include "core/sexpr/projection.h"
#include "core/sexpr/token_array.h"
#include "core/sha256.h"
#include "bench/best_of.h"

namespace {

using sarvel::sexpr::ProjectionLimits;
using sarvel::sexpr::ProjectionSelector;

std::string uuid_for(std::uint64_t n) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%08llx-0000-4000-8000-%012llx",
                static_cast<unsigned long long>(n * 2654435761u & 0xffffffffu),
                static_cast<unsigned long long>(n));
  return buffer;
}

// A sheet shaped like the files the root reader meets: a library section,
// then wires, labels, junctions and placed symbols with nested properties.
std::string generate_schematic(std::size_t target_bytes) {
  std::string s;
  s.reserve(target_bytes + 4096);
  s += "(vodur_sch\n\t(version 40000001)\n\t(generator \"sarvel_bench\")\n\t(generator_version \"1\")\n";
  s += "\t(uuid \"" + uuid_for(0) + "\")\n\t(paper \"A4\")\n";
  s += "\t(title_block\n\t\t(title \"Bench\")\n\t\t(date \"2024-01-01\")\n\t\t(rev \"1\")\n\t)\n";
  s += "\t(lib_symbols\n";
  for (int i = 0; i < 50; ++i) {
    s += "\t\t(symbol \"Device:R_" + std::to_string(i) +
         "\"\n\t\t\t(pin_numbers hide)\n\t\t\t(exclude_from_sim no)\n"
         "\t\t\t(property \"Reference\" \"R\"\n\t\t\t\t(at 2.032 0 90)\n"
         "\t\t\t\t(effects\n\t\t\t\t\t(font\n\t\t\t\t\t\t(size 1.27 1.27)\n\t\t\t\t\t)\n\t\t\t\t)\n\t\t\t)\n"
         "\t\t\t(symbol \"R_1_1\"\n\t\t\t\t(pin passive line\n\t\t\t\t\t(at 0 3.81 270)\n"
         "\t\t\t\t\t(length 1.27)\n\t\t\t\t\t(name \"~\"\n\t\t\t\t\t\t(effects\n\t\t\t\t\t\t\t(font\n"
         "\t\t\t\t\t\t\t\t(size 1.27 1.27)\n\t\t\t\t\t\t\t)\n\t\t\t\t\t\t)\n\t\t\t\t\t)\n"
         "\t\t\t\t\t(number \"1\")\n\t\t\t\t)\n\t\t\t)\n\t\t)\n";
  }
  s += "\t)\n";
  std::uint64_t n = 1;
  while (s.size() < target_bytes) {
    const std::string x = std::to_string(10 + n % 250) + "." + std::to_string(n % 100);
    s += "\t(wire\n\t\t(pts\n\t\t\t(xy " + x + " 50.8) (xy 110.49 " + x +
         ")\n\t\t)\n\t\t(stroke\n\t\t\t(width 0)\n\t\t\t(type default)\n\t\t)\n\t\t(uuid \"" +
         uuid_for(n) + "\")\n\t)\n";
    s += "\t(junction\n\t\t(at " + x + " 50.8)\n\t\t(diameter 0)\n\t\t(color 0 0 0 0)\n\t\t(uuid \"" +
         uuid_for(n + 1) + "\")\n\t)\n";
    s += "\t(label \"NET_" + std::to_string(n) + "\"\n\t\t(at " + x +
         " 50.8 0)\n\t\t(effects\n\t\t\t(font\n\t\t\t\t(size 1.27 1.27)\n\t\t\t)\n"
         "\t\t\t(justify left bottom)\n\t\t)\n\t\t(uuid \"" + uuid_for(n + 2) + "\")\n\t)\n";
    s += "\t(symbol\n\t\t(lib_id \"Device:R_" + std::to_string(n % 50) + "\")\n\t\t(at " + x +
         " 60.96 0)\n\t\t(unit 1)\n\t\t(in_bom yes)\n\t\t(on_board yes)\n\t\t(dnp no)\n\t\t(uuid \"" +
         uuid_for(n + 3) + "\")\n\t\t(property \"Reference\" \"R" + std::to_string(n) +
         "\"\n\t\t\t(at " + x + " 58.42 0)\n\t\t\t(effects\n\t\t\t\t(font\n\t\t\t\t\t(size 1.27 1.27)\n"
         "\t\t\t\t)\n\t\t\t)\n\t\t)\n\t\t(property \"Value\" \"10k \\\"bench\\\"\"\n\t\t\t(at " + x +
         " 63.5 0)\n\t\t)\n\t\t(pin \"1\"\n\t\t\t(uuid \"" + uuid_for(n + 4) +
         "\")\n\t\t)\n\t\t(instances\n\t\t\t(project \"bench\"\n\t\t\t\t(path \"/" + uuid_for(0) +
         "\"\n\t\t\t\t\t(reference \"R" + std::to_string(n) +
         "\")\n\t\t\t\t\t(unit 1)\n\t\t\t\t)\n\t\t\t)\n\t\t)\n\t)\n";
    n += 5;
  }
  s += "\t(sheet_instances\n\t\t(path \"/\"\n\t\t\t(page \"1\")\n\t\t)\n\t)\n)\n";
  return s;
}

// The root reader's selector: head paths down to two levels below the root.
ProjectionSelector root_selector() {
  ProjectionSelector selector;
  std::vector<std::vector<std::string>> paths = {{"vodur_sch"}};
  for (const char* head : {"version", "generator", "generator_version", "uuid", "title_block",
                           "sheet", "sheet_instances", "wire", "bus", "bus_entry", "bus_alias",
                           "junction", "no_connect", "label", "global_label",
                           "hierarchical_label", "symbol", "lib_symbols", "symbol_instances"}) {
    paths.push_back({"vodur_sch", head});
  }
  for (const char* head : {"title", "date", "rev", "company", "comment"}) {
    paths.push_back({"vodur_sch", "title_block", head});
  }
  for (const char* head : {"uuid", "property", "in_bom", "on_board", "dnp", "exclude_from_sim",
                           "pin", "instances"}) {
    paths.push_back({"vodur_sch", "sheet", head});
  }
  selector.paths = std::move(paths);
  selector.min_depth = 0;
  selector.max_depth = 2;
  return selector;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t megabytes = 32;
  if (argc > 1) megabytes = static_cast<std::size_t>(std::max(1, std::atoi(argv[1])));
  const std::string text = generate_schematic(megabytes << 20);
  const double mib = static_cast<double>(text.size()) / (1 << 20);
  constexpr int kRuns = 5;

  // The token array the readers walk: one pass, no positions.
  std::uint64_t tokens = 0;
  const double lex = best_of(kRuns, [&] { tokens = sarvel::sexpr::tokenize(text).size(); });

  // The streaming lexer, positions included, one token at a time.
  const double stream = best_of(kRuns, [&] {
    sarvel::sexpr::SexprLexer lexer(text);
    for (;;) {
      auto next = sarvel::sexpr::lex_sexpr(lexer);
      if (!next || !*next) break;
    }
  });

  // The root reader's pass: tokens, then the projection that links them.
  const ProjectionSelector selector = root_selector();
  const sarvel::sexpr::CompiledSelector compiled(selector);
  const ProjectionLimits limits{text.size(), 1u << 20, 1u << 30, sarvel::sexpr::kProjectionMaxHeadBytes};
  std::size_t selected = 0;
  const double project = best_of(kRuns, [&] {
    sarvel::sexpr::TokenArray array = sarvel::sexpr::tokenize(text);
    auto forms = sarvel::sexpr::project_and_link(array, compiled, limits);
    if (!forms) {
      std::fprintf(stderr, "projection failed: %s\n",
                   sarvel::sexpr::format_source_diagnostic(forms.error()).c_str());
      std::exit(1);
    }
    selected = forms->forms.size();
  });

  // The same pass when nothing is selected: lexing, balance and the stack.
  ProjectionSelector none;
  none.paths.emplace();
  const sarvel::sexpr::CompiledSelector nothing(none);
  const double balance = best_of(kRuns, [&] {
    sarvel::sexpr::TokenArray array = sarvel::sexpr::tokenize(text);
    if (!sarvel::sexpr::project_and_link(array, nothing, limits)) std::exit(1);
  });

  std::string digest;
  const double sha = best_of(kRuns, [&] { digest = sarvel::encode_hex_lower(sarvel::sha256(text)); });

  std::printf("source: %.1f MiB, %llu tokens, %zu forms selected\n", mib,
              static_cast<unsigned long long>(tokens), selected);
  std::printf("lex:        %8.3f s  %8.1f MiB/s  ratio to sha256 %.2f\n", lex, mib / lex, lex / sha);
  std::printf("stream lex: %8.3f s  %8.1f MiB/s  ratio to sha256 %.2f  (with positions)\n", stream,
              mib / stream, stream / sha);
  std::printf("projection: %8.3f s  %8.1f MiB/s  ratio to sha256 %.2f\n", project, mib / project,
              project / sha);
  std::printf("balance:    %8.3f s  %8.1f MiB/s  ratio to sha256 %.2f  (nothing selected)\n",
              balance, mib / balance, balance / sha);
  std::printf("sha256:     %8.3f s  %8.1f MiB/s  (%s)\n", sha, mib / sha, digest.substr(0, 16).c_str());
  return 0;
}
