// The stored state: the parameter tree as binary XML with the page text, the editor's scale
// and the engine's text on its root.
#include "ShellProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qiro
{

namespace
{
constexpr uint32_t STATE_MAGIC = 0x21324356;

// JUCE 7.0.5's XML reader never returns from an element whose content holds a processing
// instruction followed by text ("<a><?x?>b</a>"). A saved state has one only as its declaration,
// first in the text; a text with another is refused before the reader sees it.
bool holdsLaterInstruction(std::string_view text)
{
    auto from = text.find_first_not_of(" \t\r\n");
    if (from != std::string_view::npos && text.compare(from, 2, "<?") == 0)
    {
        const auto end = text.find("?>", from + 2);
        from = end == std::string_view::npos ? text.size() : end + 2;
    }
    return from != std::string_view::npos && text.find("<?", from) != std::string_view::npos;
}

// Where a saved state's XML is written: the XML writer hands its text over one byte per call,
// which a memory stream checks, grows and copies one at a time; here each is one append.
class StateBytes final : public juce::OutputStream
{
public:
    void flush() override {}
    bool setPosition(juce::int64) override { return false; }
    juce::int64 getPosition() override { return (juce::int64) bytes.size(); }
    bool write(const void* data, size_t n) override
    {
        bytes.append(static_cast<const char*>(data), n);
        return true;
    }
    bool writeByte(char byte) override
    {
        bytes.push_back(byte);
        return true;
    }

    std::string bytes;
};

// The framework's binary XML block (its magic number, the text's length, the text on one line
// and a terminating zero), byte for byte as the framework writes it.
void writeStateBlock(const juce::XmlElement& xml, juce::MemoryBlock& dest)
{
    StateBytes out;
    out.writeInt((int) STATE_MAGIC);
    out.writeInt(0);
    xml.writeTo(out, juce::XmlElement::TextFormat().singleLine());
    out.writeByte(0);
    const auto length = juce::ByteOrder::swapIfBigEndian((uint32_t) (out.bytes.size() - 9));
    std::memcpy(out.bytes.data() + 4, &length, sizeof length);
    dest.replaceAll(out.bytes.data(), out.bytes.size());
}

// The framework's binary XML block, read defensively: a length field larger than the data
// reads only the bytes present, and text that is not well-formed XML gives nothing.
std::unique_ptr<juce::XmlElement> parseStateBlock(const void* data, int size)
{
    if (data == nullptr || size < 9)
        return nullptr;
    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != STATE_MAGIC)
        return nullptr;
    const auto n = (int32_t) juce::ByteOrder::littleEndianInt(bytes + 4);
    if (n <= 0)
        return nullptr;

    auto length = (size_t) std::min(n, size - 8);
    if (const void* zero = std::memchr(bytes + 8, 0, length))
        length = (size_t) (static_cast<const char*>(zero) - (bytes + 8));
    // JUCE's XML reader walks a string of broken UTF-8 past its end.
    if (!juce::CharPointer_UTF8::isValidString(bytes + 8, (int) length)
        || holdsLaterInstruction(std::string_view(bytes + 8, length)))
        return nullptr;

    juce::XmlDocument document(juce::String::fromUTF8(bytes + 8, (int) length));
    auto xml = document.getDocumentElement();
    if (xml == nullptr || document.getLastParseError().isNotEmpty())
        return nullptr;
    return xml;
}
} // namespace

void ShellProcessor::getStateInformation(juce::MemoryBlock& dest)
{
    auto state = parameterTree.copyState();
    state.setProperty("ui", getUiText(), nullptr);

    // A scale carried over from an older state is not written unless the editor has one now.
    const double scale = winScale.load();
    if (scale > 0.0)
        state.setProperty("winScale", scale, nullptr);
    else
        state.removeProperty("winScale", nullptr);

    state.setProperty("eng", engine->stateText(), nullptr);

    if (auto xml = state.createXml())
        writeStateBlock(*xml, dest);
}

void ShellProcessor::setStateInformation(const void* data, int size)
{
    const auto xml = parseStateBlock(data, size);
    if (xml == nullptr || !xml->hasTagName(parameterTree.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml(*xml);
    if (!tree.isValid())
        return;

    setUiText(tree.getProperty("ui").toString());

    if (tree.hasProperty("winScale"))
    {
        const double scale = tree.getProperty("winScale");
        winScale.store(std::isfinite(scale) ? scale : 0.0);
    }

    engine->restoreText(tree.getProperty("eng").toString());

    // The framework leaves a parameter without a stored value where it was; a stored state
    // means the default for it.
    for (const auto& spec : descriptor.params)
    {
        auto* param = parameterTree.getParameter(spec.id);
        if (param == nullptr)
            continue;
        auto child = tree.getChildWithProperty("id", spec.id);
        if (!child.isValid())
        {
            child = juce::ValueTree("PARAM");
            child.setProperty("id", spec.id, nullptr);
            tree.appendChild(child, nullptr);
        }
        if (!child.hasProperty("value"))
            child.setProperty("value", param->convertFrom0to1(param->getDefaultValue()), nullptr);
    }

    parameterTree.replaceState(tree);
    ++stateSerial;
}

} // namespace qiro
