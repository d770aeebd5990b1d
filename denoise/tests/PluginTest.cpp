/*
 * Pins the product's own setup: the ten engine settings, the three parameters the host sees, the
 * map between them and the processor built on them. Data runs from engineSettings() into
 * qiro::describe(), which picks three settings and gives them their host names, and from the
 * host's values through editionMap() to ten engine values. A ShellProcessor made without an
 * argument uses this product's descriptor. The expected tables follow the engine's or the host's
 * order, so moving a setting means moving its row.
 */
#include "denoise/Plugin.h"
#include "Shared/vst3/QiroShell/ParameterLayout.h"
#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <gtest/gtest.h>

using qiro::ParamKind;
using qiro::ParamStyle;

namespace
{
// host must point to at least three values, since the map's rules read sources 0 to 2.
std::vector<float> engineValues(const float* host)
{
    const auto map = denoise::editionMap();
    std::vector<float> out(map.defaults.size());
    map.apply(host, out.data());
    return out;
}

// Text goes to a 0..1 position and back to plain units, so what comes out has been through the
// range and its limits.
float plainFromText(juce::AudioProcessorParameter& p, const char* text)
{
    auto& ranged = dynamic_cast<juce::RangedAudioParameter&>(p);
    return ranged.convertFrom0to1(p.getValueForText(text));
}

juce::String textAt(juce::AudioProcessorParameter& p, float plain)
{
    auto& ranged = dynamic_cast<juce::RangedAudioParameter&>(p);
    return p.getText(ranged.convertTo0to1(plain), 0);
}
} // namespace

// Rows are matched by position, and the engine's value arrays use the same order; changing it
// would feed values to other settings.
TEST(EngineSettings, TenSettingsInEngineOrder)
{
    struct Row
    {
        const char* id;
        const char* name;
        ParamKind kind;
        const char* unit;
        float min, max, def;
        ParamStyle style;
        juce::StringArray choices;
    };
    const Row rows[] = {
        { "reduction", "REDUCTION", ParamKind::Float, "dB", 0, 40, 12, ParamStyle::Level, {} },
        { "threshold", "THRESHOLD", ParamKind::Float, "dB", -12, 18, 4, ParamStyle::Level, {} },
        { "smoothing", "SMOOTHING", ParamKind::Float, "%", 0, 100, 50, ParamStyle::Plain, {} },
        { "release", "RELEASE", ParamKind::Float, "ms", 0, 500, 120, ParamStyle::Time, {} },
        { "tilt", "TILT", ParamKind::Float, "%", -100, 100, 0, ParamStyle::Plain, {} },
        { "mix", "MIX", ParamKind::Float, "%", 0, 100, 100, ParamStyle::Plain, {} },
        { "out", "OUTPUT", ParamKind::Float, "dB", -24, 24, 0, ParamStyle::Level, {} },
        { "mode", "Noise", ParamKind::Choice, "", 0, 1, 0, ParamStyle::Auto, { "Learned", "Adaptive" } },
        { "quality", "Quality", ParamKind::Choice, "", 0, 2, 1, ParamStyle::Auto, { "Fast", "Balanced", "Fine" } },
        { "bypass", "Bypass", ParamKind::Bool, "", 0, 1, 0, ParamStyle::Auto, {} },
    };

    const auto settings = denoise::engineSettings();
    ASSERT_EQ(settings.size(), (size_t) denoise::NUM_SETTINGS);
    for (size_t i = 0; i < settings.size(); ++i)
    {
        const auto& s = settings[i];
        const auto& r = rows[i];
        EXPECT_EQ(s.id, juce::String(r.id)) << i;
        EXPECT_EQ(s.name, juce::String(r.name)) << i;
        EXPECT_EQ(s.kind, r.kind) << i;
        EXPECT_EQ(s.unit, juce::String(r.unit)) << i;
        EXPECT_EQ(s.min, r.min) << i;
        EXPECT_EQ(s.max, r.max) << i;
        EXPECT_EQ(s.def, r.def) << i;
        EXPECT_EQ(s.style, r.style) << i;
        EXPECT_EQ(s.choices, r.choices) << i;
    }
    EXPECT_EQ(settings[denoise::RELEASE].effectiveStyle(), ParamStyle::Time);
}

