find_package(GTest CONFIG REQUIRED)
include(GoogleTest)

# Everything that links the core sees JUCE's module headers and definitions the way the plug-in
# wrappers do, without compiling the modules again.
function(qiro_link_core target)
    target_link_libraries(${target} PRIVATE AmbrelDenoiseVarn)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:AmbrelDenoiseVarn,INCLUDE_DIRECTORIES>
        ${PROJECT_SOURCE_DIR})
endfunction()

# qiro_add_test(name SOURCES a.cpp b.cpp [LABELS l1 l2] [NO_MAIN])
# Tests run with a JUCE message manager alive (tests/support/JuceTestMain.cpp) unless NO_MAIN.
function(qiro_add_test name)
    cmake_parse_arguments(T "NO_MAIN" "" "SOURCES;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    qiro_link_core(${name})
    if(T_NO_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest)
    else()
        target_link_libraries(${name} PRIVATE qiro_test_main GTest::gtest)
    endif()
    qiro_strict_warnings(${T_SOURCES})
    set_property(GLOBAL APPEND PROPERTY QIRO_UNIT_TEST_TARGETS ${name})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
        PROPERTIES LABELS "${T_LABELS}")
endfunction()
