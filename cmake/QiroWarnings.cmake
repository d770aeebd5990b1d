# Strict warnings for the project's own sources only: JUCE's headers produce plenty of their own.
set(QIRO_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wno-dangling-pointer)

# Call from the directory that creates the target the sources belong to.
function(qiro_strict_warnings)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${QIRO_WARNING_FLAGS}")
endfunction()
