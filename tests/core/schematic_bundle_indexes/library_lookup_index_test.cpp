// Library lookup keys, their byte charge, symbol lookups and extends chains.
#include "core/schematic_bundle_indexes/library_lookup_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sarvel {
namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

LibrarySymbol symbol(std::string name, bool with_unit = true, std::optional<std::string> extends = std::nullopt) {
  LibrarySymbol s;
  s.name = std::move(name);
  if (with_unit) s.units.emplace_back();
  if (extends) s.extras.edit().extends = std::move(extends);
  return s;
}

std::vector<LibrarySymbol> symbols_named(const std::vector<std::string>& names) {
  std::vector<LibrarySymbol> symbols;
  for (const std::string& name : names) symbols.push_back(symbol(name));
  return symbols;
}

std::string colons(std::size_t n) { return std::string(n, ':'); }

// What a lookup gives when every key of every name is entered, the first
// symbol keeping it: the smaller of the key's own position and that of its
// text after the last ":".
std::optional<std::uint64_t> find_among_every_key(const std::vector<std::string>& names, std::string_view key) {
  if (key.empty()) return std::nullopt;
  std::map<std::string, std::uint64_t, std::less<>> keys;
  for (std::uint64_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    keys.try_emplace(std::string(name), i);
    for (std::size_t colon = name.find(':'); colon != std::string_view::npos; colon = name.find(':', colon + 1)) {
      keys.try_emplace(std::string(name.substr(colon + 1)), i);
    }
  }
  std::optional<std::uint64_t> found;
  if (auto it = keys.find(key); it != keys.end()) found = it->second;
  if (const std::size_t colon = key.rfind(':'); colon != std::string_view::npos) {
    if (auto it = keys.find(key.substr(colon + 1)); it != keys.end()) {
      found = found ? std::min(*found, it->second) : it->second;
    }
  }
  return found;
}

std::vector<std::string> texts_over(std::string_view alphabet, std::size_t longest) {
  std::vector<std::string> texts = {""};
  for (std::size_t from = 0; from < texts.size(); ++from) {
    if (texts[from].size() == longest) continue;
    for (char c : alphabet) texts.push_back(texts[from] + c);
  }
  return texts;
}

struct Lookup {
  std::string key;
  std::optional<std::uint64_t> expected;
};

