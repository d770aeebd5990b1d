/*
 * Checks what ScreenData::report writes into a JUCE object: which properties, in which order, of
 * which type and with which values. The values given to show are part of each report, while the
 * band lists given to publish go out with the next report and then stay away until another
 * publish. Everything runs on one thread, so a report sees just what was handed over before it.
 */
#include "denoise/engine/ScreenData.h"

#include <gtest/gtest.h>

#include <vector>

namespace denoise
{

namespace
{

std::vector<juce::String> keysOf(juce::DynamicObject& o)
{
    // A DynamicObject keeps its properties in the order they were added, so this list also shows
    // the order in which report set them.
    std::vector<juce::String> keys;
    for (const auto& p : o.getProperties())
        keys.push_back(p.name.toString());
    return keys;
}

// Every band reads bin 0 alone (refDb 0): input and output -30 dB, noise -50 dB, gain 0 dB.
BandLevels distinctLevels()
{
    std::vector<int> bLo(BandMap::BANDS, 0), bHi(BandMap::BANDS, 0);
    std::vector<double> bFr(BandMap::BANDS, 0.0);
    BandLevels levels;
    const std::vector<double> psd { 1e-3 }, gain { 1.0 }, noise { 1e-5 };
    levels.compute(psd.data(), gain.data(), noise.data(), 1.0, false, { bLo.data(), bHi.data(), bFr.data(), 0.0 });
    return levels;
}

} // namespace

TEST(ScreenData, ReportsTheSnapshotInOrder)
{
    ScreenData screen;
    ScreenData::Shown s;
    s.reduction = 7.5f;
    s.learning = true;
    s.learnT = 1.25f;
    s.prof = true;
    s.autoFloor = false;
    s.size = 4096;
    screen.show(s);

    juce::DynamicObject record;
    // Set before the report, so the expected keys also show that report adds to a record and keeps
    // what is there.
    record.setProperty("type", "meter");
    screen.report(record);

    using Keys = std::vector<juce::String>;
    EXPECT_EQ(keysOf(record), (Keys { "type", "reduction", "learning", "learnT", "prof", "auto", "size" }));
    EXPECT_DOUBLE_EQ(static_cast<double>(record.getProperty("reduction")), 7.5);
    // The stored type is checked apart from the value, because the cast in the next check would
    // also turn a number into a bool.
    EXPECT_TRUE(record.getProperty("learning").isBool());
    EXPECT_TRUE(static_cast<bool>(record.getProperty("learning")));
    EXPECT_DOUBLE_EQ(static_cast<double>(record.getProperty("learnT")), 1.25);
    EXPECT_TRUE(static_cast<bool>(record.getProperty("prof")));
    EXPECT_FALSE(static_cast<bool>(record.getProperty("auto")));
    EXPECT_TRUE(record.getProperty("size").isInt());
    EXPECT_EQ(static_cast<int>(record.getProperty("size")), 4096);
}

TEST(ScreenData, BandListsAppearOnceForEachPublishedSet)
{
    ScreenData screen;
    const auto levels = distinctLevels();
    screen.publish(levels);

    juce::DynamicObject first;
    screen.report(first);
    using Keys = std::vector<juce::String>;
    EXPECT_EQ(keysOf(first), (Keys { "reduction", "learning", "learnT", "prof", "auto", "size",
                                     "sIn", "sOut", "sNoise", "sGain" }));
    const char* keys[] = { "sIn", "sOut", "sNoise", "sGain" };
    // The order of keys has to match the BandLevels::List values, since l picks both the key and
    // the list it is compared with.
    for (int l = 0; l < BandLevels::LISTS; ++l)
    {
        const auto* list = first.getProperty(keys[l]).getArray();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->size(), BandMap::BANDS);
        for (int b = 0; b < BandMap::BANDS; ++b)
            EXPECT_EQ(static_cast<float>(static_cast<double>(list->getReference(b))),
                      levels.level(static_cast<BandLevels::List>(l), b));
    }
    EXPECT_NEAR(static_cast<double>(first.getProperty("sIn")[0]), -30.0, 1e-4);
    EXPECT_NEAR(static_cast<double>(first.getProperty("sNoise")[0]), -50.0, 1e-4);

    juce::DynamicObject second;
    screen.report(second);
    EXPECT_FALSE(second.hasProperty("sIn"));
    EXPECT_FALSE(second.hasProperty("sGain"));

    // Two sets with no report between them must still leave lists for the next report.
    screen.publish(levels);
    screen.publish(levels);
    juce::DynamicObject third;
    screen.report(third);
    EXPECT_TRUE(third.hasProperty("sOut"));
}

} // namespace denoise
