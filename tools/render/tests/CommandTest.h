/*
 * Lets a test run the render command inside the test process: it writes input files to a scratch
 * folder, passes a command line to run, then checks the exit status, the console text and the
 * files left behind. The scratch folder is the working directory while the test runs, so a name in
 * a command line and the same name given to a helper mean the same file. Console text piles up
 * over the runs of one test until the test clears it. A derived fixture can replace the factory
 * before its first run to render with another processor.
 */
#pragma once

#include "AudioFiles.h"
#include "FakeProcessor.h"
#include "RenderCommand.h"

#include <gtest/gtest.h>

namespace qiro::render::test
{

constexpr int LATENCY = 2048;

// A fresh folder per test, and a console that keeps what the command says.
class CommandTest : public testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::getSpecialLocation(juce::File::tempDirectory)
                  .getChildFile("varn-render-test-" + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
        ASSERT_TRUE(dir.createDirectory().wasOk());
        previousDir = juce::File::getCurrentWorkingDirectory();
        dir.setAsCurrentWorkingDirectory(); // names on the command lines are relative to it
        console.out = [this](const juce::String& t) { out += t; };
        console.err = [this](const juce::String& t) { err += t; };
    }

    void TearDown() override
    {
        // The process leaves the folder before deleting it, as some systems refuse to remove a
        // current working directory.
        previousDir.setAsCurrentWorkingDirectory();
        dir.deleteRecursively();
    }

    int run(const juce::String& line, const AudioThread& thread = {})
    {
        // Splits at each space and knows no quotes, so an argument cannot contain a space, and a
        // doubled or trailing space gives an empty argument.
        const auto args = juce::StringArray::fromTokens(line, " ", "");
        return runCommandLine(args, factory, console, thread);
    }

    // Noise with a click at sample 1000, in the given format.
    juce::AudioBuffer<float> writeInput(const juce::String& name, const SampleFormat& format, int length)
    {
        // The fixed seed gives the same noise on each call. It stays within ±0.25, so the click at
        // 0.9 stands clear of it.
        juce::Random random(3);
        juce::AudioBuffer<float> b(format.numChannels, length);
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < length; ++i)
                b.setSample(c, i, (random.nextFloat() - 0.5f) * 0.5f);
        for (int c = 0; c < b.getNumChannels() && length > 1000; ++c)
            b.setSample(c, 1000, 0.9f);
        juce::String error;
        EXPECT_TRUE(files.writeAll(dir.getChildFile(name), b, format, error)) << error;
        // Returns what the file holds rather than the buffer written, so the format's rounding is
        // already in the samples a test compares with.
        return read(name, nullptr);
    }

    juce::AudioBuffer<float> read(const juce::String& name, SampleFormat* format)
    {
        juce::AudioBuffer<float> b;
        SampleFormat f;
        juce::String error;
        EXPECT_TRUE(files.readAll(dir.getChildFile(name), b, f, error)) << error;
        if (format != nullptr)
            *format = f;
        return b;
    }

    juce::StringArray filesInDir() const
    {
        juce::StringArray names;
        for (const auto& f : dir.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            names.add(f.getFileName());
        // Directory order is not fixed; sorting lets two listings be compared directly.
        names.sort(false);
        return names;
    }

    juce::File dir, previousDir;
    AudioFiles files;
    Console console;
    juce::String out, err;
    ProcessorFactory factory = [](const denoise::Edition&, const EngineValues&) { return std::make_unique<FakeProcessor>(LATENCY, 0.5f); };
};

} // namespace qiro::render::test
