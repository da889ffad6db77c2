// Building the source bundle: pairing, file-name rules, byte budgets, root and
// project checks, and the bundle digest.
#include <gtest/gtest.h>

#include "core/source_bundle/source_bundle.h"

namespace sarvel {
namespace {

// Runs build_source_bundle, the file-name and UTF-8 checks and the bundle digest on small
// in-memory inputs. Tests list Src rows, make_input turns them into a manifest and byte slots,
// build consumes both, and display_error flattens the outcome into one string. Because whole error
// texts are compared, a case fixes which check fires first and which path is named, as well as the
// wording. The digest tests write out the hashed byte stream by hand and compare hashes.
constexpr SourceBundleLimits kLimits{16, 1000, 10000, 256};

// The two optionals change what the manifest declares and leave the stored bytes alone, so a row
// can make a descriptor disagree with its slot.
struct Src {
  SourceKind kind;
  std::string path;
  std::string content;
  std::optional<std::uint32_t> slot = std::nullopt;    // default: its position
  // Text rather than a number, so a row can declare a spelling such as 01.
  std::optional<std::string> bytes = std::nullopt;     // default: content length
};

struct Input {
  SourceBundleManifestA0 manifest;
  LoadedSlots slots;
};

// Content i goes into slot i whatever Src::slot says. With kRoot first, a second source given slot
// 0 collides with it, and one given slot 2 points past the two slots that exist.
Input make_input(const std::vector<Src>& sources, std::string root = "root.vodur_sch",
                 std::optional<std::string> project = std::nullopt) {
  Input in;
  in.manifest.schema = std::string(kSourceBundleManifestSchema);
  in.manifest.type = std::string(kSourceBundleManifestType);
  in.manifest.version = "a0";
  in.manifest.root_schematic_path = std::move(root);
  in.manifest.project_path = std::move(project);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const Src& s = sources[i];
    in.manifest.sources.push_back(SourceBundleSource{s.kind, s.path, s.slot.value_or(static_cast<std::uint32_t>(i)),
                                                     s.bytes.value_or(std::to_string(s.content.size()))});
    in.slots.push_back(s.content);
  }
  return in;
}

std::expected<SourceBundle, CoreError> build(Input in, const SourceBundleLimits& limits = kLimits) {
  return build_source_bundle(std::move(in.manifest), std::move(in.slots), limits);
}

// Success gets a text of its own, so an input that builds unexpectedly shows as a string mismatch
// instead of a call to error() on a value.
std::string display_error(std::expected<SourceBundle, CoreError> r) {
  if (r) return "<built>";
  return r.error().display();
}

// Matches make_input's default root path. Limit tests count on its sizes: 11 bytes of content and
// a 14-byte path.
const Src kRoot{SourceKind::Schematic, "root.vodur_sch", "(vodur_sch)"};

// The project path is given in normalised form while its source is not, and for the root it is the
// other way round, so they match only after both sides are normalised.
TEST(SourceBundle, BuildsNormalisedEntriesInPathOrder) {
  auto r = build(make_input({{SourceKind::Project, ".\\demo.vodur_pro", "{\"a\": 1}"},
                             {SourceKind::Schematic, "sub//b.vodur_sch", "b"},
                             kRoot,
                             {SourceKind::Other, "notes.txt", "\xFF\xFE"}},
                            "./root.vodur_sch", "demo.vodur_pro"));
  ASSERT_TRUE(r.has_value()) << r.error().display();
  EXPECT_EQ(r->root_schematic_path, "root.vodur_sch");
  EXPECT_EQ(r->project_path, "demo.vodur_pro");
  EXPECT_EQ(r->total_bytes, 8u + 1u + 11u + 2u);
  EXPECT_EQ(r->max_path_bytes, 256u);
  std::vector<std::string> keys;
  for (const auto& [k, e] : r->entries) {
    EXPECT_EQ(k, e.path);
    keys.push_back(k);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"demo.vodur_pro", "notes.txt", "root.vodur_sch", "sub/b.vodur_sch"}));
  EXPECT_EQ(r->entries.at("sub/b.vodur_sch").content, "b");
  EXPECT_EQ(r->entries.at("notes.txt").kind, SourceKind::Other);
}

