// A program that imports bcrypt.dll as most programs do, through its
// import table: the loader looks for it beside the program first.
#include <windows.h>
#include <bcrypt.h>

int main() {
  unsigned char byte = 0;
  (void)BCryptGenRandom(nullptr, &byte, 1, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  return 0;
}
