// The functions of the system's cryptography library (bcrypt.dll). It is
// no DLL that Windows keeps loaded for every process, so it is loaded by
// hand from the system directory alone: a bcrypt.dll beside the executable
// or in the current directory is never taken for it.
#pragma once

#include <windows.h>
#include <bcrypt.h>

namespace sarvel::platform::windows {

struct Cng {
  decltype(&::BCryptOpenAlgorithmProvider) open_algorithm_provider;
  decltype(&::BCryptCreateHash) create_hash;
  decltype(&::BCryptHashData) hash_data;
  decltype(&::BCryptFinishHash) finish_hash;
  decltype(&::BCryptDestroyHash) destroy_hash;
  decltype(&::BCryptHash) hash;
  decltype(&::BCryptGenRandom) gen_random;
};

// Loaded once for the process. A library that cannot be loaded, or lacks
// one of the functions, ends the process as a failure of the library
// itself does.
const Cng& cng();

}  // namespace sarvel::platform::windows
