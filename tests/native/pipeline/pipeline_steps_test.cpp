// Pipeline steps whose outcomes the request contract hides from the command
// line, or that the command line cannot show.
#include <gtest/gtest.h>

#include "native/design_facts_pipeline.h"

namespace sarvel {
namespace {

// Calls single pipeline steps directly and checks the value or the error that comes back. Each
// step returns a result that tests true on success and otherwise carries an error with a message
// and a kind. Inputs are chosen on both sides of a bound, so an off-by-one slip or a changed order
// of checks shows up as a wrong message or kind. The tests share no state and can run in any
// order.
TEST(ParseLimitWithCeiling, FormRangeAndCeiling) {
  struct Case {
    const char* text;
    std::uint64_t value;  // when message is empty
    const char* message;
    NativeErrorKind kind;
  };
  // Two failures meet near 2^64. 18446744073709551615 still fits uint64, so it reaches the ceiling
  // check and fails as ResourceLimit. 18446744073709551616 does not fit and is a Request error; a
  // parser that wrapped would read it as 0 and accept it.
  const Case cases[] = {
      {"0", 0, "", NativeErrorKind::Request},
      {"67108864", 67108864, "", NativeErrorKind::Request},
      {"67108865", 0, "max_source_bytes exceeds its fixed application ceiling", NativeErrorKind::ResourceLimit},
      {"18446744073709551615", 0, "max_source_bytes exceeds its fixed application ceiling",
       NativeErrorKind::ResourceLimit},
      {"18446744073709551616", 0, "max_source_bytes exceeds uint64", NativeErrorKind::Request},
      {"100000000000000000000", 0, "max_source_bytes exceeds uint64", NativeErrorKind::Request},
      {"", 0, "max_source_bytes is not canonical unsigned decimal", NativeErrorKind::Request},
      {"00", 0, "max_source_bytes is not canonical unsigned decimal", NativeErrorKind::Request},
      {"07", 0, "max_source_bytes is not canonical unsigned decimal", NativeErrorKind::Request},
      {"+5", 0, "max_source_bytes is not canonical unsigned decimal", NativeErrorKind::Request},
      {"5 ", 0, "max_source_bytes is not canonical unsigned decimal", NativeErrorKind::Request},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = parse_limit_with_ceiling("max_source_bytes", c.text, 67108864);
    if (*c.message == '\0') {
      // An empty message marks a row that must parse. The fatal check has to come before the
      // dereference on the next line.
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, c.value);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message, c.message);
      EXPECT_EQ(got.error().kind, c.kind);
    }
  }
}

TEST(SplitSlotPath, PlainNamesOnly) {
  using Parts = std::vector<std::string_view>;
  EXPECT_EQ(*split_slot_path("a/b.vodur_sch", 100), (Parts{"a", "b.vodur_sch"}));
  EXPECT_EQ(*split_slot_path("a//b.vodur_sch", 100), (Parts{"a", "b.vodur_sch"}));
  EXPECT_EQ(*split_slot_path("a/./b.vodur_sch", 100), (Parts{"a", "b.vodur_sch"}));
  EXPECT_EQ(*split_slot_path("a/b/", 100), (Parts{"a", "b"}));
  EXPECT_EQ(*split_slot_path("a/.", 100), (Parts{"a"}));
  // Only a part that is exactly one dot is dropped; three dots form an ordinary name.
  EXPECT_EQ(*split_slot_path("...", 100), (Parts{"..."}));
  // The limit is inclusive: four bytes pass under 4 and five fail.
  EXPECT_EQ(*split_slot_path("abcd", 4), (Parts{"abcd"}));
  EXPECT_EQ(split_slot_path("abcde", 4).error().message, "source slot path is not a portable relative path");
  // The explicit length 3 keeps the NUL in the path. Built from the bare literal, the view would
  // end at "a", which is a valid path.
  EXPECT_EQ(split_slot_path(std::string_view("a\0b", 3), 100).error().message,
            "source slot path is not a portable relative path");
  // Empty parts inside a path are dropped, but leading slashes must be refused, or an absolute
  // path would turn into the relative "a".
  EXPECT_EQ(split_slot_path("//a", 100).error().kind, NativeErrorKind::Path);
}

TEST(NetlistMetadata, BoundsAreInclusive) {
  // The 40000 and 25536 byte strings total 65536, which still passes. The byte added to tool below
  // makes 65537 and fails.
  NativeNetlistMetadata m{std::string(40000, 'd'), "abc", std::string(25536, 't')};
  EXPECT_TRUE(check_netlist_metadata(m, 3));
  EXPECT_EQ(check_netlist_metadata(m, 2).error().message, "netlist source_path exceeds max_path_bytes");
  m.tool.push_back('t');
  EXPECT_EQ(check_netlist_metadata(m, 3).error().message, "netlist date/tool exceed the fixed metadata limit");
  EXPECT_EQ(check_netlist_metadata(m, 3).error().kind, NativeErrorKind::ResourceLimit);
}

}  // namespace
}  // namespace sarvel

namespace sarvel {
namespace {

TEST(SlotTable, IncompleteTableIsARequestError) {
  // A table with no slots counts as complete.
  EXPECT_TRUE(check_slot_table_complete({}).has_value());
  EXPECT_TRUE(check_slot_table_complete({true, true}).has_value());
  auto missing = check_slot_table_complete({true, false, true});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, NativeErrorKind::Request);
  EXPECT_EQ(missing.error().message, "file slots are incomplete");
}

TEST(RequestIdentity, HandlersRefuseAnyOtherLiteral) {
  NativeDesignFactsRequestA0 a0;
  a0.type = "sarvel.native.design_facts.request";
  a0.version = "a0";
  EXPECT_TRUE(check_request_identity(a0).has_value());
  a0.version = "a1";
  auto bad_a0 = check_request_identity(a0);
  ASSERT_FALSE(bad_a0);
  EXPECT_EQ(bad_a0.error().kind, NativeErrorKind::Request);
  EXPECT_EQ(bad_a0.error().message, "unsupported request identity or protocol version");

  NativeDesignFactsRequestA1 a1;
  a1.type = "sarvel.native.design_facts.request";
  a1.version = "a1";
  a1.resource_profile = "design-facts-bounded-a1";
  EXPECT_TRUE(check_request_identity(a1).has_value());
  // The unary plus turns each lambda into a plain function pointer. Lambdas have distinct types,
  // so without it the braced list would have no common element type.
  for (auto edit : {+[](NativeDesignFactsRequestA1& r) { r.type = "sarvel.native.design_facts"; },
                    +[](NativeDesignFactsRequestA1& r) { r.version = "a0"; },
                    +[](NativeDesignFactsRequestA1& r) { r.resource_profile = "design-facts-bounded-a0"; }}) {
    // Each edit works on a fresh copy, so exactly one field is wrong when the check runs.
    NativeDesignFactsRequestA1 r = a1;
    edit(r);
    auto bad = check_request_identity(r);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "unsupported a1 request identity, protocol version, or resource profile");
  }
}

}  // namespace
}  // namespace sarvel
