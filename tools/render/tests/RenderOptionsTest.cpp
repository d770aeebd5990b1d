/*
 * Checks how the words of a command line become option values or a one-line error, and that the
 * help text agrees with the settings of each edition. The large table settles only whether a line
 * is accepted and, if not, what the error mentions; the tests after it look at the fields that
 * accepted lines fill in. Nothing is rendered and no file is made, so the paths in these lines are
 * mere words to the parser. The last groups read the text of usageText.
 */
#include "RenderOptions.h"

#include "denoise/engine/Settings.h"

#include <gtest/gtest.h>

namespace qiro::render
{
namespace
{

// Cuts at single spaces, so a test line cannot hold a path with a space in it, and two spaces in a
// row would give an empty word.
juce::StringArray split(const char* line)
{
    return juce::StringArray::fromTokens(line, " ", "");
}

struct ParseCase
{
    const char* line;
    bool ok;
    // A fragment is enough, which leaves the rest of the message free to change.
    const char* errorContains; // when not ok
};

class OptionsTable : public testing::TestWithParam<ParseCase>
{
};

// The error is inspected only for refused lines. It must hold no line break, because the program
// prints it as one line after its own prefix.
TEST_P(OptionsTable, AcceptsOrRefuses)
{
    const auto c = GetParam();
    const auto parsed = parseOptions(split(c.line));
    EXPECT_EQ(parsed.ok, c.ok) << c.line << ": " << parsed.error;
    if (!c.ok)
    {
        EXPECT_TRUE(parsed.error.contains(c.errorContains)) << c.line << ": " << parsed.error;
        EXPECT_FALSE(parsed.error.containsChar('\n'));
    }
}

// Ranges include both ends: 0 and 40 pass for --reduction, 40.01 does not. A leading dash does not
// decide what a word is: -3.5 is a value, while --bypass after --reduction means the value is
// missing. The exponent 4294967297 is 2^32 + 1, which would wrap to 1 in 32 bits and turn the
// number into a valid 10. A nan has to be refused as a number, since it compares false with both
// ends of a range. Quality and noise words may have capitals, edition names may not.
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
                    ParseCase { "in.wav out.wav --reduction 1e4294967297", false, "not a number" },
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
                    ParseCase { "in.wav out.wav -h=1", false, "takes no value" },
                    ParseCase { "in.wav", false, "missing output" },
                    ParseCase { "in.wav out.wav extra.wav", false, "unexpected argument" },
                    ParseCase { "in.wav out.wav --demo", false, "--demo" },
                    ParseCase { "--bypass -- -in.wav --out.wav", true, "" },
                    ParseCase { "-- in.wav out.wav --bypass", false, "unexpected argument" },
                    ParseCase { "in.wav -- out.wav extra.wav", false, "unexpected argument" },
                    ParseCase { "in.wav out.wav --quality fast --smoothing 0 --release 500 --tilt -100 --mix 0 --out 24",
                                true, "" },
                    ParseCase { "in.wav out.wav --quality=Fine --tilt 100 --out -24 --listen", true, "" },
                    ParseCase { "in.wav out.wav --quality best", false, "fast|balanced|fine" },
                    ParseCase { "in.wav out.wav --smoothing 101", false, "out of range (0 to 100)" },
                    ParseCase { "in.wav out.wav --release -1", false, "out of range (0 to 500)" },
                    ParseCase { "in.wav out.wav --tilt 100.5", false, "out of range (-100 to 100)" },
                    ParseCase { "in.wav out.wav --out 25", false, "out of range (-24 to 24)" },
                    ParseCase { "in.wav out.wav --mix x", false, "not a number" },
                    ParseCase { "in.wav out.wav --listen=1", false, "takes no value" },
                    ParseCase { "in.wav out.wav --learn-from 0:2.5 --save-profile p.prof", true, "" },
                    ParseCase { "in.wav out.wav --learn-from 1.5:1", false, "not a stretch" },
                    ParseCase { "in.wav out.wav --learn-from -1:1", false, "not a stretch" },
                    ParseCase { "in.wav out.wav --learn-from 2", false, "START:END" },
                    ParseCase { "in.wav out.wav --learn-from a:b", false, "START:END" },
                    ParseCase { "in.wav out.wav --learn-from 0:1 --learn-file n.wav", false, "not both" },
                    ParseCase { "in.wav out.wav --profile p.prof --learn-from 0:1", false, "exclude each other" },
                    ParseCase { "in.wav out.wav --learn-file", false, "needs a value" },
                    ParseCase { "--learn-from 0:1", false, "needs an input file" },
                    ParseCase { "in.wav out.wav --warm-up=yes", false, "takes no value" },
                    ParseCase { "-o done a.wav b.wav folder -j 4 --json", true, "" },
                    ParseCase { "a.wav --output-dir=done --jobs=1", true, "" },
                    ParseCase { "-o done", false, "no input files" },
                    ParseCase { "-o done a.wav -j 0", false, "out of range (1 to 256)" },
                    ParseCase { "-o done a.wav --jobs=257", false, "out of range (1 to 256)" },
                    ParseCase { "-o done a.wav -j 2.5", false, "whole number" },
                    ParseCase { "-o done a.wav --save-state s", false, "single input" },
                    ParseCase { "-o done a.wav --learn-file n.wav --save-profile p", false, "single input" },
                    ParseCase { "-o done --demo", false, "-o" },
                    ParseCase { "in.wav out.wav --json=1", false, "takes no value" },
                    // Editions: the noise mode is an option only where the host sees it.
                    ParseCase { "in.wav out.wav --edition varn", true, "" },
                    ParseCase { "in.wav out.wav --edition full --noise adaptive", true, "" },
                    ParseCase { "--noise Learned in.wav out.wav --edition=full", true, "" },
                    ParseCase { "in.wav out.wav --edition Full", false, "not one of varn|full" },
                    ParseCase { "in.wav out.wav --edition", false, "needs a value" },
                    ParseCase { "in.wav out.wav --noise adaptive", false, "needs --edition full" },
                    ParseCase { "in.wav out.wav --edition full --noise auto", false, "not one of learned|adaptive" },
                    ParseCase { "in.wav out.wav --edition full --release 501", false, "out of range (0 to 500)" },
                    ParseCase { "in.wav out.wav --edition full --sensitivity 18.5", false, "out of range (-12 to 18)" }));

