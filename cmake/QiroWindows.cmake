# What the Windows x64 edition is built against, cross-built with MinGW-w64 (preset
# windows-release, toolchain cmake/toolchains/mingw-w64.cmake): its libraries and the settings
# every target takes. Its deliverables and their zip are cmake/QiroWindowsZip.cmake.

# Libraries for the target: zlib from Debian's MinGW package; FFTW, which Debian builds for
# Linux only, from Debian's own source by scripts/windows-deps.sh (once per machine).
set(QIRO_WINDOWS_DEPS "$ENV{HOME}/.cache/qiro/windows-deps" CACHE PATH
    "Where scripts/windows-deps.sh puts the libraries it builds for Windows")
if(NOT EXISTS "${QIRO_WINDOWS_DEPS}/lib/pkgconfig/fftw3.pc")
    message(STATUS "Building FFTW for Windows into ${QIRO_WINDOWS_DEPS} (once; a few minutes)")
    execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/windows-deps.sh" "${QIRO_WINDOWS_DEPS}"
                    RESULT_VARIABLE QIRO_DEPS_RESULT)
    if(NOT QIRO_DEPS_RESULT EQUAL 0)
        message(FATAL_ERROR "scripts/windows-deps.sh failed")
    endif()
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${QIRO_WINDOWS_DEPS}")
set(ENV{PKG_CONFIG_LIBDIR} "/usr/x86_64-w64-mingw32/lib/pkgconfig:${QIRO_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# No FLAC or Ogg for MinGW: the Windows renderer reads and writes WAV and AIFF.
pkg_check_modules(QIRO_CODECS REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(QIRO_FFTW REQUIRED IMPORTED_TARGET fftw3)

add_compile_definitions(JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
# JUCE's module units outgrow the object format's default section count.
add_compile_options(-Wa,-mbig-obj)

# JUCE's image loaders compile against stand-ins that decode nothing (no MinGW PNG or JPEG);
# every target that compiles JUCE's graphics module links them.
set(QIRO_WINDOWS_DIR ${PROJECT_SOURCE_DIR}/apps/windows)
add_library(qiro_image_standins STATIC ${QIRO_WINDOWS_DIR}/image-standins/ImageStandIns.cpp)
include_directories(SYSTEM ${QIRO_WINDOWS_DIR}/image-standins)
