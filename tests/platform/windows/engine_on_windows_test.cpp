// The engine executable on Windows: a bundle root that names a device, a
// pipe or a UNC path of no share of files is refused without being opened,
// the extended forms of a root and a share root answer as the root does,
// only the system's own bcrypt.dll is loaded (a DLL or a manifest beside
// the engine changes nothing), and the header names a Windows that has
// every call the engine makes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "native/pipeline/bundle_fixture.h"
#include "support/run_engine.h"

namespace sarvel::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kDeadline{60000};

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The example request of `command` with `root` as its bundle root.
std::string example_request(std::string_view command, std::string_view root) {
  std::string text = file_text(fs::path(source_path("examples/" + std::string(command) + "-request.json")));
  const std::string_view hole = "@BUNDLE_ROOT@";
  text.replace(text.find(hole), hole.size(), json_escape(root));
  return text;
}

std::string example_bundle() { return source_path("examples/bundle"); }

EngineRun run_on_root(std::string_view root, std::string_view command = "design-facts") {
  return run_engine({std::string(command)}, example_request(command, root));
}

bool under_wine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::wstring environment_text(const wchar_t* name) {
  std::wstring text(4096, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(name, text.data(), static_cast<DWORD>(text.size()));
  text.resize(length < text.size() ? length : 0);
  return text;
}

// Wine has no redirector: it takes \\server\share\x for the folder
// dosdevices/unc/server/share/x of its prefix. The folder `relative` is made
// there when the prefix is named (WINEPREFIX; on Windows none is), and
// removed again at the end.
class WineUncFolder {
 public:
  explicit WineUncFolder(const std::string& relative) {
    std::wstring prefix = under_wine() ? environment_text(L"WINEPREFIX") : std::wstring();
    if (prefix.empty()) return;
    std::replace(prefix.begin(), prefix.end(), L'/', L'\\');
    path_ = fs::path(L"Z:" + prefix) / "dosdevices" / "unc" / fs::path(relative);
    fs::create_directories(path_);
  }
  ~WineUncFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  WineUncFolder(const WineUncFolder&) = delete;
  WineUncFolder& operator=(const WineUncFolder&) = delete;

  bool made() const { return !path_.empty(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void expect_not_a_directory(const EngineRun& run) {
  EXPECT_EQ(run.stdout_text, "");
  EXPECT_EQ(run.stderr_text, envelope_line("path", "bundle_root must resolve to a directory"));
  EXPECT_EQ(run.status, 1);
}

TEST(WindowsEngineRoots, DevicesAreRefusedUnopened) {
  TempBundle bundle;
  // A file of a device's name, made as written: the device is still
  // what the usual path forms name.
  const std::wstring com1 = L"\\\\?\\" + bundle.root().wstring() + L"\\COM1";
  HANDLE made = ::CreateFileW(com1.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE) << ::GetLastError();
  ::CloseHandle(made);
  const std::string inside = bundle.path() + "\\";
  for (const std::string& root : {inside + "CON", inside + "NUL", inside + "con.txt", inside + "COM1",
                                  std::string("\\\\.\\NUL"), std::string("\\\\.\\CONIN$"),
                                  std::string("\\\\?\\GLOBALROOT\\Device\\Null"), std::string("\\\\.\\COM1"),
                                  std::string("\\\\?\\C:"), std::string("//./NUL")}) {
    SCOPED_TRACE(root);
    expect_not_a_directory(run_on_root(root));
  }
  ::DeleteFileW(com1.c_str());
}

TEST(WindowsEngineRoots, APipeServerSeesNoClient) {
  const std::string name = "sarvel-root-" + std::to_string(::GetCurrentProcessId());
  const std::wstring pipe = L"\\\\.\\pipe\\" + std::wstring(name.begin(), name.end());
  HANDLE server = ::CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1, 4096,
                                     4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE) << ::GetLastError();
  HANDLE connected = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  OVERLAPPED waiting{};
  waiting.hEvent = connected;
  ASSERT_FALSE(::ConnectNamedPipe(server, &waiting));
  ASSERT_EQ(::GetLastError(), DWORD{ERROR_IO_PENDING});

  for (const std::string& root : {"\\\\.\\pipe\\" + name, "//./pipe/" + name, "\\\\?\\pipe\\" + name,
                                  "\\\\?\\GLOBALROOT\\Device\\NamedPipe\\" + name}) {
    SCOPED_TRACE(root);
    expect_not_a_directory(run_on_root(root));
    EXPECT_EQ(::WaitForSingleObject(connected, 0), DWORD{WAIT_TIMEOUT});
  }

  // A client that does open the pipe is seen at once.
  HANDLE client = ::CreateFileW(pipe.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(client, INVALID_HANDLE_VALUE) << ::GetLastError();
  EXPECT_EQ(::WaitForSingleObject(connected, 10000), DWORD{WAIT_OBJECT_0});
  if (client != INVALID_HANDLE_VALUE) ::CloseHandle(client);
  ::CloseHandle(connected);
  ::CloseHandle(server);
}

// A host's pipes, mailslots and IPC$ share, a server of no name or a
// wildcard's or a network provider's, a server without a share, a share of
// dots or with a colon, and a "." or ".." left in the full path, however
// written. Under wine a folder stands where those of a host's name would be
// opened (and where the full path of x\...\pipe, formed once more, names
// x\pipe), so such a root that is opened at all answers otherwise.
TEST(WindowsEngineRoots, UncRootsOfNoShareOfFilesAreRefusedUnopened) {
  const std::string name = "sarvel-unc-" + std::to_string(::GetCurrentProcessId());
  const WineUncFolder witnesses[] = {WineUncFolder("localhost/pipe/" + name), WineUncFolder("127.0.0.1/pipe/" + name),
                                     WineUncFolder("localhost/mailslot/" + name),
                                     WineUncFolder("localhost/IPC$/" + name),
                                     WineUncFolder(";LanmanRedirector/localhost/pipe/" + name),
                                     WineUncFolder("localhost/" + name + "/pipe/" + name)};
  for (const std::string& root :
       {"\\\\localhost\\pipe\\" + name, "\\\\127.0.0.1\\pipe\\" + name, "//localhost/PIPE/" + name,
        "\\\\?\\UNC\\localhost\\pipe\\" + name, "//?/UNC/localhost/pipe/" + name,
        "\\\\localhost\\pipe\\" + name + "\\", std::string("\\\\localhost\\pipe"),
        "\\\\localhost\\MailSlot\\" + name, "\\\\*\\mailslot\\" + name, "\\\\localhost\\IPC$\\" + name,
        std::string("\\\\?\\UNC\\localhost\\Ipc$"), "\\\\?\\UNC\\.\\pipe\\" + name,
        std::string("\\\\?\\UNC\\?\\share"), std::string("\\\\..\\com1"), std::string("\\\\localhost"),
        std::string("\\\\?\\UNC\\localhost\\"), "\\\\;LanmanRedirector\\localhost\\pipe\\" + name,
        "\\\\?\\UNC\\;LanmanRedirector\\localhost\\pipe\\" + name, "\\\\localhost\\.\\pipe\\" + name,
        "\\\\localhost\\..\\pipe\\" + name, "\\\\?\\UNC\\localhost\\...\\pipe\\" + name,
        "\\\\?\\UNC\\localhost\\" + name + "\\..\\pipe\\" + name,
        "\\\\?\\UNC\\localhost\\" + name + "\\.. \\pipe\\" + name, "\\\\localhost\\" + name + "\\...\\pipe\\" + name,
        "\\\\localhost\\pipe::$DATA\\" + name, "\\\\localhost\\IPC$::$DATA\\" + name}) {
    SCOPED_TRACE(root);
    expect_not_a_directory(run_on_root(root));
  }
}

// Only wine can make a share without a server: dosdevices/unc holds a copy
// of the example bundle.
TEST(WindowsEngineRoots, AShareRootAnswersAsTheDriveRootDoes) {
  const std::string host = "sarvel-host-" + std::to_string(::GetCurrentProcessId());
  const WineUncFolder share(host + "/share");
  if (!share.made()) GTEST_SKIP() << "no share to make without a server, or wine without WINEPREFIX";
  for (const fs::directory_entry& file : fs::directory_iterator(fs::path(example_bundle()))) {
    fs::copy_file(file.path(), share.path() / file.path().filename());
  }
  for (const char* command : {"design-facts", "design-facts-a1"}) {
    const EngineRun plain = run_on_root(example_bundle(), command);
    ASSERT_EQ(plain.status, 0) << plain.stderr_text;
    for (const std::string& form : {"\\\\" + host + "\\share", "//" + host + "/share/",
                                    "\\\\?\\UNC\\" + host + "\\share\\", "\\\\" + host + "\\Share",
                                    "\\\\" + host + "\\share\\.", "\\\\" + host + "\\share\\x\\..\\"}) {
      SCOPED_TRACE(form);
      const EngineRun run = run_on_root(form, command);
      EXPECT_EQ(run.stdout_text, plain.stdout_text);
      EXPECT_EQ(run.stderr_text, "");
      EXPECT_EQ(run.status, 0);
    }
  }
}

TEST(WindowsEngineRoots, ExtendedFormsAnswerAsTheRootDoes) {
  const std::string root = example_bundle();
  ASSERT_TRUE(root.size() > 3 && root[1] == ':' && root[2] == '\\') << root;
  std::string slashed = root;
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  for (const char* command : {"design-facts", "design-facts-a1"}) {
    const EngineRun plain = run_on_root(root, command);
    ASSERT_EQ(plain.status, 0) << plain.stderr_text;
    ASSERT_FALSE(plain.stdout_text.empty());
    for (const std::string& form : {"\\\\?\\" + root, "//?/" + slashed, "\\\\?/" + root, "/\\?\\" + root,
                                    "\\\\.\\" + root, "//./" + slashed}) {
      SCOPED_TRACE(form);
      const EngineRun run = run_on_root(form, command);
      EXPECT_EQ(run.stdout_text, plain.stdout_text);
      EXPECT_EQ(run.stderr_text, "");
      EXPECT_EQ(run.status, 0);
    }
  }
}

// A copy of the engine in a folder of its own, beside the stand-in
// bcrypt.dll, which leaves its marker there when it is loaded.
struct PlantedEngine {
  TempBundle folder;
  fs::path engine = folder.root() / "sarvel-native.exe";
  fs::path marker = folder.root() / "planted-bcrypt-ran";

  PlantedEngine() {
    fs::copy_file(fs::path(engine_path()), engine);
    fs::copy_file(fs::path(host_path(SARVEL_PLANTED_BCRYPT)), folder.root() / "bcrypt.dll");
  }
};

// Wine takes a DLL beside the program only when told to prefer its native
// form, and hands a child the overrides it was itself started with,
// whatever environment the child is given: ctest starts this executable
// with them.
void require_native_bcrypt_preferred() {
  if (!under_wine()) return;
  std::wstring overrides(4096, L'\0');
  overrides.resize(::GetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides.data(), 4096));
  ASSERT_NE(overrides.find(L"bcrypt=n"), std::wstring::npos)
      << "run under wine with WINEDLLOVERRIDES=bcrypt=n,b set outside it, as ctest does";
}

// The loader takes a DLL that is no KnownDLL from the program's directory
// first.
TEST(WindowsEngineLibraries, ABcryptDllBesideTheEngineIsNotLoaded) {
  ASSERT_NO_FATAL_FAILURE(require_native_bcrypt_preferred());
  PlantedEngine plant;
  const fs::path importer = plant.folder.root() / "bcrypt-importer.exe";
  fs::copy_file(fs::path(host_path(SARVEL_BCRYPT_IMPORTER)), importer);

  // A digest of the sources: the engine needs the library.
  const std::string request = example_request("design-facts-a1", example_bundle());
  const EngineRun usual = run_engine({"design-facts-a1"}, request);
  ASSERT_EQ(usual.status, 0) << usual.stderr_text;
  const EngineRun planted = run_executable(plant.engine.string(), {"design-facts-a1"}, request, kDeadline);
  EXPECT_FALSE(fs::exists(plant.marker));
  EXPECT_EQ(planted.stdout_text, usual.stdout_text);
  EXPECT_EQ(planted.stderr_text, "");
  EXPECT_EQ(planted.status, 0);

  // The plant works: a program that imports the library takes it.
  const EngineRun control = run_executable(importer.string(), {}, "", kDeadline);
  EXPECT_EQ(control.status, 0);
  EXPECT_TRUE(fs::exists(plant.marker));
}

// Where the loader finds a process's own manifest: RT_MANIFEST and
// CREATEPROCESS_MANIFEST_RESOURCE_ID, in their UTF-16 forms.
const wchar_t* const kManifestType = MAKEINTRESOURCEW(24);
const wchar_t* const kProcessManifest = MAKEINTRESOURCEW(1);

// The application manifest embedded in the executable at `image`; empty
// when there is none.
std::string embedded_manifest(const fs::path& image) {
  const HMODULE module =
      ::LoadLibraryExW(image.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return {};
  std::string text;
  if (const HRSRC found = ::FindResourceW(module, kProcessManifest, kManifestType)) {
    if (const void* bytes = ::LockResource(::LoadResource(module, found))) {
      text.assign(static_cast<const char*>(bytes), ::SizeofResource(module, found));
    }
  }
  ::FreeLibrary(module);
  return text;
}

// Clears the resource directory in the header of the executable at
// `image`: the loader finds no resource in it, its manifest included.
void drop_resources(const fs::path& image) {
  std::string bytes = file_text(image);
  IMAGE_DOS_HEADER dos{};
  ASSERT_GE(bytes.size(), sizeof dos);
  std::memcpy(&dos, bytes.data(), sizeof dos);
  const std::size_t entry = static_cast<std::size_t>(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                            offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory) +
                            IMAGE_DIRECTORY_ENTRY_RESOURCE * sizeof(IMAGE_DATA_DIRECTORY);
  ASSERT_GE(bytes.size(), entry + sizeof(IMAGE_DATA_DIRECTORY));
  std::memset(bytes.data() + entry, 0, sizeof(IMAGE_DATA_DIRECTORY));
  std::ofstream(image, std::ios::binary | std::ios::trunc) << bytes;
}

// A manifest beside an executable that has none of its own is read as the
// application's, and one that names bcrypt.dll as a file of the
// application has the loader take the DLL beside it for the system's,
// whatever directories the search is limited to. The engine's embedded
// manifest is read instead.
TEST(WindowsEngineLibraries, AManifestBesideTheEngineIsNotRead) {
  ASSERT_NO_FATAL_FAILURE(require_native_bcrypt_preferred());
  PlantedEngine plant;
  EXPECT_EQ(embedded_manifest(plant.engine), file_text(fs::path(source_path("native/windows/sarvel-native.manifest"))));
  std::ofstream(plant.folder.root() / "sarvel-native.exe.manifest", std::ios::binary)
      << R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)"
         R"(<assemblyIdentity type="win32" name="Planted.Engine" version="1.0.0.0" processorArchitecture="amd64"/>)"
         R"(<file name="bcrypt.dll"/></assembly>)";

  const std::string request = example_request("design-facts-a1", example_bundle());
  for (const auto& [command, input] : std::vector<std::pair<std::string, std::string>>{
           {"handshake-a2", ""}, {"design-facts-a1", request}}) {
    SCOPED_TRACE(command);
    const EngineRun usual = run_engine({command}, input);
    ASSERT_EQ(usual.status, 0) << usual.stderr_text;
    const EngineRun planted = run_executable(plant.engine.string(), {command}, input, kDeadline);
    EXPECT_FALSE(fs::exists(plant.marker));
    EXPECT_EQ(planted.stdout_text, usual.stdout_text);
    EXPECT_EQ(planted.stderr_text, "");
    EXPECT_EQ(planted.status, 0);
  }

  // The plant works: the same copy without its embedded manifest takes
  // the stand-in (which has none of the calls the engine needs).
  ASSERT_NO_FATAL_FAILURE(drop_resources(plant.engine));
  ASSERT_EQ(embedded_manifest(plant.engine), "");
  const EngineRun stripped = run_executable(plant.engine.string(), {"design-facts-a1"}, request, kDeadline);
  EXPECT_TRUE(fs::exists(plant.marker));
  EXPECT_NE(stripped.status, 0);
}

TEST(WindowsEngineLibraries, HeaderNamesAWindowsThatHasItsCalls) {
  const std::string image = file_text(fs::path(engine_path()));
  IMAGE_DOS_HEADER dos{};
  ASSERT_GE(image.size(), sizeof dos);
  std::memcpy(&dos, image.data(), sizeof dos);
  ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
  IMAGE_NT_HEADERS64 nt{};
  ASSERT_GE(image.size(), static_cast<std::size_t>(dos.e_lfanew) + sizeof nt);
  std::memcpy(&nt, image.data() + dos.e_lfanew, sizeof nt);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  const IMAGE_OPTIONAL_HEADER64& header = nt.OptionalHeader;
  EXPECT_EQ(header.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_CUI);
  // FileIdInfo, SetDefaultDllDirectories and BCryptHash: Windows 10.
  EXPECT_GE(header.MajorSubsystemVersion, 10) << header.MajorSubsystemVersion << "." << header.MinorSubsystemVersion;
  EXPECT_GE(header.MajorOperatingSystemVersion, 10) << header.MajorOperatingSystemVersion;
}

}  // namespace
}  // namespace sarvel::testing
