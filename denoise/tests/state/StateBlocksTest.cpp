// Stored states written by earlier builds must keep loading: the blocks in testdata/state were
// written by the generator below and are checked in. When the state format changes on purpose,
// regenerate them with
//   denoise_state_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteCheckedInBlocks'
// and say so in the commit; when a test here fails otherwise, old projects would load wrongly.
#include "denoise/engine/Settings.h"
#include "denoise/tests/support/ShellRig.h"

#include <gtest/gtest.h>

namespace
{

const juce::File DATA { QIRO_STATE_DATA };

// A page text with characters the XML has to escape and one outside ASCII.
const juce::String PAGE_TEXT { juce::CharPointer_UTF8(
    "{\"preset\":\"Hiss & hum\",\"note\":\"caf\xc3\xa9 <live> take 3\",\"view\":2}") };

struct Case
{
    const char* file;
    float reduction, threshold, bypass;
    juce::String ui;
    double winScale;
    juce::String eng;
    std::function<void(qiro::ShellProcessor&)> make;
};

// The profile a LEARN run would have kept, in its saved text form.
juce::String learnedProfile()
{
    return rig::profileText(48000.0, rig::hissLevel);
}

std::vector<Case> cases()
{
    // clang-format off
    return {
        { "fresh.bin", denoise::SETTINGS[denoise::REDUCTION].def, denoise::SETTINGS[denoise::THRESHOLD].def,
          denoise::SETTINGS[denoise::BYPASS].def, {}, 0.0, {}, [](qiro::ShellProcessor&) {} },
        { "page.bin", 27.5f, -6.0f, 1.0f, PAGE_TEXT, 1.25, {},
          [](qiro::ShellProcessor& p)
          {
              rig::setParam(p, "reduction", 27.5f);
              rig::setParam(p, "threshold", -6.0f);
              rig::setParam(p, "bypass", 1.0f);
              p.setUiText(PAGE_TEXT);
              p.winScale = 1.25;
          } },
        { "profile.bin", 18.0f, 2.0f, 0.0f, {}, 0.0, learnedProfile(),
          [](qiro::ShellProcessor& p)
          {
              rig::setParam(p, "reduction", 18.0f);
              rig::setParam(p, "threshold", 2.0f);
              p.engine->restoreText(learnedProfile());
          } },
    };
    // clang-format on
}

TEST(StateBlocks, DISABLED_WriteCheckedInBlocks)
{
    ASSERT_TRUE(DATA.createDirectory());
    for (const auto& c : cases())
    {
        qiro::ShellProcessor processor;
        c.make(processor);
        juce::MemoryBlock block;
        processor.getStateInformation(block);
        ASSERT_TRUE(DATA.getChildFile(c.file).replaceWithData(block.getData(), block.getSize())) << c.file;
    }
}

TEST(StateBlocks, CheckedInBlocksLoadTheirValues)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE(c.file);
        juce::MemoryBlock block;
        ASSERT_TRUE(DATA.getChildFile(c.file).loadFileAsData(block));

        qiro::ShellProcessor processor;
        processor.setStateInformation(block.getData(), (int) block.getSize());
        EXPECT_EQ(processor.stateSerial.load(), 1);
        EXPECT_FLOAT_EQ(rig::getParam(processor, "reduction"), c.reduction);
        EXPECT_FLOAT_EQ(rig::getParam(processor, "threshold"), c.threshold);
        EXPECT_FLOAT_EQ(rig::getParam(processor, "bypass"), c.bypass);
        EXPECT_EQ(processor.getUiText(), c.ui);
        EXPECT_DOUBLE_EQ(processor.winScale.load(), c.winScale);
        const auto eng = processor.engine->stateText();
        EXPECT_TRUE(eng == c.eng) << "engine text of " << eng.length() << " characters: "
                                  << eng.substring(0, 60) << (eng.length() > 60 ? "..." : "");
    }
}

// A processor that is to refuse a block, and what it held before, which must be kept.
qiro::ShellProcessor& refusing(qiro::ShellProcessor& processor)
{
    processor.setUiText("kept");
    return processor;
}

void expectRefused(qiro::ShellProcessor& processor)
{
    EXPECT_EQ(processor.stateSerial.load(), 0);
    EXPECT_EQ(processor.getUiText(), "kept");
    EXPECT_FLOAT_EQ(rig::getParam(processor, "reduction"), 12.0f);
}

// Bytes that are not strict UTF-8 inside an otherwise well-formed block: the load is ignored
// (JUCE's XML reader would otherwise walk past the end of the text).
TEST(StateBlocks, BlocksOfBrokenUtf8AreIgnored)
{
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?> <QIROPLUGIN ui="X" eng=""><PARAM id="reduction" value="30.0"/></QIROPLUGIN>)";
    for (const char* bad : { "\xff", "\xc3", "\xe2\x82", "\xf4\x90\x80\x80", "\xfe\xfe\xfe\xfe\xfe\xfe\xfe",
                             "\xc1\x98", "\xe0\x80\xaf", "\xed\xa0\x80", "&#\xc1\xb8" })
    {
        SCOPED_TRACE(testing::PrintToString(std::string(bad)));
        for (const bool atEnd : { false, true })
        {
            auto text = xml;
            if (atEnd)
                text += bad;
            else
                text.replace(text.find('X'), 1, bad);
            juce::MemoryBlock block;
            block.append("VC2!", 4);
            const auto n = juce::ByteOrder::swapIfBigEndian((juce::uint32)(text.size() + 1));
            block.append(&n, 4);
            block.append(text.data(), text.size());
            block.append("", 1);

            qiro::ShellProcessor processor;
            refusing(processor).setStateInformation(block.getData(), (int) block.getSize());
            expectRefused(processor);
        }
    }
}

// Blocks the state fuzzer found reading past the end of the text: "&#" and then an overlong
// "x", which the XML reader took for a hexadecimal reference left open at the end.
TEST(StateBlocks, FoundOverreadsAreIgnored)
{
    for (const char* seed : { "overlongreference", "overlongreferencedeclared", "overlongstate" })
    {
        SCOPED_TRACE(seed);
        juce::MemoryBlock block;
        ASSERT_TRUE(juce::File(QIRO_STATE_SEEDS).getChildFile(seed).loadFileAsData(block));
        qiro::ShellProcessor processor;
        refusing(processor).setStateInformation(block.getData(), (int) block.getSize());
        expectRefused(processor);
    }
}

} // namespace
