# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64).
#   cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VANTOR_MINGW_PREFIX x86_64-w64-mingw32)
# The posix thread model gives std::mutex and std::thread.
find_program(CMAKE_C_COMPILER NAMES ${VANTOR_MINGW_PREFIX}-gcc-posix ${VANTOR_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${VANTOR_MINGW_PREFIX}-g++-posix ${VANTOR_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${VANTOR_MINGW_PREFIX}-windres REQUIRED)
# The target's binutils for stripping and separate debug information (CMake
# does not derive the prefix from the -posix compiler names).
find_program(CMAKE_OBJCOPY NAMES ${VANTOR_MINGW_PREFIX}-objcopy REQUIRED)
find_program(CMAKE_STRIP NAMES ${VANTOR_MINGW_PREFIX}-strip REQUIRED)
# Prefixes given in CMAKE_PREFIX_PATH hold Windows packages (an unzipped Vantor
# kit, for one), so they are searched as they are, beside the MinGW root.
set(CMAKE_FIND_ROOT_PATH /usr/${VANTOR_MINGW_PREFIX} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Never pick up the build machine's own packages (its GoogleTest, for one).
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every module carries its own copy of libgcc, libstdc++ and winpthread, so the
# DLLs and test programs need nothing beyond the system DLLs. No exception and no
# standard-library object crosses a module boundary, so the copies never meet.
set(VANTOR_MINGW_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${VANTOR_MINGW_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${VANTOR_MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${VANTOR_MINGW_STATIC_RUNTIME}")

# Windows programs run here under Wine when ctest starts them. Wine reads
# WINEPREFIX and WINEDEBUG from the environment.
find_program(VANTOR_WINE NAMES wine wine64)
if(VANTOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTOR_WINE})
endif()
