# The stand-alone program is the framework's stand-alone window in an application of our own
# (settings kept as they change, a clean quit on signals). JUCE opens the JACK library at run
# time; linking it as well names it in the program for the package's dependencies.
pkg_check_modules(QIRO_JACK REQUIRED IMPORTED_TARGET jack)
target_compile_definitions(qiro_juce_code PUBLIC
    JUCE_JACK=1
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
set(QIRO_STANDALONE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DeviceWatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/JackConnections.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NoticeStrip.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QuitSignals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StandaloneWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StandaloneApp.cpp)

# qiro_standalone_program(target): the application's sources in a plug-in's stand-alone target.
# They compile once per edition, since they read the edition's name (JucePlugin_Name).
function(qiro_standalone_program target)
    target_sources(${target} PRIVATE ${QIRO_STANDALONE_SOURCES})
    set_source_files_properties(${QIRO_STANDALONE_SOURCES} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "${QIRO_WARNING_FLAGS}")
    target_link_options(${target} PRIVATE "LINKER:--no-as-needed")
    target_link_libraries(${target} PRIVATE PkgConfig::QIRO_JACK)
endfunction()