TEST(EngineSettings, ReleaseMapsBySquare)
{
    // The knob position is squared: 0.5 * 0.5 * 500 = 125 ms. Going back, 120 / 500 = 0.24, and
    // its square root is about 0.4899.
    const auto range = qiro::makeRange(denoise::engineSettings()[denoise::RELEASE]);
    EXPECT_FLOAT_EQ(range.convertFrom0to1(0.5f), 125.0f);
    EXPECT_NEAR(range.convertTo0to1(120.0f), 0.4899f, 1.0e-4f);
}

TEST(Describe, ThreeHostParametersCopiedFromSettings)
{
    const auto d = qiro::describe();
    EXPECT_EQ(d.designWidth, 900);
    EXPECT_EQ(d.designHeight, 560);
    EXPECT_EQ(d.bypassId, juce::String("bypass"));
    EXPECT_TRUE(d.engineBypass);
    EXPECT_FALSE(d.sideChain);
    EXPECT_FALSE(d.midiInput);
    EXPECT_FALSE(d.instrument);
    EXPECT_FALSE(d.midiEffect);
    EXPECT_TRUE((bool) d.createEngine);

    // Each host parameter takes its setting's id, kind, range, default, unit and style; the name
    // is its own. So the setting THRESHOLD reaches the host as Sensitivity under the id threshold.
    const auto settings = denoise::engineSettings();
    const std::pair<const char*, int> expected[] = { { "Reduction", denoise::REDUCTION },
                                                     { "Sensitivity", denoise::THRESHOLD },
                                                     { "Bypass", denoise::BYPASS } };
    ASSERT_EQ(d.params.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& p = d.params[i];
        const auto& s = settings[(size_t) expected[i].second];
        EXPECT_EQ(p.name, juce::String(expected[i].first));
        EXPECT_EQ(p.id, s.id);
        EXPECT_EQ(p.kind, s.kind);
        EXPECT_EQ(p.min, s.min);
        EXPECT_EQ(p.max, s.max);
        EXPECT_EQ(p.def, s.def);
        EXPECT_EQ(p.unit, s.unit);
        EXPECT_EQ(p.style, s.style);
    }
}

TEST(HostParameters, IdsNamesDefaultsAndLabels)
{
    qiro::ShellProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ(params.size(), 3);

    struct Row
    {
        const char* id;
        const char* name;
        float def;
        const char* label;
    };
    const Row rows[] = { { "reduction", "Reduction", 12.0f, "dB" },
                         { "threshold", "Sensitivity", 4.0f, "dB" },
                         { "bypass", "Bypass", 0.0f, "" } };
    for (int i = 0; i < 3; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->paramID, juce::String(rows[i].id));
        EXPECT_EQ(p->getName(100), juce::String(rows[i].name));
        // Two readings of the default: the one a host resets to, and the live value a new
        // processor starts with.
        EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getDefaultValue()), rows[i].def);
        EXPECT_FLOAT_EQ(processor.parameterTree.getRawParameterValue(rows[i].id)->load(), rows[i].def);
    }
    // The switch's label is the framework's own; only the Float parameters carry a unit.
    EXPECT_EQ(params[0]->getLabel(), juce::String("dB"));
    EXPECT_EQ(params[1]->getLabel(), juce::String("dB"));
    EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(params[2]), nullptr);
    EXPECT_EQ(processor.getBypassParameter(), params[2]);
}

TEST(HostParameters, TextForms)
{
    qiro::ShellProcessor processor;
    auto& reduction = *processor.getParameters()[0];
    auto& sensitivity = *processor.getParameters()[1];

    EXPECT_EQ(textAt(reduction, 12.0f), juce::String("12.0"));
    EXPECT_EQ(textAt(reduction, 4.0f), juce::String("4.00"));
    EXPECT_EQ(textAt(reduction, 0.0f), juce::String("0.00"));
    EXPECT_EQ(textAt(reduction, 40.0f), juce::String("40.0"));
    EXPECT_EQ(textAt(sensitivity, -12.0f), juce::String("-12.0"));
    EXPECT_EQ(textAt(sensitivity, 18.0f), juce::String("18.0"));

    // Typed units are allowed, and results are held to the range: 1k goes past 40 and stops there,
    // -3 stops at 0. Text without a number counts as 0. Sensitivity reaches down to -12, so there
    // the same -3 stays.
    EXPECT_NEAR(plainFromText(reduction, "6 dB"), 6.0f, 1.0e-5f);
    EXPECT_FLOAT_EQ(plainFromText(reduction, "1k"), 40.0f);
    EXPECT_FLOAT_EQ(plainFromText(reduction, "-3"), 0.0f);
    EXPECT_FLOAT_EQ(plainFromText(reduction, "abc"), 0.0f);
    EXPECT_NEAR(plainFromText(sensitivity, "-3"), -3.0f, 1.0e-5f);
}

