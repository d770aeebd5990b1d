/*
 * Saves a processor's state to a memory block, loads blocks into processors, and checks what
 * arrives and what is refused. A block comes either from save or by hand from blockOf, often
 * around a text from paramXml, and goes in through load; xmlOf opens a saved one for a look at its
 * attributes. The outcome is read from the parameters, the page text, the window scale, the
 * processor's stateSerial and the fixture's engine log. Tests of refusal or of defaults first move
 * the values away from where they would end up, so that a load that did nothing cannot pass for
 * one that worked.
 */
#include "ShellFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using shelltest::Shell;

namespace
{
juce::MemoryBlock save(qiro::ShellProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

void load(qiro::ShellProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation(block.getData(), (int) block.getSize());
}

// Null when the framework does not accept the header or the text.
std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
}

// The framework's block layout around any text, with a length field of our choosing.
juce::MemoryBlock blockOf(const juce::String& text, int64_t lengthField = -1, uint32_t magic = 0x21324356)
{
    // Lengths count UTF-8 bytes, not characters, and leave the closing zero byte out: "<A/>" gets
    // a length field of 4 in a block of 4 + 4 + 4 + 1 = 13 bytes.
    const auto utf8 = text.toStdString();
    juce::MemoryOutputStream out;
    out.writeInt((int) magic);
    // Any negative lengthField asks for the true length. The parameter is 64 bits wide so that a
    // negative field can still be written: 0xFFFFFFF0 is positive here, passes the test and
    // narrows to -16.
    out.writeInt(lengthField >= 0 ? (int) lengthField : (int) utf8.size());
    out.write(utf8.data(), utf8.size());
    out.writeByte(0);
    return out.getMemoryBlock();
}

// A null value leaves that parameter's element out altogether. Values and rootExtra are pasted in
// unescaped, so they must already be valid inside XML; rootExtra lands among the root's
// attributes.
juce::String paramXml(const char* reduction, const char* threshold, const char* bypass, const char* rootExtra = "")
{
    juce::String s = juce::String("<?xml version=\"1.0\" encoding=\"UTF-8\"?><QIROPLUGIN ") + rootExtra + ">";
    if (reduction != nullptr)
        s << "<PARAM id=\"reduction\" value=\"" << reduction << "\"/>";
    if (threshold != nullptr)
        s << "<PARAM id=\"threshold\" value=\"" << threshold << "\"/>";
    if (bypass != nullptr)
        s << "<PARAM id=\"bypass\" value=\"" << bypass << "\"/>";
    return s + "</QIROPLUGIN>";
}

// A processor moved away from every default, to see that a refused load leaves it alone.
void makeDistinct(Shell& s)
{
    // None of these is a default (12, 4 and 0), and expectUnchanged repeats the same five values,
    // so the two functions have to change together.
    s.set("reduction", 30.0f);
    s.set("threshold", 10.0f);
    s.set("bypass", 1.0f);
    s.processor.setUiText("page text");
    s.processor.winScale = 1.5;
}

void expectUnchanged(Shell& s, const char* what)
{
    EXPECT_FLOAT_EQ(s.get("reduction"), 30.0f) << what;
    EXPECT_FLOAT_EQ(s.get("threshold"), 10.0f) << what;
    EXPECT_FLOAT_EQ(s.get("bypass"), 1.0f) << what;
    EXPECT_EQ(s.processor.getUiText(), juce::String("page text")) << what;
    EXPECT_DOUBLE_EQ(s.processor.winScale.load(), 1.5) << what;
    // Both counters start at zero, so this holds only for a shell that has not taken a load
    // before. They also catch a load that happened to put the same values back.
    EXPECT_EQ(s.processor.stateSerial.load(), 0) << what;
    EXPECT_EQ(s.log->restoreCalls, 0) << what;
}
} // namespace

