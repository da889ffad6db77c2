// The a1 source snapshot digest against the byte layout built here by hand.
#include "native/source_snapshot.h"

#include <gtest/gtest.h>

#include <vector>

namespace sarvel {
namespace {

// Rebuilds the snapshot's byte string independently, hashes it, and compares the result with
// source_snapshot_digest. The small helpers encode numbers and length-prefixed text,
// expected_digest joins them in layout order, and manifest_of supplies a manifest with fixed
// header fields. The tests then vary source order, paths, kinds, content and project presence, and
// finally pass manifests that do not match the loaded slots. A change to the layout has to be made
// in expected_digest as well, or the comparisons fail.
std::string be(std::uint64_t value, int bytes) {
  std::string out;
  // Runs from the highest byte down, so be(258, 4) gives 00 00 01 02. The width must stay at 8 or
  // less, since a shift of 64 bits or more is undefined.
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  return out;
}
// The length in front keeps neighbouring fields apart: "ab" then "c" and "a" then "bc" would
// otherwise produce the same bytes.
std::string prefixed(std::string_view bytes) { return be(bytes.size(), 8) + std::string(bytes); }

struct Row {
  std::uint32_t slot;
  std::string path;
  std::string kind;
  std::string content;
};

// The layout: domain, 0x00, root, project flag (and path), slot count, then
// per source in slot order its slot, path, kind name and content.
std::string expected_digest(std::string_view root, const std::optional<std::string>& project, std::uint64_t slots,
                            const std::vector<Row>& rows_in_slot_order) {
  std::string bytes = "sarvel.native.source_snapshot.a1";
  // Pushed on its own because a NUL written inside the literal above would end the string there.
  bytes.push_back('\0');
  bytes += prefixed(root);
  // The flag byte separates no project from an empty path: the first adds 00 alone, the second
  // adds 01 and eight zero length bytes.
  if (project) {
    bytes.push_back('\x01');
    bytes += prefixed(*project);
  } else {
    bytes.push_back('\0');
  }
  bytes += be(slots, 8);
  for (const Row& r : rows_in_slot_order) {
    // Slot numbers take four bytes, while lengths and the slot count take eight. The rows are not
    // sorted here, so the caller must pass them in slot order.
    bytes += be(r.slot, 4) + prefixed(r.path) + prefixed(r.kind) + prefixed(r.content);
  }
  return encode_hex_lower(sha256(bytes));
}

SourceBundleManifestA0 manifest_of(std::vector<SourceBundleSource> sources, std::optional<std::string> project) {
  SourceBundleManifestA0 m;
  m.project_path = std::move(project);
  m.root_schematic_path = "top.vodur_sch";
  m.schema = "sarvel.source_bundle_manifest.a0";
  m.type = "sarvel.source_bundle_manifest";
  m.version = "a0";
  m.sources = std::move(sources);
  return m;
}

TEST(SourceSnapshot, MatchesTheLayoutWhateverTheManifestOrder) {
  // The last content is a NUL and 0xff with an explicit length of 2, so the digest must cover raw
  // bytes by length and not stop at a NUL.
  const std::vector<std::string> slots = {"(vodur_sch)", "{\"a\":1}", std::string("\0\xff", 2)};
  // The sources are listed as slots 2, 0, 1, while the expected rows run 0, 1, 2.
  const SourceBundleManifestA0 m = manifest_of(
      {{SourceKind::Worksheet, "ws.vodur_wks", 2, "2"},
       {SourceKind::Schematic, "top.vodur_sch", 0, "11"},
       {SourceKind::Project, "p.vodur_pro", 1, "7"}},
      "p.vodur_pro");
  const std::string want = expected_digest("top.vodur_sch", "p.vodur_pro", 3,
                                           {{0, "top.vodur_sch", "schematic", slots[0]},
                                            {1, "p.vodur_pro", "project", slots[1]},
                                            {2, "ws.vodur_wks", "worksheet", slots[2]}});
  auto got = source_snapshot_digest(m, slots);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, want);

  SourceBundleManifestA0 reordered = m;
  // The order becomes 1, 0, 2, which is still not slot order, and the digest must stay the same.
  std::swap(reordered.sources[0], reordered.sources[2]);
  EXPECT_EQ(*source_snapshot_digest(reordered, slots), want);
}

TEST(SourceSnapshot, CoversPathsKindsContentAndProjectPresence) {
  const std::vector<std::string> slots = {"x"};
  const SourceBundleManifestA0 base = manifest_of({{SourceKind::Schematic, "top.vodur_sch", 0, "1"}}, std::nullopt);
  const std::string digest = *source_snapshot_digest(base, slots);
  // Ties the reference digest to the layout first, so the inequality checks below compare against
  // a known result.
  EXPECT_EQ(digest, expected_digest("top.vodur_sch", std::nullopt, 1, {{0, "top.vodur_sch", "schematic", "x"}}));

  SourceBundleManifestA0 m = base;
  m.sources[0].source_bytes = "999";
  EXPECT_EQ(*source_snapshot_digest(m, slots), digest) << "source_bytes takes no part";

  m = base;
  // Sets a project path that is present but empty, which must hash differently from the absent one
  // in base.
  m.project_path = "";
  EXPECT_NE(*source_snapshot_digest(m, slots), digest);
  EXPECT_EQ(*source_snapshot_digest(m, slots),
            expected_digest("top.vodur_sch", std::string(), 1, {{0, "top.vodur_sch", "schematic", "x"}}));

  m = base;
  m.sources[0].kind = SourceKind::Other;
  EXPECT_NE(*source_snapshot_digest(m, slots), digest);
  m = base;
  m.sources[0].path = "top2.vodur_sch";
  EXPECT_NE(*source_snapshot_digest(m, slots), digest);
  EXPECT_NE(*source_snapshot_digest(base, std::vector<std::string>{"y"}), digest);
}

TEST(SourceSnapshot, EmptyManifestHashesTheHeaderAlone) {
  const SourceBundleManifestA0 m = manifest_of({}, std::nullopt);
  EXPECT_EQ(*source_snapshot_digest(m, {}), expected_digest("top.vodur_sch", std::nullopt, 0, {}));
}

TEST(SourceSnapshot, RefusesSourcesThatDoNotPairWithTheSlots) {
  struct Case {
    std::vector<std::uint32_t> source_slots;
    std::size_t loaded;
    std::string message;
  };
  // The third row is both out of range and duplicated, and must report the range, so that check
  // comes before the duplicate one. The last row shows that a slot equal to the slot count is
  // already out of range.
  const Case cases[] = {
      {{0, 1}, 3, "source snapshot manifest and loaded slots have different lengths"},
      {{1, 1}, 2, "source snapshot manifest contains a duplicate slot"},
      {{0, 5, 5}, 3, "source snapshot manifest slot is out of range"},
      {{2, 0}, 2, "source snapshot manifest slot is out of range"},
  };
  for (const Case& c : cases) {
    std::vector<SourceBundleSource> sources;
    for (std::uint32_t s : c.source_slots) sources.push_back({SourceKind::Other, "f", s, "0"});
    // The contents are all empty strings, so each refusal depends only on counts and slot numbers.
    const std::vector<std::string> slots(c.loaded);
    auto got = source_snapshot_digest(manifest_of(std::move(sources), std::nullopt), slots);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message, c.message);
    EXPECT_EQ(got.error().kind, NativeErrorKind::Request);
  }
}

}  // namespace
}  // namespace sarvel