TEST(Options, DoubleDashEndsTheOptions)
{
    // After the double dash even --help is a path, here the output. The option before it stays in
    // force.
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
    // Stops here on a refused line, so that the fields below are not judged after a failed parse.
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const auto& o = parsed.options;
    EXPECT_EQ(o.inputPath, "a.wav");
    EXPECT_EQ(o.outputPath, "b.flac");
    // `reduction` and `sensitivity` are optionals, and an empty one is unequal to any number, so
    // these lines also prove that the values were set.
    EXPECT_EQ(o.reduction, 20.0);
    EXPECT_EQ(o.sensitivity, -3.0);
    EXPECT_TRUE(o.bypass);
    EXPECT_EQ(o.blockSize, 128);
    EXPECT_EQ(o.stateIn, "s.bin");
    EXPECT_EQ(o.stateOut, "t.bin");
    EXPECT_FALSE(o.demo);
}

TEST(Options, EngineProfileAndBatchValuesArriveInTheirFields)
{
    // engineValues is keyed by setting index and holds only what the line gave, so the comparison
    // of whole maps also fails on an extra entry. The quality words count from 0 in the order
    // fast, balanced, fine, which makes fine 2.
    auto o = parseOptions(split("a.wav b.wav --quality fine --smoothing 20 --release 300 --tilt -50 --mix 75 --out -6 "
                                "--listen --learn-from 0.5:2 --save-profile p.prof --warm-up --json"))
                 .options;
    // clang-format off
    EXPECT_EQ(o.engineValues, (std::map<int, float> { { denoise::QUALITY, 2.0f }, { denoise::SMOOTHING, 20.0f },
                                                      { denoise::RELEASE, 300.0f }, { denoise::TILT, -50.0f },
                                                      { denoise::MIX, 75.0f }, { denoise::OUT, -6.0f } }));
    // clang-format on
    EXPECT_TRUE(o.listen && o.warmUp && o.json);
    // The two numbers of START:END, in that order; the table above refuses a start that lies after
    // the end.
    EXPECT_EQ(o.learnFrom, std::make_pair(0.5, 2.0));
    EXPECT_EQ(o.profileOut, "p.prof");
    EXPECT_TRUE(o.usesProfile());

    // A fresh parse replaces the whole object, so nothing of the first line can carry over.
    o = parseOptions(split("x.wav -o done folder y.wav -j 3 --profile p.prof")).options;
    EXPECT_TRUE(o.batch());
    // With -o the second path is one more input and not the output. The option may stand between
    // the inputs: its value "done" is left out of the list and their order is kept.
    EXPECT_EQ(o.inputs, juce::StringArray({ "x.wav", "folder", "y.wav" }));
    EXPECT_EQ(o.outputDir, "done");
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.profileIn, "p.prof");
}

