/*
 * Turns the settings XML into a map of strings and back, and reaches into the processor state
 * packed inside one of them. Reading a parameter unpacks base-64, then the binary block, then its
 * XML, afresh on each call; setting one goes the same way back into the map. The file changes only
 * with save().
 */
#include "SettingsFile.h"

namespace varnstandalone
{
namespace
{
// The framework's binary XML block: a magic number, the text's length, the text, a zero.
constexpr juce::uint32 XML_BLOCK_MAGIC = 0x21324356;

std::unique_ptr<juce::XmlElement> xmlFromBlock(const juce::MemoryBlock& block)
{
    if (block.getSize() <= 8 || juce::ByteOrder::littleEndianInt(block.getData()) != XML_BLOCK_MAGIC)
        return nullptr;
    const auto length = (int) juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(block.getData(), 4));
    const auto* text = static_cast<const char*>(block.getData()) + 8;
    // The stored length is capped at what the block holds: a length of 500 in a block of 108 bytes
    // reads 100.
    return juce::parseXML(juce::String::fromUTF8(text, juce::jmin(length, (int) block.getSize() - 8)));
}

juce::MemoryBlock blockFromXml(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    {
        // The stream trims the block to the bytes written when it is destroyed, so the size is
        // right only after this inner scope.
        juce::MemoryOutputStream out(block, false);
        out.writeInt((int) XML_BLOCK_MAGIC);
        out.writeInt(0);
        xml.writeTo(out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte(0);
    }
    // Fills in the length left as 0 above, without the 8 header bytes and the final zero: 109
    // bytes in all give 100.
    static_cast<juce::uint32*>(block.getData())[1] = (juce::uint32) block.getSize() - 9;
    return block;
}
} // namespace

SettingsFile SettingsFile::load(const juce::File& file)
{
    SettingsFile settings;
    if (auto xml = juce::parseXML(file); xml != nullptr && xml->hasTagName("PROPERTIES"))
    {
        settings.found = true;
        for (auto* v : xml->getChildWithTagNameIterator("VALUE"))
        {
            // A value that is itself XML (the device set-up) is stored as a child element.
            if (auto* child = v->getFirstChildElement())
                settings.values.set(v->getStringAttribute("name"), child->toString());
            else
                settings.values.set(v->getStringAttribute("name"), v->getStringAttribute("val"));
        }
    }
    return settings;
}

bool SettingsFile::save(const juce::File& file) const
{
    juce::XmlElement xml("PROPERTIES");
    for (const auto& key : values.getAllKeys())
    {
        auto* v = xml.createNewChildElement("VALUE");
        v->setAttribute("name", key);
        // The reverse of load: text that parses as XML becomes a child element again, anything
        // else an attribute. release() hands the element over to v.
        if (auto inner = juce::parseXML(values[key]); inner != nullptr && values[key].startsWith("<"))
            v->addChildElement(inner.release());
        else
            v->setAttribute("val", values[key]);
    }
    return xml.writeTo(file);
}

std::unique_ptr<juce::XmlElement> SettingsFile::state() const
{
    juce::MemoryBlock block;
    if (!block.fromBase64Encoding(value("filterState")))
        return nullptr;
    return xmlFromBlock(block);
}

void SettingsFile::setState(const juce::XmlElement& xml)
{
    values.set("filterState", blockFromXml(xml).toBase64Encoding());
}

std::optional<double> SettingsFile::parameter(const juce::String& id) const
{
    if (auto xml = state())
        for (auto* p : xml->getChildWithTagNameIterator("PARAM"))
            if (p->getStringAttribute("id") == id)
                return p->getDoubleAttribute("value");
    return std::nullopt;
}

// Also false when the state has no PARAM with this id; none is added.
bool SettingsFile::setParameter(const juce::String& id, double v)
{
    auto xml = state();
    if (xml == nullptr)
        return false;
    for (auto* p : xml->getChildWithTagNameIterator("PARAM"))
        if (p->getStringAttribute("id") == id)
        {
            p->setAttribute("value", v);
            // state() returned a separate copy, so without this the change would be lost.
            setState(*xml);
            return true;
        }
    return false;
}

} // namespace varnstandalone
