// The full edition's factory presets, loaded as programs, sound as the renderer sounds with the
// same settings.
#include "EngineEdition.h"
#include "HostParameters.h"
#include "Renderer.h"
#include "SameSamples.h"

#include "Shared/vst3/QiroShell/ShellProcessor.h"
#include "denoise/Edition.h"
#include "denoise/FullPresets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qiro::render
{
namespace
{

constexpr double FS = 48000.0;

std::unique_ptr<ShellProcessor> fullEdition()
{
    return std::make_unique<ShellProcessor>(denoise::describe(denoise::fullEdition()));
}

// The renderer's way to the same settings: the shown ones through the host, the rest held.
std::unique_ptr<juce::AudioProcessor> rendererWith(const std::array<float, denoise::NUM_SETTINGS>& settings)
{
    EngineValues values;
    for (int i = 0; i < denoise::NUM_SETTINGS; ++i)
        values[i] = settings[(size_t) i];
    auto processor = makeProductProcessor(values);
    juce::String error;
    for (int setting : { denoise::REDUCTION, denoise::THRESHOLD, denoise::BYPASS })
        EXPECT_TRUE(setHostParameter(*processor, denoise::SETTINGS[(size_t) setting].id, settings[(size_t) setting],
                                     error))
            << error;
    return processor;
}

// A host parameter holds its value as the host does, through its 0..1 form: a release of
// 120 ms comes back a hair below. The parameters must hold the program to that precision.
std::array<float, denoise::NUM_SETTINGS> heldSettings(juce::AudioProcessor& processor,
                                                      const denoise::FullPreset& preset)
{
    std::array<float, denoise::NUM_SETTINGS> held {};
    for (int i = 0; i < denoise::NUM_SETTINGS; ++i)
    {
        const auto& setting = denoise::SETTINGS[(size_t) i];
        held[(size_t) i] = (float) hostParameterValue(processor, setting.id);
        EXPECT_NEAR(held[(size_t) i], preset.values[(size_t) i], 1e-4 * (setting.max - setting.min)) << setting.id;
    }
    return held;
}

// A tone that comes and goes over hiss, stereo, two seconds.
juce::AudioBuffer<float> noisyTone()
{
    juce::Random random(17);
    juce::AudioBuffer<float> b(2, (int) (2.0 * FS));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const double t = i / FS;
            const double tone = std::fmod(t, 0.5) < 0.3 ? 0.2 * std::sin(2.0 * juce::MathConstants<double>::pi * 330.0 * t) : 0.0;
            b.setSample(c, i, (float) (tone + (random.nextFloat() - 0.5f) * 0.05f));
        }
    return b;
}

using test::identical;

TEST(FactoryPresets, EachProgramSoundsAsTheRendererWithItsSettings)
{
    juce::ScopedJuceInitialiser_GUI runtime;
    const auto input = noisyTone();
    const auto& presets = denoise::fullPresets();
    for (int i = 0; i < (int) presets.size(); ++i)
    {
        SCOPED_TRACE(presets[(size_t) i].name);
        auto program = fullEdition();
        // Something else first, so that the program has to move every setting it holds.
        program->setCurrentProgram((i + 1) % (int) presets.size());
        program->setCurrentProgram(i);
        ASSERT_EQ(program->getProgramName(i), juce::String(presets[(size_t) i].name));

        juce::String error;
        auto reference = rendererWith(heldSettings(*program, presets[(size_t) i]));
        const auto got = Renderer(*program, 512).renderBuffer(input, FS, error);
        ASSERT_TRUE(error.isEmpty()) << error;
        const auto want = Renderer(*reference, 512).renderBuffer(input, FS, error);
        ASSERT_TRUE(error.isEmpty()) << error;
        EXPECT_TRUE(identical(got, want));
        EXPECT_EQ(program->getLatencySamples(), reference->getLatencySamples());
    }
}

// The full edition lists its programs in the table's order; the Varn edition keeps its one.
TEST(FactoryPresets, OnlyTheFullEditionHasThem)
{
    const auto full = denoise::describe(denoise::fullEdition());
    ASSERT_EQ(full.presets.size(), denoise::fullPresets().size());
    for (size_t i = 0; i < full.presets.size(); ++i)
        EXPECT_EQ(full.presets[i].name, juce::String(denoise::fullPresets()[i].name));
    EXPECT_TRUE(denoise::describe(denoise::varnEdition()).presets.empty());
    EXPECT_TRUE(qiro::describe().presets.empty());
}

// The table is the whole of each program: every value inside its setting's range, Bypass off,
// the first program the full edition's defaults, and no two programs alike.
TEST(FactoryPresets, TableHoldsDistinctProgramsInsideTheRanges)
{
    const auto& presets = denoise::fullPresets();
    EXPECT_STREQ(presets[0].name, "Default");
    EXPECT_EQ(presets[0].values, denoise::fullEdition().values);
    for (size_t p = 0; p < presets.size(); ++p)
    {
        SCOPED_TRACE(presets[p].name);
        for (int s = 0; s < denoise::NUM_SETTINGS; ++s)
        {
            const auto& setting = denoise::SETTINGS[(size_t) s];
            const float v = presets[p].values[(size_t) s];
            EXPECT_TRUE(v >= setting.min && v <= setting.max) << setting.id;
            if (setting.kind != qiro::ParamKind::Float)
            {
                EXPECT_EQ(v, std::round(v)) << setting.id;
            }
        }
        EXPECT_EQ(presets[p].values[denoise::BYPASS], 0.0f);
        for (size_t q = 0; q < p; ++q)
            EXPECT_NE(presets[p].values, presets[q].values) << presets[q].name;
    }
}

} // namespace
} // namespace qiro::render
