#include "RenderOptions.h"

#include <gtest/gtest.h>

namespace qiro::render
{
namespace
{

juce::StringArray split(const char* line)
{
    return juce::StringArray::fromTokens(line, " ", "");
}

struct ParseCase
{
    const char* line;
    bool ok;
    const char* errorContains;  // when not ok
};

class OptionsTable : public testing::TestWithParam<ParseCase>
{
};

TEST_P(OptionsTable, AcceptsOrRefuses)
{
    const auto c = GetParam();
    const auto parsed = parseOptions(split(c.line));
    EXPECT_EQ(parsed.ok, c.ok) << c.line << ": " << parsed.error;
    if (! c.ok)
    {
        EXPECT_TRUE(parsed.error.contains(c.errorContains)) << c.line << ": " << parsed.error;
        EXPECT_FALSE(parsed.error.containsChar('\n'));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OptionsTable,
    testing::Values(ParseCase { "in.wav out.wav", true, "" },
                    ParseCase { "in.wav out.wav --reduction 0 --sensitivity -12 --block 1", true, "" },
                    ParseCase { "in.wav out.wav --reduction 40 --sensitivity 18 --block 65536", true, "" },
                    ParseCase { "--reduction=20.5 in.wav out.wav --bypass", true, "" },
                    ParseCase { "in.wav out.wav --sensitivity -3.5", true, "" },
                    ParseCase { "in.wav out.wav --reduction 1e1", true, "" },
                    ParseCase { "--demo", true, "" },
                    ParseCase { "--demo somewhere", true, "" },
                    ParseCase { "--help", true, "" },
                    ParseCase { "", true, "" },
                    ParseCase { "in.wav out.wav --reduction 12dB", false, "not a number" },
                    ParseCase { "in.wav out.wav --reduction abc", false, "not a number" },
                    ParseCase { "in.wav out.wav --reduction nan", false, "not a number" },
                    ParseCase { "in.wav out.wav --reduction inf", false, "not a number" },
                    ParseCase { "in.wav out.wav --reduction 1.", true, "" },
                    ParseCase { "in.wav out.wav --reduction .", false, "not a number" },
                    ParseCase { "in.wav out.wav --reduction 1e", false, "not a number" },
                    ParseCase { "in.wav out.wav --reduction 40.01", false, "out of range" },
                    ParseCase { "in.wav out.wav --reduction -1", false, "out of range" },
                    ParseCase { "in.wav out.wav --sensitivity 19", false, "out of range" },
                    ParseCase { "in.wav out.wav --sensitivity -12.5", false, "out of range" },
                    ParseCase { "in.wav out.wav --block 0", false, "out of range" },
                    ParseCase { "in.wav out.wav --block 65537", false, "out of range" },
                    ParseCase { "in.wav out.wav --block 12.5", false, "whole number" },
                    ParseCase { "in.wav out.wav --block 512x", false, "whole number" },
                    ParseCase { "in.wav out.wav --reduction", false, "needs a value" },
                    ParseCase { "in.wav out.wav --reduction --bypass", false, "needs a value" },
                    ParseCase { "in.wav out.wav --reduction=", false, "needs a value" },
                    ParseCase { "in.wav out.wav --state", false, "needs a value" },
                    ParseCase { "in.wav out.wav --save-state", false, "needs a value" },
                    ParseCase { "in.wav out.wav --frobnicate", false, "unknown option" },
                    ParseCase { "in.wav out.wav -x", false, "unknown option" },
                    ParseCase { "in.wav out.wav --bypass=yes", false, "takes no value" },
                    ParseCase { "in.wav", false, "missing output" },
                    ParseCase { "in.wav out.wav extra.wav", false, "unexpected argument" },
                    ParseCase { "in.wav out.wav --demo", false, "--demo" },
                    ParseCase { "--bypass -- -in.wav --out.wav", true, "" },
                    ParseCase { "-- in.wav out.wav --bypass", false, "unexpected argument" },
                    ParseCase { "in.wav -- out.wav extra.wav", false, "unexpected argument" }));

TEST(Options, DoubleDashEndsTheOptions)
{
    const auto parsed = parseOptions(split("--reduction 20 -- -in.wav --help"));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.options.inputPath, "-in.wav");
    EXPECT_EQ(parsed.options.outputPath, "--help");
    EXPECT_FALSE(parsed.options.help);
    EXPECT_EQ(*parsed.options.reduction, 20.0);
}

TEST(Options, ValuesArriveInTheirFields)
{
    const auto parsed = parseOptions(split("a.wav b.flac --reduction 20 --sensitivity -3 --bypass --block 128 "
                                           "--state s.bin --save-state t.bin"));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const auto& o = parsed.options;
    EXPECT_EQ(o.inputPath, "a.wav");
    EXPECT_EQ(o.outputPath, "b.flac");
    EXPECT_EQ(o.reduction, 20.0);
    EXPECT_EQ(o.sensitivity, -3.0);
    EXPECT_TRUE(o.bypass);
    EXPECT_EQ(o.blockSize, 128);
    EXPECT_EQ(o.stateIn, "s.bin");
    EXPECT_EQ(o.stateOut, "t.bin");
    EXPECT_FALSE(o.demo);
}

TEST(Options, UnsetParametersStayUnset)
{
    const auto o = parseOptions(split("a.wav b.wav")).options;
    EXPECT_FALSE(o.reduction.has_value());
    EXPECT_FALSE(o.sensitivity.has_value());
    EXPECT_FALSE(o.bypass);
    EXPECT_EQ(o.blockSize, 512);
}

TEST(Options, NoInputMeansTheDemoHere)
{
    const auto o = parseOptions(split("--reduction 30")).options;
    EXPECT_TRUE(o.demo);
    EXPECT_TRUE(o.demoDir.isEmpty());
    EXPECT_EQ(o.reduction, 30.0);
    EXPECT_EQ(parseOptions(split("--demo out/dir --block 64")).options.demoDir, "out/dir");
}

TEST(Options, HelpNamesEveryOption)
{
    const auto text = usageText();
    for (auto* name : { "--reduction", "--sensitivity", "--bypass", "--block", "--state", "--save-state", "--demo",
                        "--help" })
        EXPECT_TRUE(text.contains(name)) << name;
}

} // namespace
} // namespace qiro::render
