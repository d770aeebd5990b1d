/*
 * Runs whole command lines on small audio files in the test's folder, then checks the exit status,
 * the captured `out` and `err` texts, the files left behind and the samples written. Expected
 * samples follow from the fake processor, which halves its input after a delay the renderer must
 * take out again. Tests that need a failure, an interruption, a terminal or another processor
 * replace `factory` or the `console` members before they call run.
 */
#include "CommandTest.h"

#include <thread>

namespace qiro::render
{
namespace
{

using test::CommandTest;
using test::LATENCY;

struct FormatCase
{
    // Names both the input and the output, so a case reads and writes the same kind of file.
    const char* extension;
    int bits;
    bool isFloat;
    int channels;
    double rate;
};

class FormatKept : public CommandTest, public testing::WithParamInterface<FormatCase>
{
};

TEST_P(FormatKept, OutputKeepsChannelsRateDepthAndAlignment)
{
    const auto c = GetParam();
    const SampleFormat format { c.rate, c.channels, c.bits, c.isFloat };
    const juce::String in = juce::String("in.") + c.extension, outName = juce::String("out.") + c.extension;
    // 12345 is 24 blocks of 512 and 57 samples over, so the length is no multiple of the default
    // block size.
    const auto input = writeInput(in, format, 12345);

    ASSERT_EQ(run(in + " " + outName), 0) << err;
    SampleFormat got;
    const auto output = read(outName, &got);
    EXPECT_EQ(got.numChannels, c.channels);
    EXPECT_EQ(got.sampleRate, c.rate);
    EXPECT_EQ(got.bitsPerSample, c.bits);
    EXPECT_EQ(got.isFloat, c.isFloat);
    // Has to stop the test on a mismatch, since the loop below indexes the output by the input's
    // length.
    ASSERT_EQ(output.getNumSamples(), input.getNumSamples());

    // Halved by the fake processor, within one step of the stored depth.
    const double step = c.isFloat ? 1e-7 : 2.0 / std::pow(2.0, c.bits);
    // The tolerance is 2 / 65536, about 3.1e-5, at 16 bits and about 1.2e-7 at 24 bits. Equal
    // indexes are compared, so any latency left in the output would show as a shift.
    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR(output.getSample(ch, i), 0.5 * input.getSample(ch, i), step) << "sample " << i;
    EXPECT_TRUE(out.contains("latency 2048 samples")) << out;
    EXPECT_TRUE(err.isEmpty()) << err;
    EXPECT_EQ(filesInDir(), juce::StringArray(in, outName));
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatKept,
                         testing::Values(FormatCase { "wav", 16, false, 2, 44100.0 },
                                         FormatCase { "wav", 24, false, 1, 48000.0 },
                                         FormatCase { "wav", 32, true, 2, 96000.0 },
                                         FormatCase { "wav", 32, true, 1, 22050.0 },
                                         FormatCase { "aiff", 16, false, 1, 44100.0 },
                                         FormatCase { "aif", 24, false, 2, 48000.0 },
                                         FormatCase { "flac", 16, false, 2, 44100.0 },
                                         FormatCase { "flac", 24, false, 1, 96000.0 }));

// FLAC stores integer samples only, so a 32-bit float input cannot keep its format there.
TEST_F(CommandTest, FloatIntoFlacIsStoredAt24Bits)
{
    writeInput("in.wav", { 48000.0, 2, 32, true }, 5000);
    ASSERT_EQ(run("in.wav out.flac"), 0) << err;
    SampleFormat got;
    EXPECT_EQ(read("out.flac", &got).getNumSamples(), 5000);
    EXPECT_EQ(got.bitsPerSample, 24);
    EXPECT_FALSE(got.isFloat);
}

// Every failure leaves an existing output as it was and no temporary file behind.
struct FailureCase
{
    const char* line;
    const char* errorContains;
};

class FailureLeavesOutput : public CommandTest, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(FailureLeavesOutput, Untouched)
{
    writeInput("in.wav", { 48000.0, 2, 24, false }, 4000);
    // Plain text instead of audio, so that any write to the output, even of a valid render,
    // changes what is read back.
    ASSERT_TRUE(dir.getChildFile("out.wav").replaceWithText("precious"));
    ASSERT_TRUE(dir.getChildFile("notaudio.wav").replaceWithText("just some text, not audio"));
    ASSERT_TRUE(dir.getChildFile("out.mp3").replaceWithText("precious"));
    // A folder with an audio extension: it has to be refused for being a folder, not for its name.
    ASSERT_TRUE(dir.getChildFile("folder.wav").createDirectory().wasOk());
    // Taken after the setup, so the comparison below notices files that were added as well as
    // files that went missing.
    const auto before = filesInDir();

