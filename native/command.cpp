#include "native/command.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>

#include "native/bounded_writer.h"
#include "native/render_svg_handler.h"
#include "platform/heap_pages.h"
#include "platform/process_io.h"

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

int run_working(Command command) {
  bool svg = command == Command::RenderSvg;
  // A design-facts run holds nearly all of its memory on the heap.
  if (!svg) platform::prefer_huge_heap_pages();
  // One byte past the ceiling is enough to tell that the request exceeds it.
  auto request = platform::read_standard_input((svg ? kSvgRequestCeiling : kDesignFactsRequestCeiling) + 1);
  if (!request) {
    write_error_line(native_error_from_io(svg ? "could not read SVG request" : "could not read request",
                                          request.error()));
    return 1;
  }
  const std::string_view text = request->view();
  if (svg) {
    // Its result may be hundreds of megabytes: written from where it was made.
    SvgResponse result = respond_render_svg(text);
    if (!result) {
      write_error_line(result.error());
      return 1;
    }
    return write_response(result->view());
  }
  // Nothing reaches standard output before the whole result is made and
  // known to fit; then it streams out.
  StreamHandlerResult result = command == Command::DesignFacts ? handle_design_facts(text) : handle_design_facts_a1(text);
  if (!result) {
    write_error_line(result.error());
    return 1;
  }
  return (*result)(platform::StandardStream::Output) ? 0 : 1;
}

int run_entry(std::span<const std::string_view> args) {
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

int write_response(std::string_view bytes) {
  return platform::write_all(platform::StandardStream::Output, bytes) ? 0 : 1;
}

void write_error_line(const NativeError& error) {
  std::string line = build_error_response(error);
  line.push_back('\n');
  (void)platform::write_all(platform::StandardStream::Error, line);
}

int run_command(std::span<const std::string_view> args) {
  // The one place an exception is caught: the code below reports failures as
  // values, and only an allocation can still throw.
  try {
    return run_entry(args);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Written from static storage: there may be no memory left to build it.
  (void)platform::write_all(platform::StandardStream::Error, kMemoryExhaustedLine);
  return 1;
}

}  // namespace sarvel
