// The engine started through CreateProcessW, its three pipes served by a
// thread each so that neither side waits on the other, and a deadline
// kept by the waiting thread.
#include <windows.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/windows/system_text.h"
#include "support/run_engine.h"

namespace sarvel::testing {
namespace {

// UTF-8 as UTF-16. A surrogate written as three UTF-8 bytes stays a lone
// surrogate, so a test can hand the engine an argument that is not Unicode
// text, as POSIX hands it bytes that are not UTF-8.
std::wstring widen(std::string_view text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) throw std::invalid_argument("a text that is not UTF-8");
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(k) & 0xC0) != 0x80) throw std::invalid_argument("a text that is not UTF-8");
      code = code << 6 | (byte(k) & 0x3F);
    }
    if (code >= 0x10000) {
      out.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(code));
    }
    i += length;
  }
  return out;
}

// One argument as the C runtime's command-line parser reads it back:
// quoted when it holds blanks or quotes or is empty, with the backslashes
// before a quote doubled.
void append_argument(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line.push_back(L' ');
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line.push_back(L'"');
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line.push_back(c);
  }
  line.append(2 * backslashes, L'\\');
  line.push_back(L'"');
}

}  // namespace

// Wine knows its own drive mapping; Z: is the root of a fresh prefix.
std::string host_path(const char* built) {
  if (built[0] != '/') return built;
  using DosName = wchar_t* (*)(const char*);
  const auto dos_name = reinterpret_cast<DosName>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (dos_name != nullptr) {
    if (wchar_t* name = dos_name(built)) {
      std::optional<std::string> out = platform::windows::utf8_from_utf16(name);
      ::HeapFree(::GetProcessHeap(), 0, name);
      if (out) return std::move(*out);
    }
  }
  std::string out = std::string("Z:") + built;
  for (char& c : out) c = c == '/' ? '\\' : c;
  return out;
}

namespace {

struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(Handle&& other) noexcept : h(other.h) { other.h = nullptr; }
  Handle& operator=(Handle&& other) noexcept {
    std::swap(h, other.h);
    return *this;
  }
  ~Handle() { reset(); }
  void reset() {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    h = nullptr;
  }
};

// A pipe whose `child` end is inherited and whose other end is not.
struct Pipe {
  Handle child, parent;
  explicit Pipe(bool child_reads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 1 << 20)) throw std::runtime_error("CreatePipe failed");
    child = Handle(child_reads ? read : write);
    parent = Handle(child_reads ? write : read);
    ::SetHandleInformation(parent.h, HANDLE_FLAG_INHERIT, 0);
  }
};

// What a child runs with beyond its arguments, as on POSIX.
struct ChildSetup {
  const std::string* program = nullptr;  // the engine when none
  const EnvironmentSetting* setting = nullptr;
  std::chrono::milliseconds deadline{-1};
  const std::string* input_path = nullptr;
  std::optional<BrokenStream> broken{};
};

bool same_name(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
             CSTR_EQUAL;
}

// The parent's environment block with `setting` applied; names compare
// without case, as Windows compares them.
std::wstring environment_with(const EnvironmentSetting& setting) {
  const std::wstring name = widen(setting.name);
  std::wstring block;
  wchar_t* strings = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring_view text(entry);
    // Names such as "=C:" start with their '='.
    if (!same_name(text.substr(0, text.find(L'=', 1)), name)) block.append(text).push_back(L'\0');
  }
  ::FreeEnvironmentStringsW(strings);
  if (setting.value) block.append(name + L"=" + widen(*setting.value)).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

void drain(HANDLE from, std::string& into) {
  char buf[65536];
  DWORD got = 0;
  while (::ReadFile(from, buf, sizeof buf, &got, nullptr) && got > 0) into.append(buf, got);
}

void feed(HANDLE to, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD wrote = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (!::WriteFile(to, bytes.data(), piece, &wrote, nullptr)) return;  // the engine stopped reading
    bytes.remove_prefix(wrote);
  }
}

