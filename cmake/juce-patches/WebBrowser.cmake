# JUCE 7.0.5's Linux web view, patched at configure time from the installed module. Each edit
# must match the installed source exactly once, so a JUCE whose source moved stops the configure
# here instead of building an unpatched web view:
#   1. the runtime library names (the unversioned ones exist only with the -dev packages);
#   2. the pipe thread waits in poll instead of spinning with a zero timeout;
#   3. end of file on the pipe is an error, so neither side spins on a dead peer;
#   4. a write to a dead child's pipe does not raise SIGPIPE in the host;
#   5. a child that has not quit 1.5 s after it was asked is ended once, by SIGTERM and then
#      SIGKILL, and reaped: the old loop sent SIGTERM until the child had *exited*, which a child
#      ended by the signal never does, so a busy web view made closing its window spin forever;
#   6. the functions for a web view with a website data manager of its own;
#   7. that web view: its data (the page's local storage) in a folder only the user can read, and
#      no cache, because WebKit's disk cache keeps every file's full address, and with it the
#      page's secret, in files that others can read and that outlive the session;
#   8. a command from the child that arrives while the window closes does not hang the close: the
#      pipe thread waited without end for the message thread to handle it, while the message
#      thread waited without end for the pipe thread to stop. The thread now stops waiting once it
#      is asked to stop, and a message handled after the web view is gone is dropped.
include(${CMAKE_CURRENT_LIST_DIR}/Patch.cmake)
qiro_patch_read(juce_gui_extra "native/juce_linux_X11_WebBrowserComponent.cpp" source)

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

qiro_patch(source
    [[                for (;;)
                {
                    kill (childProcess, SIGTERM);
                    waitpid (childProcess, &status, 0);

                    if (WIFEXITED (status))
                        break;
                }]]
    [[                kill (childProcess, SIGTERM);
                result = waitpid (childProcess, &status, WNOHANG);

                for (int i = 0; i < 10 && result == 0; ++i)
                {
                    Thread::sleep (100);
                    result = waitpid (childProcess, &status, WNOHANG);
                }

                if (result == 0)
                {
                    kill (childProcess, SIGKILL);

                    while (waitpid (childProcess, &status, 0) == -1 && errno == EINTR)
                    {
                    }
                }]])

qiro_patch(source
    [=[        threadBlocker.reset();

        (new HandleOnMessageThread (this, cmd, params))->post();

        // wait until the command has executed on the message thread
        // this ensures that Pimpl can never be deleted while the
        // message has not been executed yet
        threadBlocker.wait (-1);]=]
    [=[        threadBlocker.reset();

        (new HandleOnMessageThread (this, cmd, params))->post();

        while (! threadBlocker.wait (20))
            if (threadShouldExit())
                return;]=])

qiro_patch(source
    [=[        void messageCallback() override
        {
            owner->handleCommandOnMessageThread (cmdToSend, paramsToSend);
        }

        Pimpl* owner = nullptr;]=]
    [=[        void messageCallback() override
        {
            if (*alive)
                owner->handleCommandOnMessageThread (cmdToSend, paramsToSend);
        }

        Pimpl* owner = nullptr;
        std::shared_ptr<bool> alive = owner->alive;]=])

