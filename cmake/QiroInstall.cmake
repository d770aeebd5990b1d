# Installing and packaging the deliverables of both editions: each one's VST3 bundle and
# stand-alone program (with its desktop entry, icon and manual page), and the renderer; the LV2
# bundles' rules are beside (QiroLv2Install).
#
#   cmake --install build/release                      # system: /usr/local/lib/vst3, /usr/local/bin
#   cmake --install build/release --prefix /usr        # /usr/lib/vst3, /usr/bin
#   cmake --install build/release --prefix ~/.local    # user: ~/.vst3, ~/.local/bin
#   (cd build/release && cpack -G DEB)                 # ambrel-denoise-varn_0.2.0_amd64.deb
#
# Hosts look for VST3 bundles in /usr/lib/vst3, /usr/local/lib/vst3 and ~/.vst3 only, so a
# prefix inside the home folder puts the bundle into ~/.vst3. That is decided when installing,
# since the prefix may be given only then.

set(QIRO_PACKAGE_NAME ambrel-denoise-varn)

include(${CMAKE_CURRENT_LIST_DIR}/QiroBundleInstall.cmake)
get_property(QIRO_PLUGINS GLOBAL PROPERTY QIRO_PLUGINS)
set(QIRO_PROGRAMS)
foreach(target ${QIRO_PLUGINS})
    get_target_property(program ${target} QIRO_PROGRAM)
    list(APPEND QIRO_PROGRAMS ${program})
    install(PROGRAMS "$<TARGET_FILE:${target}_Standalone>" DESTINATION bin RENAME ${program})
    install(FILES apps/desktop/${program}.desktop DESTINATION share/applications)
    # Both editions show the same mark.
    install(FILES apps/desktop/ambrel-denoise-varn.svg DESTINATION share/icons/hicolor/scalable/apps
            RENAME ${program}.svg)
    get_target_property(bundle ${target}_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
    qiro_install_bundle("${bundle}" lib/vst3 .vst3)
endforeach()
install(TARGETS varn-render RUNTIME DESTINATION bin)
# The package's own documentation as Debian lays it out: the licences in the machine-readable
# form, the changelog and the manual pages compressed without a time stamp.
set(QIRO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${QIRO_PACKAGING_DIR}/copyright DESTINATION share/doc/${QIRO_PACKAGE_NAME})
set(QIRO_COMPRESSED_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${QIRO_COMPRESSED_DIR})
set(QIRO_MAN_SOURCES)
set(QIRO_MAN_PAGES)
foreach(program ${QIRO_PROGRAMS} varn-render)
    list(APPEND QIRO_MAN_SOURCES man/${program}.1)
    list(APPEND QIRO_MAN_PAGES ${QIRO_COMPRESSED_DIR}/${program}.1.gz)
endforeach()
foreach(source changelog ${QIRO_MAN_SOURCES})
    get_filename_component(name ${source} NAME)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QIRO_PACKAGING_DIR}/${source})
    execute_process(COMMAND gzip -9nc ${QIRO_PACKAGING_DIR}/${source}
                    OUTPUT_FILE ${QIRO_COMPRESSED_DIR}/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${QIRO_COMPRESSED_DIR}/changelog.gz DESTINATION share/doc/${QIRO_PACKAGE_NAME})
install(FILES ${QIRO_MAN_PAGES} DESTINATION share/man/man1)

# A stripped install (`cmake --install --strip`, and the package) strips the stand-alone programs
# and the plug-ins too, which are installed as files rather than as targets; the build tree keeps
# its symbols for reading crash addresses.
foreach(program ${QIRO_PROGRAMS})
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\")
        endif()
    ")
endforeach()

# The Debian package. Its dependencies are what the binaries link (found by dpkg-shlibdeps:
# GTK and WebKitGTK among them, through the stand-alone's web view) plus the X11 client
# libraries the framework opens at run time for every window, which no binary names. (JACK is
# opened at run time too, but the program names it.)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QIRO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Qiro Audios")
set(CPACK_PACKAGE_CONTACT "Qiro Audios <packages@qiroaudios.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ambrel Denoise and Ambrel Denoise Varn: real-time noise reduction")
# Lines of at most 79 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION [[
Takes steady background noise (hiss, room tone, tape and amplifier noise)
out of mono or stereo audio. Two editions of one processor: Ambrel Denoise,
with every setting, noise learning and listening to what is removed, and
Ambrel Denoise Varn, with three controls. Each comes as VST3 and LV2
plug-ins (/usr/lib/vst3, /usr/lib/lv2) and a stand-alone program for JACK
or ALSA; varn-render is a command-line renderer running the same processor
on audio files.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Staged through DESTDIR, so that the bundle goes where the package puts it whatever the build
# folder is.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "jackd2")
set(CPACK_STRIP_FILES TRUE)
include(CPack)