TEST(ShellState, FreshRoundTrip)
{
    Shell a, b;
    const auto block = save(a.processor);

    const auto xml = xmlOf(block);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("QIROPLUGIN"));
    EXPECT_TRUE(xml->hasAttribute("ui"));
    // The page text is written even when empty, while a scale of 0 leaves its attribute out.
    EXPECT_TRUE(xml->getStringAttribute("ui").isEmpty());
    EXPECT_FALSE(xml->hasAttribute("winScale"));
    EXPECT_TRUE(xml->hasAttribute("eng"));
    EXPECT_EQ(xml->getNumChildElements(), 3);

    // Layout: magic, length = size - 9, text, zero byte.
    const auto* bytes = static_cast<const uint8_t*>(block.getData());
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes), 0x21324356u);
    // The 9 bytes are the magic (4), the length field (4) and the closing zero (1).
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), (uint32_t) block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    load(b.processor, block);
    EXPECT_FLOAT_EQ(b.get("reduction"), 12.0f);
    EXPECT_FLOAT_EQ(b.get("threshold"), 4.0f);
    EXPECT_FLOAT_EQ(b.get("bypass"), 0.0f);
    EXPECT_TRUE(b.processor.getUiText().isEmpty());
    EXPECT_EQ(b.processor.winScale.load(), 0.0);
    // The second shell already stood at its defaults, so the values above would look the same
    // without a load; this count and the serial show that one took place.
    EXPECT_EQ(b.log->restoreCalls, 1);
    EXPECT_TRUE(b.log->restored.isEmpty());
    EXPECT_EQ(b.processor.stateSerial.load(), 1);
}

// The block is written by a stream of our own; it must stay the framework's, byte for byte, for
// text that the XML writer escapes, spells out or keeps, short and long.
TEST(ShellState, SavedBlockIsTheFrameworksOwn)
{
    // The 3000 pieces come to 25890 characters. The page text takes only the first MAX_UI_TEXT of
    // them, so that it is stored whole; the engine's text has them all.
    juce::String longText;
    for (int i = 0; i < 3000; ++i)
        longText << "-" << i << ".25 ";
    const struct
    {
        const char* what;
        juce::String ui, eng;
        double scale;
    } cases[] = {
        { "fresh", {}, {}, 0.0 },
        { "markup", "<a href=\"x\">&amp; 'b' > c</a>", "qiroprof1 48000.00", 1.25 },
        { "line ends and controls", juce::String("l1\nl2\r\n\tend") + juce::String::charToString(1), "a\nb", 0.0 },
        { "beyond ASCII", juce::String::fromUTF8("d\xc3\xa9j\xc3\xa0 \xf0\x9f\x8e\xb5"), {}, 2.0 },
        { "long", longText.substring(0, qiro::ShellProcessor::MAX_UI_TEXT), longText, 0.0 },
    };
    for (const auto& c : cases)
    {
        Shell a;
        a.processor.setUiText(c.ui);
        a.log->text = c.eng;
        a.processor.winScale = c.scale;
        const auto block = save(a.processor);
        const auto xml = xmlOf(block);
        ASSERT_NE(xml, nullptr) << c.what;
        // Comparing blocks alone would miss a text altered before it was written, since the
        // framework's block is made from what was read out of ours. This ties the content back to
        // the input.
        EXPECT_EQ(xml->getStringAttribute("eng"), c.eng) << c.what;
        juce::MemoryBlock framework;
        juce::AudioProcessor::copyXmlToBinary(*xml, framework);
        // The comparison covers the header and the closing zero as well as the text.
        EXPECT_TRUE(block == framework) << c.what << ": " << block.toString() << " / " << framework.toString();
    }
}

TEST(ShellState, ChangedValuesTravel)
{
    Shell a, b;
    // 40 and -12 are the ends of these parameters' ranges, so the trip must not shift or clip a
    // value at the limit.
    a.set("reduction", 40.0f);
    a.set("threshold", -12.0f);
    a.set("bypass", 1.0f);
    a.processor.setUiText(juce::String::fromUTF8("{\"look\":\"d\xc3\xa9j\xc3\xa0\"}"));
    a.processor.winScale = 1.25;
    // The log's text is what the engine gives for the eng attribute on saving; what it is handed
    // on loading shows up in restored.
    a.log->text = "profile 48000 -60 -61";

    const auto block = save(a.processor);
    EXPECT_EQ(xmlOf(block)->getStringAttribute("winScale"), juce::String("1.25"));

    load(b.processor, block);
    EXPECT_FLOAT_EQ(b.get("reduction"), 40.0f);
    EXPECT_FLOAT_EQ(b.get("threshold"), -12.0f);
    EXPECT_FLOAT_EQ(b.get("bypass"), 1.0f);
    EXPECT_EQ(b.processor.getUiText(), a.processor.getUiText());
    EXPECT_DOUBLE_EQ(b.processor.winScale.load(), 1.25);
    EXPECT_EQ(b.log->restored, juce::String("profile 48000 -60 -61"));
}

