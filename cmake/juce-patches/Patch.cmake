# qiro_patch(text_var before after): replaces `before` by `after` in the text held by text_var.
# `before` must occur exactly once, so a JUCE whose source has moved stops the configure instead
# of building an unpatched module; QIRO_PATCHED_FILE names the file in the message.
function(qiro_patch text_var before after)
    string(FIND "${${text_var}}" "${before}" first)
    string(LENGTH "${before}" length)
    math(EXPR after_first "${first} + ${length}")
    string(SUBSTRING "${${text_var}}" ${after_first} -1 rest)
    string(FIND "${rest}" "${before}" second)
    if(first EQUAL -1 OR NOT second EQUAL -1)
        message(FATAL_ERROR "The patch no longer matches ${QIRO_PATCHED_FILE}:\n${before}")
    endif()
    string(REPLACE "${before}" "${after}" patched "${${text_var}}")
    set(${text_var} "${patched}" PARENT_SCOPE)
endfunction()

# qiro_patch_read(module file text_var): copies the installed JUCE module into the build's
# juce_patched folder (once per configure, so that several files of one module can be patched)
# and reads one of its files into text_var, for qiro_patch; a change to the installed file
# configures again.
function(qiro_patch_read module file text_var)
    get_property(copied GLOBAL PROPERTY QIRO_PATCHED_MODULES)
    if(NOT module IN_LIST copied)
        file(REMOVE_RECURSE "${CMAKE_BINARY_DIR}/juce_patched/${module}")
        file(COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${CMAKE_BINARY_DIR}/juce_patched")
        set_property(GLOBAL APPEND PROPERTY QIRO_PATCHED_MODULES ${module})
    endif()
    # Every edit of a file belongs in one place: a second read would start again from the
    # installed file, and its write would drop the first one's edits.
    get_property(read GLOBAL PROPERTY QIRO_PATCHED_FILES)
    if("${module}/${file}" IN_LIST read)
        message(FATAL_ERROR "${module}/${file} is patched in two places; keep its edits together")
    endif()
    set_property(GLOBAL APPEND PROPERTY QIRO_PATCHED_FILES "${module}/${file}")
    file(READ "${JUCE_MODULES_DIR}/${module}/${file}" text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${JUCE_MODULES_DIR}/${module}/${file}")
    set(${text_var} "${text}" PARENT_SCOPE)
    set(QIRO_PATCHED_FILE "${file}" PARENT_SCOPE)
endfunction()

# qiro_patch_write(module file text [target]): writes the patched file into the copy, and every
# target that links the module (or `target`, the interface library that carries the file, such
# as one plug-in format's wrapper) compiles the copy instead of the installed one.
function(qiro_patch_write module file text)
    set(copy "${CMAKE_BINARY_DIR}/juce_patched/${module}")
    file(WRITE "${copy}/${file}" "${text}")
    set(target ${module})
    if(ARGC GREATER 3)
        set(target ${ARGV3})
    endif()
    get_target_property(sources ${target} INTERFACE_SOURCES)
    string(REPLACE "${JUCE_MODULES_DIR}/${module}" "${copy}" sources "${sources}")
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()
