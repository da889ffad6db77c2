// Exact, per-project and suffix lookups of the symbol-instance index, and its
// byte budget.
#include "core/schematic_source/symbol_instances/symbol_instance_index.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

namespace sarvel {
namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

SymbolInstanceIndex build(const std::vector<SymbolInstanceKey>& keys) {
  std::uint64_t total = 0;
  auto index = build_symbol_instance_index(keys, "s.vodur_sch", total, kNoLimit);
  EXPECT_TRUE(index.has_value());
  return index ? std::move(*index) : SymbolInstanceIndex{};
}

TEST(SymbolInstanceIndexTest, ExactLookupsCountSharedKeys) {
  // Trailing slashes do not make a key distinct.
  const SymbolInstanceIndex slashes = build({{"p", "/a/b/"}, {"p", "/a/b"}});
  EXPECT_EQ(find_project_instance(slashes, "p", "/a/b///"), InstanceLookup::ambiguous(2));
  EXPECT_EQ(find_project_instance(slashes, "q", "/a/b"), InstanceLookup::not_found());

  // One path under two projects: unique per project, ambiguous across them.
  const SymbolInstanceIndex projects = build({{"a", "/R/S"}, {"b", "/R/S"}});
  EXPECT_EQ(find_project_instance(projects, "a", "/R/S"), InstanceLookup::found(0));
  EXPECT_EQ(find_project_instance(projects, "b", "/R/S/"), InstanceLookup::found(1));
  EXPECT_EQ(find_path_instance(projects, "/R/S"), InstanceLookup::ambiguous(2));
  EXPECT_EQ(find_path_instance(projects, "/R"), InstanceLookup::not_found());
}

TEST(SymbolInstanceIndexTest, EmptyKeyIsExactOnlyAndCostsSixteen) {
  std::uint64_t total = 0;
  const std::vector<SymbolInstanceKey> keys = {{"p", "/"}};
  auto index = build_symbol_instance_index(keys, "s.vodur_sch", total, kNoLimit);
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(total, 16u);
  EXPECT_EQ(find_path_instance(*index, "/"), InstanceLookup::found(0));
  EXPECT_EQ(find_project_instance(*index, "p", ""), InstanceLookup::found(0));
  EXPECT_TRUE(index->sorted_positions.empty());
  EXPECT_TRUE(index->project_sorted_positions.at("p").empty());
  EXPECT_TRUE(index->fingerprints.empty());
  // The project scope exists, so a suffix query stays inside it and finds nothing.
  EXPECT_EQ(match_instance_suffix(*index, "p", "/x"), InstanceLookup::not_found());
}

TEST(SymbolInstanceIndexTest, SuffixMatchCases) {
  struct Case {
    const char* name;
    std::vector<SymbolInstanceKey> keys;
    std::string project;
    std::string query;
    InstanceLookup expected;
  };
  const std::vector<Case> cases = {
      {"keys ending with the query", {{"p", "/x/y"}, {"p", "/q/x/y"}}, "p", "/x/y", InstanceLookup::ambiguous(2)},
      {"proper suffix of the query", {{"p", "/y"}}, "p", "/x/y", InstanceLookup::found(0)},
      {"one of each kind", {{"p", "/y"}, {"p", "/p/x/y"}}, "p", "/x/y", InstanceLookup::ambiguous(2)},
      {"a shared proper suffix counts every instance", {{"p", "/y"}, {"p", "/y/"}}, "p", "/x/y",
       InstanceLookup::ambiguous(2)},
      {"a longer key ending with the query", {{"p", "/other"}, {"p", "/R/S/T"}}, "p", "/S/T", InstanceLookup::found(1)},
      {"a key that is no suffix", {{"p", "/x/yz"}, {"p", "/xy"}}, "p", "/x/y", InstanceLookup::not_found()},
      {"project scope", {{"a", "/r/x/y"}, {"b", "/s/x/y"}}, "a", "/x/y", InstanceLookup::found(0)},
      {"unknown project uses every instance", {{"a", "/r/x/y"}, {"b", "/s/x/y"}}, "zz", "/x/y",
       InstanceLookup::ambiguous(2)},
      // The query's reversed bytes end in 0xFF: the upper bound must drop
      // them before increasing, not wrap them to 0x00.
      {"high bytes at the query's start", {{"p", "/p\xff\xffz"}, {"p", "/q\xfez"}}, "p", "\xff\xffz",
       InstanceLookup::found(0)},
      {"query of high bytes only", {{"p", "/a\xff\xff"}, {"p", "\xff"}}, "p", "\xff\xff",
       InstanceLookup::ambiguous(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SymbolInstanceIndex index = build(c.keys);
    EXPECT_EQ(match_instance_suffix(index, c.project, c.query), c.expected);
  }
}

TEST(SymbolInstanceIndexTest, SortedListFollowsReversedKeysThenPosition) {
  const SymbolInstanceIndex index = build({{"p", "/b"}, {"p", "/ab"}, {"p", "/b"}, {"p", "/a"}});
  // Reversed keys: "b/", "ba/", "b/", "a/".
  EXPECT_EQ(index.sorted_positions, (std::vector<std::uint64_t>{3, 0, 2, 1}));
}

TEST(SymbolInstanceIndexTest, ByteBudgetIsChargedPerInstanceAcrossSymbols) {
  const std::vector<SymbolInstanceKey> keys = {{"p", "/a"}, {"p", "/"}, {"p", "/bc"}};
  {
    std::uint64_t total = 0;
    ASSERT_TRUE(build_symbol_instance_index(keys, "s.vodur_sch", total, 250).has_value());
    EXPECT_EQ(total, 250u);
  }
  {
    std::uint64_t total = 0;
    auto index = build_symbol_instance_index(keys, "s.vodur_sch", total, 249);
    ASSERT_FALSE(index.has_value());
    EXPECT_EQ(index.error().message, kSymbolInstanceIndexLimitMessage);
    EXPECT_EQ(index.error().kind, CoreErrorKind::ResourceLimit);
    EXPECT_EQ(index.error().source_path, "s.vodur_sch");
  }
  {
    // The running total belongs to the schematic: a second symbol continues it.
    std::uint64_t total = 200;
    auto index = build_symbol_instance_index(keys, "s.vodur_sch", total, 449);
    ASSERT_FALSE(index.has_value());
    EXPECT_EQ(index.error().message, kSymbolInstanceIndexLimitMessage);
  }
  {
    std::uint64_t total = kNoLimit - 115;
    auto index = build_symbol_instance_index(keys, "s.vodur_sch", total, kNoLimit);
    ASSERT_FALSE(index.has_value());
    EXPECT_EQ(index.error().message, kSymbolInstanceIndexOverflowMessage);
  }
}

TEST(SymbolInstanceIndexTest, CopiesKeepWorking) {
  SymbolInstanceIndex copy;
  {
    const SymbolInstanceIndex original = build({{"p", "/a/b"}, {"p", "/c/b"}});
    copy = original;
  }
  EXPECT_EQ(find_path_instance(copy, "/c/b"), InstanceLookup::found(1));
  EXPECT_EQ(match_instance_suffix(copy, "p", "/b"), InstanceLookup::ambiguous(2));
}

TEST(SymbolInstanceIndexTest, FingerprintsPartTextsThatCollideModuloTwoToThe64AndRunFromTheEnd) {
  // The Thue-Morse pair of 2048 bytes: any polynomial hash with an odd
  // multiplier modulo 2^64 gives both texts one value, so a source could
  // fill a table with keys that all share a slot.
  std::string a;
  std::string b;
  for (unsigned i = 0; i < 2048; ++i) {
    const bool odd = std::popcount(i) % 2 == 1;
    a += odd ? 'b' : 'a';
    b += odd ? 'a' : 'b';
  }
  EXPECT_NE(text_fingerprint(a), text_fingerprint(b));
  EXPECT_NE(key_hash_from_end(a), key_hash_from_end(b));
  EXPECT_NE(text_fingerprint("ab"), text_fingerprint("ba"));

  // The suffix match probes with a fingerprint run byte by byte from the
  // end, the table with one taken four bytes at a time: they must agree.
  const std::string text = std::string("/\xff") + '\0' + "sheet/u1/";
  for (std::size_t n = 0; n <= text.size(); ++n) {
    TextFingerprint running;
    for (std::size_t k = 1; k <= n; ++k) running.push(static_cast<unsigned char>(text[text.size() - k]));
    EXPECT_EQ(key_hash_from_end(std::string_view(text).substr(text.size() - n)), fingerprint_hash(running)) << n;
  }
}

}  // namespace
}  // namespace sarvel
