// The program in a chain of command-line tools: "-" as IN reads a WAV from a pipe, "-" as OUT
// writes one into a pipe (or into a file standard output was sent to), and standard output then
// carries the audio alone.

#include "CommandTest.h"

#include <cstdlib>
#include <sys/wait.h>

namespace qiro::render
{
namespace
{

using test::CommandTest;

constexpr juce::uint32 STREAMED = 0xFFFFFFFFu;

class Pipes : public CommandTest
{
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        // Three seconds: more than a pipe holds, so the program writes while its reader reads.
        writeInput("in.wav", { 48000.0, 1, 16, false }, 48000 * 3);
        ASSERT_EQ(shell(program() + " in.wav file.wav 2>/dev/null"), 0);
        ASSERT_TRUE(dir.getChildFile("file.wav").loadFileAsData(rendered));
    }

    static juce::String program() { return juce::String("'") + VARN_RENDER_PROGRAM + "'"; }

    // The exit status of a shell command line run in the test's folder.
    static int shell(const juce::String& line)
    {
        const int status = std::system(line.toRawUTF8());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    juce::MemoryBlock bytesOf(const juce::String& name) const
    {
        juce::MemoryBlock b;
        dir.getChildFile(name).loadFileAsData(b);
        return b;
    }

    static juce::uint32 u32(const juce::MemoryBlock& b, size_t at)
    {
        return juce::ByteOrder::littleEndianInt(static_cast<const char*>(b.getData()) + at);
    }

    juce::MemoryBlock rendered; // the same input rendered file to file
};

TEST_F(Pipes, ReadsFromOnePipeAndWritesTheStreamedFormIntoAnother)
{
    ASSERT_EQ(shell("cat in.wav | " + program() + " - - --json 2>err.txt | cat > piped.wav"), 0);

    // The streamed form: the same bytes but for the two sizes nobody could know when they were
    // written, which readers take as "to the end".
    auto piped = bytesOf("piped.wav");
    ASSERT_EQ(piped.getSize(), rendered.getSize());
    constexpr size_t DATA_SIZE_AT = 12 + 60 + 24 + 4;
    EXPECT_EQ(u32(piped, 4), STREAMED);
    EXPECT_EQ(u32(piped, DATA_SIZE_AT), STREAMED);
    piped.copyFrom(static_cast<const char*>(rendered.getData()) + 4, 4, 4);
    piped.copyFrom(static_cast<const char*>(rendered.getData()) + DATA_SIZE_AT, DATA_SIZE_AT, 4);
    EXPECT_TRUE(piped == rendered);

    // The summary went to stderr, and it says where the audio came from and went.
    const auto summary = juce::JSON::parse(dir.getChildFile("err.txt").loadFileAsString());
    EXPECT_TRUE((bool) summary["ok"]);
    EXPECT_EQ(summary["input"].toString(), "-");
    EXPECT_EQ(summary["output"].toString(), "-");
    EXPECT_EQ((double) summary["seconds"], 3.0);

    // The streamed file reads back whole, in this program too.
    ASSERT_EQ(shell(program() + " piped.wav again.wav --bypass 2>/dev/null"), 0);
    EXPECT_EQ(read("again.wav", nullptr).getNumSamples(), 48000 * 3);
}

TEST_F(Pipes, StandardOutputSentToAFileGetsItsSizesPatched)
{
    ASSERT_EQ(shell(program() + " - - < in.wav > seekable.wav 2>err.txt"), 0);
    EXPECT_TRUE(bytesOf("seekable.wav") == rendered);
    EXPECT_TRUE(dir.getChildFile("err.txt").loadFileAsString().startsWith("stdout: 3.0 s, 48000 Hz, mono"));

    // Appending cannot go back to the header: the streamed form follows what was there.
    ASSERT_TRUE(dir.getChildFile("appended.wav").replaceWithText("head"));
    ASSERT_EQ(shell(program() + " in.wav - >> appended.wav 2>/dev/null"), 0);
    const auto appended = bytesOf("appended.wav");
    ASSERT_EQ(appended.getSize(), rendered.getSize() + 4);
    EXPECT_EQ(u32(appended, 8), STREAMED);
}

TEST_F(Pipes, AReaderThatStopsEarlyFailsTheRunAndNothingIsLeftBehind)
{
    ASSERT_EQ(shell("(" + program() + " in.wav - --save-state st.state 2>err.txt; echo $? > status.txt)"
                                      " | head -c 100 > /dev/null"),
              0);
    EXPECT_EQ(dir.getChildFile("status.txt").loadFileAsString().trim(), "1");
    EXPECT_TRUE(dir.getChildFile("err.txt").loadFileAsString().contains("writing to standard output failed"));
    EXPECT_EQ(filesInDir(), juce::StringArray("err.txt", "file.wav", "in.wav", "status.txt"));
}

TEST_F(Pipes, WhatIsNotAudioOnStandardInputIsRefusedByName)
{
    EXPECT_EQ(shell("echo hello | " + program() + " - out.wav 2>err.txt"), 1);
    EXPECT_EQ(dir.getChildFile("err.txt").loadFileAsString(),
              "varn-render: error: cannot read standard input: not a WAV, AIFF or FLAC file\n");
    EXPECT_FALSE(dir.getChildFile("out.wav").exists());
}

// Audio is never poured onto a terminal, nor waited for from one: run under a terminal of its
// own (script(1)), the program refuses at once.
TEST_F(Pipes, ATerminalIsNeitherWrittenToNorReadFrom)
{
    const auto underTerminal = [&](const juce::String& args) {
        return shell("script -qefc \"" + program() + " " + args + " 2>err.txt\" /dev/null > terminal.txt");
    };
    EXPECT_EQ(underTerminal("in.wav -"), 1);
    EXPECT_TRUE(dir.getChildFile("err.txt").loadFileAsString().contains("standard output is a terminal"));
    EXPECT_LT(dir.getChildFile("terminal.txt").getSize(), 100);
    EXPECT_EQ(underTerminal("- out.wav"), 1);
    EXPECT_TRUE(dir.getChildFile("err.txt").loadFileAsString().contains("standard input is a terminal"));
    EXPECT_FALSE(dir.getChildFile("out.wav").exists());
}

} // namespace
} // namespace qiro::render
