// The plug-in's LV2 UI closed by a host that has not called its idle function since the page
// began to load: the web view's messages wait unhandled, and closing must not wait for them.

#include "Lv2Plugin.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <cstdlib>

using varnlv2::Lv2Plugin;

TEST(Lv2UiOnADisplay, ClosesWhileThePageLoadsWithoutIdleCalls)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no display: run under Xvfb";
    // Without a window manager JUCE's windows raise X errors that Xlib's own handler would end
    // the host for; a host keeps going.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 560, 0, 0, 0);
    XMapWindow(display, parent);
    XFlush(display);

    std::string problem;
    auto plugin = Lv2Plugin::load(std::getenv("VARN_LV2_URI"), 48000.0, 512, problem);
    ASSERT_NE(plugin, nullptr) << problem;
    // Two idle calls start the page; then the host is busy elsewhere while it loads.
    for (const int waitMs : { 1500, 300 })
        EXPECT_TRUE(plugin->openAndCloseUi(parent, 2, waitMs));

    std::vector<float> silence(512, 0.0f), out(512);
    const float* in[2] = { silence.data(), silence.data() };
    float* outs[2] = { out.data(), out.data() };
    plugin->run(in, outs, 512);
    EXPECT_EQ(plugin->latency(), 2048);
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}
