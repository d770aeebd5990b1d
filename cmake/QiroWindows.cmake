# The Windows x64 edition, cross-built with MinGW-w64 (preset windows-release, toolchain
# cmake/toolchains/mingw-w64.cmake): the VST3 bundle, the stand-alone program and the renderer
# from the same sources, and the tests that prove them under Wine (apps/tests/windows). The
# unit tests, benchmarks and page tests belong to the Linux build.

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

# JUCE's image loaders compile against stand-ins that decode nothing (no MinGW PNG or JPEG).
set(QIRO_WINDOWS_DIR ${PROJECT_SOURCE_DIR}/apps/windows)
add_library(qiro_image_standins STATIC ${QIRO_WINDOWS_DIR}/image-standins/ImageStandIns.cpp)
include_directories(SYSTEM ${QIRO_WINDOWS_DIR}/image-standins)

include(cmake/QiroWarnings.cmake)
include(cmake/QiroJuce.cmake)
include(cmake/JucePatches.cmake)

# What the layers' folders expect of the test set-up. The unit tests run in the Linux build:
# here their targets exist only so that the folders configure, and are never built or run.
function(qiro_add_test name)
    cmake_parse_arguments(T "NO_MAIN" "" "SOURCES;LINKS;LABELS" ${ARGN})
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
endfunction()

# GoogleTest for the host test, built for the target from Debian's sources.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

add_subdirectory(Shared/vst3/QiroFx)
add_subdirectory(Shared/vst3/QiroShell)
add_subdirectory(denoise)
add_subdirectory(tools)
add_subdirectory(apps)

target_link_libraries(AmbrelDenoiseVarn PRIVATE qiro_image_standins)

# The version resource JUCE writes for the stand-alone goes into the plug-in too, and both get
# the manifest (resource 1 for a program, 2 for a library).
get_target_property(QIRO_JUCE_CODE AmbrelDenoiseVarn JUCE_GENERATED_SOURCES_DIRECTORY)
target_sources(AmbrelDenoiseVarn_VST3 PRIVATE "${QIRO_JUCE_CODE}/resources.rc")
set(QIRO_MANIFEST ${QIRO_WINDOWS_DIR}/AmbrelDenoiseVarn.manifest)
foreach(kind IN ITEMS Standalone VST3)
    set(id 1)
    if(kind STREQUAL "VST3")
        set(id 2)
    endif()
    set(rc ${CMAKE_BINARY_DIR}/manifest-${kind}.rc)
    file(CONFIGURE OUTPUT ${rc} CONTENT "${id} 24 \"${QIRO_MANIFEST}\"\n")
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${QIRO_MANIFEST})
    target_sources(AmbrelDenoiseVarn_${kind} PRIVATE ${rc})
endforeach()

# The deliverables as one zip with the install note. The copies in it are stripped; the build
# tree keeps its symbols for reading crash addresses.
set(QIRO_ZIP_NAME AmbrelDenoiseVarn-${PROJECT_VERSION}-windows-x64)
set(QIRO_ZIP ${CMAKE_BINARY_DIR}/${QIRO_ZIP_NAME}.zip)
set(QIRO_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package/${QIRO_ZIP_NAME})   # the tests run what ships
set(stage ${QIRO_PACKAGE_DIR})
set(bundle "${stage}/$<TARGET_FILE_NAME:AmbrelDenoiseVarn_VST3>")
add_custom_command(OUTPUT ${QIRO_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${QIRO_ZIP}
    COMMAND ${CMAKE_COMMAND} -E copy_directory "$<TARGET_FILE_DIR:AmbrelDenoiseVarn_VST3>/../.." ${bundle}
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:AmbrelDenoiseVarn_Standalone>" "$<TARGET_FILE:varn-render>"
            ${QIRO_WINDOWS_DIR}/INSTALL.txt ${stage}
    COMMAND ${CMAKE_STRIP} "${bundle}/Contents/x86_64-win/$<TARGET_FILE_NAME:AmbrelDenoiseVarn_VST3>"
            "${stage}/$<TARGET_FILE_NAME:AmbrelDenoiseVarn_Standalone>" "${stage}/$<TARGET_FILE_NAME:varn-render>"
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package
            ${CMAKE_COMMAND} -E tar cf ${QIRO_ZIP} --format=zip ${QIRO_ZIP_NAME}
    DEPENDS AmbrelDenoiseVarn_VST3 AmbrelDenoiseVarn_Standalone varn-render ${QIRO_WINDOWS_DIR}/INSTALL.txt
    VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${QIRO_ZIP})

enable_testing()
add_subdirectory(apps/tests)
qiro_lighten_juce_builds()
target_link_libraries(varn_vst3_host PRIVATE qiro_image_standins)
add_subdirectory(apps/tests/windows)
