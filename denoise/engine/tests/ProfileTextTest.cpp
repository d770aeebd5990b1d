#include "denoise/engine/ProfileText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace denoise::profile
{

namespace
{

using Kind = Update::Kind;

// Empty fields are kept: "a  b" gives "a", "" and "b", so a doubled, leading or trailing space
// shows up in the count. The result has at least one field, even for an empty string.
std::vector<std::string> splitAtSpaces(const std::string& s)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t at = s.find(' ', start);
        fields.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return fields;
        start = at + 1;
    }
}

// Undoes splitAtSpaces. An empty field in the middle becomes two adjacent spaces, and an empty
// last field becomes a trailing space.
std::string join(const std::vector<std::string>& fields)
{
    std::string s;
    for (size_t i = 0; i < fields.size(); ++i)
        s += (i > 0 ? " " : "") + fields[i];
    return s;
}

// A profile that covers the whole level range, with negative values and values off the 0.01 grid.
std::vector<float> rampLevels()
{
    std::vector<float> db(PROFN);
    // Level 0 is exactly -200 and the last is about 59.912, so the whole ramp stays within
    // -200..60 and clamping on the way back does not change it.
    for (int i = 0; i < PROFN; ++i)
        db[static_cast<size_t>(i)] = -200.0f + 259.9f * static_cast<float>(i) / (PROFN - 1) + 0.003f * (i % 7);
    return db;
}

// The smallest change to this list decides the result of a test, since unchanged it is taken. The
// level -80.5 is exact as a float, so untouched neighbours can be compared with plain equality.
std::vector<std::string> goodFields()
{
    std::vector<std::string> f { "qiroprof1", "48000.00" };
    for (int i = 0; i < PROFN; ++i)
        f.push_back("-80.50");
    return f;
}

// The fields are joined as they stand, so one that contains a space counts as two for the reader.
Update readFields(const std::vector<std::string>& f)
{
    return readText(juce::String(join(f)));
}

} // namespace

TEST(ProfileText, WritesTheWordTheRateAndEveryLevelWithTwoDecimals)
{
    auto db = rampLevels();
    const std::string text = writeText(db.data(), 48000.0).toStdString();

    EXPECT_EQ(text.find("  "), std::string::npos);
    EXPECT_NE(text.front(), ' ');
    EXPECT_NE(text.back(), ' ');
    EXPECT_EQ(text.find('\n'), std::string::npos);

    const auto fields = splitAtSpaces(text);
    ASSERT_EQ(static_cast<int>(fields.size()), TEXT_FIELDS);
    EXPECT_EQ(fields[0], "qiroprof1");
    EXPECT_EQ(fields[1], "48000.00");
    EXPECT_EQ(fields[2], "-200.00");
    EXPECT_EQ(fields.back(), "59.91"); // 59.9 + 0.003 * (2048 % 7)
    for (size_t i = 1; i < fields.size(); ++i)
    {
        const auto point = fields[i].find('.');
        ASSERT_NE(point, std::string::npos) << fields[i];
        EXPECT_EQ(fields[i].size() - point, 3u) << fields[i];
    }
}

TEST(ProfileText, RoundsLikePrintfWithTwoDecimals)
{
    // Exact binary ties (0.125, 0.375, -2.625) and values just off them.
    const double values[] = { 0.125, 0.375, -2.625, 1.005, 2.675, -0.001, 0.004999, 59.995,
                              -199.996, -87.25, 12.5, 0.0, 44100.0, 768000.0, 8000.004 };
    for (double v : values)
    {
        // The same value serves as rate and as level. Levels such as 44100 lie far above 60, so
        // this also shows that the writer does not clamp.
        std::vector<float> db(PROFN, static_cast<float>(v));
        const auto fields = splitAtSpaces(writeText(db.data(), v).toStdString());
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.2f", v);
        EXPECT_EQ(fields[1], expected) << v;
        // The level went through a float, so its expected text comes from the float widened to
        // double, which can differ from v.
        std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(static_cast<float>(v)));
        EXPECT_EQ(fields[2], expected) << v;
    }
}

