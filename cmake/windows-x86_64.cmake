# Cross-builds the engine for 64-bit Windows with Debian's mingw-w64 (the
# POSIX thread model, whose libstdc++ has std::thread and friends):
#   cmake -S . -B build/windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# libstdc++, libgcc and winpthread linked in: the executable imports only
# DLLs that Windows itself ships.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Tests and discovery run the Windows executables through wine.
find_program(SARVEL_WINE wine)
if(SARVEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SARVEL_WINE})
endif()
