// Reading a request to its end, or to one byte past the limit: through a
// pipe, whose buffer grows as it fills, and through a regular file.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "platform/posix/input.h"
#include "support/run_engine.h"

namespace sarvel::platform {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Bytes that differ between neighbouring positions and between pages, so a
// piece dropped, read twice or put in the wrong place shows.
std::string numbered_bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i ^ (i >> 8) ^ (i >> 16));
  return s;
}

// Writes `bytes` into `fd` `piece` bytes a call, then closes it; stops when
// the reader has gone.
void write_in_pieces(int fd, std::string_view bytes, std::size_t piece) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), std::min(piece, bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

std::expected<InputBuffer, std::string> read_through_pipe(const std::string& bytes, std::size_t piece,
                                                         std::size_t limit) {
  int fds[2];
  if (::pipe(fds) != 0) return std::unexpected(std::string("no pipe"));
  std::thread writer(write_in_pieces, fds[1], std::string_view(bytes), piece);
  auto read = read_all_input(fds[0], limit);
  // A writer still holding bytes past the limit sees the pipe close.
  ::close(fds[0]);
  writer.join();
  return read;
}

class ReadAllInput : public ::testing::Test {
 protected:
  void SetUp() override { old_pipe_ = ::signal(SIGPIPE, SIG_IGN); }
  void TearDown() override { ::signal(SIGPIPE, old_pipe_); }

 private:
  sighandler_t old_pipe_ = SIG_DFL;
};

TEST_F(ReadAllInput, KeepsEveryByteUpToTheLimit) {
  // The pipe's buffer doubles from 64 KiB to 8 MiB, then grows 8 MiB at a
  // time: the ends and limits below sit on, before and after those steps.
  struct Case {
    const char* name;
    std::size_t total;
    std::size_t piece;
    std::size_t limit;
  } cases[] = {
      {"nothing", 0, 1, kMiB + 1},
      {"a few bytes", 5, 1, kMiB + 1},
      {"tiny pieces across the doubling", 300'000, 7, kMiB + 1},
      {"one past a step, with more to come", 3 * kMiB, 4093, kMiB + 1},
      {"ends on a step, limit on it", 2 * kMiB, 65'536, 2 * kMiB},
      {"ends on a step, limit past it", 2 * kMiB, 65'536, 2 * kMiB + 1},
      {"ends one past a step", 16 * kMiB + 1, kMiB, 64 * kMiB + 1},
      {"one past a fixed step, with more to come", 40 * kMiB, kMiB + 3, 24 * kMiB + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = numbered_bytes(c.total);
    const std::string_view expected = std::string_view(bytes).substr(0, c.limit);

    auto piped = read_through_pipe(bytes, c.piece, c.limit);
    ASSERT_TRUE(piped) << piped.error();
    EXPECT_TRUE(piped->view() == expected) << "pipe read " << piped->view().size() << " bytes";

    testing::TempFile file(bytes);
    const int fd = ::open(file.path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    auto from_file = read_all_input(fd, c.limit);
    ::close(fd);
    ASSERT_TRUE(from_file) << from_file.error();
    EXPECT_TRUE(from_file->view() == expected) << "file read " << from_file->view().size() << " bytes";
  }
}

TEST_F(ReadAllInput, ASignalDuringAReadIsNoFailure) {
  struct sigaction quiet {};
  quiet.sa_handler = [](int) {};
  sigemptyset(&quiet.sa_mask);
  quiet.sa_flags = 0;  // no SA_RESTART: the blocked read returns EINTR
  struct sigaction old {};
  ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &old), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pthread_t reader = ::pthread_self();
  std::thread writer([&] {
    (void)!::write(fds[1], "[1,", 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    (void)!::write(fds[1], "2]", 2);
    ::close(fds[1]);
  });
  auto read = read_all_input(fds[0], kMiB + 1);
  writer.join();
  ::close(fds[0]);
  ::sigaction(SIGUSR1, &old, nullptr);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->view(), "[1,2]");
}

}  // namespace
}  // namespace sarvel::platform
