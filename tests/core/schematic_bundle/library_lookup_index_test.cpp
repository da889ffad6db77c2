// Library lookup keys, their byte budget, symbol lookup and extends chains.
#include "core/schematic_bundle_indexes/library_lookup_index.h"

#include <gtest/gtest.h>

#include <limits>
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
  s.extends = std::move(extends);
  return s;
}

TEST(LibraryLookupIndexTest, KeysAndLookups) {
  const std::vector<LibrarySymbol> symbols = {symbol("Device:R"), symbol("Other:R"), symbol("A:B:C"),
                                              symbol("Trail:")};
  auto index = build_library_lookup_index(symbols, "s.vodur_sch", kNoLimit);
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->at("Device:R"), 0u);
  EXPECT_EQ(index->at("Other:R"), 1u);
  EXPECT_EQ(index->at("R"), 0u);
  EXPECT_EQ(index->at("A:B:C"), 2u);
  EXPECT_EQ(index->at("B:C"), 2u);
  EXPECT_EQ(index->at("C"), 2u);
  EXPECT_EQ(index->at(""), 3u);  // a name ending in ":" registers the empty key

  struct Case {
    std::string key;
    std::optional<std::uint64_t> expected;
  };
  const std::vector<Case> cases = {
      {"Other:R", 0},       // exact 1 and suffix R at 0: the smaller wins
      {"Mine:R", 0},        // through the suffix only
      {"R", 0},             //
      {"Device:R", 0},      //
      {"X:Y:C", 2},         // the text after the last ":"
      {"", std::nullopt},   // never found, although registered
      {"Q", std::nullopt},  //
      {"Mine:", 3},         // the empty suffix is looked up like any other key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(find_library_symbol(*index, c.key), c.expected);
  }
  EXPECT_EQ(find_library_symbol(LibraryLookupIndex{}, "Device:R"), std::nullopt);
}

TEST(LibraryLookupIndexTest, EveryKeyIsChargedEvenWhenPresent) {
  // Device:R charges 8 + 1 bytes; a second R charges its byte again.
  const std::vector<LibrarySymbol> symbols = {symbol("Device:R"), symbol("R")};
  EXPECT_TRUE(build_library_lookup_index(symbols, "s.vodur_sch", 10).has_value());
  auto over = build_library_lookup_index(symbols, "s.vodur_sch", 9);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind, CoreErrorKind::ResourceLimit);
  EXPECT_EQ(over.error().message, kLibraryLookupKeyLimitMessage);
  EXPECT_EQ(over.error().source_path, "s.vodur_sch");

  LibraryLookupIndex index;
  std::uint64_t total = kNoLimit;
  auto overflow = add_library_lookup_key(total, "s.vodur_sch", kNoLimit, index, 0, "R");
  ASSERT_FALSE(overflow.has_value());
  EXPECT_EQ(overflow.error().message, kLibraryLookupKeyOverflowMessage);
  std::uint64_t zero = kNoLimit;
  EXPECT_TRUE(add_library_lookup_key(zero, "s.vodur_sch", kNoLimit, index, 0, "").has_value());
}

TEST(LibraryLookupIndexTest, ExtendsChains) {
  const std::vector<LibrarySymbol> symbols = {
      symbol("Child", false, "Base"),     // 0 -> 1
      symbol("Base"),                     // 1
      symbol("A", false, "B"),            // 2, cycle with 3
      symbol("B", false, "A"),            // 3
      symbol("Orphan", false, "Absent"),  // 4
      symbol("Grand", false, "Lib:Child"),  // 5 -> 0 -> 1, through the suffix key
      symbol("Bare", false),              // 6: neither units nor extends
      symbol("Self", false, "Self"),      // 7
      symbol("ToCycle", false, "A"),      // 8: reaches the finished cycle
  };
  auto index = build_library_lookup_index(symbols, "s.vodur_sch", kNoLimit);
  ASSERT_TRUE(index.has_value());
  const std::vector<LibraryExtendsResolution> resolved = resolve_library_extends(symbols, *index);
  ASSERT_EQ(resolved.size(), symbols.size());
  EXPECT_EQ(resolved[0], (LibraryExtendsResolution{true, 1}));
  EXPECT_EQ(resolved[1], (LibraryExtendsResolution{true, 1}));
  EXPECT_FALSE(resolved[2].resolved);
  EXPECT_FALSE(resolved[3].resolved);
  EXPECT_FALSE(resolved[4].resolved);
  EXPECT_EQ(resolved[5], (LibraryExtendsResolution{true, 1}));
  EXPECT_FALSE(resolved[6].resolved);
  EXPECT_FALSE(resolved[7].resolved);
  EXPECT_FALSE(resolved[8].resolved);
}

}  // namespace
}  // namespace sarvel
