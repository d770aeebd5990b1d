// The factory programs as an LV2 host meets them: presets in the description, which lilv loads
// and applies to the host's control ports, from which the plug-in's parameters follow.

#include "Lv2Plugin.h"
#include "StateText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>

using namespace varnlv2;

namespace
{
std::unique_ptr<Lv2Plugin> load(const char* uriVariable)
{
    const char* uri = std::getenv(uriVariable);
    if (uri == nullptr || *uri == '\0')
        return nullptr;
    std::string problem;
    auto plugin = Lv2Plugin::load(uri, 48000.0, 512, problem);
    EXPECT_NE(plugin, nullptr) << problem;
    return plugin;
}

void runBlock(Lv2Plugin& plugin)
{
    std::vector<float> silence(64, 0.0f), out[2] = { silence, silence };
    const float* in[2] = { silence.data(), silence.data() };
    float* outs[2] = { out[0].data(), out[1].data() };
    plugin.run(in, outs, 64);
}

// The parameter values in the plug-in's saved state, by id.
std::map<std::string, float> savedParameters(Lv2Plugin& plugin)
{
    Lv2Plugin::State state;
    std::string block;
    EXPECT_TRUE(plugin.save(state));
    EXPECT_TRUE(!state.empty() && blockOfStateText(state.begin()->second, block));
    std::map<std::string, float> values;
    const std::regex param("<PARAM id=\"([^\"]+)\" value=\"([^\"]+)\"");
    for (std::sregex_iterator it(block.begin(), block.end(), param), end; it != end; ++it)
        values[(*it)[1]] = std::stof((*it)[2]);
    return values;
}
} // namespace

// One program is the plug-in itself, not a preset to list.
TEST(Lv2Presets, APluginWithOneProgramListsNone)
{
    auto plugin = load("VARN_LV2_URI");
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->presetLabels().empty());
}

// Every preset sets every parameter's port to a float, and the parameters take the ports' values
// at the next block. QIRO_LV2_PRESETS_URI names a plug-in with factory programs.
TEST(Lv2Presets, EachPresetSetsThePortsAndTheParametersFollow)
{
    auto plugin = load("QIRO_LV2_PRESETS_URI");
    if (plugin == nullptr)
        GTEST_SKIP() << "QIRO_LV2_PRESETS_URI names no plug-in with presets";
    const auto labels = plugin->presetLabels();
    ASSERT_GT(labels.size(), 1u);
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size()) << "labels repeat";

    std::map<std::string, float> previous;
    for (const auto& label : labels)
    {
        SCOPED_TRACE(label);
        ASSERT_TRUE(plugin->applyPreset(label));
        runBlock(*plugin);
        const auto saved = savedParameters(*plugin);
        ASSERT_FALSE(saved.empty());
        for (const auto& [id, value] : saved)
        {
            EXPECT_TRUE(std::isfinite(plugin->control(id))) << id << ": the preset set no port";
            EXPECT_NEAR(value, plugin->control(id), 1e-3f) << id;
        }
        EXPECT_NE(saved, previous) << "the preset changed nothing";
        previous = saved;
    }
}
