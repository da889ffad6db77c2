// A stand-in for the system's bcrypt.dll. Loaded anywhere, it leaves the
// file "planted-bcrypt-ran" beside itself, so a test sees which process
// took it for the system's own.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;
  DWORD cut = length;
  while (cut > 0 && path[cut - 1] != L'\\') --cut;
  const wchar_t marker[] = L"planted-bcrypt-ran";
  if (cut + sizeof marker / sizeof marker[0] > MAX_PATH) return TRUE;
  for (DWORD i = 0; i < sizeof marker / sizeof marker[0]; ++i) path[cut + i] = marker[i];
  const HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return TRUE;
}

// What the importer below takes from the library.
extern "C" __declspec(dllexport) LONG WINAPI BCryptGenRandom(void*, unsigned char*, ULONG, ULONG) {
  return static_cast<LONG>(0xC0000002);  // not implemented
}
