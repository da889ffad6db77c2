// sarvel-native: one command, one request, one response.
#include <string>
#include <string_view>
#include <vector>

#include "native/command.h"
#include "platform/process_io.h"

int main(int argc, char** argv) {
  sarvel::platform::start_process();
  const auto arguments = sarvel::platform::command_arguments(argc, argv);
  // An argument that is not text cannot be a command: with no arguments at
  // all the run is refused like any other wrong command line.
  std::vector<std::string_view> args;
  if (arguments) args.assign(arguments->begin(), arguments->end());
  return sarvel::run_command(args);
}
