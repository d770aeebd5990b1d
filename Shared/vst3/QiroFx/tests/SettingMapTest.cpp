/*
 * Checks how a map turns a short list of host values into a full list of settings. The defaults
 * are laid down first, then the rules run over them in the order they were added, each taking one
 * host value. The tests start from the same ten defaults, change only their own map and compare
 * the output slots.
 */
#include "Shared/vst3/QiroFx/SettingMap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qiro
{
namespace
{

SettingMap tenWithDefaults()
{
    SettingMap map;
    map.defaults = { 0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 1.0f, 1.0f, 9.5f };
    return map;
}

TEST(SettingMap, RulesCopyHostValuesOverTheDefaults)
{
    SettingMap map = tenWithDefaults();
    map.add(0, 0).add(1, 1).add(2, 9);
    const float params[3] = { -12.0f, -40.0f, 0.0f };
    float out[10];
    map.apply(params, out);

    const float expected[10] = { -12.0f, -40.0f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 1.0f, 1.0f, 0.0f };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(SettingMap, LaterRuleWinsOnTheSameTarget)
{
    SettingMap map = tenWithDefaults();
    map.add(0, 4).add(1, 4);
    const float params[2] = { 7.0f, 8.0f };
    float out[10];
    map.apply(params, out);
    EXPECT_EQ(out[4], 8.0f);
    EXPECT_EQ(out[3], 3.5f);
}

TEST(SettingMap, ApplyStartsFromTheDefaultsEveryTime)
{
    SettingMap map = tenWithDefaults();
    // At 1 this rule stores 10 in slot 2; at 0 it writes nothing, so only a fresh copy of the
    // defaults brings back 2.5.
    map.rules.push_back({ 0, [](float v, float* s) {
                             if (v > 0.5f)
                                 s[2] = std::pow(10.0f, v);
                         } });
    float out[10];
    const float on[1] = { 1.0f }, off[1] = { 0.0f };
    map.apply(on, out);
    EXPECT_FLOAT_EQ(out[2], 10.0f);
    map.apply(off, out);
    EXPECT_EQ(out[2], 2.5f);
}

TEST(SettingMap, CopiesWorkOnTheirOwn)
{
    SettingMap original = tenWithDefaults();
    original.add(0, 3);
    SettingMap copy = original;
    // Shared storage would show in the copy's slot 5 as -1 or 42 instead of 5.5.
    original.defaults[5] = -1.0f;
    original.add(0, 5);

    const float params[1] = { 42.0f };
    float out[10];
    copy.apply(params, out);
    EXPECT_EQ(out[3], 42.0f);
    EXPECT_EQ(out[5], 5.5f);

    SettingMap moved = std::move(copy);
    moved.apply(params, out);
    EXPECT_EQ(out[3], 42.0f);
}

TEST(SettingMap, BadIndicesAndMissingValuesAreIgnored)
{
    SettingMap map = tenWithDefaults();
    map.add(0, -1).add(-3, 2).add(0, 1);
    map.rules.push_back({ 0, nullptr });
    // Four rules were offered and three are kept, the one without a function among them, so apply
    // has to skip unusable rules itself.
    EXPECT_EQ(map.rules.size(), 3u);

    const float params[1] = { 11.0f };
    float out[10];
    map.apply(params, out);
    EXPECT_EQ(out[1], 11.0f);
    EXPECT_EQ(out[2], 2.5f);

    // Without host values the rules have nothing to read, and slot 1 falls back from 11 to its
    // default.
    map.apply(nullptr, out);
    EXPECT_EQ(out[1], 1.5f);
    map.apply(params, nullptr);
}

} // namespace
} // namespace qiro
