// End-to-end runs of the engine's command entry: handshakes, the command
// word, the request ceilings and what reaches stdout, stderr and the status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_engine.h"
#include "support/sanitizers.h"
#include "support/system_text.h"

namespace sarvel::testing {
namespace {

// The whole message is compared, so adding or renaming a command in the engine needs the same edit
// here, order and punctuation included.
const std::string kUsage =
    "expected exactly one command: handshake, handshake-a1, handshake-a2, design-facts, "
    "design-facts-a1, or render-svg";

// The operations build up from one version to the next: a0 lists design-facts, a1 appends
// render-svg and a2 appends design-facts-a1. New names go at the end and are not sorted in.
TEST(CommandEntry, HandshakesAnswerTheirFixedBodies) {
  struct Case {
    const char* command;
    const char* body;
  } cases[] = {
      {"handshake",
       R"({"engine_version":"2026.9.1","operations":["design-facts"],"type":"sarvel.native.handshake","version":"a0"})"},
      {"handshake-a1",
       R"({"engine_version":"2026.9.1","operations":["design-facts","render-svg"],"type":"sarvel.native.handshake","version":"a1"})"},
      {"handshake-a2",
       R"({"engine_version":"2026.9.1","operations":["design-facts","render-svg","design-facts-a1"],"type":"sarvel.native.handshake","version":"a2"})"},
  };
  for (const auto& c : cases) {
    // Data waiting on standard input is left unread.
    EngineRun run = run_engine({c.command}, "{\"ignored\":true}");
    // The body is compared whole, so member order counts and a trailing newline would fail.
    EXPECT_EQ(run.stdout_text, c.body) << c.command;
    EXPECT_EQ(run.stderr_text, "") << c.command;
    EXPECT_EQ(run.status, 0) << c.command;
  }
}

// The command word must match exactly: a capital letter, a trailing space or an underscore in
// place of the hyphen is refused, and so is a valid command given twice.
TEST(CommandEntry, AnythingButOneKnownCommandIsARequestError) {
  std::vector<std::vector<std::string>> argvs = {
      {"sarvel-native"},
      {"sarvel-native", "handshake", "handshake"},
      {"sarvel-native", ""},
      {"sarvel-native", "Handshake"},
      {"sarvel-native", "handshake "},
      {"sarvel-native", "render_svg"},
      {},  // not even a program name
  };
  for (const auto& argv : argvs) {
    // This helper takes the whole argument vector, program name included, which is what lets the
    // last case pass none at all.
    EngineRun run = run_engine_argv(argv, "");
    EXPECT_EQ(run.stdout_text, "") << argv.size();
    EXPECT_EQ(run.stderr_text, envelope_line("request", kUsage)) << argv.size();
    EXPECT_EQ(run.status, 1) << argv.size();
  }
}

// The kind and message are the two parts of the expected envelope; stdout and status need no
// fields because they are the same for every failure.
struct PrescanCase {
  const char* command;
  std::string input;
  const char* kind;
  std::string message;
};

void expect_failure(const PrescanCase& c) {
  EngineRun run = run_engine({c.command}, c.input);
  // Some inputs run to more than 100,000 bytes, so the failure text shows only their first 80.
  // Taking substr from position 0 is valid for an empty input too.
  EXPECT_EQ(run.stdout_text, "") << c.input.substr(0, 80);
  EXPECT_EQ(run.stderr_text, envelope_line(c.kind, c.message)) << c.input.substr(0, 80);
  EXPECT_EQ(run.status, 1) << c.input.substr(0, 80);
}

// A depth of 2 around "1" gives [[1]]. The inner text may be empty, which leaves the innermost
// array empty.
std::string nested_arrays(int depth, const std::string& inner) {
  return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

// Three elements give [7,7,7]; n elements take 2n + 1 bytes when n is at least 1. The array is a
// node as well, so the structure holds n + 1 nodes.
std::string int_array(std::size_t elements) {
  std::string s = "[";
  for (std::size_t i = 0; i < elements; ++i) {
    if (i) s += ',';
    s += '7';
  }
  return s + "]";
}

TEST(CommandEntry, PrescanFailuresNameTheCommand) {
  const std::string df = "invalid native design-facts request: ";
  const std::string svg = "invalid native svg request: ";
  PrescanCase cases[] = {
      {"design-facts", "", "request", df + "EOF while parsing a value at line 1 column 1"},
      {"design-facts", " \n\t", "request", df + "EOF while parsing a value at line 2 column 2"},
      {"design-facts", "\xEF\xBB\xBF{}", "request", df + "expected value at line 1 column 1"},
      {"design-facts", "{} {}", "request", df + "trailing characters at line 1 column 4"},
      {"design-facts-a1", "[1,]", "request", df + "trailing comma at line 1 column 4"},
      {"design-facts", "{\"a\":1,}", "request", df + "trailing comma at line 1 column 8"},
      {"design-facts", "[1 2]", "request", df + "expected `,` or `]` at line 1 column 4"},
      {"design-facts", "{\"a\":1 \"b\"}", "request", df + "expected `,` or `}` at line 1 column 8"},
      {"design-facts", "{\"a\" 1}", "request", df + "expected `:` at line 1 column 6"},
      {"design-facts", "{1:2}", "request", df + "key must be a string at line 1 column 2"},
      {"design-facts", "{\"a\":1,2}", "request", df + "key must be a string at line 1 column 8"},
      {"design-facts", "[tru]", "request", df + "expected ident at line 1 column 5"},
      {"design-facts", "nul", "request", df + "EOF while parsing a value at line 1 column 4"},
      {"design-facts", "[", "request", df + "EOF while parsing a list at line 1 column 2"},
      {"design-facts", "[1,", "request", df + "EOF while parsing a value at line 1 column 4"},
      {"design-facts", "{", "request", df + "EOF while parsing an object at line 1 column 2"},
      {"design-facts", "{\"a\"", "request", df + "EOF while parsing an object at line 1 column 5"},
      {"design-facts", "{\"a\":1,", "request", df + "EOF while parsing a value at line 1 column 8"},
      {"design-facts", "\"abc", "request", df + "EOF while parsing a string at line 1 column 5"},
      {"design-facts", "\"a\x01\"", "request",
       df + "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"design-facts", "\"\\x\"", "request", df + "invalid escape at line 1 column 3"},
      {"design-facts", "\"\xC3\x28\"", "request", df + "invalid UTF-8 in string at line 1 column 2"},
      {"design-facts", "\"\\ud800\"", "request", df + "invalid unicode code point at line 1 column 8"},
      {"design-facts", "-", "request", df + "invalid number at line 1 column 2"},
      {"design-facts", "01", "request", df + "invalid number at line 1 column 2"},
      {"design-facts", "1.e5", "request", df + "invalid number at line 1 column 3"},
      {"design-facts", "[\v]", "request", df + "expected value at line 1 column 2"},
      {"render-svg", "{]", "request", svg + "key must be a string at line 1 column 2"},
  };
  // The cases cover both commands that share the design-facts wording, and render-svg for its own
  // prefix.
  for (const auto& c : cases) expect_failure(c);
}

// These cases sit just past the limits, and the accepted side is in the next test. An array of
// 65,536 numbers makes 65,537 nodes and fails, while 65,535 numbers make exactly 65,536 and pass.
TEST(CommandEntry, PrescanLimits) {
  const char* node_df = "design-facts request exceeds the fixed structural node limit";
  const char* depth_df = "design-facts request exceeds the fixed structural depth limit";
  const char* depth_svg = "SVG request exceeds the fixed structural depth limit";
  // A scalar takes a level of its own, so 64 arrays around 1 fail although 64 empty ones pass.
  // Numbers outside the 64-bit integers take one level more: at 63 arrays 1.5 and
  // 18446744073709551616 fail, while 18446744073709551615 passes. In the case with the later
  // fault, substr cuts off the closing bracket, because the full text is 2 * 65536 + 1 bytes long.
  PrescanCase cases[] = {
      {"design-facts", int_array(65536), "resource_limit", node_df},
      {"design-facts-a1", int_array(65536), "resource_limit", node_df},
      // The limit stops the walk before the later syntax fault is met.
      {"design-facts", int_array(65536).substr(0, 2 * 65536) + ",x", "resource_limit", node_df},
      {"design-facts", nested_arrays(65, ""), "resource_limit", depth_df},
      {"design-facts", nested_arrays(64, "1"), "resource_limit", depth_df},
      {"design-facts", nested_arrays(64, "\"s\""), "resource_limit", depth_df},
      {"design-facts", nested_arrays(63, "1.5"), "resource_limit", depth_df},
      {"design-facts", nested_arrays(63, "18446744073709551616"), "resource_limit", depth_df},
      {"render-svg", nested_arrays(65, ""), "resource_limit", depth_svg},
  };
  for (const auto& c : cases) expect_failure(c);
}

// Each input here is the largest that the limits still accept, or has trailing whitespace, which
// is allowed after the value.
TEST(CommandEntry, WellFormedRequestsPassThePrescan) {
  // These reach the stages after the pre-scan; whatever those answer, it is
  // not a structural failure.
  std::vector<std::pair<const char*, std::string>> inputs = {
      {"design-facts", int_array(65535)},
      {"design-facts", nested_arrays(64, "")},
      {"design-facts", nested_arrays(63, "1")},
      {"design-facts", nested_arrays(63, "18446744073709551615")},
      {"design-facts", nested_arrays(63, "-9223372036854775808")},
      {"design-facts", "{\"a\":1} \r\n\t"},
      {"render-svg", nested_arrays(64, "")},
  };
  for (const auto& [command, input] : inputs) {
    EngineRun run = run_engine({command}, input);
    // Both limit messages contain the word "structural", so this one search rules out the node and
    // the depth failure alike. The next two rule out syntax errors; any other answer is accepted.
    EXPECT_EQ(run.stderr_text.find("structural"), std::string::npos) << run.stderr_text;
    EXPECT_EQ(run.stderr_text.find("invalid native design-facts request"), std::string::npos) << run.stderr_text;
    EXPECT_EQ(run.stderr_text.find("invalid native svg request"), std::string::npos) << run.stderr_text;
  }
}

TEST(CommandEntry, DesignFactsRequestCeiling) {
  // Exactly 1 MiB passes the size test and is judged by its JSON; one byte
  // more fails by size, however well-formed.
  std::string at_limit = "\"" + std::string(1048576 - 3, 'a') + "\"x";
  // Two quotes, 1,048,573 letters and the final x add up to the limit. The x is the last byte, so
  // an error at column 1048576 shows that the request was read to its end.
  ASSERT_EQ(at_limit.size(), 1048576u);
  EngineRun run = run_engine({"design-facts"}, at_limit);
  EXPECT_EQ(run.stderr_text,
            envelope_line("request", "invalid native design-facts request: trailing characters at line 1 column 1048576"));

  // The bracketed spaces form a valid empty array, so nothing but the size can be at fault. The
  // spaces added at the call leave further input waiting beyond the first excess byte.
  std::string over = "[" + std::string(1048576 - 1, ' ') + "]";
  ASSERT_EQ(over.size(), 1048577u);
  for (const char* command : {"design-facts", "design-facts-a1"}) {
    EngineRun r = run_engine({command}, over + std::string(4096, ' '));
    EXPECT_EQ(r.stdout_text, "");
    EXPECT_EQ(r.stderr_text, envelope_line("resource_limit", "request exceeds the fixed 1 MiB limit"));
    EXPECT_EQ(r.status, 1);
  }
}

TEST(CommandEntry, SvgRequestCeiling) {
  // This is 256 * 1024 * 1024. The same string is edited in place for both runs, which saves
  // building a second one of this size.
  const std::size_t limit = 268435456;
  std::string at_limit(limit, ' ');
  at_limit[0] = '1';
  at_limit[limit - 1] = 'x';
  EngineRun run = run_engine({"render-svg"}, at_limit);
  EXPECT_EQ(run.stderr_text,
            envelope_line("request", "invalid native svg request: trailing characters at line 1 column 268435456"));

  // Turning the x back into a space leaves the number 1 followed by whitespace, which is well
  // formed, so the extra byte alone causes the failure.
  at_limit[limit - 1] = ' ';
  at_limit.push_back(' ');
  EngineRun over = run_engine({"render-svg"}, at_limit);
  EXPECT_EQ(over.stdout_text, "");
  EXPECT_EQ(over.stderr_text, envelope_line("resource_limit", "SVG request exceeds the fixed 256 MiB limit"));
  EXPECT_EQ(over.status, 1);
}

TEST(CommandEntry, RequestCeilingsHoldForARegularFile) {
  // A regular file is read through its known size rather than grown like a
  // pipe (the pipe runs are above): exactly the ceiling is read whole and
  // judged by its JSON, one byte more fails by size.
  struct Case {
    // The SVG and design-facts commands word both their messages differently, so each case carries
    // its own pair along with its ceiling.
    const char* command;
    std::size_t ceiling;
    std::string trailing_prefix;
    std::string over_message;
  } cases[] = {
      {"design-facts", 1048576, "invalid native design-facts request: ", "request exceeds the fixed 1 MiB limit"},
      {"render-svg", 268435456, "invalid native svg request: ", "SVG request exceeds the fixed 256 MiB limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string text(c.ceiling, ' ');
    text.front() = '1';
    text.back() = 'x';
    {
      // The block ends this file object's lifetime before the larger one is created.
      TempFile at_limit(text);
      EngineRun run = run_engine_on_file({c.command}, at_limit.path());
      // The x is the file's last byte, so the reported column equals the ceiling and proves that
      // the read did not stop short.
      EXPECT_EQ(run.stderr_text, envelope_line("request", c.trailing_prefix + "trailing characters at line 1 column " +
                                                              std::to_string(c.ceiling)));
      EXPECT_EQ(run.status, 1);
    }
    // As in the piped test, the text becomes valid JSON again and is one byte too long.
    text.back() = ' ';
    text.push_back(' ');
    TempFile over(text);
    EngineRun run = run_engine_on_file({c.command}, over.path());
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_EQ(run.stderr_text, envelope_line("resource_limit", c.over_message));
    EXPECT_EQ(run.status, 1);
  }
}

}  // namespace
}  // namespace sarvel::testing

namespace sarvel::testing {
namespace {

TEST(CommandEntry, BrokenStreamsEndWithStatusOne) {
  // A response that cannot be written leaves no envelope behind.
  for (const char* command : {"handshake", "handshake-a2"}) {
    // With stdout broken and stderr empty, the exit status is the only sign of the failure.
    const EngineRun run = run_engine_broken({command}, BrokenStream::Output);
    EXPECT_EQ(run.stderr_text, "") << command;
    EXPECT_EQ(run.status, 1) << command;
  }
  const std::pair<const char*, std::string> reads[] = {{"design-facts", "could not read request"},
                                                       {"design-facts-a1", "could not read request"},
                                                       {"render-svg", "could not read SVG request"}};
  for (const auto& [command, what] : reads) {
    const EngineRun run = run_engine_broken({command}, BrokenStream::Input);
    EXPECT_EQ(run.stdout_text, "") << command;
    // The reason comes from system_text rather than a literal because this test also runs on
    // Windows; the POSIX-only test below can spell it out.
    EXPECT_EQ(run.stderr_text, envelope_line("io", what + ": " + system_text(SystemFailure::NoStream))) << command;
    EXPECT_EQ(run.status, 1) << command;
  }
}

TEST(CommandEntry, PlatformFailuresEndWithStatusOne) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: /dev/full and shell redirections";
#else
  // A failed response write leaves no envelope behind.
  EngineRun full = run_shell("\"$ENGINE\" handshake >/dev/full");
  // On Linux, writes to /dev/full fail as if the disk had no space left.
  EXPECT_EQ(full.stderr_text, "");
  EXPECT_EQ(full.status, 1);
  // A closed output pipe is a failed write, not a killed process.
  EngineRun pipe =
      run_shell("exec 3>&1; { sleep 0.3; \"$ENGINE\" handshake-a2; echo \"status $?\" >&3; } | true");
  // Descriptor 3 is a copy of the outer stdout, so the status line gets around the pipe that is
  // being closed. The command true exits without reading, and the pause gives it time to do so
  // before the engine writes. An engine killed by SIGPIPE would show up as status 141 in the
  // shell, not 1.
  EXPECT_EQ(pipe.stdout_text, "status 1\n");
  // Standard input that cannot be read.
  EngineRun closed = run_shell("\"$ENGINE\" design-facts <&-");
  // The <&- closes standard input before the engine starts, so its first read fails rather than
  // finding an empty request.
  EXPECT_EQ(closed.stderr_text, envelope_line("io", "could not read request: Bad file descriptor"));
  EXPECT_EQ(closed.status, 1);
  EngineRun svg = run_shell("\"$ENGINE\" render-svg <&-");
  EXPECT_EQ(svg.stderr_text, envelope_line("io", "could not read SVG request: Bad file descriptor"));
#endif
}

}  // namespace
}  // namespace sarvel::testing

namespace sarvel::testing {
namespace {

TEST(CommandEntry, RunningOutOfMemoryAnswersOneEnvelope) {
#if defined(SARVEL_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#elif defined(_WIN32)
  GTEST_SKIP() << "POSIX only: an address-space cap";
#else
  // The limit is in KiB, so it allows 64 MiB of address space. It is inherited across exec, which
  // replaces the shell with the engine, and the && prevents a run without the cap if setting it
  // fails.
  const std::string limited = "ulimit -v 65536 && exec \"$ENGINE\" ";
  // The limit leaves room for an ordinary run, and for a piped request of
  // a few MiB though not for setting the whole ceiling aside up front...
  EngineRun handshake = run_shell(limited + "handshake");
  EXPECT_EQ(handshake.status, 0) << handshake.stderr_text;
  const std::string piped = "1" + std::string(std::size_t{4} << 20, ' ') + "x";
  EngineRun read = run_shell(limited + "render-svg", piped);
  // The request is the digit, 4,194,304 spaces and the x, so the error column 4194306 shows that
  // all of it was read under the cap.
  EXPECT_EQ(read.stderr_text,
            envelope_line("request", "invalid native svg request: trailing characters at line 1 column 4194306"));
  // ...but not for holding a 128 MiB request.
  std::string request(std::size_t{128} << 20, ' ');
  // The request is half the 256 MiB ceiling and would fit by size, so the failure expected below
  // can come only from memory.
  request.front() = '1';
  EngineRun run = run_shell(limited + "render-svg", request);
  EXPECT_EQ(run.stdout_text, "");
  // Exhausted memory shares the resource_limit kind with the size ceilings; the message is what
  // tells them apart. Status 1 also shows that the engine ended in order and was not aborted.
  EXPECT_EQ(run.stderr_text, envelope_line("resource_limit", "engine memory is exhausted"));
  EXPECT_EQ(run.status, 1);
#endif
}

}  // namespace
}  // namespace sarvel::testing