TEST(LibraryLookupIndexTest, Lookups) {
  struct Case {
    const char* name;
    std::vector<std::string> names;
    std::vector<Lookup> lookups;
  };
  const std::string many = colons(3000);
  const std::vector<Case> cases = {
      {"identifiers and their suffixes",
       {"Device:R", "Other:R", "A:B:C", "Trail:"},
       {
           {"Device:R", 0},
           {"Other:R", 0},  // its own key at 1, its suffix R at 0: the smaller wins
           {"R", 0},        // Device:R's key R, registered first
           {"Mine:R", 0},   // through the suffix only
           {"B:C", 2},      // a key after an inner ":"
           {"X:Y:C", 2},    // the text after the last ":"
           {"Mine:", 3},    // the empty suffix is Trail:'s key
           {"", std::nullopt},  // never found, although Trail: registers it
           {"Q", std::nullopt},
           {"Device", std::nullopt},  // a prefix is no key
           {"ice", std::nullopt},
       }},
      {"first key wins",
       {"R", "A:R", "Dup", "Dup", "x:Dup"},
       {
           {"R", 0},      // the later symbol's suffix R does not displace it
           {"A:R", 0},    // its own key at 1, suffix R at 0
           {"B:A:R", 0},  // suffix R only
           {"Dup", 2},    // a repeated name keeps the first
           {"y:Dup", 2},  // x:Dup's key Dup came later
           {"x:Dup", 2},
       }},
      {"names of many colons",
       {"X" + many + "Y", many.substr(0, 1000), "a::b", "::b", "b", "ab:cd", "x:y:x:y", ":::"},
       {
           {many.substr(0, 1000), 1},  // its own name; the empty key after its last ":" too
           {many, 1},                  // no such key; its empty suffix is the 1000 colons' key
           {":", 1},
           {"Z::", 1},
           {many + "Y", 0},  // the key after the first ":" of X...Y
           {many.substr(0, 500) + "Y", 0},
           {"X" + many + "Y", 0},
           {"Y", 0},
           {"b", 2},  // a::b's last key, before ::b's and the name b
           {":b", 2},
           {"::b", 2},  // its own name at 3, its suffix b at 2
           {"zz::b", 2},
           {"a", std::nullopt},
           {"d", std::nullopt},  // the end of ab:cd, but not after a ":"
           {"cd", 5},
           {"b:cd", 5},
           {"x:y", 6},  // x:y:x:y's key after its second ":", not its prefix
           {"y", 6},
           {"x", std::nullopt},
       }},
      {"no symbols", {}, {{"Device:R", std::nullopt}, {"R:", std::nullopt}, {"", std::nullopt}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LibrarySymbol> symbols = symbols_named(c.names);
    auto index = build_library_lookup_index(symbols, "s.vodur_sch", kNoLimit);
    ASSERT_TRUE(index.has_value());
    EXPECT_LE(index->size(), symbols.size());
    for (const Lookup& lookup : c.lookups) {
      SCOPED_TRACE(lookup.key.size() > 40 ? std::to_string(lookup.key.size()) + " bytes" : lookup.key);
      EXPECT_EQ(find_library_symbol(*index, lookup.key), lookup.expected);
      EXPECT_EQ(find_library_symbol(*index, lookup.key), find_among_every_key(c.names, lookup.key));
    }
  }
}

TEST(LibraryLookupIndexTest, AnswersAsEveryKeyWould) {
  // Every name over ":", "a" and "b" of up to 4 bytes, in an order that is
  // not that of their lengths, and every key of up to 5 bytes.
  std::vector<std::string> names = texts_over(":ab", 4);
  for (std::size_t i = 0; i < names.size(); ++i) std::swap(names[i], names[(i * 37 + 11) % names.size()]);
  const std::vector<LibrarySymbol> symbols = symbols_named(names);
  auto index = build_library_lookup_index(symbols, "s.vodur_sch", kNoLimit);
  ASSERT_TRUE(index.has_value());
  for (const std::string& key : texts_over(":ab", 5)) {
    SCOPED_TRACE(key);
    EXPECT_EQ(find_library_symbol(*index, key), find_among_every_key(names, key));
  }
}

TEST(LibraryLookupIndexTest, KeyBytesAreChargedAtTheirBoundary) {
  // The bytes of every key a list of names implies: each name, then the text
  // after each of its ":"; a name of K colons alone charges K + K(K-1)/2.
  struct Case {
    const char* name;
    std::vector<std::string> names;
    std::uint64_t charge;
  };
  const std::vector<Case> cases = {
      {"Device:R", {"Device:R"}, 8 + 1},
      {"a repeated key is charged again", {"Device:R", "R"}, 8 + 1 + 1},
      {"keys after every colon", {"A:B:C"}, 5 + 3 + 1},
      {"a trailing colon adds the empty key", {"Trail:"}, 6 + 0},
      {"colons only", {colons(4)}, 4 + 3 + 2 + 1 + 0},
      {"one name at the ceiling's key limit", {colons(11'500)}, 11'500 + 11'500ULL * 11'499 / 2},
      {"one name at the README's key limit", {colons(5'792)}, 5'792 + 5'792ULL * 5'791 / 2},
      {"many names", {"n1" + colons(350), "n22" + colons(350), ":x:"}, (352 + 61'075) + (353 + 61'075) + (3 + 2 + 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LibrarySymbol> symbols = symbols_named(c.names);
    EXPECT_TRUE(build_library_lookup_index(symbols, "s.vodur_sch", c.charge).has_value());
    auto over = build_library_lookup_index(symbols, "s.vodur_sch", c.charge - 1);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().kind, CoreErrorKind::ResourceLimit);
    EXPECT_EQ(over.error().message, kLibraryLookupKeyLimitMessage);
    EXPECT_EQ(over.error().source_path, "s.vodur_sch");
  }
  EXPECT_TRUE(build_library_lookup_index(symbols_named({"", "R"}), "s.vodur_sch", 1).has_value());

  std::uint64_t total = kNoLimit;
  auto overflow = charge_library_lookup_key(total, "s.vodur_sch", kNoLimit, 1);
  ASSERT_FALSE(overflow.has_value());
  EXPECT_EQ(overflow.error().message, kLibraryLookupKeyOverflowMessage);
  EXPECT_EQ(overflow.error().source_path, "s.vodur_sch");
  std::uint64_t full = kNoLimit;
  EXPECT_TRUE(charge_library_lookup_key(full, "s.vodur_sch", kNoLimit, 0).has_value());
  // Overflow is told before the limit.
  std::uint64_t near = kNoLimit - 1;
  auto both = charge_library_lookup_key(near, "s.vodur_sch", 5, 2);
  ASSERT_FALSE(both.has_value());
  EXPECT_EQ(both.error().message, kLibraryLookupKeyOverflowMessage);
}

SchematicSource source_of(std::vector<LibrarySymbol> symbols, std::vector<PlacedSymbol> placed = {}) {
  SchematicSource source;
  source.path = "s.vodur_sch";
  source.library_symbols = std::move(symbols);
  source.placed_symbols = std::move(placed);
  auto index = build_library_lookup_index(source.library_symbols, source.path, kNoLimit);
  if (index) link_library_symbols(source, *index);
  return source;
}

TEST(LibraryLookupIndexTest, ExtendsChains) {
  const SchematicSource source = source_of({
      symbol("Child", false, "Base"),       // 0 -> 1
      symbol("Base"),                       // 1
      symbol("A", false, "B"),              // 2, cycle with 3
      symbol("B", false, "A"),              // 3
      symbol("Orphan", false, "Absent"),    // 4
      symbol("Grand", false, "Lib:Child"),  // 5 -> 0 -> 1, through the suffix key
      symbol("Bare", false),                // 6: neither units nor extends
      symbol("Self", false, "Self"),        // 7
      symbol("ToCycle", false, "A"),        // 8: reaches the finished cycle
      symbol("Empty", false, ""),           // 9: an empty extends finds nothing
  });
  const std::vector<LibraryExtendsResolution>& resolved = source.library_extends;
  ASSERT_EQ(resolved.size(), source.library_symbols.size());
  EXPECT_EQ(resolved[0], (LibraryExtendsResolution{true, 1}));
  EXPECT_EQ(resolved[1], (LibraryExtendsResolution{true, 1}));
  EXPECT_FALSE(resolved[2].resolved);
  EXPECT_FALSE(resolved[3].resolved);
  EXPECT_FALSE(resolved[4].resolved);
  EXPECT_EQ(resolved[5], (LibraryExtendsResolution{true, 1}));
  EXPECT_FALSE(resolved[6].resolved);
  EXPECT_FALSE(resolved[7].resolved);
  EXPECT_FALSE(resolved[8].resolved);
  EXPECT_FALSE(resolved[9].resolved);
}

// A sheet where no symbol extends another keeps no resolution list: its
// symbols must still resolve as they would beside one that does.
TEST(LibraryLookupIndexTest, EffectiveSymbolsWithAndWithoutExtends) {
  for (const bool with_extends : {false, true}) {
    SCOPED_TRACE(with_extends ? "beside an extends" : "no extends");
    std::vector<LibrarySymbol> symbols = {symbol("Units"), symbol("Bare", false)};
    if (with_extends) symbols.push_back(symbol("Child", false, "Units"));
    const SchematicSource source = source_of(std::move(symbols));
    EXPECT_EQ(source.library_extends.empty(), !with_extends);
    EXPECT_EQ(effective_library_symbol(source, 0), &source.library_symbols[0]);
    EXPECT_EQ(effective_library_symbol(source, 1), nullptr);
    EXPECT_EQ(effective_library_symbol(source, 3), nullptr);
    EXPECT_EQ(effective_library_symbol(source, std::nullopt), nullptr);
    if (with_extends) {
      EXPECT_EQ(effective_library_symbol(source, 2), &source.library_symbols[0]);
    }
  }
}

TEST(LibraryLookupIndexTest, PlacedSymbolsFindTheirLibrarySymbol) {
  struct Case {
    const char* name;
    std::string lib_name;
    std::string lib_id;
    std::optional<std::uint64_t> expected;
  };
  const std::vector<Case> cases = {
      {"by library name first", "Local:R_Mini", "Device:R", 1},
      {"by identifier when the name finds nothing", "Gone", "Device:R", 0},
      {"by identifier without a name", "", "Lib:R", 0},
      {"an identifier of many colons", "", colons(2000) + "R_Mini", 1},
      {"the empty suffix of an identifier ending in a colon", "", "Any" + colons(600), 2},
      {"neither finds one", "Gone", "Lib:Gone", std::nullopt},
  };
  std::vector<PlacedSymbol> placed;
  for (const Case& c : cases) {
    PlacedSymbol p;
    p.set_lib_name(c.lib_name);
    p.set_ids(c.lib_id, "");
    placed.push_back(std::move(p));
  }
  const SchematicSource source =
      source_of({symbol("Device:R"), symbol("Local:R_Mini", false, "Device:R"), symbol("Pad" + colons(500))},
                std::move(placed));
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    EXPECT_EQ(find_placed_library_symbol(source, source.placed_symbols[k]), cases[k].expected);
  }
  EXPECT_EQ(effective_library_symbol(source, 1), &source.library_symbols[0]);
}

}  // namespace
}  // namespace sarvel
