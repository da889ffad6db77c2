// Exact, per-project and suffix lookups of the symbol-instance index, and its
// byte budget.
#include "core/schematic_source/symbol_instances/symbol_instance_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <vector>

namespace sarvel {
namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

SymbolInstanceIndex build_index(const std::vector<SymbolInstanceKey>& keys) {
  std::uint64_t total = 0;
  auto index = build_symbol_instance_index(keys, "s.vodur_sch", total, kNoLimit);
  EXPECT_TRUE(index.has_value());
  return index ? std::move(*index) : SymbolInstanceIndex{};
}

TEST(SymbolInstanceIndexTest, ExactLookupsCountSharedKeys) {
  // Every instance its own project, the common one project, empty keys and
  // shared keys: the symbol-wide and the per-project tables must agree with
  // the records.
  std::vector<SymbolInstanceKey> many;
  std::vector<std::string> texts;
  texts.reserve(2000);
  for (int k = 0; k < 1000; ++k) {
    texts.push_back("p" + std::to_string(k));
    texts.push_back("/" + std::to_string(k % 500));
  }
  for (std::size_t k = 0; k < texts.size(); k += 2) many.push_back({texts[k], texts[k + 1]});
  const SymbolInstanceIndex own_projects = build_index(many);

  struct Case {
    const char* name;
    const SymbolInstanceIndex* index;
    std::string project;
    std::string path;
    InstanceLookup by_project;
    InstanceLookup across;
  };
  // Trailing slashes do not make a key distinct.
  const SymbolInstanceIndex slashes = build_index({{"p", "/a/b/"}, {"p", "/a/b"}});
  // One path under two projects: unique per project, ambiguous across them.
  const SymbolInstanceIndex two = build_index({{"a", "/R/S"}, {"b", "/R/S"}});
  const SymbolInstanceIndex empties = build_index({{"a", "/"}, {"b", "/x"}, {"a", ""}, {"c", "//"}, {"b", "/x/"}});
  const SymbolInstanceIndex one = build_index({{"p", "/"}, {"p", "/a"}, {"p", "/b"}, {"p", "/a"}});
  const std::vector<Case> cases = {
      {"slashes", &slashes, "p", "/a/b///", InstanceLookup::ambiguous(2), InstanceLookup::ambiguous(2)},
      {"unknown project", &slashes, "q", "/a/b", InstanceLookup::not_found(), InstanceLookup::ambiguous(2)},
      {"first project", &two, "a", "/R/S", InstanceLookup::found(0), InstanceLookup::ambiguous(2)},
      {"second project", &two, "b", "/R/S/", InstanceLookup::found(1), InstanceLookup::ambiguous(2)},
      {"a prefix is no key", &two, "a", "/R", InstanceLookup::not_found(), InstanceLookup::not_found()},
      {"empty key of a project", &empties, "a", "/", InstanceLookup::ambiguous(2), InstanceLookup::ambiguous(3)},
      {"empty key of another project", &empties, "c", "", InstanceLookup::found(3), InstanceLookup::ambiguous(3)},
      {"project without an empty key", &empties, "b", "/", InstanceLookup::not_found(), InstanceLookup::ambiguous(3)},
      {"key shared within a project", &empties, "b", "/x", InstanceLookup::ambiguous(2), InstanceLookup::ambiguous(2)},
      {"key of another project", &empties, "a", "/x", InstanceLookup::not_found(), InstanceLookup::ambiguous(2)},
      {"one project, empty key", &one, "p", "", InstanceLookup::found(0), InstanceLookup::found(0)},
      {"one project, shared key", &one, "p", "/a", InstanceLookup::ambiguous(2), InstanceLookup::ambiguous(2)},
      {"one project, unique key", &one, "p", "/b", InstanceLookup::found(2), InstanceLookup::found(2)},
      {"one project, another name", &one, "", "/b", InstanceLookup::not_found(), InstanceLookup::found(2)},
      {"own projects, first", &own_projects, "p0", "/0", InstanceLookup::found(0), InstanceLookup::ambiguous(2)},
      {"own projects, later", &own_projects, "p999", "/499", InstanceLookup::found(999), InstanceLookup::ambiguous(2)},
      {"own projects, key of another", &own_projects, "p999", "/498", InstanceLookup::not_found(),
       InstanceLookup::ambiguous(2)},
      {"own projects, no such project", &own_projects, "p1000", "/0", InstanceLookup::not_found(),
       InstanceLookup::ambiguous(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_project_instance(*c.index, c.project, c.path), c.by_project);
    EXPECT_EQ(find_path_instance(*c.index, c.path), c.across);
  }
  // The first instance of each project, by name.
  EXPECT_EQ(first_project_instance(empties, find_instance_scope(empties, "c")), 3u);
  EXPECT_EQ(first_project_instance(own_projects, find_instance_scope(own_projects, "p777")), 777u);
  EXPECT_EQ(first_project_instance(one, find_instance_scope(one, "p")), 0u);
  EXPECT_EQ(first_project_instance(one, find_instance_scope(one, "q")), std::nullopt);
}

TEST(SymbolInstanceIndexTest, EmptyKeyIsExactOnlyAndCostsSixteen) {
  std::uint64_t total = 0;
  const std::vector<SymbolInstanceKey> keys = {{"p", "/"}};
  auto index = build_symbol_instance_index(keys, "s.vodur_sch", total, kNoLimit);
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(total, 16u);
  EXPECT_EQ(find_path_instance(*index, "/"), InstanceLookup::found(0));
  EXPECT_EQ(find_project_instance(*index, "p", ""), InstanceLookup::found(0));
  EXPECT_TRUE(index->sorted.empty());
  EXPECT_TRUE(index->key_lengths.empty());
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
      {"one project: its name scopes nothing away", {{"a", "/r/x/y"}, {"a", "/y"}}, "zz", "/x/y",
       InstanceLookup::ambiguous(2)},
      {"proper suffixes stay in the project", {{"a", "/y"}, {"b", "/y"}, {"b", "/x/y"}, {"a", "/q/x/y"}}, "a", "/x/y",
       InstanceLookup::ambiguous(2)},
      {"a proper suffix of another project is not counted", {{"a", "/y"}, {"b", "/y"}, {"b", "/x/y"}}, "b", "/w/x/y",
       InstanceLookup::ambiguous(2)},
      {"a project whose keys are all empty finds nothing", {{"a", "/"}, {"b", "/x/y"}}, "a", "/x/y",
       InstanceLookup::not_found()},
      {"a project's only match among others", {{"a", "/s/x/y"}, {"b", "/y"}, {"c", "/t/x/y"}}, "c", "/x/y",
       InstanceLookup::found(2)},
      // The query's reversed bytes end in 0xFF: the upper bound must drop
      // them before increasing, not wrap them to 0x00.
      {"high bytes at the query's start", {{"p", "/p\xff\xffz"}, {"p", "/q\xfez"}}, "p", "\xff\xffz",
       InstanceLookup::found(0)},
      {"query of high bytes only", {{"p", "/a\xff\xff"}, {"p", "\xff"}}, "p", "\xff\xff",
       InstanceLookup::ambiguous(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SymbolInstanceIndex index = build_index(c.keys);
    EXPECT_EQ(match_instance_suffix(index, c.project, c.query), c.expected);
  }
}

TEST(SymbolInstanceIndexTest, SortedListFollowsReversedKeysThenPosition) {
  const SymbolInstanceIndex index = build_index({{"p", "/b"}, {"p", "/ab"}, {"p", "/b"}, {"p", "/a"}});
  // Reversed keys: "b/", "ba/", "b/", "a/".
  EXPECT_EQ(index.sorted, (std::vector<std::uint32_t>{3, 0, 2, 1}));
  // Per project, the same order within each project's range.
  const SymbolInstanceIndex projects =
      build_index({{"q", "/b"}, {"p", "/ab"}, {"q", "/"}, {"p", "/b"}, {"q", "/a"}, {"p", "/a"}});
  EXPECT_EQ(projects.sorted, (std::vector<std::uint32_t>{4, 5, 0, 3, 1}));
  // Each project's empty keys come first.
  EXPECT_EQ(projects.project_sorted, (std::vector<std::uint32_t>{2, 4, 0, 5, 3, 1}));
}

TEST(SymbolInstanceIndexTest, SortedListsOrderLongKeysAndZeroBytesAsTheBytesFromTheEnd) {
  // Keys that agree in their last seven bytes and part before them, keys
  // that end in zero bytes or are a suffix of one another, in two projects:
  // the lists must be the order of compare_from_end, then of position.
  const std::string tail = std::string("1234567");
  const std::vector<std::string> texts = {
      "/a" + tail,       "/b" + tail,     tail,           std::string("/x\0", 3),        std::string("/x\0\0", 4),
      "/x",              "x",             "/a" + tail,    std::string("\0", 1) + tail,   "/\xff" + tail,
      "/zz/a" + tail,    "/" + tail,      "7",            std::string("/x\0", 3),        "/",
  };
  std::vector<SymbolInstanceKey> keys;
  for (std::size_t k = 0; k < texts.size(); ++k) keys.push_back({k % 3 == 0 ? "p" : "q", texts[k]});
  const SymbolInstanceIndex index = build_index(keys);
  // The keyed positions of a project (of all with ""), sorted, after its
  // empty keys when `empties`.
  const auto expected = [&](const std::string& project, bool empties) {
    std::vector<std::uint32_t> positions;
    for (std::uint32_t k = 0; k < keys.size(); ++k) {
      if ((project.empty() || keys[k].project == project) &&
          (empties || !trim_trailing_slashes(keys[k].path).empty())) {
        positions.push_back(k);
      }
    }
    std::sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) {
      const int order = compare_from_end(trim_trailing_slashes(keys[a].path), trim_trailing_slashes(keys[b].path));
      return order != 0 ? order < 0 : a < b;
    });
    return positions;
  };
  EXPECT_EQ(index.sorted, expected("", false));
  std::vector<std::uint32_t> by_project = expected("p", true);
  for (std::uint32_t k : expected("q", true)) by_project.push_back(k);
  EXPECT_EQ(index.project_sorted, by_project);
}

TEST(SymbolInstanceIndexTest, ByteBudgetIsChargedPerInstanceAcrossSymbols) {
  // "/a", "/" and "/bc" cost 116 + 16 + 118 = 250. The running total
  // belongs to the schematic: a later symbol continues it, and may end
  // exactly at the limit.
  const std::vector<SymbolInstanceKey> keys = {{"p", "/a"}, {"p", "/"}, {"p", "/bc"}};
  struct Case {
    std::uint64_t total;
    std::uint64_t limit;
    std::string_view error;  // empty: it fits, and the total grows by 250
  };
  const Case cases[] = {
      {0, 250, ""},
      {0, 249, kSymbolInstanceIndexLimitMessage},
      {200, 450, ""},
      {200, 449, kSymbolInstanceIndexLimitMessage},
      {kNoLimit - 115, kNoLimit, kSymbolInstanceIndexOverflowMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    std::uint64_t total = c.total;
    auto index = build_symbol_instance_index(keys, "s.vodur_sch", total, c.limit);
    if (c.error.empty()) {
      ASSERT_TRUE(index.has_value());
      EXPECT_EQ(total, c.total + 250);
      continue;
    }
    ASSERT_FALSE(index.has_value());
    EXPECT_EQ(index.error().message, c.error);
    EXPECT_EQ(index.error().kind, CoreErrorKind::ResourceLimit);
    EXPECT_EQ(index.error().source_path, "s.vodur_sch");
  }
}

TEST(SymbolInstanceIndexTest, CopiesKeepWorking) {
  SymbolInstanceIndex copy;
  {
    const SymbolInstanceIndex original = build_index({{"p", "/a/b"}, {"p", "/c/b"}});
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
