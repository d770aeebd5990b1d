/*
 * Checks the path from a parameter's description to a live JUCE parameter. The spec helpers fill
 * in a ParamSpec, its effective style picks the curve that makeRange builds, and valueToText and
 * textToValue turn values into text and back. normaliseText is tested on its own, and the last
 * test puts specs through makeParameterLayout and reads the resulting parameters from a stub
 * processor.
 */
#include "Shared/vst3/QiroShell/ParameterLayout.h"
#include "tests/support/StubProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using qiro::ParamKind;
using qiro::ParamStyle;

namespace
{
// Only the limits vary; the default stays at 12 even where a test's range would call for another.
qiro::ParamSpec levelSpec(float min, float max)
{
    return qiro::floatSpec("reduction", "Reduction", min, max, 12.0f, "dB", ParamStyle::Level);
}

// Each byte as one character, the way single-byte text arrives.
juce::String bytesAsChars(const char* bytes)
{
    juce::String s;
    // The cast to unsigned char keeps bytes from 0x80 up in 128 to 255; a signed char would turn
    // them into negative numbers and so into other characters.
    for (; *bytes != 0; ++bytes)
        s += juce::String::charToString((juce::juce_wchar)(unsigned char) *bytes);
    return s;
}
} // namespace

TEST(ParamSpec, HelpersFillKindRangeAndDefaults)
{
    const auto f = qiro::floatSpec("gain", "Gain", -6.0f, 6.0f, 1.0f, "dB");
    EXPECT_EQ(f.kind, ParamKind::Float);
    EXPECT_EQ(f.style, ParamStyle::Auto);
    EXPECT_TRUE(f.choices.isEmpty());

    // The values of a choice are indices, so three choices run from 0 to 2, and the default of 1
    // is Balanced.
    const auto c = qiro::choiceSpec("q", "Quality", { "Fast", "Balanced", "Fine" }, 1);
    EXPECT_EQ(c.kind, ParamKind::Choice);
    EXPECT_EQ(c.min, 0.0f);
    EXPECT_EQ(c.max, 2.0f);
    EXPECT_EQ(c.def, 1.0f);
    EXPECT_TRUE(c.unit.isEmpty());

    // A single choice still spans 0..1.
    EXPECT_EQ(qiro::choiceSpec("one", "One", { "Only" }, 0).max, 1.0f);

    const auto b = qiro::boolSpec("bypass", "Bypass");
    EXPECT_EQ(b.kind, ParamKind::Bool);
    EXPECT_EQ(b.min, 0.0f);
    EXPECT_EQ(b.max, 1.0f);
    EXPECT_EQ(b.def, 0.0f);
}

// The style actually used: an explicit style wins over the unit, Auto goes by the unit, and a
// range that cannot carry the style falls back to Plain.
TEST(ParamSpec, EffectiveStyle)
{
    struct Case
    {
        const char* unit;
        ParamStyle style;
        float min, max;
        ParamStyle expected;
    };
    // Units are matched without regard to case or outer spaces. A frequency needs a minimum above
    // zero even when its style is explicit, whereas a time may start at zero.
    const Case cases[] = {
        { " Hz ", ParamStyle::Auto, 20.0f, 20000.0f, ParamStyle::Frequency },
        { "kHz", ParamStyle::Auto, 1.0f, 20.0f, ParamStyle::Frequency },
        { "Hz", ParamStyle::Auto, 0.0f, 20000.0f, ParamStyle::Plain }, // log axis needs min > 0
        { "Hz", ParamStyle::Frequency, -5.0f, 10.0f, ParamStyle::Plain },
        { "ms", ParamStyle::Auto, 0.0f, 500.0f, ParamStyle::Time },
        { "S", ParamStyle::Auto, 0.1f, 5.0f, ParamStyle::Time },
        { "sec", ParamStyle::Auto, 0.1f, 5.0f, ParamStyle::Time },
        { "dB", ParamStyle::Auto, -24.0f, 24.0f, ParamStyle::Level },
        { "%", ParamStyle::Auto, 0.0f, 100.0f, ParamStyle::Plain },
        { "%", ParamStyle::Time, 0.0f, 100.0f, ParamStyle::Time },  // explicit style wins
        { "dB", ParamStyle::Level, 5.0f, 5.0f, ParamStyle::Plain }, // empty range
        { "dB", ParamStyle::Level, 5.0f, 1.0f, ParamStyle::Plain }, // inverted range
    };
    for (const auto& c : cases)
    {
        const auto spec = qiro::floatSpec("x", "X", c.min, c.max, c.min, c.unit, c.style);
        EXPECT_EQ(spec.effectiveStyle(), c.expected) << c.unit << " " << c.min << ".." << c.max;
    }

    EXPECT_EQ(qiro::boolSpec("b", "B").effectiveStyle(), ParamStyle::Plain);
    // A style set by hand on a choice has no effect either; only float parameters have one.
    auto choice = qiro::choiceSpec("c", "C", { "a", "b" }, 0);
    choice.style = ParamStyle::Level;
    EXPECT_EQ(choice.effectiveStyle(), ParamStyle::Plain);
}

