#include "ProfileText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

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

// Room for a level written with two decimals: the largest float has 39 digits before the point.
constexpr size_t LEVEL_ROOM = 48;

// A level the same way, at `at`, without the general formatter, which was most of the cost of
// a saved state: a float times 100 is exact in a double (24 significant bits times 100's seven),
// so its hundredths are rounded once, to even on an exact tie as the formatter does. A negative
// value keeps its sign when its hundredths round to zero, as there. Returns the end.
char* writeLevel(char* at, float level)
{
    const double hundredths = std::fabs(static_cast<double>(level)) * 100.0;
    if (! (hundredths < 1e15))
        return std::to_chars(at, at + LEVEL_ROOM, static_cast<double>(level), std::chars_format::fixed, 2).ptr;
    auto n = static_cast<uint64_t>(std::nearbyint(hundredths));
    char buf[24];
    char* c = buf + sizeof buf;
    for (int i = 0; i < 2; ++i, n /= 10)
        *--c = static_cast<char>('0' + n % 10);
    *--c = '.';
    do
        *--c = static_cast<char>('0' + n % 10);
    while ((n /= 10) != 0);
    if (std::signbit(level))
        *--c = '-';
    const auto length = static_cast<size_t>(buf + sizeof buf - c);
    std::memcpy(at, c, length);
    return at + length;
}

// A field as writeText writes it: an optional minus, digits, a point and two decimals, at most
// 15 digits in all. Its hundredths are then an exact integer, and one division rounds them to the
// nearest double, as a full reader of the decimal does.
bool readWritten(const char* c, const char* end, double& value)
{
    const bool negative = c != end && *c == '-';
    if (negative)
        ++c;
    const auto digits = end - c - 1;
    if (digits < 3 || digits > 15 || end[-3] != '.')
        return false;
    int64_t hundredths = 0;
    for (; c != end; ++c)
    {
        if (c == end - 3)
            continue;
        if (*c < '0' || *c > '9')
            return false;
        hundredths = hundredths * 10 + (*c - '0');
    }
    value = static_cast<double>(hundredths) / 100.0;
    if (negative)
        value = -value;
    return true;
}

double readGeneralNumber(const char* start, const char* end)
{
    return juce::String::fromUTF8(start, static_cast<int>(end - start)).getDoubleValue();
}

// The space at or after c, or end.
const char* nextSpace(const char* c, const char* end)
{
    const void* space = std::memchr(c, ' ', static_cast<size_t>(end - c));
    return space != nullptr ? static_cast<const char*>(space) : end;
}

} // namespace

double readNumber(const char* start, const char* end)
{
    double value;
    return readWritten(start, end, value) ? value : readGeneralNumber(start, end);
}

juce::String writeText(const float* db, double fs)
{
    std::string out = TEXT_WORD;
    out += ' ';
    appendNumber(out, fs);
    const size_t head = out.size();
    out.resize(head + PROFN * (LEVEL_ROOM + 1));
    char* c = out.data() + head;
    for (int i = 0; i < PROFN; ++i)
    {
        *c++ = ' ';
        c = writeLevel(c, db[i]);
    }
    return juce::String::fromUTF8(out.data(), static_cast<int>(c - out.data()));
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

    // Counted before anything is read: a text with another number of fields is not a profile
    // text at all, whatever its fields hold.
    int fields = 1;
    for (const char* c = begin; (c = nextSpace(c, end)) != end; ++c)
        if (++fields > TEXT_FIELDS)
            return result;
    if (fields != TEXT_FIELDS)
        return result;

    const char* field = begin;
    auto nextField = [&field, end]() {
        const char* const start = field;
        field = nextSpace(field, end);
        const auto fieldEnd = field;
        if (field != end)
            ++field;
        return std::pair { start, fieldEnd };
    };

    const auto [wordStart, wordEnd] = nextField();
    const size_t wordLength = std::strlen(TEXT_WORD);
    if (static_cast<size_t>(wordEnd - wordStart) != wordLength || std::memcmp(wordStart, TEXT_WORD, wordLength) != 0)
        return result;

    result.kind = Update::Kind::ignore;
    const auto [fsStart, fsEnd] = nextField();
    const double fs = readNumber(fsStart, fsEnd);
    if (! fsAccepted(fs))
        return result;

    std::vector<float> db(PROFN);
    for (auto& level : db)
    {
        const auto [start, stop] = nextField();
        const double v = readNumber(start, stop);
        if (! valueAccepted(v))
            return result;
        level = clampLevel(v);
    }

    result.kind = Update::Kind::take;
    result.fs = fs;
    result.db = std::move(db);
    return result;
}

} // namespace denoise::profile