    EXPECT_NE(run(GetParam().line), 0);
    EXPECT_EQ(dir.getChildFile("out.wav").loadFileAsString(), "precious");
    EXPECT_EQ(filesInDir(), before);
    EXPECT_TRUE(err.startsWith("varn-render: error: ")) << err;
    EXPECT_TRUE(err.contains(GetParam().errorContains)) << err;
    // The first line break must be the last character. An empty text would pass this too, with -1
    // on both sides, but the check of the prefix above rules it out.
    EXPECT_EQ(err.indexOfChar('\n'), err.length() - 1) << "one line: " << err;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureLeavesOutput,
    testing::Values(FailureCase { "missing.wav out.wav", "no such file" },
                    FailureCase { "notaudio.wav out.wav", "not a WAV, AIFF or FLAC" },
                    FailureCase { "in.wav out.wav --frobnicate", "unknown option" },
                    FailureCase { "in.wav out.wav --reduction 41", "out of range" },
                    FailureCase { "in.wav out.wav --reduction 12dB", "not a number" },
                    FailureCase { "in.wav out.wav --block", "needs a value" },
                    FailureCase { "in.wav out.wav --state notaudio.wav", "not a saved plug-in state" },
                    FailureCase { "in.wav out.wav --state missing.state", "no such file" },
                    FailureCase { "in.wav out.mp3", "unknown format" },
                    FailureCase { "in.wav out.wav --save-state /nonexistent-folder/s.state", "folder does not exist" },
                    FailureCase { "in.wav /nonexistent-folder/out.wav", "folder does not exist" },
                    FailureCase { "in.wav in.wav", "is the input file" },
                    FailureCase { "folder.wav out.wav", "folder.wav': it is a folder" }));

TEST_F(CommandTest, FailingProcessorLeavesOutputAndNoTemporaryFile)
{
    writeInput("in.wav", { 48000.0, 2, 24, false }, 4000);
    ASSERT_TRUE(dir.getChildFile("out.wav").replaceWithText("precious"));
    // An empty pointer plays the part of a processor that could not be made, a failure that comes
    // after the command line was accepted.
    factory = [](const denoise::Edition&, const EngineValues&) { return std::unique_ptr<juce::AudioProcessor>(); };
    EXPECT_NE(run("in.wav out.wav"), 0);
    EXPECT_EQ(dir.getChildFile("out.wav").loadFileAsString(), "precious");
    EXPECT_EQ(filesInDir(), juce::StringArray("in.wav", "out.wav"));
}

TEST_F(CommandTest, InterruptionLeavesOutputAndNoTemporaryFile)
{
    writeInput("in.wav", { 48000.0, 2, 24, false }, 48000);
    ASSERT_TRUE(dir.getChildFile("out.wav").replaceWithText("precious"));
    int blocks = 0;
    // Answers no ten times and yes from the eleventh call on. The input is 48000 samples, or 94
    // blocks of 512, which leaves plenty of the render undone if the question is asked once a
    // block.
    console.interrupted = [&] { return ++blocks > 10; };
    EXPECT_NE(run("in.wav out.wav --save-state s.state"), 0);
    EXPECT_TRUE(err.contains("interrupted")) << err;
    EXPECT_EQ(dir.getChildFile("out.wav").loadFileAsString(), "precious");
    // The list has no s.state either: an interrupted run must not save the state it was asked for.
    EXPECT_EQ(filesInDir(), juce::StringArray("in.wav", "out.wav"));
}

TEST_F(CommandTest, InputGivenTwiceUnderAnotherNameIsRefused)
{
    const auto input = writeInput("in.wav", { 48000.0, 1, 16, false }, 4000);
    // The two paths differ as text, so comparing names is not enough to see that they lead to one
    // file.
    ASSERT_TRUE(dir.getChildFile("in.wav").createSymbolicLink(dir.getChildFile("link.wav"), false));
    EXPECT_NE(run("in.wav link.wav"), 0);
    const auto after = read("in.wav", nullptr);
    EXPECT_EQ(after.getSample(0, 1000), input.getSample(0, 1000));
}

TEST_F(CommandTest, StateIsSavedAndLoadedWithCommandLineOverrides)
{
    writeInput("in.wav", { 48000.0, 2, 24, false }, 3000);
    // The second run names neither --reduction nor --bypass, and both must survive from the first
    // state. This holds only if options that were not given leave the loaded values alone instead
    // of putting defaults over them.
    ASSERT_EQ(run("in.wav out.wav --reduction 30 --bypass --save-state first.state"), 0) << err;
    ASSERT_EQ(run("in.wav out.wav --state first.state --sensitivity -6 --save-state second.state"), 0) << err;

    juce::MemoryBlock block;
    ASSERT_TRUE(dir.getChildFile("second.state").loadFileAsData(block));
    // The saved file is exactly what the processor's getStateInformation wrote, so the framework's
    // own reader opens it. The value of --sensitivity is found under "threshold".
    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_DOUBLE_EQ(xml->getDoubleAttribute("reduction"), 30.0); // from the first state
    EXPECT_DOUBLE_EQ(xml->getDoubleAttribute("threshold"), -6.0); // from the command line
    EXPECT_EQ(xml->getIntAttribute("bypass"), 1);
}

TEST_F(CommandTest, DemoWritesTheNoisyAndTheProcessedSound)
{
    ASSERT_EQ(run("--demo demo"), 0) << err;
    SampleFormat noisyFormat, cleanFormat;
    juce::AudioBuffer<float> noisy, clean;
    juce::String error;
    ASSERT_TRUE(files.readAll(dir.getChildFile("demo/demo-bells-noisy.wav"), noisy, noisyFormat, error)) << error;
    ASSERT_TRUE(files.readAll(dir.getChildFile("demo/demo-bells-denoised.wav"), clean, cleanFormat, error)) << error;
    for (const auto& f : { noisyFormat, cleanFormat })
    {
        EXPECT_EQ(f.sampleRate, 48000.0);
        EXPECT_EQ(f.numChannels, 2);
        EXPECT_EQ(f.bitsPerSample, 24);
    }
    ASSERT_EQ(noisy.getNumSamples(), 12 * 48000);
    ASSERT_EQ(clean.getNumSamples(), noisy.getNumSamples());
    // Steps of 101 keep the check quick over 576000 samples and, as 101 shares no factor with 512,
    // fall on changing places within the blocks.
    for (int i = 0; i < noisy.getNumSamples(); i += 101)
        ASSERT_NEAR(clean.getSample(0, i), 0.5f * noisy.getSample(0, i), 1e-6) << i;
    EXPECT_TRUE(out.contains("demo-bells-denoised.wav")) << out;

    // Rendering the stored noisy file gives the stored processed file.
    ASSERT_EQ(run("demo/demo-bells-noisy.wav again.wav"), 0) << err;
    // Whole files are compared, headers included, so nothing that varies from run to run may be
    // stored in them.
    juce::MemoryBlock a, b;
    ASSERT_TRUE(dir.getChildFile("again.wav").loadFileAsData(a));
    ASSERT_TRUE(dir.getChildFile("demo/demo-bells-denoised.wav").loadFileAsData(b));
    EXPECT_TRUE(a == b);
}

TEST_F(CommandTest, LatencyChangeIsReported)
{
    writeInput("in.wav", { 48000.0, 1, 24, false }, 20000);
    factory = [](const denoise::Edition&, const EngineValues&) {
        // A gain of 1 makes the output equal to the input, which leaves alignment as the only
        // thing the samples can show.
        auto p = std::make_unique<test::FakeProcessor>(LATENCY, 1.0f);
        p->changeLatencyAfter(2, 4096);
        return p;
    };
    ASSERT_EQ(run("in.wav out.wav"), 0) << err;
    EXPECT_TRUE(err.contains("changed from 2048 to 4096")) << err;
    const auto input = read("in.wav", nullptr), output = read("out.wav", nullptr);
    // The fake goes on delaying by 2048 after it reports 4096, so the samples line up only if the
    // renderer keeps the latency it started with. The last sample shows that the end is not lost
    // either.
    EXPECT_NEAR(output.getSample(0, 1000), input.getSample(0, 1000), 1e-6);
    EXPECT_NEAR(output.getSample(0, 19999), input.getSample(0, 19999), 1e-6);
}

TEST_F(CommandTest, ProgressOnlyOnATerminalAndForLongFiles)
{
    // At 8000 Hz six seconds are only 48000 samples, long in time yet quick to render. The three
    // runs below change one condition at a time.
    writeInput("long.wav", { 8000.0, 1, 16, false }, 8000 * 6);
    writeInput("short.wav", { 8000.0, 1, 16, false }, 8000 * 2);

    console.errIsTerminal = false;
    ASSERT_EQ(run("long.wav out.wav"), 0);
    EXPECT_TRUE(err.isEmpty()) << err;

    console.errIsTerminal = true;
    ASSERT_EQ(run("short.wav out.wav"), 0);
    EXPECT_TRUE(err.isEmpty()) << err;

    ASSERT_EQ(run("long.wav out.wav"), 0);
    EXPECT_TRUE(err.contains("100%")) << err;
}

TEST_F(CommandTest, RendersOnAnotherThreadWhenAsked)
{
    const auto input = writeInput("in.wav", { 48000.0, 2, 32, true }, 7000);
    bool used = false;
    // The runner must not return before the job is done: run goes on to use its result, and the
    // join guarantees that it is there.
    auto thread = [&](const std::function<void()>& job) {
        used = true;
        std::thread t(job);
        t.join();
    };
    ASSERT_EQ(run("in.wav out.wav", thread), 0) << err;
    EXPECT_TRUE(used);
    // Equality is exact because halving a float loses nothing and the file stores 32-bit floats.
    EXPECT_EQ(read("out.wav", nullptr).getSample(1, 1000), 0.5f * input.getSample(1, 1000));
}

TEST_F(CommandTest, EmptyFileGivesEmptyOutput)
{
    writeInput("in.wav", { 44100.0, 1, 16, false }, 0);
    ASSERT_EQ(run("in.wav out.wav"), 0) << err;
    SampleFormat got;
    EXPECT_EQ(read("out.wav", &got).getNumSamples(), 0);
    EXPECT_EQ(got.sampleRate, 44100.0);
    // Without samples the level is that of silence, whose logarithm has no finite value; the
    // summary must print it and the run still succeed.
    EXPECT_TRUE(out.contains("-inf dBFS")) << out;
}

TEST_F(CommandTest, HelpExitsCleanly)
{
    EXPECT_EQ(run("--help"), 0);
    EXPECT_TRUE(out.contains("--save-state"));
}

TEST_F(CommandTest, SummaryGivesLevels)
{
    writeInput("in.wav", { 48000.0, 2, 24, false }, 4800);
    ASSERT_EQ(run("in.wav out.wav"), 0) << err;
    // The minus sign is part of the match: both levels are expected below 0 dB.
    EXPECT_TRUE(out.contains("in RMS -")) << out;
    EXPECT_TRUE(out.contains("out RMS -")) << out;
    EXPECT_TRUE(out.contains("s of audio per s")) << out;
    // The summary is a single line, ended by the only line break.
    EXPECT_EQ(out.indexOfChar('\n'), out.length() - 1) << out;
}

} // namespace
} // namespace qiro::render
