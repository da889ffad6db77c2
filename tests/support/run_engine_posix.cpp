// The engine started through fork and exec, its pipes drained with poll.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "support/run_engine.h"

extern char** environ;

namespace sarvel::testing {
namespace {

// Keeps the descriptor's other flags. A blocking write to a full input pipe could wait on a child
// that is itself waiting for its output to be read.
void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

namespace {

// What a child runs with beyond its arguments: its environment (the
// parent's when none), a deadline (none when negative), a file read as its
// standard input in place of the pipe, and a stream given broken.
struct ChildSetup {
  // An empty list is not the same as none: it starts the child with no variables at all.
  std::optional<std::vector<std::string>> environment{};
  std::chrono::milliseconds deadline{-1};
  const char* input_path = nullptr;
  std::optional<BrokenStream> broken{};
};

EngineRun run_program(const char* path, const std::vector<std::string>& argv, std::string_view input,
                      const ChildSetup& setup = {});

// The parent's environment with `setting` applied.
std::vector<std::string> environment_with(const EnvironmentSetting& setting) {
  std::vector<std::string> out;
  const std::string prefix = setting.name + "=";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The prefix includes the '=', so setting PATH leaves PATHEXT alone. Old entries are dropped
    // so that the name does not appear twice.
    if (!std::string_view(*entry).starts_with(prefix)) out.emplace_back(*entry);
  }
  // An empty value still gives "NAME="; only a missing one removes the variable.
  if (setting.value) out.push_back(prefix + *setting.value);
  return out;
}

}  // namespace

EngineRun run_engine_argv(const std::vector<std::string>& argv, std::string_view input) {
  return run_program(SARVEL_NATIVE_EXE, argv, input);
}

EngineRun run_engine_with(const std::vector<std::string>& args, std::string_view input,
                          const EnvironmentSetting& setting, std::chrono::milliseconds deadline) {
  std::vector<std::string> argv{"sarvel-native"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(SARVEL_NATIVE_EXE, argv, input, ChildSetup{environment_with(setting), deadline});
}

EngineRun run_engine_on_file(const std::vector<std::string>& args, const std::string& path) {
  std::vector<std::string> argv{"sarvel-native"};
  argv.insert(argv.end(), args.begin(), args.end());
  // The setup borrows the path's characters, which outlive the call because run_program returns
  // only after the child has ended.
  return run_program(SARVEL_NATIVE_EXE, argv, {}, ChildSetup{.input_path = path.c_str()});
}

EngineRun run_engine_broken(const std::vector<std::string>& args, BrokenStream broken) {
  std::vector<std::string> argv{"sarvel-native"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(SARVEL_NATIVE_EXE, argv, {}, ChildSetup{.broken = broken});
}

// ENGINE is set in the test process itself, where it stays for later runs; the shell gets it by
// inheriting the environment.
EngineRun run_shell(const std::string& script, std::string_view input) {
  ::setenv("ENGINE", SARVEL_NATIVE_EXE, 1);
  return run_program("/bin/sh", {"sh", "-c", script}, input);
}

TempFile::TempFile(std::string_view bytes) {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkstemp writes the chosen name over the X's, so path_ is
  // copied only afterwards.
  std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/sarvel-input-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  path_ = pattern;
  // A write may take only part of the bytes, so the rest is offered again.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      ::close(fd);
      throw std::runtime_error("write failed");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

TempFile::~TempFile() { ::unlink(path_.c_str()); }

namespace {

EngineRun run_program(const char* path, const std::vector<std::string>& argv, std::string_view input,
                      const ChildSetup& setup) {
  // Made before the fork: the child only calls what is safe there.
  std::vector<char*> cargv;
  // These pointers borrow the strings of argv, and exec needs the null entry that ends the list.
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  std::vector<char*> cenv;
  if (setup.environment) {
    for (const auto& e : *setup.environment) cenv.push_back(const_cast<char*>(e.c_str()));
  }
  cenv.push_back(nullptr);
  // A fixed point in time, so that repeated waits cannot stretch the deadline. With a negative
  // deadline it is never consulted.
  const auto give_up_at = std::chrono::steady_clock::now() + setup.deadline;
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Close-on-exec drops this descriptor in the child, while the copy that dup2 makes as standard
  // input stays open.
  const int input_file = setup.input_path != nullptr ? ::open(setup.input_path, O_RDONLY | O_CLOEXEC) : -1;
  if (setup.input_path != nullptr && input_file < 0) throw std::runtime_error("cannot open the input file");
  // No reader from the start: the engine's first write fails.
  const bool output_broken = setup.broken == BrokenStream::Output;
  if (output_broken) ::close(out_pipe[0]);
  ::signal(SIGPIPE, SIG_IGN);
  // SIGPIPE is ignored by now, so writing to a child that stopped reading returns an error instead
  // of killing the tests. The ignored state also passes through exec to the child.
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (setup.broken == BrokenStream::Input) {
      ::close(0);
    } else {
      ::dup2(input_file >= 0 ? input_file : in_pipe[0], 0);
    }
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // A child that kept its copy of in_pipe[1] would never see the end of its own input.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      ::close(fd);
    }
    if (setup.environment) {
      ::execve(path, cargv.data(), cenv.data());
    } else {
      ::execv(path, cargv.data());
    }
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  // The parent gives up the child's ends as well: while it held a write end of an output pipe,
  // reads there would never report the end.
  if (input_file >= 0) ::close(input_file);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  set_nonblocking(in_pipe[1]);
  if (!output_broken) set_nonblocking(out_pipe[0]);
  set_nonblocking(err_pipe[0]);

  EngineRun run;
  std::size_t written = 0;
  bool in_open = true, out_open = !output_broken, err_open = true;
  if (input.empty()) {
    ::close(in_pipe[1]);
    in_open = false;
  }
  char buf[65536];
  // Ends when both outputs are closed, not when the child exits; input still unsent does not
  // prolong it.
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    // Open streams are packed into the array, so slots shift: once input is closed, output takes
    // slot 0. An index of -1 means not polled this round.
    int in_idx = -1, out_idx = -1, err_idx = -1;
    if (in_open) { in_idx = n; fds[n++] = {in_pipe[1], POLLOUT, 0}; }
    if (out_open) { out_idx = n; fds[n++] = {out_pipe[0], POLLIN, 0}; }
    if (err_open) { err_idx = n; fds[n++] = {err_pipe[0], POLLIN, 0}; }
    int wait_ms = -1;
    if (setup.deadline.count() >= 0) {
      // Rounded down to whole milliseconds, so with 0.6 ms left the child is already killed.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up_at - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        ::kill(pid, SIGKILL);
        run.timed_out = true;
        break;
      }
      wait_ms = static_cast<int>(left.count());
    }
    if (::poll(fds, n, wait_ms) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (in_idx >= 0 && fds[in_idx].revents) {
      // The child has closed its input. That is no failure of the run; its outputs are still read.
      if (fds[in_idx].revents & (POLLERR | POLLHUP)) {
        ::close(in_pipe[1]);
        in_open = false;
      } else {
        // May take only a part: if 65536 of 100000 bytes fit, the next round offers the remaining
        // 34464.
        ssize_t w = ::write(in_pipe[1], input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        // EAGAIN only means the pipe is full for now. Closing after the last byte is what tells
        // the child its input has ended.
        if ((w < 0 && errno != EAGAIN) || written == input.size()) {
          ::close(in_pipe[1]);
          in_open = false;
        }
      }
    }
    // One read for each ready stream per round. A hang-up also lands here, and the stream closes
    // only when a read returns 0 or fails, so buffered output is not lost.
    auto drain = [&](int idx, int fd, std::string& dst, bool& open) {
      if (idx < 0 || !fds[idx].revents) return;
      ssize_t r = ::read(fd, buf, sizeof buf);
      if (r > 0) {
        dst.append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || errno != EAGAIN) {
        ::close(fd);
        open = false;
      }
    };
    drain(out_idx, out_pipe[0], run.stdout_text, out_open);
    drain(err_idx, err_pipe[0], run.stderr_text, err_open);
  }
  // Reached with streams still open when the loop was left early, as after a missed deadline.
  if (in_open) ::close(in_pipe[1]);
  if (out_open) ::close(out_pipe[0]);
  if (err_open) ::close(err_pipe[0]);
  int status = 0;
  // Collects the child so that it does not remain a zombie, trying again when a signal interrupts
  // the wait.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal, including one past its deadline, gives -1; one whose exec failed
  // gives 127.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace

std::string source_dir() { return SARVEL_SOURCE_DIR; }

}  // namespace sarvel::testing