TEST(ShellState, LongPageTextIsStoredCut)
{
    Shell a, b;
    a.processor.setUiText(juce::String::repeatedString("x", 9000));
    load(b.processor, save(a.processor));
    EXPECT_EQ(b.processor.getUiText().length(), 8000);

    // A stored text that is too long is cut on the way in as well.
    Shell c;
    // The attribute's text is a temporary that lives until the end of this statement. Taking the
    // raw pointer in a statement of its own would leave it dangling before paramXml reads it.
    load(c.processor, blockOf(paramXml("12", "4", "0", ("ui=\"" + juce::String::repeatedString("y", 9000) + "\"").toRawUTF8())));
    EXPECT_EQ(c.processor.getUiText().length(), 8000);
}

TEST(ShellState, MissingAttributesClearTextKeepScaleAndHandEngineEmptyText)
{
    Shell s;
    s.processor.setUiText("old");
    s.processor.winScale = 1.5;
    // A marker, so that an empty text afterwards proves the engine was handed one rather than
    // nothing at all.
    s.log->restored = "not called";
    load(s.processor, blockOf(paramXml("20", "2", "0")));
    EXPECT_TRUE(s.processor.getUiText().isEmpty());
    // Unlike the page text, a scale the block does not mention stays as it was; only a stored one
    // replaces it.
    EXPECT_DOUBLE_EQ(s.processor.winScale.load(), 1.5);
    EXPECT_EQ(s.log->restoreCalls, 1);
    EXPECT_TRUE(s.log->restored.isEmpty());
    EXPECT_FLOAT_EQ(s.get("reduction"), 20.0f);
}

TEST(ShellState, MissingParameterTakesItsDefault)
{
    Shell s;
    s.set("threshold", 10.0f);
    s.set("reduction", 30.0f);
    load(s.processor, blockOf(paramXml("25", nullptr, "1")));
    EXPECT_FLOAT_EQ(s.get("threshold"), 4.0f);
    EXPECT_FLOAT_EQ(s.get("reduction"), 25.0f);
    EXPECT_FLOAT_EQ(s.get("bypass"), 1.0f);

    // A child without a value counts as missing too.
    s.set("reduction", 30.0f);
    // Threshold and bypass have no element here at all, so bypass falls from the 1 of the load
    // before back to 0.
    load(s.processor, blockOf("<QIROPLUGIN><PARAM id=\"reduction\"/></QIROPLUGIN>"));
    EXPECT_FLOAT_EQ(s.get("reduction"), 12.0f);
    EXPECT_FLOAT_EQ(s.get("bypass"), 0.0f);
}

// Values that read as no number, under the element the framework takes for a parameter's
// (any element with the parameter's id, not only PARAM): each parameter takes its default.
TEST(ShellState, ValuesThatAreNoNumberTakeTheDefault)
{
    // The last one is written as a number but is too large for a double and becomes infinity.
    const char* values[] = { "nan", "-nan", "NaN", "inf", "-inf", "1e999" };
    for (const char* value : values)
    {
        SCOPED_TRACE(value);
        Shell s;
        s.set("reduction", 30.0f);
        s.set("bypass", 1.0f);
        // The framework sets a parameter from every element with its id, the last one winning.
        load(s.processor, blockOf(juce::String("<QIROPLUGIN><A id=\"bypass\" value=\"") + value
                                  + "\"/><PARAM id=\"reduction\"/><PARAM id=\"reduction\" value=\"20\"/>"
                                  + "<B id=\"reduction\" value=\"" + value + "\"/></QIROPLUGIN>"));
        // The block itself is accepted: a value that is no number costs only that parameter its
        // setting, not the whole load.
        EXPECT_EQ(s.processor.stateSerial.load(), 1);
        // Three elements name reduction: one without a value, one with 20 and one with the bad
        // value. The last decides, so the result is the default 12, neither 20 nor the earlier 30.
        EXPECT_FLOAT_EQ(s.get("reduction"), 12.0f);
        EXPECT_FLOAT_EQ(s.get("bypass"), 0.0f);
    }
}

