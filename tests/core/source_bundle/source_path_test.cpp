// Path normalisation: accepted writings and every refusal.
#include <gtest/gtest.h>

#include "core/source_bundle/source_path.h"

namespace sarvel {
namespace {

// Checks normalize_source_path against a table of accepted and refused spellings, then its length
// limit and the display of an empty path. For each row, ok decides whether expected is compared
// with the returned path or with the error message.
struct PathCase {
  std::string input;
  std::string expected;  // the normalised path, or the error message
  bool ok;
};

TEST(NormalizeSourcePath, CanonicalFormsAndRefusals) {
  const std::string escapes(kSourcePathEscapesMessage);
  const std::string root(kSourcePathIsRootMessage);
  const std::string relative(kSourcePathNotRelativeMessage);
  const std::string invalid(kSourcePathInvalidMessage);
  // A colon is refused only in the first segment as written, so dir/C:x and ./C:/x pass. A .. may
  // cancel an earlier segment, but going above the start fails even if a name follows. The NUL row
  // needs its explicit length, or it would be just a.
  const PathCase cases[] = {
      {"sub\\child.vodur_sch", "sub/child.vodur_sch", true},
      {"./a//b/./c.vodur_sch/", "a/b/c.vodur_sch", true},
      {"a/../b.vodur_sch", "b.vodur_sch", true},
      {"dir/C:x", "dir/C:x", true},
      {"./C:/x", "C:/x", true},
      {"...", "...", true},
      {" /x", " /x", true},
      {"A.vodur_sch", "A.vodur_sch", true},
      {"a\\..\\..\\b", escapes, false},
      {"a/../../b.vodur_sch", escapes, false},
      {"../x", escapes, false},
      {"a/..", root, false},
      {".", root, false},
      {"./", root, false},
      {"/abs.vodur_sch", relative, false},
      {"\\abs.vodur_sch", relative, false},
      {"C:/x.vodur_sch", relative, false},
      {"C:x", relative, false},
      {"dir:name/x", relative, false},
      {"", invalid, false},
      {std::string("a\0b", 3), invalid, false},
  };
  for (const PathCase& c : cases) {
    // 4096 is far above every input here, so no row fails for its length.
    auto r = normalize_source_path(c.input, 4096);
    if (c.ok) {
      ASSERT_TRUE(r.has_value()) << c.input << ": " << r.error().message;
      EXPECT_EQ(*r, c.expected) << c.input;
    } else {
      ASSERT_FALSE(r.has_value()) << c.input << " gave " << *r;
      EXPECT_EQ(r.error().message, c.expected) << c.input;
      EXPECT_EQ(r.error().kind, CoreErrorKind::Path);
      // The error keeps the path exactly as passed, before any conversion.
      ASSERT_TRUE(r.error().source_path.has_value());
      EXPECT_EQ(*r.error().source_path, c.input);
    }
  }
}

TEST(NormalizeSourcePath, LimitAppliesToTheTextAsPassed) {
  // The limit is inclusive.
  EXPECT_TRUE(normalize_source_path("abcd", 4).has_value());
  // Five bytes fail even though normalising would leave four.
  auto r = normalize_source_path("./abc", 4);
  ASSERT_FALSE(r.has_value());
  // The input is five bytes long, although dropping ./ would bring it within the limit.
  EXPECT_EQ(r.error().message, kSourcePathInvalidMessage);
}

// An empty source path is still present in the error, so the display keeps the word in with
// nothing after it.
TEST(NormalizeSourcePath, EmptyPathDisplaysWithPresentEmptySourcePath) {
  auto r = normalize_source_path("", 10);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), "Path in : source path is empty, contains NUL, or exceeds max_path_bytes");
}

}  // namespace
}  // namespace sarvel
