// Opening beneath the bundle root: both resolution strategies refuse the
// same escapes, and only inspected regular files are read.
#include "platform/directory_capability.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "native/pipeline/bundle_fixture.h"
#include "platform/posix/open_beneath.h"

namespace sarvel::platform {
namespace {

using testing::TempBundle;

// Holds two ways into one tree: a raw root descriptor for the detail functions, and a capability
// for the public calls.
class Capability : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle.write("a.txt", "alpha");
    bundle.write("sub/b.txt", "beta");
    bundle.symlink("a.txt", "link_in");
    bundle.symlink("sub", "link_dir");
    bundle.symlink("/etc", "link_out");
    bundle.fifo("fifo");
    bundle.socket("sock");
    auto cap = DirectoryCapability::open(bundle.path());
    ASSERT_TRUE(cap) << cap.error();
    root = ::open(bundle.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    capability.emplace(std::move(*cap));
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so root may still be -1 here.
    if (root >= 0) ::close(root);
  }

  TempBundle bundle;
  int root = -1;
  std::optional<DirectoryCapability> capability;
};

struct OpenCase {
  const char* path;
  // An errno value; when it is not 0, the case ends before type is looked at.
  int error;  // 0: opens
  FileType type;
};

// A symbolic link is accepted only as the last step: link_dir leads to sub, inside the root, yet
// link_dir/b.txt gives ELOOP. Climbing is judged by depth: sub/../../a.txt goes down one, back to
// the root, then above it, hence EXDEV.
const OpenCase kOpenCases[] = {
    {"a.txt", 0, FileType::Regular},
    {"sub/b.txt", 0, FileType::Regular},
    {"sub/./b.txt", 0, FileType::Regular},
    {"sub", 0, FileType::Directory},
    {"link_in", 0, FileType::SymbolicLink},  // the link itself, never its target
    {"link_out", 0, FileType::SymbolicLink},
    {"fifo", 0, FileType::Other},
    {"sock", 0, FileType::Other},
    {"link_dir/b.txt", ELOOP, FileType::Other},
    {"link_out/passwd", ELOOP, FileType::Other},
    {"../a.txt", EXDEV, FileType::Other},
    {"sub/../../a.txt", EXDEV, FileType::Other},
    {"/etc/passwd", EXDEV, FileType::Other},
    {"missing", ENOENT, FileType::Other},
    {"a.txt/x", ENOTDIR, FileType::Other},
};

TEST_F(Capability, BothStrategiesAgreeOnEveryCase) {
  for (auto open : {&detail::open_beneath_resolve, &detail::open_beneath_walk}) {
    const bool walk = open == &detail::open_beneath_walk;
    for (const OpenCase& c : kOpenCases) {
      SCOPED_TRACE(std::string(c.path) + (walk ? " (walk)" : " (openat2)"));
      // O_PATH with O_NOFOLLOW yields a descriptor for the link itself, and takes hold of a FIFO
      // or socket without opening it for I/O.
      auto fd = open(root, c.path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (c.error != 0) {
        // Must stop here on success, since error() may be called only when no value is held.
        ASSERT_FALSE(fd);
        EXPECT_EQ(fd.error(), c.error);
        continue;
      }
      ASSERT_TRUE(fd) << error_description(fd.error());
      struct stat st {};
      ASSERT_EQ(::fstat(static_cast<int>(fd->get()), &st), 0);
      const FileType type = S_ISREG(st.st_mode)   ? FileType::Regular
                            : S_ISDIR(st.st_mode) ? FileType::Directory
                            : S_ISLNK(st.st_mode) ? FileType::SymbolicLink
                                                  : FileType::Other;
      EXPECT_EQ(type, c.type);
    }
  }
}

TEST_F(Capability, OpenFileReportsTheOperatingSystemText) {
  // The same path as the link_dir/b.txt case above, given as separate names; here the failure
  // arrives as text instead of an errno number.
  const std::string_view parts[] = {"link_dir", "b.txt"};
  auto file = capability->open_file(parts);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), error_description(ELOOP));
}