// Letter case is ignored and the ending decides: root.vodur_sch.bak fails, while .vodur_pro passes
// without a stem. A table name may carry a prefix, as in My-FP-Lib-Table, but not one more letter
// at the end.
TEST(SourceBundle, FileNameRules) {
  struct Case {
    SourceKind kind;
    std::string path;
    bool ok;
  };
  const Case cases[] = {
      {SourceKind::Schematic, "ROOT.VODUR_SCH", true},
      {SourceKind::SymbolTable, "sym-lib-table", true},
      {SourceKind::SymbolTable, "libs/My-FP-Lib-Table", true},
      {SourceKind::SymbolLibrary, "x.Vodur_Sym", true},
      {SourceKind::Worksheet, "a.vodur_wks", true},
      {SourceKind::Project, ".vodur_pro", true},
      {SourceKind::Other, "anything at all", true},
      {SourceKind::Schematic, "root.vodur_sch.bak", false},
      {SourceKind::Project, "proj.vodur_prl", false},
      {SourceKind::SymbolTable, "sym-lib-tables", false},
      {SourceKind::Worksheet, "a.vodur_sch", false},
  };
  for (const Case& c : cases) EXPECT_EQ(source_kind_accepts_path(c.kind, c.path), c.ok) << c.path;

  EXPECT_EQ(display_error(build(make_input({kRoot, {SourceKind::Project, "lib/power.vodur_sch", "{}"}}))),
            "Kind in lib/power.vodur_sch: source kind does not match its VoDur filename");
}