// Levels have a formatter of their own; across their range, on every exact tie and beside it, and
// beyond it, it writes what the general one does.
TEST(ProfileText, LevelsWriteLikePrintfAcrossTheirRangeAndBeyond)
{
    // Negative zero and -1e-9 matter because printf keeps their sign and writes "-0.00". The large
    // and infinite values lie outside the range a level can have after reading.
    std::vector<float> levels { 0.0f, -0.0f, -1e-9f, 1e-9f, -0.005f, 0.005f, 1e7f, -123456.78f, 3e38f,
                                -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity() };
    // A binary value can lie exactly halfway between two hundredths just at an odd number of
    // eighths, as 0.125 does. The loop runs from -400 to 120, twice the level range on either
    // side, and adds the nearest float below and above each point.
    for (int eighths = -1600 * 2; eighths <= 480 * 2; ++eighths)
    {
        const float tie = static_cast<float>(eighths) / 8.0f;
        levels.insert(levels.end(), { tie, std::nextafter(tie, -1e9f), std::nextafter(tie, 1e9f) });
    }
    for (float v = -200.0f; v <= 60.0f; v = std::nextafter(v + 0.00037f, 1e9f))
        levels.push_back(v);
    // writeText reads PROFN levels from the pointer it is given, so the list is padded to a
    // multiple of PROFN; otherwise the last round would read past the end.
    levels.resize((levels.size() / PROFN + 1) * PROFN, 1.0f);

    int mismatches = 0;
    for (size_t from = 0; from < levels.size(); from += PROFN)
    {
        const auto fields = splitAtSpaces(writeText(levels.data() + from, 48000.0).toStdString());
        ASSERT_EQ(static_cast<int>(fields.size()), TEXT_FIELDS);
        for (int i = 0; i < PROFN; ++i)
        {
            const float v = levels[from + static_cast<size_t>(i)];
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(v));
            // The count goes up for each mismatch, but just the first nine are printed, so a
            // broken formatter does not flood the log. The check after the loop uses the full
            // count.
            if (fields[static_cast<size_t>(i) + 2] != expected && ++mismatches < 10)
                ADD_FAILURE() << v << " written " << fields[static_cast<size_t>(i) + 2] << ", not " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ProfileText, ReadsBackTheLevelsToAHundredthOfADecibel)
{
    auto db = rampLevels();
    const auto back = readText(writeText(db.data(), 44100.0));
    ASSERT_EQ(back.kind, Kind::take);
    EXPECT_DOUBLE_EQ(back.fs, 44100.0);
    ASSERT_EQ(static_cast<int>(back.db.size()), PROFN);
    // Two decimals move a level by at most 0.005; the extra 0.00001 leaves room for float
    // rounding.
    for (int i = 0; i < PROFN; ++i)
        EXPECT_NEAR(back.db[static_cast<size_t>(i)], db[static_cast<size_t>(i)], 0.00501) << i;
}

TEST(ProfileText, TextsThatAreNoProfileClearIt)
{
    auto extraSpace = goodFields();
    extraSpace[5] += " "; // a double space: one field too many
    auto wrongWord = goodFields();
    wrongWord[0] = "qiroprof2";
    auto shortWord = goodFields();
    shortWord[0] = "qiroprof";
    auto missing = goodFields();
    missing.pop_back();
    auto extra = goodFields();
    extra.push_back("0.00");

    EXPECT_EQ(readText(juce::String()).kind, Kind::clear);
    EXPECT_EQ(readText(" ").kind, Kind::clear);
    EXPECT_EQ(readText("qiroprof1").kind, Kind::clear);
    EXPECT_EQ(readFields(extraSpace).kind, Kind::clear);
    EXPECT_EQ(readFields(wrongWord).kind, Kind::clear);
    EXPECT_EQ(readFields(shortWord).kind, Kind::clear);
    EXPECT_EQ(readFields(missing).kind, Kind::clear);
    EXPECT_EQ(readFields(extra).kind, Kind::clear);
    EXPECT_EQ(readText(juce::String(join(goodFields())) + "\n").kind, Kind::take)
        << "a line break is part of the last field, which still reads as a number";
}

TEST(ProfileText, EveryEmptyFieldCounts)
{
    // Two spaces in place of one level: the field count stays right and the empty level reads 0.
    auto f = goodFields();
    // Field 100 is level 98, since the word and the rate come first. Level 97 is checked as well
    // to show that the levels did not shift.
    f[100] = "";
    const auto inner = readFields(f);
    ASSERT_EQ(inner.kind, Kind::take);
    EXPECT_EQ(inner.db[98], 0.0f);
    EXPECT_EQ(inner.db[97], -80.5f);

    // A trailing space makes the last level an empty field.
    f = goodFields();
    f.back() = "";
    const auto trailing = readFields(f);
    ASSERT_EQ(trailing.kind, Kind::take);
    EXPECT_EQ(trailing.db.back(), 0.0f);
}

TEST(ProfileText, SampleRateIsReadAsANumberAndChecked)
{
    struct Case
    {
        const char* fs;
        Kind kind;
        double read;
    };
    const Case cases[] = {
        { "48000.00", Kind::take, 48000.0 },
        { "8000", Kind::take, 8000.0 },
        { "768000.00", Kind::take, 768000.0 },
        { "4.8e4", Kind::take, 48000.0 },
        { "96000Hz", Kind::take, 96000.0 }, // read up to the first character that is no number
        { "7999.99", Kind::ignore, 0.0 },
        { "768000.01", Kind::ignore, 0.0 },
        { "-48000", Kind::ignore, 0.0 },
        { "abc", Kind::ignore, 0.0 }, // no leading number reads as 0
        { "", Kind::ignore, 0.0 },
    };
    for (const auto& c : cases)
    {
        auto f = goodFields();
        f[1] = c.fs;
        const auto r = readFields(f);
        EXPECT_EQ(r.kind, c.kind) << c.fs;
        if (c.kind == Kind::take)
        {
            EXPECT_DOUBLE_EQ(r.fs, c.read) << c.fs;
        }
    }
}

// Fields of every length read the same, whether they fit the reader's copy on the stack or not.
TEST(ProfileText, LongFieldsReadLikeShortOnes)
{
    // The lengths sit closely around 64 and well to both sides of it. The rate field and the one
    // with the x tail have exactly this length: for 65 the rate has 57 zeros before its 8
    // characters. The negative level is two characters shorter.
    for (const size_t length : { 8, 62, 63, 64, 65, 300 })
    {
        const std::string zeros(length - 8, '0');
        auto f = goodFields();
        f[1] = zeros + "48000.00";
        f[5] = "-" + zeros + "12.25";
        // The tail of x ends the number, so -7.5 must come out however much follows it.
        f[6] = "-7.5" + std::string(length - 4, 'x');
        const auto r = readFields(f);
        ASSERT_EQ(r.kind, Kind::take) << length;
        EXPECT_DOUBLE_EQ(r.fs, 48000.0) << length;
        EXPECT_FLOAT_EQ(r.db[3], -12.25f) << length;
        EXPECT_FLOAT_EQ(r.db[4], -7.5f) << length;
    }
}

// Every field reads to the very double the general reader gives, written ones and others alike.
TEST(ProfileText, FieldsReadBitForBitLikeTheGeneralReader)
{
    std::vector<std::string> fields = {
        "0.00",
        "-0.00",
        "0.01",
        "-0.01",
        "0.10",
        "1.00",
        "-87.25",
        "59.91",
        "-200.00",
        "48000.00",
        "768000.00",
        "007.50",
        "-000.05",
        "9999999999999.99",
        "99999999999999.99",
        "-9007199254740.99",
        "1.005",
        "1.0",
        "1.",
        ".25",
        "-.25",
        "+1.25",
        "1.2x",
        "1x.25",
        "--1.00",
        "-",
        "",
        " 1.25",
        "\t-3.75",
        "1e2",
        "12.3e1",
        "1,25",
        "1.25.5",
        "٣.25",
    };
    for (int h = -20000; h <= 6000; h += 7)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%d.%02d", h < 0 ? "-" : "", std::abs(h) / 100, std::abs(h) % 100);
        fields.push_back(buf);
    }
    for (long long h = 1; h < 1000000000000000LL; h = h * 3 + 1)
        fields.push_back(std::to_string(h / 100) + "." + std::to_string(h % 100 / 10) + std::to_string(h % 10));
    for (const auto& f : fields)
    {
        const double expected = juce::String::fromUTF8(f.data(), static_cast<int>(f.size())).getDoubleValue();
        const double read = readNumber(f.data(), f.data() + f.size());
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << f << " " << read << " " << expected;
    }
}

