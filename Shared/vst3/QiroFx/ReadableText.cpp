#include "ReadableText.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qiro
{

namespace
{
// Where the first byte at or after p with its top bit set is, or end. Most text is ASCII, told
// eight bytes at a time.
const unsigned char* firstNonAscii(const unsigned char* p, const unsigned char* end)
{
    for (; end - p >= 8; p += 8)
    {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if ((word & 0x8080808080808080ull) != 0)
            break;
    }
    while (p != end && *p < 0x80)
        ++p;
    return p;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

// The length of the well-formed sequence at p (its lead byte at least 0x80), or 0. The second
// byte's range depends on the lead: it is what rules out overlong forms, surrogates and what
// lies above U+10FFFF.
size_t sequenceAt(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = *p;
    size_t length;
    unsigned char low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    }
    else
        return 0;

    if ((size_t) (end - p) < length || p[1] < low || p[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (!isContinuation(p[i]))
            return 0;
    return length;
}

// JUCE 7.0.5's XML reader never returns from an element whose content holds a processing
// instruction followed by text ("<a><?x?>b</a>"). A saved text has one only as its declaration,
// first in the text.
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

// JUCE 7.0.5's XML reader steps past the end of a text that ends inside a hexadecimal character
// reference ("<a>&#x4"), and past the end of an entity's replacement that does: an unknown
// entity is replaced by its own name ("&<b>&#x;"), and a document type may declare any. We spell
// characters in decimal and declare no type.
bool holdsHexReferenceOrType(std::string_view text)
{
    return text.find("&#x") != std::string_view::npos || text.find("&#X") != std::string_view::npos
           || text.find("<!DOCTYPE") != std::string_view::npos;
}
} // namespace

bool isStrictUtf8(const char* text, size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* const end = p + size;
    for (;;)
    {
        p = firstNonAscii(p, end);
        if (p == end)
            return true;
        const auto length = sequenceAt(p, end);
        if (length == 0)
            return false;
        p += length;
    }
}

bool isReadableXml(const char* text, size_t size)
{
    const std::string_view view(text, size);
    return isStrictUtf8(text, size) && view.find('\0') == std::string_view::npos
           && !holdsLaterInstruction(view) && !holdsHexReferenceOrType(view);
}

} // namespace qiro