// Some rows hold more than one fault, and the expected text shows which is reported. Reordering
// checks in the builder can therefore break rows even if the same inputs are still refused.
TEST(SourceBundle, RefusalsInOrder) {
  struct Case {
    const char* name;
    Input input;
    SourceBundleLimits limits;
    std::string error;
  };
  Input bad_schema = make_input({kRoot});
  bad_schema.manifest.schema = "x";
  Input bad_bytes_text = make_input({kRoot, {SourceKind::Other, "a", "1", std::nullopt, "01"}});
  Input extra_slot = make_input({kRoot});
  extra_slot.slots.push_back("x");
  // Source a now points at slot 1, which is gone, yet the count error comes first and so names no
  // path.
  Input missing_slot = make_input({kRoot, {SourceKind::Other, "a", "1"}});
  missing_slot.slots.pop_back();
  // The default root is absent too; the expected error shows that the source count is tested
  // before the root is looked up.
  Input empty = make_input({});
  // One more than kLimits allows. The distinct names f0 to f16 keep duplicate paths out of the
  // case.
  std::vector<Src> seventeen(17, Src{SourceKind::Other, "", "x"});
  for (std::size_t i = 0; i < seventeen.size(); ++i) seventeen[i].path = "f" + std::to_string(i);

  // Not const, because the loop moves each input out. In the mismatch row, a holds 2 bytes
  // declared as 3, and the 11-byte root after it breaks the 2-byte source limit, yet the mismatch
  // is reported. In the total row 11 + 2 = 13 bytes exceed 12 although each source is within 100.
  // The two spellings of a/b.vodur_sch become equal only by normalisation, so that error shows the
  // normalised path, whereas an escaping path is shown as written.
  Case cases[] = {
      {"manifest contract", std::move(bad_schema), kLimits,
       "Contract: unsupported_contract at $.schema: source bundle manifest literal does not match the a0 contract"},
      {"byte count text", std::move(bad_bytes_text), kLimits,
       "Contract: invalid_uint64 at $.sources[1].source_bytes: source_bytes must be canonical unsigned 64-bit "
       "decimal"},
      {"no sources", std::move(empty), kLimits, "ResourceLimit: source count is outside the configured bundle limit"},
      {"too many sources", make_input(seventeen), kLimits,
       "ResourceLimit: source count is outside the configured bundle limit"},
      {"extra slot", std::move(extra_slot), kLimits,
       "Slot: the byte-slot count must exactly equal the source descriptor count"},
      {"missing slot", std::move(missing_slot), kLimits,
       "Slot: the byte-slot count must exactly equal the source descriptor count"},
      {"root path", make_input({kRoot}, "../root.vodur_sch"), kLimits,
       "Path in ../root.vodur_sch: source path escapes the bundle root"},
      {"empty project path", make_input({kRoot}, "root.vodur_sch", ""), kLimits,
       "Path in : source path is empty, contains NUL, or exceeds max_path_bytes"},
      {"source path raw in error", make_input({kRoot, {SourceKind::Other, "a\\..\\..", "x"}}), kLimits,
       "Path in a\\..\\..: source path escapes the bundle root"},
      {"duplicate slot", make_input({kRoot, {SourceKind::Other, "a", "x", 0u}}), kLimits,
       "Slot in a: source slots must be unique and in range"},
      {"slot out of range", make_input({kRoot, {SourceKind::Other, "a", "x", 2u}}), kLimits,
       "Slot in a: source slots must be unique and in range"},
      {"one byte more declared", make_input({kRoot, {SourceKind::Other, "a", "xy", std::nullopt, "3"}}), kLimits,
       "Contract in a: source_bytes does not match its byte slot"},
      {"one byte less declared", make_input({kRoot, {SourceKind::Other, "a", "xy", std::nullopt, "1"}}), kLimits,
       "Contract in a: source_bytes does not match its byte slot"},
      {"mismatch before the size limit", make_input({{SourceKind::Other, "a", "xy", std::nullopt, "3"}, kRoot}),
       SourceBundleLimits{16, 2, 10000, 256}, "Contract in a: source_bytes does not match its byte slot"},
      {"source too large", make_input({kRoot, {SourceKind::Other, "a", "123456789012"}}),
       SourceBundleLimits{16, 11, 10000, 256},
       "ResourceLimit in a: source exceeds max_source_bytes"},
      {"total too large", make_input({kRoot, {SourceKind::Other, "a", "xy"}}), SourceBundleLimits{16, 100, 12, 256},
       "ResourceLimit: source bundle exceeds max_total_bytes"},
      {"duplicate normalised path",
       make_input({kRoot, {SourceKind::Schematic, "a/b.vodur_sch", "1"}, {SourceKind::Schematic, "a\\b.vodur_sch", "2"}}),
       kLimits, "Path in a/b.vodur_sch: normalized source paths must be unique"},
      {"root of wrong kind", make_input({kRoot, {SourceKind::Other, "x.vodur_sch", ""}}, "x.vodur_sch"), kLimits,
       "Kind in x.vodur_sch: manifest entry path has the wrong source kind"},
      {"root absent", make_input({kRoot}, "./other.vodur_sch"), kLimits,
       "MissingSource in other.vodur_sch: manifest entry path is absent from the source inventory"},
      {"root tested before project", make_input({kRoot}, "missing.vodur_sch", "p.vodur_pro"), kLimits,
       "MissingSource in missing.vodur_sch: manifest entry path is absent from the source inventory"},
      {"project absent", make_input({kRoot}, "root.vodur_sch", "p.vodur_pro"), kLimits,
       "MissingSource in p.vodur_pro: manifest entry path is absent from the source inventory"},
      {"project of wrong kind", make_input({kRoot, {SourceKind::Other, "p.vodur_pro", "{}"}}, "root.vodur_sch", "p.vodur_pro"),
       kLimits, "Kind in p.vodur_pro: manifest entry path has the wrong source kind"},
  };
  for (Case& c : cases) EXPECT_EQ(display_error(build(std::move(c.input), c.limits)), c.error) << c.name;
}

