// Runs each size of a benchmark in a child process of its own, so that each
// peak resident size belongs to that size alone.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

template <class Size, class Run>
int run_each_in_child(std::initializer_list<Size> sizes, Run run) {
  for (const Size& size : sizes) {
    const pid_t child = fork();
    if (child == 0) {
      run(size);
      std::fflush(stdout);
      std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  return 0;
}

// Peak resident bytes per request byte of a fresh child process that runs
// `work`, which builds its request (so its buffer counts), handles it and
// returns the request's size, or 0 when it fails; -1 on failure.
template <class Work>
double child_peak_bytes_per_byte(Work work) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const std::size_t size = work();
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const double ratio = size ? usage.ru_maxrss * 1024.0 / static_cast<double>(size) : -1;
    const ssize_t n = write(fds[1], &ratio, sizeof ratio);
    _exit(n == sizeof ratio ? 0 : 1);
  }
  close(fds[1]);
  double ratio = -1;
  if (read(fds[0], &ratio, sizeof ratio) != sizeof ratio) ratio = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return ratio;
}
