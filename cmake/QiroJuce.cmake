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
