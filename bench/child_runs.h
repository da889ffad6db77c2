// Runs each size of a benchmark in a child process of its own, so that each
// peak resident size belongs to that size alone.
#pragma once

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
