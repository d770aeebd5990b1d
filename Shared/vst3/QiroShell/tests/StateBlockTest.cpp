/*
 * Holds the state block's writer and reader against the framework's own routines. For writing, one
 * value tree goes through both and the two blocks must match byte for byte. For reading, one text
 * goes through both parsers and the resulting elements must match, unless it is a text that
 * parseStateBlock has to refuse. Some trees are built in code and others read from XML, since
 * reading can give shapes such as two properties of one name.
 */
#include "Shared/vst3/QiroShell/StateBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

namespace
{
// The reference: the tree becomes XML elements, which the framework turns into a block. An invalid
// tree has no XML, and the block then stays empty.
juce::MemoryBlock frameworkBlock(const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, block);
    return block;
}

juce::MemoryBlock ourBlock(const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    qiro::writeStateBlock(tree, block);
    return block;
}

// Runs from 1 to 0x24F, taking in the control characters, the markup characters and accented Latin
// letters. Zero is left out because it would end the string.
juce::String everyCharacter()
{
    juce::String s;
    for (juce::juce_wchar c = 1; c < 0x250; ++c)
        s += juce::String::charToString(c);
    return s;
}

// The length is measured up to the first zero byte, so the content cannot hold one.
juce::MemoryBlock binary(const char* text)
{
    return juce::MemoryBlock(text, std::strlen(text));
}

// A tree read from XML keeps what the text held, duplicate attributes included.
juce::ValueTree readTree(const char* xml)
{
    // A text that does not parse gives an invalid tree, which the test's isValid check reports.
    auto parsed = juce::parseXML(juce::String::fromUTF8(xml));
    return parsed != nullptr ? juce::ValueTree::fromXml(*parsed) : juce::ValueTree();
}

// Covers an element with children but no attributes, two siblings of the same name, a value that
// needs escaping, and childless elements at two depths, so indentation and closing tags are
// compared too.
juce::ValueTree withChildren()
{
    juce::ValueTree root("ROOT");
    root.setProperty("a", 1, nullptr);
    juce::ValueTree mid("MID");
    mid.appendChild(juce::ValueTree("LEAF"), nullptr);
    juce::ValueTree leaf("LEAF");
    leaf.setProperty("x", "<&>", nullptr);
    mid.appendChild(leaf, nullptr);
    root.appendChild(mid, nullptr);
    root.appendChild(juce::ValueTree("EMPTY"), nullptr);
    return root;
}
} // namespace

// The tree's text is written without the framework's XML elements; it must stay the framework's
// block, byte for byte, for every kind of value, every character, and the odd trees a read state
// can hold (repeated names, binary values and names that collide with them once written).
TEST(StateBlock, WritesTheFrameworksBlockForAnyTree)
{
    // The framework writes a binary value under its name with base64: in front, and reads such an
    // attribute back as binary under the bare name. A read tree can therefore hold b twice, once
    // as text and once as binary. An attribute whose content does not decode stays text under its
    // full name.
    const struct
    {
        const char* what;
        juce::ValueTree tree;
    } cases[] = {
        { "bare element", juce::ValueTree("QIROPLUGIN") },
        { "every character up to 0x250", juce::ValueTree("T", { { "v", everyCharacter() } }) },
        { "line ends, tabs, controls", juce::ValueTree("T", { { "v", "a\r\nb\nc\rd\te\x01\x1f\x7f" } }) },
        { "beyond the basic plane", juce::ValueTree("T", { { "v", juce::String::fromUTF8("\xf0\x9f\x8e\xb5 \xe2\x82\xac \xef\xbf\xbd") } }) },
        // clang-format off
        { "numbers and flags", juce::ValueTree("T", { { "i", 42 }, { "n", -7 }, { "d", 0.1 }, { "big", 1.0e300 },
                                                      { "tiny", -4.9e-324 }, { "t", true }, { "f", false }, { "l", (juce::int64) 1 << 40 } }) },
        // clang-format on
        { "empty and void values", juce::ValueTree("T", { { "e", "" }, { "v", juce::var() } }) },
        { "binary value", juce::ValueTree("T", { { "b", binary("\x01\x02 bytes <&>") }, { "c", "after" } }) },
        { "empty binary value", juce::ValueTree("T", { { "b", juce::MemoryBlock() } }) },
        { "children, nested and empty", withChildren() },
        { "names beyond ASCII", juce::ValueTree(juce::String::fromUTF8("\xc3\xa9t\xc3\xa9"), { { juce::String::fromUTF8("n\xc3\xa0me"), "v" } }) },
        { "repeated attribute", readTree("<T a=\"1\" b=\"2\" a=\"3\"/>") },
        { "repeated attribute in a child", readTree("<T><C x=\"1\" x=\"2\"/><C x=\"3\"/></T>") },
        { "binary attribute read back", readTree("<T base64:b=\"AQID\" c=\"d\"/>") },
        { "binary then its written name", readTree("<T base64:b=\"AQID\" base64:b=\"x\"/>") },
        { "text under a binary's written name", readTree("<T b=\"1\" base64:b=\"AQID\"/>") },
        { "binary name that does not decode", readTree("<T base64:b=\"!!\"/>") },
        { "text holding entities", readTree("<T a=\"&lt;&#10;&#233;&amp;\"/>") },
    };
    for (const auto& c : cases)
    {
        // For an invalid tree the framework's block is empty, and comparing with that would say
        // nothing about the writer.
        ASSERT_TRUE(c.tree.isValid()) << c.what;
        const auto ours = ourBlock(c.tree);
        const auto theirs = frameworkBlock(c.tree);
        EXPECT_TRUE(ours == theirs) << c.what << ":\n"
                                    << ours.toString() << "\n"
                                    << theirs.toString();
    }
}

