/*
 * Runs the same JSON text through qiro::readScannedJson and JUCE's own parser and demands
 * identical trees. expectReadAsJuceReads() first has isSafeJson() accept the text, then reads it
 * both ways and hands the results to same(). Texts come from a hand-written list, from JsonMaker's
 * seeded grammar and from one long array. A refusal by JUCE counts as a result too: it shows as
 * void, and readScannedJson must then give void as well.
 */
#include "Shared/vst3/QiroShell/PageJson.h"
#include "Shared/vst3/QiroShell/ScannedJson.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Equal as the same kinds of value with the same contents, names in the same order and numbers
// to the bit: var's own comparison takes 1 and 1.0, or "1" and 1, for equal.
bool same(const juce::var& a, const juce::var& b)
{
    // The kind checks ask whether either side is of the kind, then need both to be, so a mixed
    // pair such as int 1 and double 1.0 fails in the int branch instead of falling through to a
    // later one.
    if (a.isVoid() || b.isVoid())
        return a.isVoid() && b.isVoid();
    if (a.isBool() || b.isBool())
        return a.isBool() && b.isBool() && (bool) a == (bool) b;
    if (a.isInt() || b.isInt())
        return a.isInt() && b.isInt() && (int) a == (int) b;
    if (a.isInt64() || b.isInt64())
        return a.isInt64() && b.isInt64() && (juce::int64) a == (juce::int64) b;
    if (a.isDouble() || b.isDouble())
    {
        // Comparing bytes tells -0.0 from 0.0, which == takes for equal.
        const double x = a, y = b;
        return a.isDouble() && b.isDouble() && std::memcmp(&x, &y, sizeof x) == 0;
    }
    if (a.isString() || b.isString())
        return a.isString() && b.isString() && std::strcmp(a.toString().toRawUTF8(), b.toString().toRawUTF8()) == 0;
    if (a.isArray() || b.isArray())
    {
        const auto* x = a.getArray();
        const auto* y = b.getArray();
        // getArray() gives null for a var that is not an array, so this also catches an array
        // paired with an object. Equal sizes must be settled before the loop, which uses one index
        // for both.
        if (x == nullptr || y == nullptr || x->size() != y->size())
            return false;
        for (int i = 0; i < x->size(); ++i)
            if (!same(x->getReference(i), y->getReference(i)))
                return false;
        return true;
    }
    auto* x = a.getDynamicObject();
    auto* y = b.getDynamicObject();
    if (x == nullptr || y == nullptr)
        return false;
    const auto& px = x->getProperties();
    const auto& py = y->getProperties();
    if (px.size() != py.size())
        return false;
    for (int i = 0; i < px.size(); ++i)
        if (px.getName(i) != py.getName(i) || !same(px.getValueAt(i), py.getValueAt(i)))
            return false;
    return true;
}

// What JUCE's reader makes of the text, void where it refuses it.
juce::var juceReads(const std::string& text)
{
    juce::var result;
    if (juce::JSON::parse(juce::String::fromUTF8(text.data(), (int) text.size()), result).failed())
        return {};
    return result;
}

void expectReadAsJuceReads(const std::string& text)
{
    // ASSERT_TRUE returns from this helper only, so a rejected text is not handed to the readers
    // below, while a caller's loop goes on to its next text.
    ASSERT_TRUE(qiro::isSafeJson(text.data(), text.size())) << text;
    const auto ours = qiro::readScannedJson(text.data(), text.size());
    const auto theirs = juceReads(text);
    EXPECT_TRUE(same(ours, theirs)) << text << "\nours:   " << juce::JSON::toString(ours, true)
                                    << "\ntheirs: " << juce::JSON::toString(theirs, true);
}

// A value of every kind the grammar has, picked by a seeded generator, nested up to depth.
class JsonMaker
{
public:
    explicit JsonMaker(juce::int64 seed) : random(seed) {}

    std::string value(int depth)
    {
        // With depth left the draw is 0 to 8; at depth 0 it is 0 to 6, which shuts off the object
        // and array cases and ends the recursion. Numbers and strings hold two cases each.
        switch (random.nextInt(depth > 0 ? 9 : 7))
        {
            case 0: return pick({ "true", "false", "null" });
            case 1:
            case 2: return number();
            case 3:
            case 4: return string();
            case 5: return "{}";
            case 6: return "[]";
            case 7: return object(depth - 1);
            default: return array(depth - 1);
        }
    }

    std::string object(int depth)
    {
        std::string s = "{" + space();
        const int n = 1 + random.nextInt(5);
        for (int i = 0; i < n; ++i)
            s += (i > 0 ? "," + space() : "") + key() + space() + ":" + space() + value(depth) + space();
        return s + "}";
    }

    std::string array(int depth)
    {
        std::string s = "[" + space();
        const int n = 1 + random.nextInt(6);
        for (int i = 0; i < n; ++i)
            s += (i > 0 ? "," + space() : "") + value(depth) + space();
        return s + "]";
    }

private:
    std::string pick(std::initializer_list<const char*> words)
    {
        return *(words.begin() + random.nextInt((int) words.size()));
    }

