#include <windows.h>

#include "support/system_text.h"

namespace sarvel::testing {
namespace {

// The system's message for `code` in UTF-8, without its line break.
std::string message(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (length > 0) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size));
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
  }
  ::LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

std::string system_text(SystemFailure failure) {
  switch (failure) {
    case SystemFailure::NotFound: return message(ERROR_FILE_NOT_FOUND);
    case SystemFailure::PathNotFound: return message(ERROR_PATH_NOT_FOUND);
    case SystemFailure::InvalidName: return message(ERROR_INVALID_NAME);
    case SystemFailure::LinkOnTheWay: return message(ERROR_CANT_ACCESS_FILE);
    case SystemFailure::AccessDenied: return message(ERROR_ACCESS_DENIED);
    case SystemFailure::BadInput: return message(ERROR_INVALID_HANDLE);
  }
  return {};
}

}  // namespace sarvel::testing
