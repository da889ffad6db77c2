// Fuzzes the bus name grammar and bus label expansion. The input is lines:
// the first is a bus label, each later "NAME=member member ..." line declares
// an alias. The first byte picks small or roomy budgets. Checks the parsers'
// promises, that counting and keeping agree on what a group is, that an
// expansion stays inside every budget it was given, and that each member's
// text, length and name agree.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/schematic_bus/bus_expansion.h"
#include "core/schematic_bus/bus_grammar.h"
#include "core/schematic_bus/bus_members.h"
#include "core/source_bundle/text.h"

namespace {

using namespace sarvel;

void require(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

void check_grammar(std::string_view text, const BusExpansionLimits& limits) {
  if (const auto vector = parse_vector_bus(text)) {
    require(!vector->prefix.empty());
    require(vector->low < vector->high && vector->high <= 2'147'483'647u);
    for (char c : vector->suffix) require(c == '+' || c == '-' || c == 'N' || c == 'P' || c == '}');
  }
  auto counted = parse_group_bus(text, limits.max_bus_group_members, limits.max_bus_group_member_bytes, false);
  auto kept = parse_group_bus(text, limits.max_bus_group_members, limits.max_bus_group_member_bytes, true);
  if (counted && kept) {
    require(counted->has_value() == kept->has_value());
    if (*kept) {
      require(!(*kept)->members.empty() && (*kept)->members.size() <= limits.max_bus_group_members);
      std::uint64_t bytes = 0;
      for (const std::string& m : (*kept)->members) {
        // A member of CR or LF alone is counted and kept empty: escaping drops them.
        require(m.find('/') == std::string::npos && m.find('\n') == std::string::npos);
        bytes += m.size();
      }
      require(bytes <= limits.max_bus_group_member_bytes);
      require((*counted)->members.empty());
    }
  }
  // Keeping members fails wherever counting does, and beyond it only on bytes.
  if (!counted) require(!kept);
  if (!kept && kept.error().message == kBusMemberCountMessage) require(!counted);
  auto expression = parse_bus_expression(text, limits);
  if (expression && text.size() <= limits.max_bus_expression_bytes && counted) {
    require(*expression == (parse_vector_bus(text).has_value() || counted->has_value()));
  }
  const std::string plain = unescape_slash(text);
  require(plain.size() <= text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (valid_utf8_prefix_length(input) != input.size() || input.empty()) return 0;

  const bool small = (data[0] & 1) != 0;
  const std::uint64_t n = small ? 1 + data[0] % 16 : 4096;
  BusLimits limits;
  limits.expansion = {small ? n * 4 : 65'536, n, n, n * 8, n * 2, n * 16, n * 8, small ? n % 5 : 64};
  limits.max_bus_retained_string_bytes = 1 << 20;
  limits.max_bus_member_total = n * 2;
  limits.max_bus_member_bytes_total = n * 16;

  const std::vector<std::string_view> lines = split(std::string_view(input).substr(1), '\n');
  DesignBusAliases aliases;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t eq = lines[i].find('=');
    if (eq == std::string_view::npos) continue;
    std::vector<std::string>& members = aliases[std::string(lines[i].substr(0, eq))];
    for (std::string_view m : split(lines[i].substr(eq + 1), ' ')) {
      if (!m.empty()) members.emplace_back(m);
    }
  }
  for (std::string_view line : lines) check_grammar(line, limits.expansion);

  constexpr std::string_view kPath = "fuzz.vodur_sch";
  std::vector<BusSubgraph> subgraphs(2);
  for (BusSubgraph& subgraph : subgraphs) {
    BusDriver label;
    label.name = std::string(lines[0]);
    subgraph.drivers.push_back(std::move(label));
  }
  BusMemberTable table(std::move(aliases));
  BusContext context{kPath, table, limits};
  auto result = expand_bus_labels(context, subgraphs);
  if (!result) {
    require(!result.error().message.empty() && result.error().source_path == kPath);
    return 0;
  }
  require(context.member_total <= limits.max_bus_member_total);
  require(context.member_bytes_total <= limits.max_bus_member_bytes_total);
  for (const BusSubgraph& subgraph : subgraphs) {
    require(subgraph.members.size() <= limits.expansion.max_bus_members);
    std::uint64_t bytes = 0;
    for (const BusMember& m : subgraph.members) {
      const std::string text = table.member_text(m);
      require(table.member_bytes(m) == text.size());
      // One name per unescaped text, found again by that text.
      const std::string plain = unescape_slash(text);
      require(table.name_bytes(m.name) == plain.size() && table.find_name(plain) == m.name);
      bytes += text.size();
    }
    require(bytes <= limits.expansion.max_bus_member_bytes);
  }
  require(subgraphs[0] == subgraphs[1]);
  return 0;
}