// The same fields inside a whole text, where the reader finds each field's end as it reads it:
// at the start, in the middle and as the last level, where no space follows.
TEST(ProfileText, FieldsInsideATextReadLikeTheGeneralReader)
{
    const char* const fields[] = {
        "-87.25",
        "0.00",
        "-0.00",
        "59.91",
        "007.50",
        "1.005",
        "1.0",
        "1.",
        ".25",
        "-.25",
        "+1.25",
        "1.2x",
        "1x.25",
        "--1.00",
        "-",
        "",
        "1e2",
        "1.25.5",
        "1.25\n",
        "-12.3",
        "123.45x",
        "٣.25",
        "999999.99",
        "-0000000999999.99",
        "1234567890123.45",
        "12345678901234.56",
        "\xc2\xa0"
        "1.25",
        "-5.5\xc2\xa0",
    };
    for (const char* f : fields)
        for (const size_t at : { size_t { 2 }, size_t { 1000 }, size_t { TEXT_FIELDS - 1 } })
        {
            auto text = goodFields();
            text[at] = f;
            const auto r = readFields(text);
            const double expected = juce::String::fromUTF8(f).getDoubleValue();
            if (!valueAccepted(expected))
            {
                EXPECT_EQ(r.kind, Kind::ignore) << f << " at " << at;
                continue;
            }
            ASSERT_EQ(r.kind, Kind::take) << f << " at " << at;
            EXPECT_EQ(r.db[at - 2], clampLevel(expected)) << f << " at " << at;
            EXPECT_EQ(r.db[at == 2 ? 3 : at - 3], -80.5f) << f << " at " << at;
        }
}

