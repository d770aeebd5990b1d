/*
 * Checks the gate that page messages pass before JUCE's JSON reader sees them. qiro::isSafeJson
 * scans raw bytes and says yes or no; qiro::parsePageJson gives the parsed value, or a void var
 * for text that is refused. The tests cover the scanner alone first, then the parser on text, on
 * text with multi-byte characters, and on raw bytes.
 */
#include "Shared/vst3/QiroShell/PageJson.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Passes the size along with the pointer, so the scan does not depend on a terminating zero.
bool safe(const std::string& s)
{
    return qiro::isSafeJson(s.data(), s.size());
}
} // namespace

TEST(PageJson, AcceptsStrictJsonAndRefusesWhatUpsetsTheReader)
{
    // The limits show in pairs of rows. A run of 18 digits passes and 19 do not, in the fraction
    // as well; an exponent may have 9 digits but not 10, leading zeros included; 64 nested arrays
    // pass and 65 do not. The closing rows hold sequences UTF-8 forbids: overlong forms, a
    // surrogate, a code point above U+10FFFF and a lead byte with nothing after it.
    const std::pair<std::string, bool> cases[] = {
        { R"({"t":"set","id":"reduction","v":12.5})", true },
        { R"({"a":[1,-2,3e5,-0.5E-3,true,false,null,"x\n\u00e9\"\\"],"b":{}})", true },
        { " [ ] ", true },
        { "123456789012345678", true },
        { "1234567890123456789", false },
        { R"({"v":-12345678901234567890123})", false },
        { R"({"v":0.1234567890123456789})", false },
        { R"({"v":1e308,"w":-2.5E-324,"x":1e+123456789})", true },
        { R"({"v":892085977e8123456789})", false },
        { R"({"v":1E-0000000001})", false },
        { "-", false },
        { R"({"v":-)", false },
        { R"({"v":-})", false },
        { R"({"v":--1})", false },
        { R"({"v":01})", false },
        { R"({"v":1.})", false },
        { R"({"v":.5})", false },
        { R"({"v":1e})", false },
        { R"({"v":+1})", false },
        { R"({"v":NaN})", false },
        { R"({"v":Infinity})", false },
        { R"({"v":"\x"})", false },
        { R"({"v":"\u12"})", false },
        { "{\"v\":\"a\tb\"}", false },
        { R"({"v":"open)", false },
        { R"({"v":1,})", false },
        { R"([1,])", false },
        { R"({'v':1})", false },
        { R"({"v" 1})", false },
        { R"({"v":tru})", false },
        { R"({} {})", false },
        { "", false },
        { std::string(64, '[') + std::string(64, ']'), true },
        { std::string(65, '[') + std::string(65, ']'), false },
        { std::string(100000, '['), false },
        { "{\"v\":\"caf\xc3\xa9 \xf0\x9f\x8e\xb5\"}", true },
        { "{\"v\":\"\xc1\x98\"}", false },
        { "{\"v\":\"\xe0\x80\xaf\"}", false },
        { "{\"v\":\"\xed\xa0\x80\"}", false },
        { "{\"v\":\"\xf4\x90\x80\x80\"}", false },
        { "{\"v\":\"\xc3\"}", false },
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(safe(text), ok) << text.substr(0, 80);
}

TEST(PageJson, ParsesOnlyWhatIsSafe)
{
    const auto v = qiro::parsePageJson(R"({"t":"grab","id":"bypass","v":true})");
    // Stops here if the parse failed, since the lines below look properties up by name.
    ASSERT_TRUE(v.isObject());
    EXPECT_EQ(v["t"].toString(), "grab");
    EXPECT_TRUE((bool) v["v"]);

    EXPECT_TRUE(qiro::parsePageJson(R"({"v":12345678901234567890})").isVoid());
    EXPECT_TRUE(qiro::parsePageJson(R"({"v":1e8123456789})").isVoid());
    // Nine exponent digits are within the scanner's limit, so the value comes through as infinity:
    // code that takes a number from a page message has to check that it is finite.
    EXPECT_EQ((double) qiro::parsePageJson(R"({"v":1e+123456789})")["v"], std::numeric_limits<double>::infinity());
    EXPECT_TRUE(qiro::parsePageJson("{\"t\":\"set\",\"v\":-").isVoid());
    EXPECT_TRUE(qiro::parsePageJson(juce::String::repeatedString("[", 50000)).isVoid());
    // Length alone is no ground for refusal; all 60000 characters come through.
    const auto big = qiro::parsePageJson("{\"t\":\"ui\",\"v\":\"" + juce::String::repeatedString("a", 60000) + "\"}");
    EXPECT_EQ(big["v"].toString().length(), 60000);
}

// The scanner is given the text's length in bytes: characters of two to four bytes count whole,
// wherever they fall, or a message is cut short or read past its end.
TEST(PageJson, ReadsTextWithWideCharactersWhole)
{
    const char* const wide[] = { "\xc3\xa9", "\xe9\x9f\xb3", "\xf0\x9f\x8e\xb5" };
    for (const char* c : wide)
    {
        const auto w = juce::String::fromUTF8(c);
        const auto v = qiro::parsePageJson("{\"t\":\"ui\",\"v\":\"" + w + "x" + w + "\"}");
        ASSERT_TRUE(v.isObject()) << c;
        EXPECT_EQ(v["v"].toString(), w + "x" + w);
        // The character after the closing brace has to be seen. With a two-byte one the object
        // ends at byte 19 of 21, and the text is 19 characters long, so a length counted in
        // characters would stop right at the brace and accept it.
        EXPECT_TRUE(qiro::parsePageJson("{\"t\":\"ui\",\"v\":\"" + w + "\"}" + w).isVoid()) << c;
        EXPECT_TRUE(qiro::parsePageJson("{\"t\":\"ui\",\"v\":\"" + w).isVoid()) << c;
    }
}

// A message as the bridge hands it over, as bytes: read as its text would be, and refused when
// it is not valid UTF-8 or holds a zero byte, which would end its text early.
TEST(PageJson, ReadsBytesAsTheirText)
{
    using namespace std::string_literals;
    const std::pair<std::string, bool> cases[] = {
        { R"({"t":"grab","id":"bypass","v":true})", true },
        { "{\"t\":\"ui\",\"v\":\"\xe9\x9f\xb3\xf0\x9f\x8e\xb5\"}", true },
        { R"([1,2.5e3,"x\n"])", true },
        { "{\"t\":\"ui\",\"v\":\"\xe9\x9f\"}", false },
        { "{\"t\":\"ui\",\"v\":\"\xff\"}", false },
        { "{\"t\":\"ui\"}\0{\"t\":\"x\"}"s, false },
        { "{\"t\":\"ui\",\"v\":\"a\0b\"}"s, false },
        { R"({"v":12345678901234567890})", false },
        { "", false },
    };
    for (const auto& [bytes, ok] : cases)
    {
        const auto v = qiro::parsePageJson(bytes.data(), bytes.size());
        // A void var is the sign of refusal, so no accepted row may be a bare null.
        EXPECT_EQ(!v.isVoid(), ok) << bytes;
        const auto text = juce::String::fromUTF8(bytes.data(), (int) bytes.size());
        if (ok)
        {
            // The two parses build separate objects, so they are compared by the JSON they write
            // out.
            EXPECT_EQ(juce::JSON::toString(v), juce::JSON::toString(qiro::parsePageJson(text)));
        }
    }
}
