# cmake -P: writes the page's parameter list for one edition (OUT, a plain browser script that
# sets window.DenoiseEdition) from the edition's table (TABLE, denoise/editions/<id>.edition) and
# the engine's settings (SETTINGS, denoise/engine/Settings.h), the two files the C++ descriptor
# is made from. The object is JSON, so that a test can read it back and compare it with the
# descriptor. The file is rewritten only when its text changed.

cmake_minimum_required(VERSION 3.22)

# A number as the table writes it (12.0f, -12, 0.5f) as JSON writes it (12, -12, 0.5).
function(edition_number text out)
    string(REGEX REPLACE "f$" "" n "${text}")
    if(n MATCHES "\\.")
        string(REGEX REPLACE "0+$" "" n "${n}")
        string(REGEX REPLACE "\\.$" "" n "${n}")
    endif()
    if(n STREQUAL "-0")
        set(n 0)
    endif()
    if(NOT n MATCHES "^-?[0-9]+(\\.[0-9]+)?$")
        message(FATAL_ERROR "${TABLE}: not a number: ${text}")
    endif()
    set(${out} "${n}" PARENT_SCOPE)
endfunction()

# The rows of the engine's table, one setting a line, in engine order.
file(STRINGS "${SETTINGS}" lines REGEX "^ *\\{ \"[a-z]+\", ")
set(order)
foreach(line IN LISTS lines)
    set(row "^ *\\{ \"([a-z]+)\", \"[^\"]*\", qiro::ParamKind::([A-Za-z]+), ([-0-9.]+f?), ([-0-9.]+f?), ([-0-9.]+f?), \"([^\"]*)\", qiro::ParamStyle::[A-Za-z]+, \\{ *([^}]*)\\} \\},")
    if(NOT line MATCHES "${row}")
        message(FATAL_ERROR "${SETTINGS}: a settings row this script cannot read: ${line}")
    endif()
    set(id ${CMAKE_MATCH_1})
    list(APPEND order ${id})
    set(kind_${id} ${CMAKE_MATCH_2})
    edition_number(${CMAKE_MATCH_3} min_${id})
    edition_number(${CMAKE_MATCH_4} max_${id})
    edition_number(${CMAKE_MATCH_5} value_${id})
    set(unit_${id} "${CMAKE_MATCH_6}")
    string(REGEX REPLACE " +$" "" choices "${CMAKE_MATCH_7}")
    set(choices_${id} "${choices}")
endforeach()
if(NOT order)
    message(FATAL_ERROR "${SETTINGS}: no settings rows found")
endif()

# The edition's entries, one a line; comments start with //.
file(STRINGS "${TABLE}" entries)
set(shown)
set(edition_id)
foreach(entry IN LISTS entries)
    string(REGEX REPLACE "//.*$" "" entry "${entry}")
    string(STRIP "${entry}" entry)
    if(entry STREQUAL "")
        continue()
    endif()
    if(NOT entry MATCHES "^([A-Z]+)\\((.*)\\)$")
        message(FATAL_ERROR "${TABLE}: not an entry: ${entry}")
    endif()
    set(what ${CMAKE_MATCH_1})
    string(REGEX REPLACE " *, *" ";" args "${CMAKE_MATCH_2}")
    list(GET args 0 first)
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" first "${first}")
    if(what STREQUAL "EDITION")
        set(edition_id "${first}")
        list(GET args 1 edition_name)
    elseif(what STREQUAL "SHOW" OR what STREQUAL "VALUE")
        if(NOT first IN_LIST order)
            message(FATAL_ERROR "${TABLE}: the engine has no setting ${first}")
        endif()
        list(GET args 1 second)
        if(what STREQUAL "SHOW")
            list(APPEND shown ${first})
            set(label_${first} "${second}")
        else()
            edition_number("${second}" value_${first})
        endif()
    else()
        message(FATAL_ERROR "${TABLE}: unknown entry ${what}")
    endif()
endforeach()
if(NOT edition_id)
    message(FATAL_ERROR "${TABLE}: no EDITION entry")
endif()

set(params)
foreach(id IN LISTS shown)
    set(p "{ \"id\": \"${id}\", \"label\": ${label_${id}}, \"min\": ${min_${id}}, \"max\": ${max_${id}}, \"def\": ${value_${id}}, \"unit\": \"${unit_${id}}\"")
    if(kind_${id} STREQUAL "Choice")
        string(APPEND p ", \"choices\": [${choices_${id}}]")
    elseif(kind_${id} STREQUAL "Bool")
        string(APPEND p ", \"toggle\": true")
    endif()
    list(APPEND params "${p} }")
endforeach()
list(JOIN params ",\n        " params)

set(held)
foreach(id IN LISTS order)
    if(NOT id IN_LIST shown)
        list(APPEND held "\"${id}\": ${value_${id}}")
    endif()
endforeach()
list(JOIN held ", " held)
if(held)
    set(held " ${held} ")
endif()

get_filename_component(table_name "${TABLE}" NAME)
file(WRITE "${OUT}.new" "// Made by the build from the edition table ${table_name}; edit that file instead.
window.DenoiseEdition = {
    \"id\": \"${edition_id}\",
    \"name\": ${edition_name},
    \"params\": [
        ${params}
    ],
    \"held\": {${held}}
};
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