TEST(SourceBundle, ExactLimitsPass) {
  std::vector<Src> sixteen(16, Src{SourceKind::Other, "", "x"});
  // The default root path must be among the sources, so kRoot takes the first place and the
  // fillers start at f1.
  sixteen[0] = kRoot;
  for (std::size_t i = 1; i < sixteen.size(); ++i) sixteen[i].path = "f" + std::to_string(i);
  EXPECT_TRUE(build(make_input(sixteen)).has_value());
  // 11 + 2 bytes: both the single-source and the total limit are met exactly.
  EXPECT_TRUE(build(make_input({kRoot, {SourceKind::Other, "a", "xy"}}), SourceBundleLimits{2, 11, 13, 14}).has_value());
}

TEST(SourceBundle, ProjectFileChecks) {
  struct Case {
    std::string content;
    std::string error;  // empty: the bundle builds
  };
  const std::string at = "Project in p.vodur_pro: ";
  // Columns count from 1, and an unexpected end lies one past the last byte: the 5 bytes of {"a":
  // give column 6. The UTF-8 offset counts from 0, so seven valid bytes before C3 give byte 7.
  // Blank content and a byte order mark are reported as a wrong root, not as a syntax error.
  const Case cases[] = {
      {"{}", ""},
      {" \r\n{\"a\": [1, {\"b\": null}]}\t\n", ""},
      {"[]", at + "VoDur project JSON root must be an object"},
      {"", at + "VoDur project JSON root must be an object"},
      {"  \n ", at + "VoDur project JSON root must be an object"},
      {"\xEF\xBB\xBF{}", at + "VoDur project JSON root must be an object"},
      {"{\"a\":", at + "invalid VoDur project JSON: EOF while parsing a value at line 1 column 6"},
      {"{}x", at + "invalid trailing VoDur project JSON: trailing characters at line 1 column 3"},
      // No-break space passes the root test but is not JSON white space.
      {"\xC2\xA0{}", at + "invalid VoDur project JSON: expected value at line 1 column 1"},
      {"{\"a\": \"\xC3\x28\"}", "Utf8 in p.vodur_pro: source is not UTF-8 at byte 7"},
  };
  for (const Case& c : cases) {
    auto r = build(make_input({kRoot, {SourceKind::Project, "p.vodur_pro", c.content}}, "root.vodur_sch", "p.vodur_pro"));
    EXPECT_EQ(c.error.empty() ? "<built>" : c.error, display_error(std::move(r))) << c.content;
  }
}

TEST(SourceBundle, EveryProjectKindEntryIsChecked) {
  // The second project is not the manifest's; it is checked all the same.
  auto r = build(make_input({kRoot, {SourceKind::Project, "a.vodur_pro", "{}"}, {SourceKind::Project, "b.vodur_pro", "[]"}},
                            "root.vodur_sch", "a.vodur_pro"));
  // The first project holds a valid {}, so this error can come only from the second.
  EXPECT_EQ(display_error(std::move(r)), "Project in b.vodur_pro: VoDur project JSON root must be an object");
  // Without any project path at all, too; and raw bytes of other kinds are not decoded.
  r = build(make_input({kRoot, {SourceKind::SymbolLibrary, "l.vodur_sym", "\xFF"}, {SourceKind::Project, "z.vodur_pro", "{"}}));
  EXPECT_EQ(display_error(std::move(r)),
            "Project in z.vodur_pro: invalid VoDur project JSON: EOF while parsing an object at line 1 column 2");
}

