# cmake -P: writes a C++ source (OUT) that defines the string view SYMBOL of namespace NAMESPACE,
# declared in HEADER, as the text of the file IN (named NAME in the source's comment). The source
# is rewritten only when the text changed.
file(READ "${IN}" text)
set(delimiter "qiro_text")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${IN} holds the raw string's end \")${delimiter}\\\"\"")
endif()
file(WRITE "${OUT}.new" "// Made by the build from ${NAME}; edit that file instead.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE}\n{\n\nconst std::string_view ${SYMBOL} = R\"${delimiter}(${text})${delimiter}\";\n\n} // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
