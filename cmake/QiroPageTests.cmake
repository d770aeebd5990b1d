# The page's tests run under Node's test runner, one ctest entry per file so they run in parallel:
# every *.test.js in a tests/ folder beside the page scripts. Files named *.browser.test.js drive
# Debian's Chromium through playwright-core and carry the label "browser"; the others "page".
# Each test finds the build (staged page, renderer, test programs) through QIRO_BUILD_DIR.
find_program(QIRO_NODE node)
file(GLOB_RECURSE QIRO_PAGE_TEST_FILES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/Shared/web/tests/*.test.js
    ${PROJECT_SOURCE_DIR}/denoise/web/tests/*.test.js)
if(QIRO_NODE AND QIRO_PAGE_TEST_FILES)
    foreach(file ${QIRO_PAGE_TEST_FILES})
        file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${file})
        string(REGEX REPLACE "[/.]" "_" name "${name}")
        string(REGEX REPLACE "_test_js$" "" name "${name}")
        set(label page)
        if(file MATCHES "\\.browser\\.test\\.js$")
            set(label browser)
        endif()
        add_test(NAME ${name} COMMAND ${QIRO_NODE} --test ${file})
        set_tests_properties(${name} PROPERTIES LABELS ${label}
            ENVIRONMENT "QIRO_BUILD_DIR=${CMAKE_BINARY_DIR};QIRO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    endforeach()
endif()

# The page scripts and every test script are kept ESLint-clean (eslint.config.js), by the copy the
# lock file pins.
set(QIRO_ESLINT ${PROJECT_SOURCE_DIR}/node_modules/eslint/bin/eslint.js)
if(QIRO_NODE AND EXISTS ${QIRO_ESLINT})
    add_test(NAME page_scripts_lint COMMAND ${QIRO_NODE} ${QIRO_ESLINT} --max-warnings 0 .
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(page_scripts_lint PROPERTIES LABELS page)
endif()