TEST_F(Capability, ReadsWithinTheBudget) {
  const std::string_view parts[] = {"a.txt"};
  auto file = capability->open_file(parts);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->attributes()->type, FileType::Regular);
  EXPECT_EQ(file->attributes()->size, 5u);
  EXPECT_EQ(*file->read_up_to(6), "alpha");
  EXPECT_EQ(*file->read_up_to(5), "alpha");
  // Reads on one file object do not continue from each other: after "alp", a budget of 1 gives "a"
  // again, not "h".
  EXPECT_EQ(*file->read_up_to(3), "alp");
  EXPECT_EQ(*file->read_up_to(1), "a");
}

TEST_F(Capability, ReadsALargeFileWhole) {
  std::string big(300000, '\0');
  // Keeps the low byte of i * 7, so values run 0, 7, ... 252, then 259 wraps to 3; zero bytes
  // occur throughout.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  bundle.write("big.bin", big);
  const std::string_view parts[] = {"big.bin"};
  auto file = capability->open_file(parts);
  ASSERT_TRUE(file);
  // With a budget of 300001 the end of the file stops the read, not the budget.
  EXPECT_EQ(*file->read_up_to(big.size() + 1), big);
}

TEST_F(Capability, RefusesToReadAnythingButTheInspectedRegularFile) {
  const std::string_view fifo[] = {"fifo"};
  auto pipe = capability->open_file(fifo);
  ASSERT_TRUE(pipe);
  // Nothing writes to this FIFO, so a plain blocking open for reading would hang the test.
  EXPECT_FALSE(pipe->read_up_to(10)) << "a FIFO must not be opened for reading";

  const std::string_view a[] = {"a.txt"};
  auto file = capability->open_file(a);
  ASSERT_TRUE(file);
  bundle.write("other.txt", "swapped");
  // The rename puts a different file under the name a.txt after open_file has inspected the first
  // one; the read must fail with ESTALE rather than return "swapped".
  ASSERT_EQ(std::rename(bundle.path("other.txt").c_str(), bundle.path("a.txt").c_str()), 0);
  auto bytes = file->read_up_to(100);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(), error_description(ESTALE));
}

TEST(CapabilityRoot, OpensOnlyADirectory) {
  TempBundle bundle;
  bundle.write("f", "x");
  bundle.symlink(bundle.path(), "self");
  EXPECT_TRUE(DirectoryCapability::open(bundle.path()));
  auto file = DirectoryCapability::open(bundle.path("f"));
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), error_description(ENOTDIR));
  // The link leads to a real directory, but a root that is itself a link is refused; is_directory,
  // tested below, does follow links.
  auto link = DirectoryCapability::open(bundle.path("self"));
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error(), error_description(ENOTDIR));
}

TEST(CapabilityRoot, PathQueries) {
  TempBundle bundle;
  bundle.mkdir("d");
  bundle.symlink("d", "to_d");
  EXPECT_TRUE(is_absolute_path("/x"));
  EXPECT_FALSE(is_absolute_path("x"));
  EXPECT_FALSE(is_absolute_path(""));
  // Both sides are canonicalised because the temporary directory's own path may contain links.
  EXPECT_EQ(*canonical_path(bundle.path("to_d/.")), *canonical_path(bundle.path("d")));
  EXPECT_EQ(canonical_path(bundle.path("nope")).error(), error_description(ENOENT));
  // The length 6 keeps the NUL and the x; cut at the NUL, the path would name /tmp and could
  // resolve.
  EXPECT_EQ(canonical_path(std::string("/tmp\0x", 6)).error(), error_description(EINVAL));
  EXPECT_TRUE(is_directory(bundle.path("to_d")));
  EXPECT_FALSE(is_directory(bundle.path("nope")));
}

}  // namespace
}  // namespace sarvel::platform
