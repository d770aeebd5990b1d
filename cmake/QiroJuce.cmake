# JUCE's modules compile once per build tree, inside the plug-in's shared code target
# (AmbrelDenoiseVarn, apps/), with the plug-in's own definitions. Every layer library and every
# program that needs JUCE links `qiro_juce`: the modules' headers and definitions as the
# wrappers see them, and their code from that one target, without compiling them again.
add_library(qiro_juce INTERFACE)
target_link_libraries(qiro_juce INTERFACE AmbrelDenoiseVarn)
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
        set_property(SOURCE ${code} TARGET_DIRECTORY AmbrelDenoiseVarn
            APPEND PROPERTY COMPILE_OPTIONS -O1 -g1)
        qiro_juce_sources(code ${unexamined})
        set_property(SOURCE ${code} TARGET_DIRECTORY AmbrelDenoiseVarn
            APPEND PROPERTY COMPILE_OPTIONS -O0 -g0 ${plain})
    endif()
    foreach(driver varn_vst3_host varn_standalone_test)
        if(TARGET ${driver})
            qiro_juce_sources(code ${modules})
            set_property(SOURCE ${code} TARGET_DIRECTORY ${driver} APPEND PROPERTY COMPILE_OPTIONS -O0)
        endif()
    endforeach()
endfunction()
