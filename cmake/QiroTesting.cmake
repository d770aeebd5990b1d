# The unit tests, page tests, benchmarks and fuzzers run in the Linux builds. The Windows build
# proves its deliverables under Wine (apps/tests/windows), with GoogleTest built for the target
# from Debian's sources for the host test.
if(WIN32)
    set(QIRO_UNIT_TESTS OFF)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
    set(QIRO_UNIT_TESTS ON)
    find_package(GTest CONFIG REQUIRED)
endif()
include(GoogleTest)

# qiro_add_unit_tests([folder]): the calling folder's tests/ (or the folder given), in the builds
# that run the unit tests.
function(qiro_add_unit_tests)
    set(folder tests)
    if(ARGC)
        set(folder ${ARGV0})
    endif()
    if(QIRO_UNIT_TESTS)
        add_subdirectory(${folder})
    endif()
endfunction()

# qiro_add_test(name SOURCES a.cpp b.cpp LINKS layer... [LABELS l1 l2] [NO_MAIN])
# A test program links the layer it tests (LINKS) and nothing above it. Tests run with a JUCE
# message manager alive (tests/support/JuceTestMain.cpp) unless NO_MAIN.
# Label "unit": run by the sanitizer passes. Label "threads": its tests start threads, directly or
# through the code under test, so the ThreadSanitizer pass runs it (in a program with one thread
# it finds nothing). A program whose own sources start threads must say so.
function(qiro_add_test name)
    cmake_parse_arguments(T "NO_MAIN" "" "SOURCES;LINKS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LINKS} qiro_juce)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    if(T_NO_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest)
    else()
        target_link_libraries(${name} PRIVATE qiro_test_main GTest::gtest)
    endif()
    qiro_strict_warnings(${T_SOURCES})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
    qiro_register_test_program(${name} "${T_LABELS}" ${T_SOURCES})
endfunction()

# qiro_register_test_program(name labels source...), after the program's gtest_discover_tests:
# gives its tests their labels, files it under the build targets of the passes that run it
# (unit_tests, thread_tests), and stops a program that starts threads without the label
# "threads" from slipping out of the ThreadSanitizer pass.
function(qiro_register_test_program name labels)
    # Discovery at test time cannot carry a list-valued property: the labels are set on the
    # discovered tests (their names in ${name}_TESTS) by a file that ctest reads after it.
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${file} "foreach(test IN LISTS ${name}_TESTS)\n"
        "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels}\")\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
    if("unit" IN_LIST labels)
        set_property(GLOBAL APPEND PROPERTY QIRO_UNIT_TEST_TARGETS ${name})
    endif()
    if("threads" IN_LIST labels)
        set_property(GLOBAL APPEND PROPERTY QIRO_THREAD_TEST_TARGETS ${name})
        return()
    endif()
    foreach(source ${ARGN})
        file(STRINGS ${source} starts REGEX "std::(j?thread|async)|juce::Thread|startThread|ThreadPool")
        if(starts)
            message(FATAL_ERROR "${source} starts threads: give ${name} the label \"threads\"")
        endif()
    endforeach()
endfunction()
