include_guard(GLOBAL)

# qiro_install_bundle(BUNDLE FOLDER USER_FOLDER): installs a plug-in bundle folder under the
# prefix's FOLDER (lib/vst3, lib/lv2), or into ~/USER_FOLDER (.vst3, .lv2) when the prefix lies
# inside the home folder, where hosts look for a user's plug-ins. Decided when installing, since
# the prefix may be given only then; a staged install (DESTDIR, as packaging does) keeps the
# prefix's folder. A stripped install strips the bundle's libraries.
function(qiro_install_bundle bundle folder user_folder)
    install(CODE "
        set(qiro_bundle_dir \"\${CMAKE_INSTALL_PREFIX}/${folder}\")
        if(NOT DEFINED ENV{DESTDIR} AND DEFINED ENV{HOME} AND NOT \"\$ENV{HOME}\" STREQUAL \"/\"
           AND \"\${CMAKE_INSTALL_PREFIX}/\" MATCHES \"^\$ENV{HOME}/\")
            set(qiro_bundle_dir \"\$ENV{HOME}/${user_folder}\")
        endif()
        file(INSTALL DESTINATION \"\${qiro_bundle_dir}\" TYPE DIRECTORY USE_SOURCE_PERMISSIONS
             FILES \"${bundle}\")
        if(CMAKE_INSTALL_DO_STRIP)
            get_filename_component(qiro_bundle_name \"${bundle}\" NAME)
            file(GLOB_RECURSE qiro_libraries \"\$ENV{DESTDIR}\${qiro_bundle_dir}/\${qiro_bundle_name}/*.so\")
            foreach(library IN LISTS qiro_libraries)
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${library}\")
            endforeach()
        endif()
    ")
endfunction()
