#include "ScannedJson.h"

#include "JsonBytes.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace qiro
{

namespace
{
// The names read last, so that one the page sends again (every message has its "type") is not
// looked up in JUCE's string pool, which takes a lock and searches every name it was ever given.
class RecentNames
{
public:
    juce::Identifier get(const char* start, const char* stop)
    {
        const auto length = static_cast<size_t>(stop - start);
        for (const auto& recent : names)
            if (recent.length == length && recent.name.isValid()
                && std::memcmp(recent.name.getCharPointer().getAddress(), start, length) == 0)
                return recent.name;
        auto& slot = names[next++ % names.size()];
        slot.name = juce::Identifier(juce::CharPointer_UTF8(start), juce::CharPointer_UTF8(stop));
        slot.length = slot.name.toString().getNumBytesAsUTF8();
        return slot.name;
    }

private:
    struct Recent
    {
        juce::Identifier name;
        size_t length = 0; // of the name as kept, in bytes
    };
    std::array<Recent, 8> names;
    size_t next = 0;
};

// Recursive descent over text the scanner has passed, so only what JUCE's reader refuses of it
// is checked. Each step reads a value as that reader does.
class ScannedReader
{
public:
    ScannedReader(const char* text, size_t size, std::vector<juce::var>& itemStack, RecentNames& recentNames)
        : p(text), end(text + size), items(itemStack), names(recentNames)
    {
    }

    juce::var document()
    {
        skipSpace();
        juce::var result;
        if (p == end || (*p != '{' && *p != '[') || !value(result))
            return {};
        return result;
    }

private:
    bool value(juce::var& out)
    {
        switch (*p)
        {
            case '{': return object(out);
            case '[': return array(out);
            case '"': return stringValue(out);
            case 't':
                p += 4;
                out = true;
                return true;
            case 'f':
                p += 5;
                out = false;
                return true;
            case 'n':
                p += 4;
                out = juce::var();
                return true;
            default: out = number(); return true;
        }
    }

    bool object(juce::var& out)
    {
        auto* const object = new juce::DynamicObject();
        out = object;
        auto& properties = object->getProperties();
        ++p;
        skipSpace();
        if (*p == '}')
            return ++p, true;
        for (;;)
        {
            skipSpace();
            juce::Identifier name;
            if (!key(name))
                return false;
            skipSpace();
            ++p; // ':'
            skipSpace();
            juce::var item;
            if (!value(item))
                return false;
            properties.set(name, std::move(item));
            skipSpace();
            if (*p++ == '}')
                return true;
        }
    }

    // The items are gathered on a stack shared by every level, so that the array is allocated
    // once at its size instead of growing item by item.
    bool array(juce::var& out)
    {
        ++p;
        skipSpace();
        const size_t first = items.size();
        if (*p != ']')
        {
            for (;;)
            {
                skipSpace();
                // Read aside: an array inside pushes onto the same stack.
                juce::var item;
                if (!value(item))
                    return false;
                items.push_back(std::move(item));
                skipSpace();
                if (*p++ == ']')
                    break;
            }
        }
        else
        {
            ++p;
        }
        juce::Array<juce::var> list;
        list.ensureStorageAllocated(static_cast<int>(items.size() - first));
        for (size_t i = first; i < items.size(); ++i)
            list.add(std::move(items[i]));
        items.resize(first);
        out = std::move(list);
        return true;
    }

    bool key(juce::Identifier& name)
    {
        return stringBytes([this, &name](const char* start, const char* stop) {
            // An empty name is refused, as the reader refuses it.
            if (start == stop)
                return false;
            name = names.get(start, stop);
            return true;
        });
    }

    bool stringValue(juce::var& out)
    {
        return stringBytes([&out](const char* start, const char* stop) {
            out = juce::String(juce::CharPointer_UTF8(start), juce::CharPointer_UTF8(stop));
            return true;
        });
    }

    // A string from its opening quote to past its closing one, handed to use(start, stop) as its
    // UTF-8 bytes: straight from the text when every byte stands for itself, else decoded first.
    template <typename Use>
    bool stringBytes(Use&& use)
    {
        const char* const quote = p;
        if (*plainRun() == '"')
            return use(quote + 1, p++);
        p = quote;
        if (!decodedString())
            return false;
        return use(bytes.data(), bytes.data() + bytes.size());
    }

    // From an opening quote, past the ASCII bytes that stand for themselves; returns where it
    // stopped (at the closing quote, an escape or a wide character).
    const char* plainRun()
    {
        ++p;
        while (*p != '"' && *p != '\\' && static_cast<unsigned char>(*p) < 0x80)
            ++p;
        return p;
    }

    // A string from its opening quote to past its closing one, into bytes, character by character
    // as the reader decodes and writes it again. A "\u0000" is refused, as the reader refuses it.
    bool decodedString()
    {
        juce::CharPointer_UTF8 c(p + 1);
        bytes.clear();
        for (;;)
        {
            auto ch = c.getAndAdvance();
            if (ch == '"')
                break;
            if (ch == '\\')
                ch = escaped(c);
            if (ch == 0)
                return false;
            char utf8[8];
            juce::CharPointer_UTF8 w(utf8);
            w.write(ch);
            bytes.append(utf8, static_cast<size_t>(w.getAddress() - utf8));
        }
        p = c.getAddress();
        return true;
    }

    static juce::juce_wchar escaped(juce::CharPointer_UTF8& c)
    {
        const auto e = c.getAndAdvance();
        switch (e)
        {
            case 'b': return '\b';
            case 'f': return '\f';
            case 'n': return '\n';
            case 'r': return '\r';
            case 't': return '\t';
            case 'u':
            {
                juce::juce_wchar code = 0;
                for (int i = 0; i < 4; ++i)
                    code = (code << 4) + static_cast<juce::juce_wchar>(juce::CharacterFunctions::getHexDigitValue(c.getAndAdvance()));
                return code;
            }
            default: return e; // '"', '\\' or '/'
        }
    }

    // An integer in 31 bits is an int, a larger one an int64; with a fraction or an exponent it
    // is read by the framework's own number reader, as the reader does.
    juce::var number()
    {
        const bool negative = *p == '-';
        if (negative)
            ++p;
        const char* const start = p;
        juce::int64 whole = 0;
        for (; json::isDigit(*p); ++p)
            whole = whole * 10 + (*p - '0');
        if (*p == '.' || *p == 'e' || *p == 'E')
        {
            juce::CharPointer_UTF8 c(start);
            const double v = juce::CharacterFunctions::readDoubleValue(c);
            skipFractionAndExponent();
            return negative ? -v : v;
        }
        const auto v = negative ? -whole : whole;
        return (whole >> 31) != 0 ? juce::var(v) : juce::var(static_cast<int>(v));
    }

    void skipFractionAndExponent()
    {
        if (*p == '.')
            for (++p; json::isDigit(*p); ++p)
            {}
        if (*p == 'e' || *p == 'E')
        {
            ++p;
            if (*p == '+' || *p == '-')
                ++p;
            for (; json::isDigit(*p); ++p)
            {}
        }
    }

    // The scanner has passed the text, so no value ends it: every read here stops short of end.
    void skipSpace() { p = json::pastSpace(p, end); }

    const char* p;
    const char* const end;
    std::vector<juce::var>& items;
    RecentNames& names;
    std::string bytes;
};
} // namespace

juce::var readScannedJson(const char* text, size_t size)
{
    // Kept between calls (the items emptied by each), so that reading a long array allocates
    // nothing but the array.
    thread_local std::vector<juce::var> items;
    thread_local RecentNames names;
    const auto result = ScannedReader(text, size, items, names).document();
    items.clear();
    return result;
}

} // namespace qiro
