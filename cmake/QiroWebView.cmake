# JUCE 7.0.5's Linux web view, patched at configure time from the installed module. Each edit
# must match the installed source exactly once, so a JUCE whose source moved stops the configure
# here instead of building an unpatched web view:
#   1. the runtime library names (the unversioned ones exist only with the -dev packages);
#   2. the pipe thread waits in poll instead of spinning with a zero timeout;
#   3. end of file on the pipe is an error, so neither side spins on a dead peer;
#   4. a write to a dead child's pipe does not raise SIGPIPE in the host.
set(QIRO_WEBVIEW_MODULE "${JUCE_MODULES_DIR}/juce_gui_extra")
set(QIRO_WEBVIEW_COPY "${CMAKE_BINARY_DIR}/juce_patched/juce_gui_extra")
set(QIRO_WEBVIEW_FILE "native/juce_linux_X11_WebBrowserComponent.cpp")
set(QIRO_PATCHED_FILE "${QIRO_WEBVIEW_FILE}")
include(${CMAKE_CURRENT_LIST_DIR}/QiroPatch.cmake)

file(REMOVE_RECURSE "${QIRO_WEBVIEW_COPY}")
file(COPY "${QIRO_WEBVIEW_MODULE}" DESTINATION "${CMAKE_BINARY_DIR}/juce_patched")
file(READ "${QIRO_WEBVIEW_MODULE}/${QIRO_WEBVIEW_FILE}" source)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QIRO_WEBVIEW_MODULE}/${QIRO_WEBVIEW_FILE}")

qiro_patch(source
    [[DynamicLibrary gtkLib { "libgtk-3.so" }, webkitLib { "libwebkit2gtk-4.0.so" };]]
    [[DynamicLibrary gtkLib { "libgtk-3.so.0" }, webkitLib { "libwebkit2gtk-4.0.so.37" };]])

qiro_patch(source
    [[result = poll (&pfds.front(), static_cast<nfds_t> (pfds.size()), 0);

            if (result < 0)
                break;]]
    [[result = poll (&pfds.front(), static_cast<nfds_t> (pfds.size()), -1);

            if (result < 0 || (pfds.back().revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
                break;]])

qiro_patch(source
    [[            if (actual < 0)
            {
                if (errno == EINTR)
                    continue;

                break;
            }

            pos += static_cast<size_t> (actual);]]
    [[            if (actual == 0)
            {
                if (responder != nullptr)
                    responder->receiverHadError();

                return;
            }

            if (actual < 0)
            {
                if (errno == EINTR)
                    continue;

                break;
            }

            pos += static_cast<size_t> (actual);]])

qiro_patch(source
    [[        ssize_t ret;

        for (;;)
        {
            ret = write (outChannel, buffer.getData(), len);

            if (ret != -1 || errno != EINTR)
                break;
        }
    }]]
    [[        ssize_t ret;
        sigset_t pipeSignal, previousMask;
        sigemptyset (&pipeSignal);
        sigaddset (&pipeSignal, SIGPIPE);
        pthread_sigmask (SIG_BLOCK, &pipeSignal, &previousMask);

        for (;;)
        {
            ret = write (outChannel, buffer.getData(), len);

            if (ret != -1 || errno != EINTR)
                break;
        }

        if (ret == -1 && errno == EPIPE)
        {
            const timespec noWait {};
            sigtimedwait (&pipeSignal, nullptr, &noWait);
        }

        pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
    }]])

file(WRITE "${QIRO_WEBVIEW_COPY}/${QIRO_WEBVIEW_FILE}" "${source}")

# Every target that links the module compiles the patched copy instead of the installed one.
get_target_property(QIRO_GUI_EXTRA_SOURCES juce_gui_extra INTERFACE_SOURCES)
string(REPLACE "${QIRO_WEBVIEW_MODULE}" "${QIRO_WEBVIEW_COPY}" QIRO_GUI_EXTRA_SOURCES "${QIRO_GUI_EXTRA_SOURCES}")
set_property(TARGET juce_gui_extra PROPERTY INTERFACE_SOURCES "${QIRO_GUI_EXTRA_SOURCES}")
