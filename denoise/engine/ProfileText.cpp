#include "ProfileText.h"

#include <charconv>
#include <cstring>
#include <string>

namespace denoise::profile
{

namespace
{

// Fixed point with two decimals, correctly rounded and independent of the C locale.
void appendNumber(std::string& out, double v)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    out.append(buf, res.ptr);
}

// The same reading as juce::String::getDoubleValue on the field alone; a field of usual length
// is read from a copy on the stack, so a text of 2051 fields costs no allocation per field.
double readNumber(const char* start, const char* end)
{
    const auto length = static_cast<size_t>(end - start);
    char field[64];
    if (length >= sizeof field)
        return juce::String::fromUTF8(start, static_cast<int>(length)).getDoubleValue();
    std::memcpy(field, start, length);
    field[length] = 0;
    return juce::CharacterFunctions::getDoubleValue(juce::CharPointer_UTF8(field));
}

} // namespace

juce::String writeText(const float* db, double fs)
{
    std::string out;
    out.reserve(static_cast<size_t>(TEXT_FIELDS) * 10);
    out += TEXT_WORD;
    out += ' ';
    appendNumber(out, fs);
    for (int i = 0; i < PROFN; ++i)
    {
        out += ' ';
        appendNumber(out, static_cast<double>(db[i]));
    }
    return juce::String::fromUTF8(out.data(), static_cast<int>(out.size()));
}

Update readText(const juce::String& text)
{
    Update result;
    result.kind = Update::Kind::clear;

    // A space byte never occurs inside a multi-byte UTF-8 sequence, so the split can run on bytes.
    const char* const begin = text.toRawUTF8();
    const char* const end = begin + std::strlen(begin);
    if (begin == end)
        return result;

    std::vector<const char*> fieldStart;
    fieldStart.reserve(TEXT_FIELDS + 1);
    fieldStart.push_back(begin);
    for (const char* c = begin; (c = static_cast<const char*>(std::memchr(c, ' ', static_cast<size_t>(end - c)))); ++c)
    {
        if (static_cast<int>(fieldStart.size()) == TEXT_FIELDS)
            return result;      // too many fields
        fieldStart.push_back(c + 1);
    }
    if (static_cast<int>(fieldStart.size()) != TEXT_FIELDS)
        return result;

    // Field i runs from fieldStart[i] to just before the space that starts field i + 1.
    auto fieldEnd = [&](int i) { return i + 1 < TEXT_FIELDS ? fieldStart[static_cast<size_t>(i) + 1] - 1 : end; };

    const size_t wordLength = std::strlen(TEXT_WORD);
    if (static_cast<size_t>(fieldEnd(0) - fieldStart[0]) != wordLength
        || std::memcmp(fieldStart[0], TEXT_WORD, wordLength) != 0)
        return result;

    result.kind = Update::Kind::ignore;
    const double fs = readNumber(fieldStart[1], fieldEnd(1));
    if (! fsAccepted(fs))
        return result;

    std::vector<float> db(PROFN);
    for (int i = 0; i < PROFN; ++i)
    {
        const double v = readNumber(fieldStart[static_cast<size_t>(i) + 2], fieldEnd(i + 2));
        if (! valueAccepted(v))
            return result;
        db[static_cast<size_t>(i)] = clampLevel(v);
    }

    result.kind = Update::Kind::take;
    result.fs = fs;
    result.db = std::move(db);
    return result;
}

} // namespace denoise::profile
