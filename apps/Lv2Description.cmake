# Run after the framework has written the LV2 bundle's description (cmake -P, with DSP_TTL): the
# maker has no web address or e-mail, so the empty ones are dropped (lilv would show the file's
# own address for them).
file(READ "${DSP_TTL}" ttl)
string(REGEX REPLACE "\t*foaf:(homepage|mbox) <> ;\n" "" ttl "${ttl}")
file(WRITE "${DSP_TTL}" "${ttl}")