EngineRun run_program(const std::vector<std::string>& argv, std::string_view input, const ChildSetup& setup = {}) {
  const std::wstring exe = widen(setup.program != nullptr ? *setup.program : host_path(SARVEL_NATIVE_EXE));
  std::wstring line;
  for (const std::string& arg : argv) append_argument(line, widen(arg));
  std::wstring environment;
  if (setup.setting != nullptr) environment = environment_with(*setup.setting);

  Pipe in(true), out(false), err(false);
  Handle input_file;
  if (setup.input_path != nullptr) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    input_file = Handle(::CreateFileW(widen(*setup.input_path).c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (input_file.h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the input file");
  }
  // No reader from the start: the engine's first write fails.
  const bool output_broken = setup.broken == BrokenStream::Output;
  if (output_broken) out.parent.reset();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = setup.broken == BrokenStream::Input ? nullptr
                      : input_file.h != nullptr        ? input_file.h
                                                       : in.child.h;
  startup.hStdOutput = out.child.h;
  startup.hStdError = err.child.h;
  PROCESS_INFORMATION process{};
  // Wine, on a loaded machine, now and then fails to start a process with
  // an internal error before the engine runs at all: tried again.
  for (int attempt = 1;; ++attempt) {
    if (::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE,
                         setup.setting != nullptr ? CREATE_UNICODE_ENVIRONMENT : 0,
                         setup.setting != nullptr ? environment.data() : nullptr, nullptr, &startup, &process)) {
      break;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == 3) {
      throw std::runtime_error("CreateProcessW failed: " + std::to_string(error));
    }
    ::Sleep(200);
  }
  Handle child(process.hProcess);
  ::CloseHandle(process.hThread);
  // Only the child holds these now: its exit ends the reads below.
  in.child.reset();
  out.child.reset();
  err.child.reset();
  input_file.reset();

  EngineRun run;
  std::thread writer([&] {
    feed(in.parent.h, input);
    in.parent.reset();
  });
  std::thread errors([&] { drain(err.parent.h, run.stderr_text); });
  std::thread output([&] {
    if (!output_broken) drain(out.parent.h, run.stdout_text);
  });
  const DWORD wait = setup.deadline.count() >= 0 ? static_cast<DWORD>(setup.deadline.count()) : INFINITE;
  if (::WaitForSingleObject(child.h, wait) == WAIT_TIMEOUT) {
    ::TerminateProcess(child.h, 1);
    ::WaitForSingleObject(child.h, INFINITE);
    run.timed_out = true;
  }
  writer.join();
  errors.join();
  output.join();
  DWORD code = 0;
  ::GetExitCodeProcess(child.h, &code);
  // An exception status (an access violation and the like) is no exit.
  run.status = run.timed_out || code >= 0xC0000000u ? -1 : static_cast<int>(code);
  return run;
}

std::vector<std::string> with_program_name(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"sarvel-native"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

EngineRun run_engine_argv(const std::vector<std::string>& argv, std::string_view input) {
  return run_program(argv, input);
}

EngineRun run_engine_with(const std::vector<std::string>& args, std::string_view input,
                          const EnvironmentSetting& setting, std::chrono::milliseconds deadline) {
  return run_program(with_program_name(args), input, ChildSetup{.setting = &setting, .deadline = deadline});
}

EngineRun run_executable(const std::string& program, const std::vector<std::string>& args, std::string_view input,
                         std::chrono::milliseconds deadline) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, input, ChildSetup{.program = &program, .deadline = deadline});
}

std::string engine_path() { return host_path(SARVEL_NATIVE_EXE); }

EngineRun run_engine_on_file(const std::vector<std::string>& args, const std::string& path) {
  return run_program(with_program_name(args), {}, ChildSetup{.input_path = &path});
}

EngineRun run_engine_broken(const std::vector<std::string>& args, BrokenStream broken) {
  return run_program(with_program_name(args), {}, ChildSetup{.broken = broken});
}

TempFile::TempFile(std::string_view bytes) {
  std::random_device random;
  Handle file;
  for (int attempt = 0; attempt < 100 && (file.h == nullptr || file.h == INVALID_HANDLE_VALUE); ++attempt) {
    const std::filesystem::path candidate =
        std::filesystem::temp_directory_path() / ("sarvel-input-" + std::to_string(random()));
    file = Handle(::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    path_ = candidate.string();
  }
  if (file.h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make a temporary file");
  feed(file.h, bytes);
}

TempFile::~TempFile() { ::DeleteFileW(widen(path_).c_str()); }

std::string source_dir() { return host_path(SARVEL_SOURCE_DIR); }

}  // namespace sarvel::testing
