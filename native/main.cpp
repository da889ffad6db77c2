// sarvel-native: one command, one request, one response.
#include <csignal>
#include <string_view>
#include <vector>

#include "native/command.h"

int main(int argc, char** argv) {
  // A closed output pipe must end the run with status 1, not kill it.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string_view> args;
  args.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  return sarvel::run_command(args);
}
