// The plug-in's LV2 UI in a host on a machine without a display (a render server, a remote
// session): the host may still ask for it, and must not be taken down.

#include "Lv2Plugin.h"

#include <gtest/gtest.h>

#include <cstdlib>

using varnlv2::Lv2Plugin;

TEST(Lv2Ui, WithoutADisplayTheHostCarriesOn)
{
    unsetenv("DISPLAY");
    std::string problem;
    auto plugin = Lv2Plugin::load(std::getenv("VARN_LV2_URI"), 48000.0, 512, problem);
    ASSERT_NE(plugin, nullptr) << problem;

    // Opening may succeed (the editor leaves its web view out) or be refused; either way the
    // instance must go on processing and saving.
    plugin->openAndCloseUi(1, 10);

    std::vector<float> silence(512, 0.0f), out(512);
    const float* in[2] = { silence.data(), silence.data() };
    float* outs[2] = { out.data(), out.data() };
    plugin->run(in, outs, 512);
    EXPECT_EQ(plugin->latency(), 2048);
    Lv2Plugin::State state;
    EXPECT_TRUE(plugin->save(state));
}