TEST(StateBlock, ReadsBackWhatItWrites)
{
    const auto tree = withChildren();
    const auto block = ourBlock(tree);
    const auto xml = qiro::parseStateBlock(block.getData(), (int) block.getSize());
    ASSERT_NE(xml, nullptr);
    // The property a goes in as the number 1 and comes back as the text "1". The two compare as
    // equal, so this checks names, values and structure but not the type of a value.
    EXPECT_TRUE(juce::ValueTree::fromXml(*xml).isEquivalentTo(tree));
}

// The reader sees what the framework's own reading of the bytes gives. What is not strict UTF-8
// (an overlong "x" after "&#" opens a hexadecimal reference), hexadecimal references and
// document types are refused before the reader, which would walk past the end of the text or of
// an entity's replacement.
TEST(StateBlock, ReadsWhatTheFrameworkReads)
{
    // An overlong sequence spends more bytes than its character needs: c1 b8 decodes to 0x78, a
    // plain x, which fits in one byte. The sequence f4 90 80 80 gives 0x110000, one past the last
    // character, 0x10FFFF. References are refused by form, not by value: &#233; is read while
    // &#xe9;, the same character, is not.
    const struct
    {
        const char* what;
        // Kept as raw bytes, so that broken UTF-8 reaches the parser exactly as written.
        std::string text;
        bool refused;
    } cases[] = {
        { "ASCII", "<T a=\"x &amp; y\" b='&#233;'><C/></T>", false },
        { "UTF-8", "<T a=\"d\xc3\xa9j\xc3\xa0 \xf0\x9f\x8e\xb5\"/>", false },
        { "overlong UTF-8", "<T a=\"\xc1\xbf \xe0\x80\xaf\"/>", true },
        { "overlong x after a character reference's mark", "<S>&#\xc1\x98", true },
        { "overlong x after the declaration", "<?xml version=\"1.0\"?> <O>&#\xc1\xb8", true },
        { "surrogate", "<T a=\"\xed\xa0\x80\"/>", true },
        { "above the last character", "<T a=\"\xf4\x90\x80\x80\"/>", true },
        { "overlong sequence in an attribute's name", "<T \xc1\x82hl=\"1\"/>", true },
        { "overlong sequence in a tag", "<T><C\xc0\xad/></T>", true },
        { "cut sequence", "<T a=\"\xc3\"/>", true },
        { "stray continuation byte", "<T a=\"\x80\"/>", true },
        { "hexadecimal reference open at the end", "<T>&#xab", true },
        { "hexadecimal reference open at the end of an attribute", "<T a=\"&#X4", true },
        { "entity named as markup ending in a hexadecimal reference", "<T>&<b>&#x;</T>", true },
        { "hexadecimal reference", "<T a=\"&#xe9;\"/>", true },
        { "document type", "<!DOCTYPE T [<!ENTITY e \"<b/>\">]><T>&e;</T>", true },
    };
    for (const auto& c : cases)
    {
        // The header is right in every case, so a refusal can only come from the text.
        juce::MemoryOutputStream out;
        out.writeInt(0x21324356);
        out.writeInt((int) c.text.size());
        out.write(c.text.data(), c.text.size());
        out.writeByte(0);
        const auto ours = qiro::parseStateBlock(out.getData(), (int) out.getDataSize());
        if (c.refused)
        {
            EXPECT_EQ(ours, nullptr) << c.what;
            // The framework's reader is not run on a refused text, since it might read past the
            // end of it.
            continue;
        }
        const auto theirs = juce::parseXML(juce::String::fromUTF8(c.text.data(), (int) c.text.size()));
        ASSERT_NE(ours, nullptr) << c.what;
        ASSERT_NE(theirs, nullptr) << c.what;
        // With false the order of the attributes counts too.
        EXPECT_TRUE(ours->isEquivalentTo(theirs.get(), false)) << c.what;
        EXPECT_EQ(ours->toString(), theirs->toString()) << c.what;
    }
}
