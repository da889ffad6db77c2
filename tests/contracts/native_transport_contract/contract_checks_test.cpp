// The transport contract checks and the order in which they report.
#include <gtest/gtest.h>

#include "contracts/native_transport_contract/native_transport_contract.h"

namespace sarvel {
namespace {

// The baseline manifest passes all the manifest checks, so a test can break one field and know
// which check must answer. Byte counts are decimal text, hence "12" in quotes.
SourceBundleManifestA0 valid_manifest() {
  SourceBundleManifestA0 m;
  m.root_schematic_path = "top.vodur_sch";
  m.schema = "sarvel.source_bundle_manifest.a0";
  m.type = "sarvel.source_bundle_manifest";
  m.version = "a0";
  m.sources = {{SourceKind::Schematic, "top.vodur_sch", 0, "12"}};
  return m;
}

NativeDesignFactsRequestA1 valid_a1() {
  NativeDesignFactsRequestA1 r;
  r.bundle_root = "/b";
  // Filled by position: output bytes, path bytes, source bytes, number of sources, total source
  // bytes. The three byte totals are text and the other two are plain numbers.
  r.limits = {"1000", 100, "1000", 10, "1000"};
  r.manifest = valid_manifest();
  r.resource_profile = "design-facts-bounded-a1";
  r.type = "sarvel.native.design_facts.request";
  r.version = "a1";
  return r;
}

// Copied from the a1 request so that the two baselines stay in step. What differs is the version
// literal and the resource profile, which a0 does not have.
NativeDesignFactsRequestA0 valid_a0() {
  NativeDesignFactsRequestA1 a1 = valid_a1();
  NativeDesignFactsRequestA0 r;
  r.bundle_root = a1.bundle_root;
  r.limits = a1.limits;
  r.manifest = a1.manifest;
  r.type = a1.type;
  r.version = "a0";
  return r;
}

// Turns success into "ok" and failure into its full text, so one string comparison covers both
// outcomes and also pins the error code, path and message.
std::string display_of(const std::expected<void, ContractError>& r) { return r ? "ok" : r.error().display(); }

TEST(ParseCanonicalU64, AcceptsOnlyTheCanonicalForm) {
  EXPECT_EQ(*parse_canonical_u64("0", "$.x"), 0u);
  EXPECT_EQ(*parse_canonical_u64("7", "$.x"), 7u);
  // This is 2^64 - 1, the largest value that fits. The first refused text below is one higher, and
  // the second has the same twenty digits but overflows too.
  EXPECT_EQ(*parse_canonical_u64("18446744073709551615", "$.x"), 18446744073709551615u);
  for (const char* bad : {"18446744073709551616", "99999999999999999999", "00", "01", "+1", "-0", " 1", "1 ",
                          "1.0", "1e3", "", "\xd9\xa1"}) {
    auto r = parse_canonical_u64(bad, "$.limits.max_output_bytes");
    ASSERT_FALSE(r) << bad;
    // The path given by the caller comes back unchanged in the error, which is how one parser can
    // serve several limits.
    EXPECT_EQ(r.error().display(),
              "invalid_uint64 at $.limits.max_output_bytes: native limit must be canonical unsigned 64-bit decimal");
  }
}

TEST(ValidateManifest, LiteralsThenByteCountsInListOrder) {
  EXPECT_EQ(display_of(validate_source_bundle_manifest(valid_manifest())), "ok");
  SourceBundleManifestA0 empty = valid_manifest();
  // A manifest without sources is valid, since there is then no byte count to check.
  empty.sources.clear();
  EXPECT_EQ(display_of(validate_source_bundle_manifest(empty)), "ok");

  SourceBundleManifestA0 m = valid_manifest();
  // Two literals are wrong here, the schema by letter case alone. The schema is checked before the
  // version, so only the schema is reported.
  m.schema = "sarvel.source_bundle_manifest.A0";
  m.version = "a1";
  EXPECT_EQ(display_of(validate_source_bundle_manifest(m)),
            "unsupported_contract at $.schema: source bundle manifest literal does not match the a0 contract");
  m = valid_manifest();
  // Literals are compared exactly: the trailing space is not trimmed away.
  m.version = "a0 ";
  EXPECT_EQ(display_of(validate_source_bundle_manifest(m)),
            "unsupported_contract at $.version: source bundle manifest literal does not match the a0 contract");

  m = valid_manifest();
  // Grows the list to five copies of the first source, then breaks entries 1 and 4. Checking stops
  // at the first bad count, so the error names index 1.
  m.sources.resize(5, m.sources[0]);
  m.sources[1].source_bytes = "01";
  m.sources[4].source_bytes = "";
  EXPECT_EQ(display_of(validate_source_bundle_manifest(m)),
            "invalid_uint64 at $.sources[1].source_bytes: source_bytes must be canonical unsigned 64-bit decimal");
}

// Most cases break several rules at once and expect only the earliest to be reported. The order
// they pin is type, version, resource profile, manifest literals, source byte counts, then the
// source, total and output limits.
TEST(ValidateRequest, ReportsTheFirstFailureInCheckOrder) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*edit)(NativeDesignFactsRequestA1&);
    const char* a1_display;
  };
  const Case cases[] = {
      {"valid", [](NativeDesignFactsRequestA1&) {}, "ok"},
      {"type and version",
       [](NativeDesignFactsRequestA1& r) {
         r.type = "sarvel.native.design_facts.Request";
         r.version = "a0";
       },
       "unsupported_contract at $.type: native transport literal does not match the a0 contract"},
      {"version", [](NativeDesignFactsRequestA1& r) { r.version = "A1"; },
       "unsupported_contract at $.version: native transport literal does not match the a0 contract"},
      {"profile before manifest",
       [](NativeDesignFactsRequestA1& r) {
         r.resource_profile = "design-facts-bounded-a0";
         r.manifest.schema = "x";
       },
       "unsupported_contract at $.resource_profile: native transport literal does not match the a0 contract"},
      {"manifest before limits",
       [](NativeDesignFactsRequestA1& r) {
         // The manifest error reads $.schema, not $.manifest.schema, because manifest paths start
         // at the manifest itself.
         r.manifest.schema = "x";
         r.limits.max_output_bytes = "01";
       },
       "unsupported_contract at $.schema: source bundle manifest literal does not match the a0 contract"},
      {"manifest type is relative to the manifest", [](NativeDesignFactsRequestA1& r) { r.manifest.type = "x"; },
       "unsupported_contract at $.type: source bundle manifest literal does not match the a0 contract"},
      {"source bytes before limits",
       [](NativeDesignFactsRequestA1& r) {
         r.manifest.sources[0].source_bytes = "+1";
         r.limits.max_source_bytes = "";
       },
       "invalid_uint64 at $.sources[0].source_bytes: source_bytes must be canonical unsigned 64-bit decimal"},
      {"all three limits",
       [](NativeDesignFactsRequestA1& r) {
         r.limits.max_source_bytes = "x";
         r.limits.max_total_source_bytes = "x";
         r.limits.max_output_bytes = "x";
       },
       "invalid_uint64 at $.limits.max_source_bytes: native limit must be canonical unsigned 64-bit decimal"},
      {"total and output",
       [](NativeDesignFactsRequestA1& r) {
         r.limits.max_total_source_bytes = "x";
         r.limits.max_output_bytes = "x";
       },
       "invalid_uint64 at $.limits.max_total_source_bytes: native limit must be canonical unsigned 64-bit decimal"},
      {"output", [](NativeDesignFactsRequestA1& r) { r.limits.max_output_bytes = "18446744073709551616"; },
       "invalid_uint64 at $.limits.max_output_bytes: native limit must be canonical unsigned 64-bit decimal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits a fresh valid request, so one breach cannot leak into the next.
    NativeDesignFactsRequestA1 r = valid_a1();
    c.edit(r);
    EXPECT_EQ(display_of(validate_design_facts_request_a1(r)), c.a1_display);
  }
}

TEST(ValidateRequest, A0WantsItsOwnVersionAndHasNoProfile) {
  EXPECT_EQ(display_of(validate_design_facts_request_a0(valid_a0())), "ok");
  NativeDesignFactsRequestA0 r = valid_a0();
  // A version that suits a1 is refused here. The message speaks of the a0 contract in both request
  // versions, so the path is what tells the failures apart.
  r.version = "a1";
  EXPECT_EQ(display_of(validate_design_facts_request_a0(r)),
            "unsupported_contract at $.version: native transport literal does not match the a0 contract");
  r = valid_a0();
  r.limits.max_total_source_bytes = "1e3";
  EXPECT_EQ(display_of(validate_design_facts_request_a0(r)),
            "invalid_uint64 at $.limits.max_total_source_bytes: native limit must be canonical unsigned 64-bit decimal");
}

}  // namespace
}  // namespace sarvel