TEST(Options, AnEditionAndItsSettingsArriveInTheirFields)
{
    auto o = parseOptions(split("a.wav b.wav --edition full --noise adaptive --quality fast --mix 50 --reduction 30"))
                 .options;
    // Compares addresses, so fullEdition must return the same object at each call, and code that
    // holds an edition may tell it by its pointer.
    EXPECT_EQ(o.edition, &denoise::fullEdition());
    // The word adaptive becomes 1 and fast becomes 0. That 0 must be in the map, because a setting
    // given as zero is not the same as one left out. --reduction stays out of it and has its own
    // field in this edition too.
    EXPECT_EQ(o.engineValues, (std::map<int, float> { { denoise::MODE, 1.0f }, { denoise::QUALITY, 0.0f }, { denoise::MIX, 50.0f } }));
    EXPECT_EQ(o.reduction, 30.0);
    // Without --edition the choice falls on this one, so the pointer is set even when the line
    // does not mention it.
    EXPECT_EQ(parseOptions(split("a.wav b.wav")).options.edition, &denoise::varnEdition());
    // The help asked for is the edition's, wherever --edition stands.
    o = parseOptions(split("--help --noise learned --edition full")).options;
    // --noise comes before the --edition that permits it, so the parser can judge it only after it
    // has read the whole line.
    EXPECT_TRUE(o.help);
    EXPECT_EQ(o.edition, &denoise::fullEdition());
}

