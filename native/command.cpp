#include "native/command.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>

#include "native/bounded_writer.h"

namespace sarvel {
namespace {

constexpr std::string_view kCommandUsage =
    "expected exactly one command: handshake, handshake-a1, handshake-a2, design-facts, "
    "design-facts-a1, or render-svg";

enum class Command { Handshake, HandshakeA1, HandshakeA2, DesignFacts, DesignFactsA1, RenderSvg };

struct CommandEntry {
  std::string_view word;
  Command command;
};

constexpr std::array<CommandEntry, 6> kCommands{{
    {"handshake", Command::Handshake},
    {"handshake-a1", Command::HandshakeA1},
    {"handshake-a2", Command::HandshakeA2},
    {"design-facts", Command::DesignFacts},
    {"design-facts-a1", Command::DesignFactsA1},
    {"render-svg", Command::RenderSvg},
}};

bool write_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads standard input to its end, but never more than `limit` bytes.
std::expected<std::string, std::string> read_stdin(std::size_t limit) {
  std::string out;
  std::size_t cap = 1 << 16;
  while (out.size() < limit) {
    std::size_t want = std::min(limit - out.size(), cap);
    std::size_t old = out.size();
    out.resize(old + want);
    ssize_t n = ::read(0, out.data() + old, want);
    if (n < 0) {
      out.resize(old);
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    out.resize(old + static_cast<std::size_t>(n));
    if (n == 0) break;
    if (cap < (std::size_t{1} << 24)) cap *= 2;
  }
  return out;
}

int run_working(Command command) {
  bool svg = command == Command::RenderSvg;
  auto request = read_stdin((svg ? kSvgRequestCeiling : kDesignFactsRequestCeiling) + 1);
  if (!request) {
    write_error_line(native_error_from_io(svg ? "could not read SVG request" : "could not read request",
                                          request.error()));
    return 1;
  }
  HandlerResult result = command == Command::DesignFacts     ? handle_design_facts(*request)
                         : command == Command::DesignFactsA1 ? handle_design_facts_a1(*request)
                                                             : handle_render_svg(*request);
  if (!result) {
    write_error_line(result.error());
    return 1;
  }
  return write_response(*result);
}

}  // namespace

std::string handshake_response(std::string_view version) {
  static constexpr std::array<std::string_view, 3> kOperations{"design-facts", "render-svg",
                                                               "design-facts-a1"};
  std::size_t count = version == "a0" ? 1 : version == "a1" ? 2 : 3;
  // An unbounded writer has no failure of its own.
  BoundedWriter w = unbounded_writer();
  ObjectState o = *w.begin_object();
  (void)w.write_string_member(o, "engine_version", kEngineVersion);
  (void)w.write_string_list_member(o, "operations", std::span(kOperations.data(), count));
  (void)w.write_string_member(o, "type", "sarvel.native.handshake");
  (void)w.write_string_member(o, "version", version);
  (void)w.end_object(o);
  return std::move(w).into_bytes();
}

int write_response(std::string_view bytes) { return write_fd(1, bytes) ? 0 : 1; }

void write_error_line(const NativeError& error) {
  std::string line = build_error_response(error);
  line.push_back('\n');
  (void)write_fd(2, line);
}

int run_command(std::span<const std::string_view> args) {
  const CommandEntry* entry = nullptr;
  if (args.size() == 2) {
    for (const auto& e : kCommands) {
      if (e.word == args[1]) entry = &e;
    }
  }
  if (entry == nullptr) {
    write_error_line({std::string(kCommandUsage), NativeErrorKind::Request});
    return 1;
  }
  switch (entry->command) {
    case Command::Handshake: return write_response(handshake_response("a0"));
    case Command::HandshakeA1: return write_response(handshake_response("a1"));
    case Command::HandshakeA2: return write_response(handshake_response("a2"));
    default: return run_working(entry->command);
  }
}

}  // namespace sarvel
