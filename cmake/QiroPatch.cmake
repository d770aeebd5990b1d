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