// The fields are counted a word of bytes at a time: spaces at every place in a word, beside
// bytes that differ from a space only in their top bit (a no-break space is 0xc2 0xa0), count as
// they are.
TEST(ProfileText, FieldsAreCountedWhereverTheSpacesFall)
{
    // Each extra zero in the rate moves the spaces after it by one byte. Nine shifts take a space
    // through every place of an eight-byte word and back to the first.
    for (size_t shift = 0; shift < 9; ++shift)
    {
        auto f = goodFields();
        f[1] = std::string(shift, '0') + "48000.00";
        for (size_t i = 2; i < f.size(); i += 3)
            f[i] = "-1.50\xc2\xa0";
        ASSERT_EQ(readFields(f).kind, Kind::take) << shift;

        auto oneMore = f;
        // The added space makes an empty field, one more than allowed.
        oneMore[7 + shift] += " ";
        EXPECT_EQ(readFields(oneMore).kind, Kind::clear) << shift;
        auto oneLess = f;
        // Gluing two fields together removes one space and nothing else, so the count is one too
        // low.
        oneLess[7 + shift] += oneLess[8 + shift];
        oneLess.erase(oneLess.begin() + static_cast<std::ptrdiff_t>(8 + shift));
        EXPECT_EQ(readFields(oneLess).kind, Kind::clear) << shift;
    }
}

// A refused value only ignores a text that has the right number of fields; which comes first
// in the text does not matter.
TEST(ProfileText, ARefusedValueInATextWithTheWrongFieldCountClears)
{
    struct Case
    {
        size_t refused;
        int extraFields;
        Kind kind;
    };
    const Case cases[] = {
        { 1, 0, Kind::ignore },
        { 1, 1, Kind::clear },
        { 1, -1, Kind::clear },
        { 500, 0, Kind::ignore },
        { 500, 1, Kind::clear },
        { 500, -1, Kind::clear },
        { TEXT_FIELDS - 1, 0, Kind::ignore },
        { TEXT_FIELDS - 1, 1, Kind::clear },
    };
    for (const auto& c : cases)
    {
        auto f = goodFields();
        f[c.refused] = c.refused == 1 ? "100" : "1e7";
        if (c.extraFields > 0)
            f.push_back("1.00");
        else if (c.extraFields < 0)
            f.erase(f.begin() + 600);
        EXPECT_EQ(readFields(f).kind, c.kind) << c.refused << " " << c.extraFields;
    }
}

TEST(ProfileText, LevelsAreCheckedThenClampedButNotRounded)
{
    struct Case
    {
        const char* level;
        Kind kind;
        float read;
    };
    const Case cases[] = {
        { "100", Kind::take, 60.0f },
        { "999999.99", Kind::take, 60.0f },
        { "-999999.99", Kind::take, -200.0f },
        { "-300", Kind::take, -200.0f },
        { "12.345", Kind::take, 12.345f },
        { "-0.001", Kind::take, -0.001f },
        { "1e6", Kind::ignore, 0.0f },
        { "1000000.00", Kind::ignore, 0.0f },
        { "-1000000", Kind::ignore, 0.0f },
        { "1e300", Kind::ignore, 0.0f },
        { "1e4294967297", Kind::ignore, 0.0f }, // overflows the general reader, to 1e1 if it wraps
    };
    for (const auto& c : cases)
    {
        auto f = goodFields();
        f[2 + 1000] = c.level;
        const auto r = readFields(f);
        EXPECT_EQ(r.kind, c.kind) << c.level;
        if (c.kind == Kind::take)
        {
            EXPECT_FLOAT_EQ(r.db[1000], c.read) << c.level;
            EXPECT_FLOAT_EQ(r.db[999], -80.5f);
        }
    }
}

// A field that is not UTF-8 would go to the general reader, which must not be given it: the text
// is ignored, whatever the field's bytes would read as.
TEST(ProfileText, ATextThatIsNotUtf8IsIgnored)
{
    for (const char* bad : { "-\xc1\xb8"
                             "0.00",
                             "\xe0\x80\xb1.00", "-80.50\xed\xa0\x80", "-80.5\xc3" })
    {
        auto f = goodFields();
        f[2 + 1000] = bad;
        const auto text = join(f);
        EXPECT_EQ(readText(juce::String::fromUTF8(text.data(), static_cast<int>(text.size()))).kind, Kind::ignore)
            << testing::PrintToString(std::string(bad));
    }
}

} // namespace denoise::profile
