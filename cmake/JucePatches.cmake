# Every edit this project makes to JUCE, in one place. The installed modules are copied into the
# build tree at configure time and each edit is applied to the copy; an edit must match the
# installed source exactly once (juce-patches/Patch.cmake), so a JUCE whose source moved stops the
# configure instead of building an unpatched module. Each file below says, edit by edit, what it
# mends and why. All of them are written against JUCE 7.0.5, and for each one the sign that a
# newer JUCE no longer needs it is given: when that sign is there, drop the edit (and its file when
# it is the last), and run the tests that the file names.
#
# juce-patches/WebBrowser.cmake - juce_gui_extra, native/juce_linux_X11_WebBrowserComponent.cpp
#   1. runtime library names (the unversioned ones exist only with -dev packages)
#      - fixed when: it dlopens "libwebkit2gtk-4.0.so.37" / "libgtk-3.so.0" (or a newer WebKit API)
#   2. the pipe thread spins in poll with a zero timeout        - fixed when: poll waits (7.0.6 waits 10 ms)
#   3. end of file on the pipe is not an error, both sides spin  - fixed when: the reader returns on 0
#   4. a write to a dead child's pipe raises SIGPIPE in the host - fixed when: writes block SIGPIPE
#   5. the child is sent SIGTERM until it has *exited*, forever  - fixed when: the child is reaped once
#   6, 7. a website data manager of its own, data in a 0700 folder, no disk cache (the cache kept the
#      page's secret in others' reach)                           - fixed when: options choose a data folder
#   8. a command from the child during the close deadlocks the close
#      - fixed when: handleCommand no longer waits forever on the message thread
#   tests: qiro_standalone_webview, qiro_page_view, varn_vst3_host_editor, varn_lv2_ui_display
# juce-patches/XEmbed.cmake - juce_gui_extra, native/juce_linux_XEmbedComponent.cpp
#   1. an ancestor's move leaves the embedded window behind     - fixed when: it watches its ancestors
#   2. callAsync([this]) after ConfigureNotify runs on a closed component
#      - fixed when: the call holds a SafePointer
#   tests: Standalone.UnmutingInTheSettingsGivesTheWholeWindowBackToTheFace, varn_editor_stress
# juce-patches/LinuxWindowing.cmake - juce_gui_basics, native/juce_linux_Windowing.cpp
#   the window peer's repaint timer runs at the display's rate with nothing to draw
#      - fixed when: the peer's timer stops or slows while no repaint is pending
#   tests: qiro_standalone_webview and varn_vst3_host_editor (the CPU of an open window at rest)
# juce-patches/JackDevice.cmake - juce_audio_devices, native/juce_linux_JackAudio.cpp
#   the JACK device keeps its client to itself, so lost connections cannot be put back
#      - fixed when: the device gives access to its jack_client_t
#   tests: Standalone's JACK loss and recovery case
# juce-patches/Lv2Client.cmake - juce_audio_plugin_client, LV2/juce_LV2_Client.cpp
#   1. parameters only as patch parameters: no control ports     - fixed when: it writes lv2:ControlPort inputs
#   2. the bypass is set from the enabled port on every block    - fixed when: only a changed port sets it
#   3. the plug-in's own changes reach the host only as patch messages
#      - fixed when: the UI writes control ports
#   4. a description the LV2 schemas refuse                      - fixed when: sord_validate reports no error
#   5, 6. event ports, URID map, options and bounded blocks required
#      - fixed when: lv2apply runs the plug-in
#   tests: varn_lv2_host, varn_lv2_info, varn_lv2_description_valid, Lv2Format.*, varn_editor_stress
# juce-patches/Win32Messaging.cmake - juce_events, native/juce_win32_Messaging.cpp (Windows only)
#   the hidden message window passes WM_CLOSE on and is destroyed, so the quit is lost
#      - fixed when: the hidden window ignores WM_CLOSE
#   tests: the Windows stand-alone's start-and-quit test under Wine
set(QIRO_JUCE_PATCHED_VERSION 7.0.5)
if(NOT JUCE_VERSION VERSION_EQUAL QIRO_JUCE_PATCHED_VERSION)
    message(FATAL_ERROR "cmake/JucePatches.cmake edits JUCE ${QIRO_JUCE_PATCHED_VERSION}, but JUCE "
        "${JUCE_VERSION} was found. Check each edit listed there against the new source: drop those "
        "it has fixed, redo the others, then change QIRO_JUCE_PATCHED_VERSION.")
endif()

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/juce-patches/Win32Messaging.cmake)
else()
    include(${CMAKE_CURRENT_LIST_DIR}/juce-patches/WebBrowser.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/juce-patches/XEmbed.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/juce-patches/JackDevice.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/juce-patches/LinuxWindowing.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/juce-patches/Lv2Client.cmake)
endif()
