#include "Shared/vst3/QiroFx/ReadableText.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <string>

namespace qiro
{
namespace
{

// Every boundary of the encoding: the first and last of each length, the overlong forms just
// below them, the surrogates, what lies above U+10FFFF, and sequences cut or broken. The ASCII
// before some cases puts the first byte beyond ASCII on either side of an eight-byte word.
TEST(ReadableText, StrictUtf8)
{
    const struct
    {
        std::string text;
        bool valid;
    } cases[] = {
        { "", true },
        { "plain ASCII text", true },
        { std::string("a\0b", 3), true },
        { "\xc2\x80 \xdf\xbf", true },
        { "\xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xef\xbf\xbf", true },
        { "\xf0\x90\x80\x80 \xf4\x8f\xbf\xbf", true },
        { "caf\xc3\xa9 \xf0\x9f\x8e\xb5", true },
        { "abcdefg\xc3\xa9", true },
        { "abcdefgh\xc3\xa9"
          "abcdefgh",
          true },
        { "\xc0\x80", false },
        { "\xc1\x98", false },
        { "\xc1\xbf", false },
        { "\xe0\x9f\xbf", false },
        { "\xe0\x80\xaf", false },
        { "\xf0\x8f\xbf\xbf", false },
        { "\xed\xa0\x80", false },
        { "\xed\xbf\xbf", false },
        { "\xf4\x90\x80\x80", false },
        { "\xf5\x80\x80\x80", false },
        { "\xf8\x88\x80\x80\x80", false },
        { "\xfe\xff", false },
        { "\x80", false },
        { "\xbf", false },
        { "\xc3", false },
        { "\xe2\x82", false },
        { "\xf0\x9f\x8e", false },
        { "\xc3\x28", false },
        { "\xe2\x28\xa1", false },
        { "\xe2\x82\x28", false },
        { "\xf0\x9f\x28\xb5", false },
        { "abcdefg\xc1\x98", false },
        { "abcdefgh\xc3", false },
        { "abcdefghijklmno\xed\xa0\x80", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isStrictUtf8(c.text.data(), c.text.size()), c.valid) << testing::PrintToString(c.text);
}

// Every text passed is read here too, so a text wrongly passed stops the sanitized build.
TEST(ReadableText, XmlOnlyWhatTheReaderReadsSafely)
{
    const struct
    {
        std::string text;
        bool readable;
    } cases[] = {
        { "<T a=\"x &amp; y\" b='&#233;'><C/></T>", true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<T a=\"caf\xc3\xa9\"/>", true },
        { " <?xml version=\"1.0\"?> <T>&#60;&#63;</T>", true },
        { "", true },
        { "<S>&#\xc1\x98", false },
        { "<?xml version=\"1.0\"?> <O>&#\xc1\xb8", false },
        { "<T a=\"\xed\xa0\x80\"/>", false },
        { "<T a=\"\xc3\"/>", false },
        { std::string("<T/>\0<U>&#x4", 12), false },
        { "<T>&#x41;</T>", false },
        { "<T a=\"&#X4", false },
        { "<T><?x?>b</T>", false },
        { "<?xml version=\"1.0\"?><T/><?x?>", false },
        { "<!DOCTYPE T [<!ENTITY e \"&#x;\">]><T>&e;</T>", false },
    };
    for (const auto& c : cases)
    {
        const auto name = testing::PrintToString(c.text);
        ASSERT_EQ(isReadableXml(c.text.data(), c.text.size()), c.readable) << name;
        if (c.readable)
            juce::parseXML(juce::String::fromUTF8(c.text.data(), (int) c.text.size()));
    }
}

} // namespace
} // namespace qiro