TEST(ParameterText, ValueToTextUsesDecimalsByMagnitude)
{
    // Wide enough to hold every value in the table.
    const auto spec = levelSpec(-1000.0f, 1000.0f);
    // clang-format off
    const std::pair<float, const char*> cases[] = {
        { 12.0f, "12.0" },  { 4.0f, "4.00" },    { 0.0f, "0.00" },   { 40.0f, "40.0" },
        { -12.0f, "-12.0" }, { 18.0f, "18.0" },  { 120.0f, "120" },  { 100.0f, "100" },
        { 9.994f, "9.99" },  { -0.5f, "-0.50" }, { 10.0f, "10.0" },  { 99.94f, "99.9" },
        { 122.5f, "122" },   { 123.5f, "124" },  { -500.0f, "-500" },
    };
    // clang-format on
    for (const auto& [value, text] : cases)
        EXPECT_EQ(qiro::valueToText(spec, value), juce::String(text)) << value;
}

TEST(ParameterText, TextToValueReadsNumberAndSuffix)
{
    const auto level = levelSpec(0.0f, 40.0f);
    // The same unit with two upper limits: 2 sec is 2000 ms, which fits the first and is limited
    // to 500 by the second.
    const auto ms = qiro::floatSpec("t", "Time", 0.0f, 100000.0f, 0.0f, "ms");
    const auto ms500 = qiro::floatSpec("t", "Time", 0.0f, 500.0f, 0.0f, "ms");
    const auto seconds = qiro::floatSpec("t", "Time", 0.0f, 10.0f, 0.0f, " s ");
    const auto wide = qiro::floatSpec("w", "Wide", -1.0e6f, 1.0e6f, 0.0f, "Hz");

    struct Case
    {
        // A reference, so the specs above have to outlive the table.
        const qiro::ParamSpec& spec;
        const char* text;
        float expected;
    };
    // A suffix is converted to the parameter's own unit before the limits apply: 0.25 s is 250 in
    // ms, and 250 ms is 0.25 in seconds. Text without a readable finite number gives 0, which lies
    // within each range used here.
    const Case cases[] = {
        { level, "6 dB", 6.0f },
        { level, "  6dB ", 6.0f },
        { level, "1k", 40.0f }, // 1000, limited
        { level, "-3", 0.0f },  // limited
        { level, "abc", 0.0f },
        { level, "", 0.0f },
        { level, "nan", 0.0f },
        { level, "inf", 0.0f },
        { level, "+12.5", 12.5f },
        { level, ".5", 0.5f },
        { ms, "0.25 s", 250.0f },
        { ms, "2 sec", 2000.0f },
        { ms500, "2 sec", 500.0f },
        { ms, "120", 120.0f },
        { ms, "120 ms", 120.0f },
        { seconds, "250 ms", 0.25f },
        { seconds, "2 s", 2.0f },
        { wide, "1.5 kHz", 1500.0f },
        { wide, "-2k", -2000.0f },
        { wide, "1e3", 1000.0f },
        { wide, "1e4294967297", 0.0f }, // overflows the framework's reader, to 1e1 if it wraps
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(qiro::textToValue(c.spec, c.text), c.expected) << c.text;
}

// A logarithm has no value at zero, so this range falls back to a straight line: halfway is 10000,
// and 5000 sits at a quarter.
TEST(ParameterRange, FrequencyWithZeroMinimumIsLinear)
{
    const auto spec = qiro::floatSpec("f", "Freq", 0.0f, 20000.0f, 1000.0f, "Hz");
    const auto range = qiro::makeRange(spec);
    EXPECT_FLOAT_EQ(range.convertFrom0to1(0.5f), 10000.0f);
    EXPECT_FLOAT_EQ(range.convertTo0to1(5000.0f), 0.25f);
}

TEST(ParameterRange, FrequencyMapsLogarithmically)
{
    const auto spec = qiro::floatSpec("f", "Freq", 20.0f, 20000.0f, 1000.0f, "Hz");
    const auto range = qiro::makeRange(spec);
    const float mid = range.convertFrom0to1(0.5f);
    // Halfway on a logarithmic scale is the geometric mean: the square root of 20 times 20000 is
    // about 632.46.
    EXPECT_NEAR(mid, 632.46f, 0.01f);
    EXPECT_NEAR(range.convertTo0to1(mid), 0.5f, 1.0e-5f);
    EXPECT_FLOAT_EQ(range.convertFrom0to1(0.0f), 20.0f);
    EXPECT_FLOAT_EQ(range.convertFrom0to1(1.0f), 20000.0f);
    // Input outside the range is limited in both directions, so 1.5 gives the maximum and 1 Hz
    // gives position 0.
    EXPECT_FLOAT_EQ(range.convertFrom0to1(1.5f), 20000.0f);
    EXPECT_FLOAT_EQ(range.convertTo0to1(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(range.snapToLegalValue(30000.0f), 20000.0f);
}

TEST(ParameterRange, TimeFromZeroMapsBySquare)
{
    const auto release = qiro::floatSpec("release", "RELEASE", 0.0f, 500.0f, 120.0f, "ms", ParamStyle::Time);
    const auto range = qiro::makeRange(release);
    // The position is squared and scaled by the maximum: 0.5 squared times 500 is 125. The way
    // back takes the root, so 120 sits at the square root of 0.24, about 0.4899.
    EXPECT_FLOAT_EQ(range.convertFrom0to1(0.5f), 125.0f);
    EXPECT_NEAR(range.convertTo0to1(120.0f), 0.4899f, 1.0e-4f);
    EXPECT_FLOAT_EQ(range.convertTo0to1(-10.0f), 0.0f);
    EXPECT_FLOAT_EQ(range.convertFrom0to1(-1.0f), 0.0f);
}

TEST(ParameterRange, TimeAboveZeroMapsLogarithmically)
{
    const auto spec = qiro::floatSpec("t", "Time", 1.0f, 100.0f, 10.0f, "ms");
    const auto range = qiro::makeRange(spec);
    // With a minimum above zero a time takes the logarithmic curve instead: the square root of 1
    // times 100 is 10.
    EXPECT_NEAR(range.convertFrom0to1(0.5f), 10.0f, 1.0e-4f);
    EXPECT_NEAR(range.convertTo0to1(10.0f), 0.5f, 1.0e-6f);
}

// Minimum and maximum are equal, so working out a position would divide by zero; position 0 and
// the single value 3 are given instead.
TEST(ParameterRange, DegenerateRangeStaysFinite)
{
    const auto spec = qiro::floatSpec("d", "D", 3.0f, 3.0f, 3.0f, "dB");
    const auto range = qiro::makeRange(spec);
    EXPECT_EQ(range.convertTo0to1(3.0f), 0.0f);
    EXPECT_EQ(range.convertFrom0to1(0.7f), 3.0f);
}

TEST(NormaliseText, DecodesUtf8ReadAsBytesOnly)
{
    const auto utf8 = juce::String::fromUTF8("\xc3\xa9t\xc3\xa9"); // "été"
    const auto misread = bytesAsChars("\xc3\xa9t\xc3\xa9");
    // Makes sure the two strings differ to begin with, or the next check would prove nothing.
    ASSERT_NE(misread, utf8);

    EXPECT_EQ(qiro::normaliseText(misread), utf8);
    EXPECT_EQ(qiro::normaliseText("Reduction"), juce::String("Reduction"));
    EXPECT_EQ(qiro::normaliseText(utf8), utf8); // already decoded: all below 256 but not valid UTF-8 bytes
    // This character lies above 255, so it cannot be a misread byte and the text is left alone.
    EXPECT_EQ(qiro::normaliseText(juce::String::fromUTF8("\xe2\x82\xac")), juce::String::fromUTF8("\xe2\x82\xac"));

    const auto latin1 = bytesAsChars("caf\xe9"); // not UTF-8 as bytes
    EXPECT_EQ(qiro::normaliseText(latin1), latin1);
    EXPECT_EQ(qiro::normaliseText({}), juce::String());
}

TEST(ParameterLayout, OneParameterPerSpecInOrder)
{
    qiro::PluginDescriptor d;
    d.params = { qiro::floatSpec("reduction", "Reduction", 0.0f, 40.0f, 12.0f, "dB", ParamStyle::Level),
                 qiro::choiceSpec("quality", "Quality", { "Fast", "Balanced", "Fine" }, 2),
                 qiro::boolSpec("bypass", "Bypass") };
    // Bool specs start out off; turning this one on shows that the default reaches the parameter.
    d.params[2].def = 1.0f;

    // Declared before the tree, which refers to it and hands it the parameters, so it also
    // outlives the tree.
    qiro::test::StubProcessor owner;
    juce::AudioProcessorValueTreeState tree(owner, nullptr, "T", qiro::makeParameterLayout(d));

    const auto& params = owner.getParameters();
    // Stops the test if one is missing, as the casts below index the list.
    ASSERT_EQ(params.size(), 3);

    auto* reduction = dynamic_cast<juce::AudioParameterFloat*>(params[0]);
    ASSERT_NE(reduction, nullptr);
    EXPECT_EQ(reduction->paramID, juce::String("reduction"));
    EXPECT_EQ(reduction->getVersionHint(), 1);
    EXPECT_EQ(reduction->getName(100), juce::String("Reduction"));
    EXPECT_EQ(reduction->getLabel(), juce::String("dB"));
    EXPECT_FLOAT_EQ(reduction->get(), 12.0f);
    EXPECT_EQ(reduction->getCurrentValueAsText(), juce::String("12.0"));
    // Called through the base class because JUCE keeps the override private in
    // AudioParameterFloat. It returns a position from 0 to 1, here 6 of 40 or 0.15, which
    // convertFrom0to1 turns back into 6.
    EXPECT_FLOAT_EQ(reduction->convertFrom0to1(static_cast<juce::AudioProcessorParameter*>(reduction)->getValueForText("6 dB")), 6.0f);

    auto* quality = dynamic_cast<juce::AudioParameterChoice*>(params[1]);
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(quality->getIndex(), 2);
    EXPECT_EQ(quality->choices, juce::StringArray({ "Fast", "Balanced", "Fine" }));

    auto* bypass = dynamic_cast<juce::AudioParameterBool*>(params[2]);
    ASSERT_NE(bypass, nullptr);
    EXPECT_TRUE(bypass->get());
}
