#include "HostedPlugin.h"

#include <gtest/gtest.h>

using varnhost::HostedPlugin;

// What a host lists after scanning the bundle, before it creates anything.
TEST(PluginDescription, ScanListsOneEffectWithTheProductIdentity)
{
    const auto& scan = varnhost::scanBundle();
    ASSERT_FALSE(scan.types.isEmpty()) << scan.problem;
    ASSERT_EQ(scan.types.size(), 1) << "the factory should offer exactly one audio module";

    const auto& d = *scan.types[0];
    EXPECT_EQ(d.pluginFormatName, "VST3");
    EXPECT_EQ(d.name, "Ambrel Denoise Varn");
    EXPECT_EQ(d.descriptiveName, "Ambrel Denoise Varn");
    EXPECT_EQ(d.manufacturerName, "Qiro Audios");
    EXPECT_EQ(d.version, "0.2.0");
    EXPECT_EQ(d.category, "Fx|Restoration");
    EXPECT_FALSE(d.isInstrument);
    EXPECT_EQ(d.numInputChannels, 2);
    EXPECT_EQ(d.numOutputChannels, 2);
    EXPECT_EQ(juce::File(d.fileOrIdentifier), scan.bundle);
}

TEST(PluginDescription, InstanceIsAnAudioEffectWithoutMidi)
{
    juce::String problem;
    auto plugin = HostedPlugin::load(problem);
    ASSERT_NE(plugin, nullptr) << problem;
    auto& p = plugin->processor();

    EXPECT_EQ(p.getName(), "Ambrel Denoise Varn");
    EXPECT_FALSE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_EQ(p.getPluginDescription().manufacturerName, "Qiro Audios");
    EXPECT_EQ(p.getPluginDescription().category, "Fx|Restoration");
    EXPECT_GE(p.getTailLengthSeconds(), 0.0);
}

// A host (and a validator) lists the factory programs by name: the one program must not show
// as a blank entry.
TEST(PluginDescription, ProgramListNamesTheOneFactoryProgram)
{
    juce::String problem;
    auto plugin = HostedPlugin::load(problem);
    ASSERT_NE(plugin, nullptr) << problem;

    EXPECT_EQ(plugin->programListNames(), juce::StringArray("Default"));
}
