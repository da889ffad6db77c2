// Runs the built sarvel-native executable as the host would.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarvel::testing {

struct EngineRun {
  std::string stdout_text;
  std::string stderr_text;
  int status = -1;  // exit status, or -1 when the process did not exit normally
  bool timed_out = false;  // killed for running past its deadline
};

// One variable of the engine's environment: set to `value`, or removed
// when there is none.
struct EnvironmentSetting {
  std::string name;
  std::optional<std::string> value;
};

// Starts the engine with `args` (program name excluded) and feeds `input` on
// standard input, then closes it.
EngineRun run_engine(const std::vector<std::string>& args, std::string_view input = {});

// The same with the program name given explicitly as argv[0] (or none when
// `argv` is empty).
EngineRun run_engine_argv(const std::vector<std::string>& argv, std::string_view input);

// The same as run_engine with `setting` applied to the environment the
// engine inherits, and a deadline: a run still going after `deadline` is
// killed, so that a hang fails the test instead of blocking it.
EngineRun run_engine_with(const std::vector<std::string>& args, std::string_view input,
                          const EnvironmentSetting& setting, std::chrono::milliseconds deadline);

// The same as run_engine with standard input read from the file at `path`
// instead of a pipe.
EngineRun run_engine_on_file(const std::vector<std::string>& args, const std::string& path);

// A standard stream the engine is given broken: an output pipe whose
// reading end is closed before it starts, or no standard input at all.
enum class BrokenStream { Output, Input };
EngineRun run_engine_broken(const std::vector<std::string>& args, BrokenStream broken);

#if !defined(_WIN32)
// Runs `script` with /bin/sh, the engine's path in $ENGINE, feeding `input`
// on standard input; captures the shell's output and status (for
// redirections and limits the runner above cannot make).
EngineRun run_shell(const std::string& script, std::string_view input = {});
#endif

#if defined(_WIN32)
// Runs the executable at `program`, named as the host names it, as
// run_engine runs the engine, with a deadline as run_engine_with has.
EngineRun run_executable(const std::string& program, const std::vector<std::string>& args, std::string_view input,
                         std::chrono::milliseconds deadline);

// A path that the build wrote in its own form (a Unix path under wine), as
// the host names it.
std::string host_path(const char* built);

// The engine's executable, as the host names it.
std::string engine_path();
#endif

// A file in the temporary directory holding `bytes`, removed when dropped.
class TempFile {
 public:
  explicit TempFile(std::string_view bytes);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// `text` as the body of a JSON string.
std::string json_escape(std::string_view text);

// The error envelope line that the engine writes for `kind` and `message`.
std::string envelope_line(std::string_view kind, std::string_view message);

#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Path of the source tree, for fixtures under examples/, as the host names
// it (a drive path under wine).
std::string source_dir();
// The file at `relative` (with forward slashes) in the source tree, in the
// host's form.
std::string source_path(std::string_view relative);

}  // namespace sarvel::testing
