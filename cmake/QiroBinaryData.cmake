# qiro_add_binary_data(target HEADER_NAME h NAMESPACE ns SOURCES files...)
# JUCE's binary-data target, position independent (it goes into the VST3), and regenerated when
# a file's content changes: JUCE 7's own rule only watches the list of file names.
function(qiro_add_binary_data target)
    cmake_parse_arguments(B "" "HEADER_NAME;NAMESPACE" "SOURCES" ${ARGN})
    juce_add_binary_data(${target} HEADER_NAME ${B_HEADER_NAME} NAMESPACE ${B_NAMESPACE} SOURCES ${B_SOURCES})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    set(absolute)
    foreach(file IN LISTS B_SOURCES)
        get_filename_component(file "${file}" ABSOLUTE)
        list(APPEND absolute "${file}")
    endforeach()
    add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode/BinaryData1.cpp"
        APPEND DEPENDS ${absolute})
endfunction()
