# The Windows deliverables (each edition's VST3 bundle and stand-alone program, and the renderer)
# with their resources, and the zip they ship in.
get_property(QIRO_PLUGINS GLOBAL PROPERTY QIRO_PLUGINS)

# The version resource JUCE writes for each stand-alone goes into its plug-in too, and both get
# the manifest (resource 1 for a program, 2 for a library).
set(QIRO_MANIFEST ${QIRO_WINDOWS_DIR}/AmbrelDenoiseVarn.manifest)
foreach(target ${QIRO_PLUGINS})
    get_target_property(QIRO_JUCE_CODE ${target} JUCE_GENERATED_SOURCES_DIRECTORY)
    target_sources(${target}_VST3 PRIVATE "${QIRO_JUCE_CODE}/resources.rc")
    foreach(kind IN ITEMS Standalone VST3)
        set(id 1)
        if(kind STREQUAL "VST3")
            set(id 2)
        endif()
        set(rc ${CMAKE_BINARY_DIR}/manifest-${kind}.rc)
        file(CONFIGURE OUTPUT ${rc} CONTENT "${id} 24 \"${QIRO_MANIFEST}\"\n")
        set_source_files_properties(${rc} TARGET_DIRECTORY ${target}_${kind} PROPERTIES OBJECT_DEPENDS ${QIRO_MANIFEST})
        target_sources(${target}_${kind} PRIVATE ${rc})
    endforeach()
endforeach()

# The deliverables as one zip with the install note. The copies in it are stripped; the build
# tree keeps its symbols for reading crash addresses.
set(QIRO_ZIP_NAME AmbrelDenoiseVarn-${PROJECT_VERSION}-windows-x64)
set(QIRO_ZIP ${CMAKE_BINARY_DIR}/${QIRO_ZIP_NAME}.zip)
set(QIRO_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package/${QIRO_ZIP_NAME})   # the tests run what ships
set(stage ${QIRO_PACKAGE_DIR})
set(copies)
set(stripped "${stage}/$<TARGET_FILE_NAME:varn-render>")
set(shipped varn-render)
foreach(target ${QIRO_PLUGINS})
    set(bundle "${stage}/$<TARGET_FILE_NAME:${target}_VST3>")
    list(APPEND copies
        COMMAND ${CMAKE_COMMAND} -E copy_directory "$<TARGET_FILE_DIR:${target}_VST3>/../.." ${bundle}
        COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${target}_Standalone>" ${stage})
    list(APPEND stripped "${bundle}/Contents/x86_64-win/$<TARGET_FILE_NAME:${target}_VST3>"
                         "${stage}/$<TARGET_FILE_NAME:${target}_Standalone>")
    list(APPEND shipped ${target}_VST3 ${target}_Standalone)
endforeach()
add_custom_command(OUTPUT ${QIRO_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${QIRO_ZIP}
    ${copies}
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:varn-render>" ${QIRO_WINDOWS_DIR}/INSTALL.txt ${stage}
    COMMAND ${CMAKE_STRIP} ${stripped}
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package
            ${CMAKE_COMMAND} -E tar cf ${QIRO_ZIP} --format=zip ${QIRO_ZIP_NAME}
    DEPENDS ${shipped} ${QIRO_WINDOWS_DIR}/INSTALL.txt
    VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${QIRO_ZIP})