// A parser that recurses once per level could exhaust the stack on 100000 nested arrays.
TEST(SourceBundle, DeeplyNestedProjectIsAccepted) {
  std::string deep = "{\"a\":";
  deep.append(100000, '[');
  deep.append(100000, ']');
  deep.append("}");
  // The text is 5 + 100000 + 100000 + 1 = 200006 bytes, so both byte limits are raised above those
  // of kLimits.
  auto r = build(make_input({kRoot, {SourceKind::Project, "p.vodur_pro", deep}}), SourceBundleLimits{16, 1000000, 1000000, 256});
  EXPECT_TRUE(r.has_value()) << r.error().display();
}

TEST(SourceBundle, CheckSourceUtf8ReportsTheValidPrefix) {
  // C3 opens a two-byte sequence that 28 cannot continue, so the valid prefix is the ten digits at
  // offsets 0 to 9. Unlike Src, SourceEntry takes content before kind.
  SourceEntry e{"s.vodur_sch", "0123456789\xC3\x28", SourceKind::Schematic};
  auto r = check_source_utf8(e);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), "Utf8 in s.vodur_sch: source is not UTF-8 at byte 10");
  e.content = "ok";
  EXPECT_EQ(check_source_utf8(e).value(), "ok");
}

std::string hex(const Sha256Digest& d) { return encode_hex_lower(d); }

// The stream is the root path, a project marker, the source count in eight bytes with the lowest
// first, then path, kind name and content of each source in path order. The marker is a zero byte
// without a project, or a one byte followed by the project path.
TEST(SourceBundleDigest, ByteStreamLayout) {
  auto one = build(make_input({{SourceKind::Schematic, "a.vodur_sch", "abc"}}, "a.vodur_sch"));
  ASSERT_TRUE(one.has_value());
  std::string stream = "a.vodur_sch";
  stream.push_back('\0');
  // The explicit length keeps the seven NUL bytes; without it the string would end after the first
  // byte.
  stream.append(std::string("\x01\0\0\0\0\0\0\0", 8));
  stream.append("a.vodur_schschematicabc");
  // 11 for the root path, 1 for the marker, 8 for the count and 23 for the source. This catches a
  // slip in the hand-written stream, which a hash mismatch would not explain.
  ASSERT_EQ(stream.size(), 43u);
  EXPECT_EQ(hex(digest_source_bundle(*one)), hex(sha256(stream)));

  auto with_project = build(make_input({{SourceKind::Project, "p.vodur_pro", "{}"}, {SourceKind::Schematic, "a.vodur_sch", "abc"}},
                                       "a.vodur_sch", "p.vodur_pro"));
  ASSERT_TRUE(with_project.has_value());
  // The escape ends at p because p is no hex digit. A project path starting with a digit or a to f
  // would be read into the escape.
  std::string stream2 = "a.vodur_sch\x01p.vodur_pro";
  stream2.append(std::string("\x02\0\0\0\0\0\0\0", 8));
  stream2.append("a.vodur_schschematicabcp.vodur_proproject{}");
  EXPECT_EQ(hex(digest_source_bundle(*with_project)), hex(sha256(stream2)));
}

// Bundle b differs from a in separators, source order, slot numbers and the root's spelling.
// Bundle c differs from a only in the kind of one source, whose name is part of the hashed stream.
TEST(SourceBundleDigest, SpellingAndOrderDoNotMatterButKindDoes) {
  auto a = build(make_input({kRoot, {SourceKind::Other, "sub/w.vodur_wks", "w"}}));
  auto b = build(make_input({{SourceKind::Other, "sub\\.\\w.vodur_wks", "w"}, kRoot}, "./root.vodur_sch"));
  auto c = build(make_input({kRoot, {SourceKind::Worksheet, "sub/w.vodur_wks", "w"}}));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(hex(digest_source_bundle(*a)), hex(digest_source_bundle(*b)));
  EXPECT_NE(hex(digest_source_bundle(*a)), hex(digest_source_bundle(*c)));
}

}  // namespace
}  // namespace sarvel
