# Cross-compiles the programs for 64-bit Windows with Debian's mingw-w64
# toolchain (package g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DMIPSHIFT_TESTS=OFF
# The programs are linked statically, so a user needs no DLL besides the
# system's own (KERNEL32, msvcrt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
# The posix threads variant (the package that CI installs) is tried first;
# the win32 variant builds these programs just as well.
find_program(CMAKE_CXX_COMPILER NAMES ${MINGW_TRIPLE}-g++-posix ${MINGW_TRIPLE}-g++-win32 ${MINGW_TRIPLE}-g++)
if(NOT CMAKE_CXX_COMPILER)
  # Found here only so that CMake does not add a second, misleading error
  # about a missing make to this one.
  find_program(CMAKE_MAKE_PROGRAM NAMES gmake make)
  message(FATAL_ERROR "No mingw-w64 cross compiler (${MINGW_TRIPLE}-g++-posix) found. On Debian: "
                      "apt-get install g++-mingw-w64-x86-64-posix")
endif()
find_program(CMAKE_RC_COMPILER NAMES ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
