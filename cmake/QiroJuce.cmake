# JUCE's modules compile once per build tree, in `qiro_juce_code`: a static library that both
# plug-ins' wrappers, their stand-alone programs and every test and tool link. It belongs to no
# plug-in, so it carries no plug-in's identity: the identity macros JUCE's module code would read
# are settled here for both editions alike (below), and each plug-in's own JucePlugin_* values
# reach only its wrappers and its entry (apps/CMakeLists.txt). Every layer library and every
# program that needs JUCE links `qiro_juce`: the modules' headers and definitions, and their code
# from that one library, without compiling them again.
add_library(qiro_juce_code STATIC)
target_link_libraries(qiro_juce_code
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_gui_extra
        PkgConfig::QIRO_CODECS
    PUBLIC
        juce::juce_recommended_config_flags)
target_compile_definitions(qiro_juce_code
    PUBLIC
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=$<NOT:$<BOOL:${WIN32}>>
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        # The maker is the same for every edition: the web view's data folder is named after it.
        "JucePlugin_Manufacturer=\"Qiro Audios\""
    PRIVATE
        # What the module code reads of a plug-in's identity, settled for every edition:
        # - the plug-in's name (JucePlugin_Name) is left undefined: accessibility then names the
        #   window after the running application, and JACK (below) does the same;
        # - a stand-alone build is among the formats, which only keeps the framework's splash
        #   object out of every window (the splash screen itself is off);
        # - the formats' own JucePlugin_Build_* switches are read by the wrappers alone.
        JucePlugin_Build_Standalone=1
        # The stand-alone program's JACK client is named after the program that opens it.
        "JUCE_JACK_CLIENT_NAME=(juce::JUCEApplicationBase::getInstance() != nullptr ? juce::JUCEApplicationBase::getInstance()->getApplicationName().toRawUTF8() : \"Qiro Audios\")")
# The modules' own definitions (available modules, configuration) reach whoever links the code,
# as JUCE's plug-in targets pass them on; the settled identity above stays inside.
target_compile_definitions(qiro_juce_code INTERFACE
    $<FILTER:$<TARGET_GENEX_EVAL:qiro_juce_code,$<TARGET_PROPERTY:qiro_juce_code,COMPILE_DEFINITIONS>>,EXCLUDE,JucePlugin_Build_|JUCE_JACK_CLIENT_NAME>)
# Hidden, as JUCE's own plug-in code is: a plug-in loaded into a host built on JUCE too must not
# share the host's copies of JUCE's symbols.
set_target_properties(qiro_juce_code PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # What a JUCE plug-in target with the web view links on Linux, for the modules' code.
    target_link_libraries(qiro_juce_code PRIVATE
        juce::pkgconfig_JUCE_BROWSER_LINUX_DEPS juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
elseif(WIN32)
    target_link_libraries(qiro_juce_code PRIVATE qiro_image_standins)
endif()

add_library(qiro_juce INTERFACE)
target_link_libraries(qiro_juce INTERFACE qiro_juce_code)
foreach(module juce_audio_utils juce_audio_formats juce_gui_extra)
    target_include_directories(qiro_juce INTERFACE $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
endforeach()

# qiro_add_layer(name SOURCES a.cpp ... [LINKS layer...])
# One layer of the product as a static library: its sources listed, strict warnings on them,
# position-independent (the VST3 bundle links it), the repository root as include root.
function(qiro_add_layer name)
    cmake_parse_arguments(L "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_LINKS} qiro_juce)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    qiro_strict_warnings(${L_SOURCES})
endfunction()

# qiro_layer_sources(out layer): the code files a layer's folder lists for it, as full paths
# (what set_property(SOURCE ... TARGET_DIRECTORY layer) needs from another folder).
function(qiro_layer_sources out layer)
    get_target_property(dir ${layer} SOURCE_DIR)
    get_target_property(sources ${layer} SOURCES)
    set(files)
    foreach(source ${sources})
        if(source MATCHES "\\.(cpp|c)$" AND NOT source MATCHES "\\$<")
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE file)
            list(APPEND files ${file})
        endif()
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# qiro_juce_sources(out module...): the code files of JUCE modules as the build compiles them
# (the patched copies where a module is patched).
function(qiro_juce_sources out)
    set(files)
    foreach(module ${ARGN})
        get_target_property(sources ${module} INTERFACE_SOURCES)
        foreach(source ${sources})
            if(source MATCHES "\\.(cpp|c)$" AND NOT source MATCHES "\\$<")
                list(APPEND files ${source})
            endif()
        endforeach()
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# JUCE's module code is most of every build, and in three places its speed buys nothing: under
# the sanitizers (where line tables are enough for a report's stack, and the drawing, window and
# device modules, which the sanitizer passes are not there to check, would spend most of their
# build on instrumentation), in the test host, whose own JUCE only carries the plug-in, and in the
# stand-alone's test driver, which only starts the program and reads its files.
# Built lightly there, the builds take minutes less on a two-core machine.
function(qiro_lighten_juce_builds)
    set(modules juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
        juce_gui_extra juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
        juce_audio_utils)
    set(unexamined juce_graphics juce_gui_basics juce_gui_extra juce_audio_devices juce_audio_utils)
    if(QIRO_SANITIZE)
        # ThreadSanitizer keeps its instrumentation on that code too: a thread's accesses it does
        # not see would turn into false reports elsewhere.
        set(plain -fno-sanitize=all)
        if(QIRO_SANITIZE STREQUAL "thread")
            set(plain)
        endif()
        qiro_juce_sources(code ${modules})
        set_property(SOURCE ${code} TARGET_DIRECTORY qiro_juce_code
            APPEND PROPERTY COMPILE_OPTIONS -O1 -g1)
        qiro_juce_sources(code ${unexamined})
        set_property(SOURCE ${code} TARGET_DIRECTORY qiro_juce_code
            APPEND PROPERTY COMPILE_OPTIONS -O0 -g0 ${plain})
    endif()
    foreach(driver varn_vst3_host varn_standalone_test)
        if(TARGET ${driver})
            qiro_juce_sources(code ${modules})
            set_property(SOURCE ${code} TARGET_DIRECTORY ${driver} APPEND PROPERTY COMPILE_OPTIONS -O0)
        endif()
    endforeach()
endfunction()