    std::string space() { return random.nextInt(4) == 0 ? pick({ " ", "\t", "\r\n", "  " }) : ""; }

    // Repeated names, so that a later value replaces an earlier one.
    std::string key() { return random.nextInt(3) == 0 ? string() : pick({ "\"a\"", "\"type\"", "\"v\"", "\"\\u0061\"" }); }

    // One nonzero digit, then 0 to most - 1 further ones, so the length runs from 1 to most and no
    // integer part gets a leading zero, which JSON forbids.
    std::string digits(int most)
    {
        std::string s(1, (char) ('1' + random.nextInt(9)));
        for (int n = random.nextInt(most); --n >= 0;)
            s += (char) ('0' + random.nextInt(10));
        return s;
    }

    std::string number()
    {
        // Integer parts reach 17 digits, past a 32-bit int but within 64 bits, and exponents reach
        // 999, past the roughly 308 a double can hold.
        std::string s = random.nextBool() ? "-" : "";
        s += random.nextInt(5) == 0 ? "0" : digits(17);
        if (random.nextBool())
            s += "." + digits(17);
        if (random.nextInt(3) == 0)
            s += pick({ "e", "E", "e+", "E-", "e-" }) + digits(3);
        return s;
    }

    std::string string()
    {
        std::string s = "\"";
        // The halves of a surrogate pair are separate picks, so they can land in order, reversed
        // or alone.
        for (int n = random.nextInt(8); --n >= 0;)
            s += pick({ "a", "Z", " ", "~", "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t", "\\u00e9",
                        "\\uD83C", "\\udfb5", "\\u0041", "\xc3\xa9", "\xe9\x9f\xb3", "\xf0\x9f\x8e\xb5", "\x7f" });
        return s + "\"";
    }

    juce::Random random;
};
} // namespace

TEST(ScannedJson, ReadsWhatJucesReaderReads)
{
    // The number lists step across kind limits: 2147483647 is the largest 32-bit int and
    // 2147483648 needs a wider kind, and same() fails if the readers switch at different values. A
    // repeated name can also change the kind of its value, as with 1, 2.0 and "2" for "a".
    const char* const cases[] = {
        R"({"type":"set","k":"learn","v":true})",
        R"({"a":[1,-2,3e5,-0.5E-3,true,false,null,"x\n\u00e9\"\\"],"b":{}})",
        " [ ] ",
        "\t{ \"a\" : [ 1 , { } , [ ] ] }\r\n",
        R"([0,-0,0.0,-0.0,2147483647,2147483648,-2147483648,-2147483649,123456789012345678,-123456789012345678])",
        R"([1e308,-2.5E-324,1e+123456789,1E-123456789,0.1,5e-324,1.7976931348623157e308,123456789012345678.5])",
        R"({"a":1,"a":2.0,"b":"x","b":"x","a":"2"})",
        R"({"":1})",
        R"({"v":"\u0000"})",
        R"({"\u0000":1})",
        R"({"v":"a\u0000b"})",
        R"(["", "\u0061", "\uD83C\uDFB5", "\ud800", "\/\b\f\r\t"])",
        R"({"\u00e9t\u00e9":1,"été":2,"\"":3})",
        // Names alike in length or at their start, and more of them than are kept as read last.
        R"({"ab":1,"ac":2,"a":3,"abc":4,"ab":5,"b":6,"c":7,"d":8,"e":9,"f":10,"g":11,"h":12,"a":13,"abc":[{"ac":0}]})",
        "{\"t\":\"ui\",\"v\":\"\xe9\x9f\xb3\xf0\x9f\x8e\xb5\"}",
        "123",
        "-5",
        "1.5",
        "\"text\"",
        "true",
        "null",
    };
    for (const char* text : cases)
        expectReadAsJuceReads(text);
}

TEST(ScannedJson, ReadsGeneratedDocumentsAsJucesReaderDoes)
{
    int read = 0;
    for (int seed = 1; seed <= 2000; ++seed)
    {
        JsonMaker make(seed);
        const auto text = seed % 2 == 0 ? make.object(3) : make.array(3);
        expectReadAsJuceReads(text);
        // Two void results agree, so the comparison alone would pass if both readers refused
        // nearly everything. Counting the texts that gave a value guards against that.
        read += qiro::readScannedJson(text.data(), text.size()).isVoid() ? 0 : 1;
    }
    // Most have no empty name, and are read.
    EXPECT_GT(read, 1000);
}

// A page's profile: an array of 2049 levels read in one piece.
TEST(ScannedJson, ReadsALongArray)
{
    std::string text = R"({"type":"profile","fs":48000,"db":[)";
    for (int i = 0; i < 2049; ++i)
        text += (i > 0 ? "," : "") + std::to_string(-70.0 - i / 100.0);
    text += "]}";
    expectReadAsJuceReads(text);
    const auto v = qiro::parsePageJson(text.data(), text.size());
    ASSERT_NE(v["db"].getArray(), nullptr);
    EXPECT_EQ(v["db"].getArray()->size(), 2049);
}