qiro_patch(source
    [=[    void quit()
    {
        if (! webKitIsAvailable)
            return;
]=]
    [=[    void quit()
    {
        *alive = false;

        if (! webKitIsAvailable)
            return;
]=])

qiro_patch(source
    [=[    std::vector<pollfd> pfds;
};]=]
    [=[    std::vector<pollfd> pfds;
    // Message thread: false once the web view closes, for the messages still on their way.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};]=])

qiro_patch(source
    [[    JUCE_GENERATE_FUNCTION_WITH_DEFAULT (webkit_web_view_get_uri, juce_webkit_web_view_get_uri,
                                         (WebKitWebView*), const gchar*)
]]
    [[    JUCE_GENERATE_FUNCTION_WITH_DEFAULT (webkit_web_view_get_uri, juce_webkit_web_view_get_uri,
                                         (WebKitWebView*), const gchar*)

    // Variadic, which the generating macro cannot default: null until loaded, and only called
    // once the library has loaded.
    using webkit_website_data_manager_new = WebKitWebsiteDataManager* (*) (const gchar*, ...);
    webkit_website_data_manager_new juce_webkit_website_data_manager_new = nullptr;

    JUCE_GENERATE_FUNCTION_WITH_DEFAULT (webkit_website_data_manager_new_ephemeral, juce_webkit_website_data_manager_new_ephemeral,
                                         (), WebKitWebsiteDataManager*)

    JUCE_GENERATE_FUNCTION_WITH_DEFAULT (webkit_web_context_new_with_website_data_manager, juce_webkit_web_context_new_with_website_data_manager,
                                         (WebKitWebsiteDataManager*), WebKitWebContext*)

    JUCE_GENERATE_FUNCTION_WITH_DEFAULT (webkit_web_context_set_cache_model, juce_webkit_web_context_set_cache_model,
                                         (WebKitWebContext*, WebKitCacheModel), void)

    JUCE_GENERATE_FUNCTION_WITH_DEFAULT (webkit_web_view_new_with_context, juce_webkit_web_view_new_with_context,
                                         (WebKitWebContext*), GtkWidget*)

    JUCE_GENERATE_FUNCTION_WITH_DEFAULT (webkit_web_view_set_settings, juce_webkit_web_view_set_settings,
                                         (WebKitWebView*, WebKitSettings*), void)
]])

qiro_patch(source
    [[                            makeSymbolBinding (juce_webkit_web_view_get_uri,                                 "webkit_web_view_get_uri"));]]
    [[                            makeSymbolBinding (juce_webkit_web_view_get_uri,                                 "webkit_web_view_get_uri"),
                            makeSymbolBinding (juce_webkit_website_data_manager_new,            "webkit_website_data_manager_new"),
                            makeSymbolBinding (juce_webkit_website_data_manager_new_ephemeral,  "webkit_website_data_manager_new_ephemeral"),
                            makeSymbolBinding (juce_webkit_web_context_new_with_website_data_manager, "webkit_web_context_new_with_website_data_manager"),
                            makeSymbolBinding (juce_webkit_web_context_set_cache_model,         "webkit_web_context_set_cache_model"),
                            makeSymbolBinding (juce_webkit_web_view_new_with_context,           "webkit_web_view_new_with_context"),
                            makeSymbolBinding (juce_webkit_web_view_set_settings,               "webkit_web_view_set_settings"));]])

qiro_patch(source
    [[//==============================================================================
class GtkChildProcess : private CommandReceiver::Responder
{]]
    [[//==============================================================================
#ifdef JucePlugin_Manufacturer
 #define QIRO_WEB_DATA_MAKER JucePlugin_Manufacturer
#else
 #define QIRO_WEB_DATA_MAKER "JUCE"
#endif

// $XDG_DATA_HOME/MAKER/WebView/HOST, each level made only the user's; empty when that fails.
// One per host program, as two programs must not share WebKit's stores.
static String qiroPrivateWebDataFolder()
{
    String base = SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    if (! base.startsWithChar ('/'))
        base = File::getSpecialLocation (File::userHomeDirectory).getFullPathName() + "/.local/share";

    auto host = File::getSpecialLocation (File::hostApplicationPath).getFileNameWithoutExtension()
                    .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                    .substring (0, 40);
    File folder (base);

    if (! folder.createDirectory())
        return {};

    for (const auto& part : { String (QIRO_WEB_DATA_MAKER), String ("WebView"), host.isEmpty() ? String ("host") : host })
    {
        folder = folder.getChildFile (part);
        const auto path = folder.getFullPathName();
        struct stat info {};

        if ((mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            || lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode)
            || chmod (path.toRawUTF8(), 0700) != 0)
            return {};
    }

    return folder.getFullPathName();
}

// Without a private folder the page's data stays in memory and its stored choices are lost.
static GtkWidget* qiroNewPrivateWebView (WebKitSettings* settings)
{
    auto& webkit = *WebKitSymbols::getInstance();
    const auto folder = qiroPrivateWebDataFolder();
    auto* manager = folder.isEmpty()
                        ? webkit.juce_webkit_website_data_manager_new_ephemeral()
                        : webkit.juce_webkit_website_data_manager_new ("base-data-directory", (folder + "/data").toRawUTF8(),
                                                                       "base-cache-directory", (folder + "/cache").toRawUTF8(),
                                                                       nullptr);
    auto* context = webkit.juce_webkit_web_context_new_with_website_data_manager (manager);
    webkit.juce_webkit_web_context_set_cache_model (context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    auto* widget = webkit.juce_webkit_web_view_new_with_context (context);
    webkit.juce_webkit_web_view_set_settings ((WebKitWebView*) widget, settings);
    return widget;
}

//==============================================================================
class GtkChildProcess : private CommandReceiver::Responder
{]])

qiro_patch(source
    [[        auto* webviewWidget = WebKitSymbols::getInstance()->juce_webkit_web_view_new_with_settings (settings);]]
    [[        auto* webviewWidget = qiroNewPrivateWebView (settings);]])

qiro_patch_write(juce_gui_extra "native/juce_linux_X11_WebBrowserComponent.cpp" "${source}")

