// The product's sound, pinned: the checked-in input (testdata/golden/input.flac: 16-bit, two
// seconds of stereo bells in hiss at 48 kHz, made by the generator below) goes through the
// processor as a host plays it, with the host parameters moving, and every output sample must
// match the checked-in output (expected.flac, 24-bit) within 1e-6. The output digest
// (bench/output_digest) is the bit-exact check; this one fails in the suite when the sound
// changes.
//
// When the sound changes on purpose, write the expected output anew from the input and say so
// in the commit:
//   QIRO_GOLDEN_UPDATE=1 build/release/denoise/tests/golden/denoise_golden_tests
// The input itself is made once by
//   denoise_golden_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteInput'
#include "denoise/engine/Settings.h"
#include "denoise/tests/support/ShellRig.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

namespace
{

const juce::File DATA { QIRO_GOLDEN_DATA };
constexpr double RATE = 48000.0;
constexpr double SECONDS = 2.0;
constexpr int OUTPUT_BITS = 24; // steps of 1.2e-7: well inside the tolerance
constexpr double TOLERANCE = 1e-6;
constexpr int BLOCKS[] = { 512, 512, 300, 1, 1024, 77, 512 };

bool updating()
{
    const char* v = std::getenv("QIRO_GOLDEN_UPDATE");
    return v != nullptr && juce::String(v) == "1";
}

juce::AudioBuffer<float> read(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    juce::AudioBuffer<float> audio;
    if (reader == nullptr)
        return audio;
    audio.setSize(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// Written to a temporary beside the file and moved over it only once finished.
bool write(const juce::File& file, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, int bits)
{
    juce::TemporaryFile temp(file);
    {
        std::unique_ptr<juce::OutputStream> stream(temp.getFile().createOutputStream().release());
        if (stream == nullptr)
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
            stream.get(), RATE, static_cast<unsigned int>(audio.getNumChannels()), bits, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now
        if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

// Bells (a few inharmonic partials with a struck envelope) in hiss, left and right apart, with
// a tenth of a second of digital silence first.
juce::AudioBuffer<float> makeInput()
{
    const int n = static_cast<int>(RATE * SECONDS);
    juce::AudioBuffer<float> audio(2, n);
    std::mt19937 rng(20261221u);
    std::normal_distribution<double> hiss(0.0, 0.01);
    const double strikes[] = { 0.2, 0.9, 1.4 };
    const double partials[] = { 1.0, 2.76, 5.40, 8.93 };
    for (int i = 0; i < n; ++i)
    {
        const double t = i / RATE;
        for (int c = 0; c < 2; ++c)
        {
            double v = t < 0.1 ? 0.0 : hiss(rng);
            for (size_t s = 0; s < std::size(strikes); ++s)
            {
                const double since = t - strikes[s];
                if (since < 0.0)
                    continue;
                const double f0 = (c == 0 ? 440.0 : 523.25) * (1.0 + 0.5 * static_cast<double>(s));
                for (size_t p = 0; p < std::size(partials); ++p)
                    v += 0.08 / (1.0 + static_cast<double>(p)) * std::exp(-since * (2.0 + 1.5 * static_cast<double>(p)))
                         * std::sin(2.0 * M_PI * f0 * partials[p] * since);
            }
            audio.setSample(c, i, static_cast<float>(v));
        }
    }
    return audio;
}

// The product at the host's defaults, then Reduction and Sensitivity moved half-way through, in
// uneven blocks.
juce::AudioBuffer<float> render(const juce::AudioBuffer<float>& input)
{
    qiro::ShellProcessor processor;
    processor.prepareToPlay(RATE, 1024);
    juce::AudioBuffer<float> out(input);
    juce::MidiBuffer midi;
    int at = 0;
    for (int b = 0; at < out.getNumSamples(); ++b)
    {
        if (at >= out.getNumSamples() / 2)
        {
            rig::setParam(processor, denoise::SETTINGS[denoise::REDUCTION].id, 30.0f);
            rig::setParam(processor, denoise::SETTINGS[denoise::THRESHOLD].id, -2.0f);
        }
        const int n = std::min(BLOCKS[b % std::size(BLOCKS)], out.getNumSamples() - at);
        juce::AudioBuffer<float> view(out.getArrayOfWritePointers(), 2, at, n);
        processor.processBlock(view, midi);
        at += n;
    }
    processor.releaseResources();
    return out;
}

} // namespace

TEST(Golden, DISABLED_WriteInput)
{
    ASSERT_TRUE(DATA.createDirectory());
    juce::FlacAudioFormat flac;
    ASSERT_TRUE(write(DATA.getChildFile("input.flac"), flac, makeInput(), 16));
}

TEST(Golden, OutputMatchesTheCheckedInOutput)
{
    const auto input = read(DATA.getChildFile("input.flac"));
    ASSERT_EQ(input.getNumChannels(), 2);
    ASSERT_EQ(input.getNumSamples(), static_cast<int>(RATE * SECONDS));
    const auto output = render(input);

    const auto expectedFile = DATA.getChildFile("expected.flac");
    if (updating())
    {
        juce::FlacAudioFormat flac;
        ASSERT_TRUE(write(expectedFile, flac, output, OUTPUT_BITS));
        GTEST_SKIP() << "wrote " << expectedFile.getFullPathName();
    }

    const auto expected = read(expectedFile);
    ASSERT_EQ(expected.getNumChannels(), 2) << "no expected output; see the note at the top";
    ASSERT_EQ(expected.getNumSamples(), output.getNumSamples());
    double worst = 0.0;
    int worstAt = -1, worstChannel = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const double d = std::abs(static_cast<double>(output.getSample(c, i)) - expected.getSample(c, i));
            if (d > worst)
            {
                worst = d;
                worstAt = i;
                worstChannel = c;
            }
        }
    EXPECT_LE(worst, TOLERANCE) << "channel " << worstChannel << " sample " << worstAt;
}
