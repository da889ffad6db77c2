/*
 * Holds the helpers that make no system calls themselves: run_engine adds the program name and
 * leaves the start to run_engine_argv, and source_path builds on source_dir, both of which each
 * platform supplies.
 */
#include "support/run_engine.h"

namespace sarvel::testing {

std::string json_escape(std::string_view s) {
  std::string out;
  // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and do not pass for control
  // characters below.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          static const char* hex = "0123456789abcdef";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

EngineRun run_engine(const std::vector<std::string>& args, std::string_view input) {
  std::vector<std::string> argv{"sarvel-native"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_engine_argv(argv, input);
}

std::string envelope_line(std::string_view kind, std::string_view message) {
  return "{\"kind\":\"" + std::string(kind) + "\",\"message\":\"" + json_escape(message) +
         "\",\"type\":\"sarvel.native.error\",\"version\":\"a0\"}\n";
}

std::string source_path(std::string_view relative) {
  std::string path = source_dir() + kPathSeparator;
  for (char c : relative) path.push_back(c == '/' ? kPathSeparator : c);
  return path;
}

}  // namespace sarvel::testing
