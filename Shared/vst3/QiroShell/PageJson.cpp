#include "PageJson.h"

#include "JsonBytes.h"
#include "ScannedJson.h"

#include "Shared/vst3/QiroFx/ReadableText.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace qiro
{

namespace
{
// Recursive descent over strict JSON; the depth bound keeps the recursion short.
class JsonScanner
{
public:
    JsonScanner(const char* text, size_t size, int depthLimit) : p(text), end(text + size), maxDepth(depthLimit) {}

    bool document()
    {
        skipSpace();
        if (!value(0))
            return false;
        skipSpace();
        return p == end;
    }

private:
    bool value(int depth)
    {
        if (p == end)
            return false;
        switch (*p)
        {
            case '{': return object(depth + 1);
            case '[': return array(depth + 1);
            case '"': return string();
            case 't': return word("true");
            case 'f': return word("false");
            case 'n': return word("null");
            default: return number();
        }
    }

    bool object(int depth)
    {
        return list(depth, "}", [&] {
            if (!string())
                return false;
            skipSpace();
            if (!take(":"))
                return false;
            skipSpace();
            return value(depth);
        });
    }

    bool array(int depth)
    {
        return list(depth, "]", [&] { return value(depth); });
    }

    // The bracketed, comma-separated run of items an object or an array is, from its opening
    // bracket to past `close`; item() reads one from where it starts.
    template <typename Item>
    bool list(int depth, std::string_view close, Item item)
    {
        if (depth > maxDepth)
            return false;
        ++p;
        skipSpace();
        if (take(close))
            return true;
        for (;;)
        {
            skipSpace();
            if (!item())
                return false;
            skipSpace();
            if (take(close))
                return true;
            if (!take(","))
                return false;
        }
    }

    bool string()
    {
        if (!take("\""))
            return false;
        while (p != end)
        {
            const auto c = (unsigned char) *p++;
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c == '\\' && !(take("u") ? run(isHexDigit, 4) == 4 : take("\"\\/bfnrt")))
                return false;
        }
        return false;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)? with at most 18 digits in each run of the
    // mantissa and 9 in the exponent, which the reader adds up in an int.
    bool number()
    {
        take("-");
        if (p != end && *p == '0' && p + 1 != end && json::isDigit(p[1]))
            return false;
        if (!digits(MAX_MANTISSA_DIGITS))
            return false;
        if (take(".") && !digits(MAX_MANTISSA_DIGITS))
            return false;
        if (!take("eE"))
            return true;
        take("+-");
        return digits(MAX_EXPONENT_DIGITS);
    }

    // A run of one to `most` digits; a longer run is refused.
    bool digits(int most)
    {
        const int n = run(json::isDigit, most + 1);
        return n > 0 && n <= most;
    }

    static constexpr int MAX_MANTISSA_DIGITS = 18;
    static constexpr int MAX_EXPONENT_DIGITS = 9;

    static bool isHexDigit(char c) { return std::isxdigit((unsigned char) c) != 0; }

    // Past the next byte when it is one of `bytes`.
    bool take(std::string_view bytes)
    {
        if (p == end || bytes.find(*p) == std::string_view::npos)
            return false;
        ++p;
        return true;
    }

    // Past at most `most` bytes of a kind; how many there were.
    int run(bool (*isOfKind)(char), int most)
    {
        int n = 0;
        for (; n < most && p != end && isOfKind(*p); ++n)
            ++p;
        return n;
    }

    bool word(const char* w)
    {
        for (; *w != 0; ++w, ++p)
            if (p == end || *p != *w)
                return false;
        return true;
    }

    void skipSpace() { p = json::pastSpace(p, end); }

    const char* p;
    const char* const end;
    const int maxDepth;
};
} // namespace

bool isSafeJson(const char* text, size_t size, int maxDepth)
{
    return text != nullptr && isStrictUtf8(text, size) && JsonScanner(text, size, maxDepth).document();
}

juce::var parsePageJson(const juce::String& text)
{
    // A String ends at its first zero byte, so strlen finds its length without decoding it.
    const auto utf8 = text.toRawUTF8();
    const auto size = std::strlen(utf8);
    if (!isSafeJson(utf8, size))
        return {};
    return readScannedJson(utf8, size);
}

juce::var parsePageJson(const char* utf8, size_t size)
{
    // The scanner refuses a zero byte, so the bytes are all the text there is.
    if (!isSafeJson(utf8, size))
        return {};
    return readScannedJson(utf8, size);
}

} // namespace qiro