TEST(ShellState, OutOfRangeValuesAreLimited)
{
    Shell s;
    load(s.processor, blockOf(paramXml("400", "-99", "7")));
    // A finite number beyond the range goes to the nearer end instead of the default: 400 becomes
    // 40, -99 becomes -12 and 7 becomes 1.
    EXPECT_FLOAT_EQ(s.get("reduction"), 40.0f);
    EXPECT_FLOAT_EQ(s.get("threshold"), -12.0f);
    EXPECT_FLOAT_EQ(s.get("bypass"), 1.0f);
}

// Refusing exponents the number reader cannot add up leaves every one it can to it, leading zeros
// and nine significant digits included.
TEST(ShellState, ExponentsWithinTheNumberReadersReachAreRead)
{
    Shell s;
    load(s.processor, blockOf(paramXml("1e0000000000001", "5e-999999999", "0", "winScale=\"0.15E+01\"")));
    EXPECT_EQ(s.processor.stateSerial.load(), 1);
    EXPECT_FLOAT_EQ(s.get("reduction"), 10.0f);
    // 5e-999999999 is too small for a double and reads as 0. That is a value within the range, so
    // it is kept; the default would have shown as 4.
    EXPECT_FLOAT_EQ(s.get("threshold"), 0.0f);
    EXPECT_DOUBLE_EQ(s.processor.winScale.load(), 1.5);
}

TEST(ShellState, EachLoadBumpsSerial)
{
    Shell a, b;
    const auto block = save(a.processor);
    load(b.processor, block);
    load(b.processor, block);
    // The serial counts accepted loads, not changes: the second block is the same as the first and
    // still counts.
    EXPECT_EQ(b.processor.stateSerial.load(), 2);
}

TEST(ShellState, RefusedBlocksChangeNothing)
{
    // Each value differs from the one makeDistinct sets, so a block applied even in part would
    // show.
    const auto good = paramXml("20", "0", "0", "ui=\"new\" winScale=\"2\" eng=\"e\"");
    auto shortBlock = blockOf(good);
    // Eight bytes hold the magic and the length field but no closing zero, one byte less than the
    // smallest block.
    shortBlock.setSize(8);

    auto goodBlock = blockOf(good);
    auto truncated = goodBlock;
    truncated.setSize(goodBlock.getSize() / 2); // length field now larger than the data, XML cut

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };
    // The exponent cases place the bad number in a parameter, in a second element for a parameter
    // that already had a good value, and in the scale. Every number therefore has to be looked at
    // before the first one is applied. Leading zeros do not count: -1e-0004444444444 still has ten
    // digits that matter.
    const Case cases[] = {
        { "empty", {} },
        { "shorter than 9 bytes", shortBlock },
        { "wrong magic", blockOf(good, -1, 0x12345678) },
        { "length 0", blockOf(good, 0) },
        { "negative length", blockOf(good, 0xFFFFFFF0) },
        { "not XML", blockOf("this is not xml at all") },
        { "unclosed element", blockOf("<QIROPLUGIN ui=\"new\"><PARAM id=\"reduction\" value=\"20\">") },
        { "truncated block", truncated },
        { "other product", blockOf("<OTHERPLUGIN ui=\"new\" winScale=\"2\"><PARAM id=\"reduction\" value=\"20\"/></OTHERPLUGIN>") },
        // The framework's XML reader would never return from these.
        { "instruction among the elements", blockOf("<QIROPLUGIN ui=\"new\"><?x?>text</QIROPLUGIN>") },
        { "instruction after the declaration", blockOf("<?xml version=\"1.0\"?> <QIROPLUGIN ui=\"new\"><PARAM id=\"reduction\" value=\"20\"/><?p a?>b</QIROPLUGIN>") },
        // The framework's number reader would overflow on these exponents.
        { "value with a ten-digit exponent", blockOf(paramXml("20", "0", "8.5E9999999999", "ui=\"new\"")) },
        { "later value with a ten-digit exponent", blockOf(paramXml("20", "0", "0", "ui=\"new\"").replace("</QIROPLUGIN>", "<PARAM id=\"threshold\" value=\" -1e-0004444444444\"/></QIROPLUGIN>")) },
        { "scale with a ten-digit exponent", blockOf(paramXml("20", "0", "0", "ui=\"new\" winScale=\"2e+1234567890\"")) },
    };
    for (const auto& c : cases)
    {
        // A new shell for each case keeps the serial and the restore count at zero beforehand.
        Shell s;
        makeDistinct(s);
        load(s.processor, c.block);
        expectUnchanged(s, c.what);
    }

    Shell s;
    makeDistinct(s);
    // The size claims 100 bytes, so a check of the size alone would go on to read from the null
    // pointer.
    s.processor.setStateInformation(nullptr, 100);
    expectUnchanged(s, "null data");
}

