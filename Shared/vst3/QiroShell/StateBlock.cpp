#include "StateBlock.h"

#include "Shared/vst3/QiroFx/ReadableText.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qiro
{

namespace
{
constexpr uint32_t STATE_MAGIC = 0x21324356;
constexpr std::string_view BINARY_PREFIX = "base64:";

// The framework's XML writer keeps letters, digits and these in an attribute as they are and
// spells out every other character, all beyond ASCII included.
constexpr bool keptInAttribute(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || std::string_view(" .,;:-()_+=?!$#@[]/|*%~{}'\\").find((char) c) != std::string_view::npos;
}

// The bytes that start a spelled-out character, for one C library scan per run of kept ones.
constexpr std::array<char, 256> makeSpelledOutBytes()
{
    std::array<char, 256> bytes {};
    size_t n = 0;
    for (int c = 1; c < 256; ++c)
        if (c >= 128 || !keptInAttribute(c))
            bytes[n++] = (char) c;
    return bytes;
}
constexpr auto SPELLED_OUT = makeSpelledOutBytes();

void appendRaw(std::string& out, const juce::String& text)
{
    out.append(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void appendSpelledOut(std::string& out, juce::juce_wchar c)
{
    switch (c)
    {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '>': out += "&gt;"; break;
        case '<': out += "&lt;"; break;
        default:
            out += "&#";
            out += std::to_string((int) c);
            out += ';';
            break;
    }
}

// Runs of kept bytes go out in one piece; characters beyond ASCII are decoded exactly as the
// framework's writer decodes them, which also ends the text where that decoding gives a zero.
void appendEscaped(std::string& out, const juce::String& text)
{
    const char* p = text.toRawUTF8();
    for (;;)
    {
        const auto run = std::strcspn(p, SPELLED_OUT.data());
        out.append(p, run);
        p += run;

        const auto byte = (unsigned char) *p;
        if (byte == 0)
            return;
        if (byte < 0x80)
        {
            appendSpelledOut(out, byte);
            ++p;
            continue;
        }
        juce::CharPointer_UTF8 at(p);
        const auto c = at.getAndAdvance();
        if (c == 0)
            return;
        appendSpelledOut(out, c);
        p = at.getAddress();
    }
}

// Whether a text property's name is a binary property's name as written ("base64:" before it).
bool namesBinary(const juce::Identifier& text, const juce::Identifier& binary)
{
    const auto& t = text.toString();
    const auto& b = binary.toString();
    const auto n = (size_t) t.getNumBytesAsUTF8();
    return n == BINARY_PREFIX.size() + (size_t) b.getNumBytesAsUTF8()
           && std::memcmp(t.toRawUTF8(), BINARY_PREFIX.data(), BINARY_PREFIX.size()) == 0
           && std::memcmp(t.toRawUTF8() + BINARY_PREFIX.size(), b.toRawUTF8(), n - BINARY_PREFIX.size()) == 0;
}

struct Property
{
    juce::Identifier name;
    const juce::var* value;
    bool binary;
};

// Whether two properties would be written under one attribute name.
bool sameAttribute(const Property& a, const Property& b)
{
    if (a.binary == b.binary)
        return a.name == b.name;
    return a.binary ? namesBinary(b.name, a.name) : namesBinary(a.name, b.name);
}

// Writes a tree as the framework's XML element for it would be written. A tree that holds two
// properties written under one attribute name (a read state may hold duplicates) is left to the
// framework's own XML, which keeps one of them by rules of its own.
class StateWriter
{
public:
    std::string out;

    bool append(const juce::ValueTree& tree)
    {
        const auto tag = tree.getType();
        out += '<';
        appendRaw(out, tag.toString());
        if (!appendProperties(tree))
            return false;

        const int children = tree.getNumChildren();
        if (children == 0)
        {
            out += "/>";
            return true;
        }
        out += '>';
        for (int i = 0; i < children; ++i)
            if (!append(tree.getChild(i)))
                return false;
        out += "</";
        appendRaw(out, tag.toString());
        out += '>';
        return true;
    }

private:
    bool appendProperties(const juce::ValueTree& tree)
    {
        props.clear();
        const int count = tree.getNumProperties();
        for (int i = 0; i < count; ++i)
        {
            auto name = tree.getPropertyName(i);
            const auto* value = tree.getPropertyPointer(name);
            const Property p { std::move(name), value, value->getBinaryData() != nullptr };
            for (const auto& q : props)
                if (sameAttribute(p, q))
                    return false;
            props.push_back(p);
        }
        for (const auto& p : props)
        {
            out += ' ';
            if (p.binary)
                out += BINARY_PREFIX;
            appendRaw(out, p.name.toString());
            out += "=\"";
            if (p.binary)
                appendEscaped(out, p.value->getBinaryData()->toBase64Encoding());
            else
                appendEscaped(out, p.value->toString());
            out += '"';
        }
        return true;
    }

    std::vector<Property> props;
};

// The framework's XML writer hands its text over one byte per call, which a memory stream
// checks, grows and copies one at a time; here each is one append.
class StateBytes final : public juce::OutputStream
{
public:
    explicit StateBytes(std::string& into) : bytes(into) {}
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

private:
    std::string& bytes;
};

void writeText(const juce::ValueTree& state, std::string& out)
{
    const auto from = out.size();
    StateWriter writer;
    writer.out.swap(out);
    writer.out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const bool written = writer.append(state);
    writer.out.swap(out);
    if (written)
        return;
    out.resize(from);
    if (auto xml = state.createXml())
    {
        StateBytes stream(out);
        xml->writeTo(stream, juce::XmlElement::TextFormat().singleLine());
    }
}

// The framework writes a name as many bytes as its characters take when encoded again, as we do;
// a name read from an overlong sequence takes fewer, and would lose bytes at its end with every
// save.
bool namesKeepTheirBytes(const juce::XmlElement& element)
{
    const auto keeps = [](const juce::String& name) {
        return (size_t) name.getNumBytesAsUTF8() + 1 == name.getCharPointer().sizeInBytes();
    };
    if (!keeps(element.getTagName()))
        return false;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (!keeps(element.getAttributeName(i)))
            return false;
    for (const auto* child : element.getChildIterator())
        if (!namesKeepTheirBytes(*child))
            return false;
    return true;
}
} // namespace

void writeStateBlock(const juce::ValueTree& state, juce::MemoryBlock& dest)
{
    std::string out(8, '\0');
    out.reserve(1024);
    writeText(state, out);
    out += '\0';

    const auto magic = juce::ByteOrder::swapIfBigEndian(STATE_MAGIC);
    const auto length = juce::ByteOrder::swapIfBigEndian((uint32_t) (out.size() - 9));
    std::memcpy(out.data(), &magic, sizeof magic);
    std::memcpy(out.data() + 4, &length, sizeof length);
    dest.replaceAll(out.data(), out.size());
}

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
    if (!isReadableXml(bytes + 8, length))
        return nullptr;

    juce::XmlDocument document(juce::String::fromUTF8(bytes + 8, (int) length));
    auto xml = document.getDocumentElement();
    if (xml == nullptr || document.getLastParseError().isNotEmpty() || !namesKeepTheirBytes(*xml))
        return nullptr;
    return xml;
}

} // namespace qiro
