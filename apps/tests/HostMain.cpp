#include "BundleLocation.h"
#include "Watchdog.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
// Under Xvfb without a window manager JUCE inside a plug-in can provoke X errors (BadAtom) that
// Xlib's default handler turns into an exit of the whole host. A host reports and carries on.
int reportXError(void*, void*)
{
    static bool reported = false;
    if (!reported)
        std::fputs("varn_vst3_host: ignoring X errors (first one reported only)\n", stderr);
    reported = true;
    return 0;
}

void installXErrorHandler()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0)
        return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (xlib == nullptr)
        return;
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler")))
        set(reportXError);
}
#else
void installXErrorHandler()
{}
#endif

// Below CTest's timeout for one case, so that a hang ends with the watchdog's message.
int watchdogSeconds()
{
    if (const char* env = std::getenv("VARN_HOST_WATCHDOG"))
        if (const int s = std::atoi(env); s > 0)
            return s;
    return 150;
}

void readBundleArgument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--bundle") == 0 && i + 1 < argc)
            varnhost::setBundleArgument(juce::String::fromUTF8(argv[i + 1]));
        else if (std::strncmp(argv[i], "--bundle=", 9) == 0)
            varnhost::setBundleArgument(juce::String::fromUTF8(argv[i] + 9));
    }
}
} // namespace

// Usage: varn_vst3_host [gtest options] [--bundle PATH]; without --bundle the bundle comes from
// VARN_VST3_BUNDLE. JUCE's hosting wants its message manager on the main thread.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    readBundleArgument(argc, argv);

    const varnhost::Watchdog watchdog(watchdogSeconds());
    juce::ScopedJuceInitialiser_GUI juce;
    installXErrorHandler();
    return RUN_ALL_TESTS();
}
