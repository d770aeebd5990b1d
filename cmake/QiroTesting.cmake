find_package(GTest CONFIG REQUIRED)
include(GoogleTest)

# qiro_add_test(name SOURCES a.cpp b.cpp LINKS layer... [LABELS l1 l2] [NO_MAIN])
# A test program links the layer it tests (LINKS) and nothing above it. Tests run with a JUCE
# message manager alive (tests/support/JuceTestMain.cpp) unless NO_MAIN.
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
    set_property(GLOBAL APPEND PROPERTY QIRO_UNIT_TEST_TARGETS ${name})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
        PROPERTIES LABELS "${T_LABELS}")
endfunction()
