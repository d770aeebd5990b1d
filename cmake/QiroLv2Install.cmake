# Installing the LV2 bundles, beside the other deliverables' rules.
#
#   cmake --install build/release --prefix /usr        # /usr/lib/lv2 (as the Debian package has it)
#   cmake --install build/release --prefix ~/.local    # user: ~/.lv2
#
# Hosts look for LV2 bundles in /usr/lib/lv2, /usr/local/lib/lv2 and ~/.lv2 (or LV2_PATH), so a
# prefix inside the home folder puts the bundle into ~/.lv2. That is decided when installing,
# since the prefix may be given only then; a staged install (DESTDIR, as packaging does) keeps
# the prefix's folder.

include(${CMAKE_CURRENT_LIST_DIR}/QiroBundleInstall.cmake)
get_property(QIRO_PLUGINS GLOBAL PROPERTY QIRO_PLUGINS)
foreach(target ${QIRO_PLUGINS})
    if(TARGET ${target}_LV2)
        qiro_install_bundle("$<TARGET_FILE_DIR:${target}_LV2>" lib/lv2 .lv2)
    endif()
endforeach()
