# Run after the framework has written the LV2 bundle's description (cmake -P, with DSP_TTL and the
# comma-separated DB_PARAMETERS): the maker has no web address or e-mail, so the empty ones are dropped (lilv
# would show the file's own address for them), and the parameters in decibels get that unit.
file(READ "${DSP_TTL}" ttl)
string(REGEX REPLACE "\t*foaf:(homepage|mbox) <> ;\n" "" ttl "${ttl}")
if(NOT ttl MATCHES "units:db")
    string(REPLACE "," ";" ids "${DB_PARAMETERS}")
    foreach(id IN LISTS ids)
        string(APPEND ttl "plug:${id} units:unit units:db .\n")
    endforeach()
endif()
file(WRITE "${DSP_TTL}" "${ttl}")