TEST(EditionMap, DefaultsRunAdaptiveAtBalancedQuality)
{
    // Host order: reduction, sensitivity, bypass. The seven settings between the second and the
    // last come from the map's defaults, with mode at 1 (Adaptive) and quality at 1 (Balanced).
    const float host[] = { 12.0f, 4.0f, 0.0f };
    EXPECT_EQ(engineValues(host), (std::vector<float> { 12, 4, 50, 120, 0, 100, 0, 1, 1, 0 }));
}

TEST(EditionMap, HostValuesReachTheirSettings)
{
    // Both numbers are range ends and bypass is on, so all three differ from the defaults; the
    // middle seven must stay as they were.
    const float host[] = { 40.0f, -12.0f, 1.0f };
    EXPECT_EQ(engineValues(host), (std::vector<float> { 40, -12, 50, 120, 0, 100, 0, 1, 1, 1 }));
}

TEST(EditionMap, RulesInHostOrder)
{
    const auto map = denoise::editionMap();
    ASSERT_EQ(map.rules.size(), 3u);
    // source is an index into the host's values; the two tests above show which setting each one
    // reaches.
    EXPECT_EQ(map.rules[0].source, 0);
    EXPECT_EQ(map.rules[1].source, 1);
    EXPECT_EQ(map.rules[2].source, 2);
}

TEST(ProductProcessor, NameBusesAndEngine)
{
    qiro::ShellProcessor processor;
    EXPECT_EQ(processor.getName(), juce::String("Ambrel Denoise Varn"));
    EXPECT_EQ(processor.getBus(true, 0)->getName(), juce::String("Input"));
    EXPECT_EQ(processor.getBus(false, 0)->getName(), juce::String("Output"));
    EXPECT_EQ(processor.getBusCount(true), 1);
    EXPECT_FALSE(processor.acceptsMidi());
    // The engine exists as soon as the processor is built, before prepareToPlay().
    ASSERT_NE(processor.engine, nullptr);

    // Prepared first, so that both latencies are read from a processor ready to play.
    processor.prepareToPlay(48000.0, 512);
    EXPECT_EQ(processor.getLatencySamples(), processor.engine->latency());
}

TEST(ProductProcessor, FreshStateRoundTrip)
{
    qiro::ShellProcessor a, b;
    // 1.0 is the 0..1 position, so threshold goes to its top, 18 dB. Loading must bring it back to
    // 4; without this move the check would pass even if nothing were loaded.
    b.parameterTree.getParameter("threshold")->setValueNotifyingHost(1.0f);

    juce::MemoryBlock block;
    a.getStateInformation(block);
    b.setStateInformation(block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ(b.parameterTree.getRawParameterValue("reduction")->load(), 12.0f);
    EXPECT_FLOAT_EQ(b.parameterTree.getRawParameterValue("threshold")->load(), 4.0f);
    EXPECT_FLOAT_EQ(b.parameterTree.getRawParameterValue("bypass")->load(), 0.0f);
    EXPECT_TRUE(b.getUiText().isEmpty());
    EXPECT_TRUE(b.engine->stateText().isEmpty());
    // One load raises the serial by exactly one.
    EXPECT_EQ(b.stateSerial.load(), 1);

    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    ASSERT_NE(xml, nullptr);
    // A fresh processor writes no winScale, and eng reads as empty text whether it is absent or
    // empty.
    EXPECT_FALSE(xml->hasAttribute("winScale"));
    EXPECT_TRUE(xml->getStringAttribute("eng").isEmpty());
}