TEST(ShellState, LengthFieldLargerThanDataReadsWhatIsThere)
{
    Shell s;
    // The field claims 1 << 30 bytes, far more than the block has. The load must stop at the real
    // end, and since the text there is complete it is accepted; the truncated block among the
    // refused ones fails on its cut XML.
    load(s.processor, blockOf(paramXml("22", "3", "0", "ui=\"kept\""), 1 << 30));
    EXPECT_FLOAT_EQ(s.get("reduction"), 22.0f);
    EXPECT_EQ(s.processor.getUiText(), juce::String("kept"));
    EXPECT_EQ(s.processor.stateSerial.load(), 1);
}

TEST(ShellState, UnknownAttributesAndElementsSurvive)
{
    Shell s;
    load(s.processor, blockOf("<QIROPLUGIN future=\"yes\" ui=\"u\">"
                              "<PARAM id=\"reduction\" value=\"15\" note=\"n\"/>"
                              "<EXTRA depth=\"3\"><INNER/></EXTRA></QIROPLUGIN>"));
    // Saving after the load shows that the processor keeps the elements it read, not just the
    // values it knows: a root attribute, an extra attribute on a parameter and a nested element
    // all come back.
    const auto xml = xmlOf(save(s.processor));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("future"), juce::String("yes"));
    EXPECT_EQ(xml->getStringAttribute("ui"), juce::String("u"));
    auto* extra = xml->getChildByName("EXTRA");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->getIntAttribute("depth"), 3);
    EXPECT_NE(extra->getChildByName("INNER"), nullptr);
    auto* reduction = xml->getChildByAttribute("id", "reduction");
    ASSERT_NE(reduction, nullptr);
    EXPECT_EQ(reduction->getStringAttribute("note"), juce::String("n"));
    EXPECT_DOUBLE_EQ(reduction->getDoubleAttribute("value"), 15.0);
}

TEST(ShellState, ScaleWrittenOnlyWhenPositive)
{
    Shell s;
    EXPECT_FALSE(xmlOf(save(s.processor))->hasAttribute("winScale"));

    s.processor.winScale = 1.25;
    EXPECT_DOUBLE_EQ(xmlOf(save(s.processor))->getDoubleAttribute("winScale"), 1.25);

    // A stored zero scale is taken, and then not written again.
    load(s.processor, blockOf(paramXml("12", "4", "0", "winScale=\"0\"")));
    // A stored 0 replaces the 1.25, whereas a block without the attribute would have left it
    // standing.
    EXPECT_EQ(s.processor.winScale.load(), 0.0);
    EXPECT_FALSE(xmlOf(save(s.processor))->hasAttribute("winScale"));
}

// A block naming the scale twice: the first is the one read, and the other is never written.
TEST(ShellState, ScaleNamedTwiceIsReadAndWrittenOnce)
{
    const struct
    {
        const char* attributes;
        double read;
    } cases[] = {
        { "winScale=\"\" winScale=\".0006\"", 0.0 },
        { "winScale=\"1.25\" winScale=\"2\"", 1.25 },
    };
    for (const auto& c : cases)
    {
        Shell s;
        load(s.processor, blockOf(paramXml("12", "4", "0", c.attributes)));
        EXPECT_EQ(s.processor.winScale.load(), c.read) << c.attributes;
        const auto saved = save(s.processor);
        const auto xml = xmlOf(saved);
        // For the case that reads 0 the attribute is not written, and a missing attribute also
        // reads as 0; had the second one survived, .0006 would appear here.
        EXPECT_EQ(xml->getDoubleAttribute("winScale"), c.read) << c.attributes;
        load(s.processor, saved);
        // Loading a saved block and saving again gives the same bytes, so repeated trips do not
        // make the state drift.
        EXPECT_TRUE(save(s.processor) == saved) << c.attributes;
    }
}
