# Cross build for 64-bit Windows with Debian's mingw-w64 (package
# g++-mingw-w64-x86-64-posix). The -posix compilers, because only their
# libstdc++ has std::thread and std::mutex; the -win32 ones lack both.
#
#   cmake -S . -B build/windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Prefixes of libraries built for Windows (PCRE2, Qt) go into
# CMAKE_FIND_ROOT_PATH on the command line; tools/windows_kreuzbau.sh does
# all of it, and builds Qt with this file too.
#
# The compiler's runtime (libstdc++, libgcc, winpthread) is linked as DLLs,
# as in the Qt DLLs: one copy of it in the process, whose heap, exceptions
# and threads Qt and the program share. The install rules put the DLLs
# beside the program; tests under wine find them on WINEPATH.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVOK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVOK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVOK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVOK_MINGW_PREFIX}-windres)

# Libraries, headers and CMake packages come from the Windows side only,
# programs (build tools) from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TARVOK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Runs the test binaries (also gtest's test discovery) on this Linux host.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR AND EXISTS /usr/lib/wine/wine64)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
endif()
