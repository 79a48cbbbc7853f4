# Cross toolchain: Debian's mingw-w64 with posix threads, producing x86_64 Windows binaries.
# The GCC runtime, libstdc++ and winpthread are linked statically into every binary, so no
# runtime DLL has to travel with the programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_tv_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${_tv_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_tv_triple}-g++-posix)
set(CMAKE_RC_COMPILER  ${_tv_triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${_tv_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
# ctest and gtest discovery run the Windows test programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
