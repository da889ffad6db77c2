/*
 * Looks up bcrypt.dll's functions by name at run time and keeps them in one table for the process.
 */
#include "platform/windows/cng.h"

#include <cstdlib>

namespace sarvel::platform::windows {
namespace {

// `Function` is deduced from the field, so name and field must agree: nothing checks the cast.
template <typename Function>
void take(HMODULE library, const char* name, Function& into) {
  const FARPROC found = ::GetProcAddress(library, name);
  if (found == nullptr) std::abort();
  into = reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

}  // namespace

const Cng& cng() {
  // Initialised once even when threads race here; the library is not freed, so the pointers stay
  // valid.
  static const Cng functions = [] {
    const HMODULE library = ::LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) std::abort();
    Cng loaded{};
    take(library, "BCryptOpenAlgorithmProvider", loaded.open_algorithm_provider);
    take(library, "BCryptCreateHash", loaded.create_hash);
    take(library, "BCryptHashData", loaded.hash_data);
    take(library, "BCryptFinishHash", loaded.finish_hash);
    take(library, "BCryptDestroyHash", loaded.destroy_hash);
    take(library, "BCryptHash", loaded.hash);
    take(library, "BCryptGenRandom", loaded.gen_random);
    return loaded;
  }();
  return functions;
}

}  // namespace sarvel::platform::windows
