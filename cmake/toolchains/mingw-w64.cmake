# Cross-builds the Windows x64 edition with Debian's MinGW-w64 compilers (posix thread model).
# Everything is linked statically, so the deliverables need no MinGW run-time DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QIRO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QIRO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QIRO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QIRO_MINGW_TRIPLE}-windres)

# Libraries and headers for the target come from the MinGW tree; programs run during the build
# are the machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${QIRO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# JUCE's modules and CMake support are the build machine's own (its architecture folder).
list(APPEND CMAKE_PREFIX_PATH /usr/lib/x86_64-linux-gnu/cmake)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