// Each edition's help names the options of its settings with their ranges and its defaults, and
// no option it does not take.
TEST(Options, HelpOfEachEditionHasItsRangesAndDefaults)
{
    // One phrase to look for in one edition's help; with `listed` false the phrase must be absent.
    struct Row
    {
        const char* edition;
        const char* entry; // as the help writes it, on one line
        bool listed;
    };
    // The two editions differ in the default of --sensitivity, 4 against 0, so the help has to
    // take defaults from the edition and not from the settings table. The "as" that ends the two
    // title phrases matters: without it the shorter name would say nothing about the word that
    // follows.
    const Row rows[] = {
        { "varn", "--reduction DB how far the noise is lowered, 0 to 40 dB (default 12)", true },
        { "varn", "-12 to 18 dB (default 4)", true },
        { "varn", "--quality Q fast, balanced or fine (default balanced;", true },
        { "varn", "--release MS how fast the reduction closes again after a sound, 0 to 500 ms (default 120)", true },
        { "varn", "--out DB output gain, -24 to 24 dB (default 0)", true },
        { "varn", "--noise", false },
        { "varn", "runs an audio file through Ambrel Denoise Varn as", true },
        { "full", "-12 to 18 dB (default 0)", true },
        { "full", "--noise N learned or adaptive (default learned;", true },
        { "full", "--mix PCT processed share of the output, 0 to 100 (default 100)", true },
        { "full", "--tilt PCT", true },
        { "full", "runs an audio file through Ambrel Denoise as", true },
        { "full", "Engine settings (", false },
    };
    for (const auto& r : rows)
    {
        // The result is dereferenced unchecked, so each row has to use a name that findEdition
        // knows.
        const auto text = usageText(*denoise::findEdition(r.edition));
        // Undoes the wrapping of the help: cut at spaces and line breaks, drop the empty pieces,
        // join with single spaces. An entry broken over two indented lines then matches as one
        // phrase, and a new wrap width does not break the rows.
        auto words = juce::StringArray::fromTokens(text, " \n", "");
        words.removeEmptyStrings();
        const auto oneLine = words.joinIntoString(" ");
        EXPECT_EQ(oneLine.contains(r.entry), r.listed) << r.edition << ": " << r.entry;
    }

    // The full edition's options follow its host order.
    const auto text = usageText(denoise::fullEdition());
    // Starting at -1 makes a missing name fail as well: indexOf gives -1 for it, which is not
    // greater than any earlier position.
    int at = -1;
    for (const auto* name : { "--reduction", "--sensitivity", "--smoothing", "--release", "--tilt", "--mix", "--out",
                              "--noise", "--quality", "--bypass" })
    {
        // The line break, two spaces and closing space pin the match to the start of an option's
        // own entry. A mention inside another description does not count, and --out cannot match a
        // longer name such as --output-dir.
        const int next = text.indexOf(juce::String("\n  ") + name + " ");
        EXPECT_GT(next, at) << name;
        at = next;
    }
}

// What was not given has to be recognisable as such later, when a loaded state must keep its
// values unless the command line overrides them.
TEST(Options, UnsetParametersStayUnset)
{
    const auto o = parseOptions(split("a.wav b.wav")).options;
    EXPECT_TRUE(o.engineValues.empty()); // the plug-in's own processor
    EXPECT_FALSE(o.usesProfile() || o.listen || o.warmUp || o.batch());
    // 0 stands for "not given". It cannot be mistaken for a request, since -j accepts 1 to 256
    // only.
    EXPECT_EQ(o.jobs, 0);
    // Empty rather than a default number, because 0 is a valid reduction and could not serve as
    // the mark for "unset".
    EXPECT_FALSE(o.reduction.has_value());
    EXPECT_FALSE(o.sensitivity.has_value());
    EXPECT_FALSE(o.bypass);
    EXPECT_EQ(o.blockSize, 512);
}

TEST(Options, NoInputMeansTheDemoHere)
{
    // Options alone, without any path, still select the demo, and the values given apply to it.
    const auto o = parseOptions(split("--reduction 30")).options;
    EXPECT_TRUE(o.demo);
    EXPECT_TRUE(o.demoDir.isEmpty());
    EXPECT_EQ(o.reduction, 30.0);
    // The folder after --demo is optional: the word that follows is taken as the folder, and the
    // options after it are still read.
    EXPECT_EQ(parseOptions(split("--demo out/dir --block 64")).options.demoDir, "out/dir");
}

TEST(Options, HelpNamesEveryOption)
{
    // Only the names are looked for here, anywhere in the text; ranges, defaults and order are
    // checked above. --noise is not in the list because this edition does not take it.
    const auto text = usageText(denoise::varnEdition());
    for (auto* name : { "--reduction", "--sensitivity", "--bypass", "--block", "--state", "--save-state", "--demo",
                        "--help", "--quality", "--smoothing", "--release", "--tilt", "--mix", "--out", "--listen",
                        "--learn-from", "--learn-file", "--profile", "--save-profile", "--warm-up", "-o DIR", "-j N",
                        "--json", ".vstpreset" })
        EXPECT_TRUE(text.contains(name)) << name;
}

} // namespace
} // namespace qiro::render
