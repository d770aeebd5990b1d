#include "ProfileText.h"

#include "Shared/vst3/QiroFx/NumberText.h"
#include "Shared/vst3/QiroFx/ReadableText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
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

// Room for a level written with two decimals: the largest float has 39 digits before the point.
constexpr size_t LEVEL_ROOM = 48;

// A level the same way, at `at`, without the general formatter, which was most of the cost of
// a saved state: a float times 100 is exact in a double (24 significant bits times 100's seven),
// so its hundredths are rounded once, to even on an exact tie as the formatter does. A negative
// value keeps its sign when its hundredths round to zero, as there. The digits are counted
// first and written in place, from the last. Returns the end.
char* writeLevel(char* at, float level)
{
    const double hundredths = std::fabs(static_cast<double>(level)) * 100.0;
    if (!(hundredths < 1e15))
        return std::to_chars(at, at + LEVEL_ROOM, static_cast<double>(level), std::chars_format::fixed, 2).ptr;
    auto n = static_cast<uint64_t>(std::nearbyint(hundredths));
    if (std::signbit(level))
        *at++ = '-';
    int digits = 3; // "0.00" has three
    for (uint64_t above = n / 1000; above != 0; above /= 10)
        ++digits;
    char* const stop = at + digits + 1;
    char* c = stop;
    for (int i = 0; i < 2; ++i, n /= 10)
        *--c = static_cast<char>('0' + n % 10);
    *--c = '.';
    do
        *--c = static_cast<char>('0' + n % 10);
    while ((n /= 10) != 0);
    return stop;
}

// The PROFN levels at `at`, each after a space. Returns the end.
char* writeLevels(char* at, const float* db)
{
    for (int i = 0; i < PROFN; ++i)
    {
        *at++ = ' ';
        at = writeLevel(at, db[i]);
    }
    return at;
}

// A field as writeText writes it, from c up to the next space or end: an optional minus, one
// to 13 digits, a point and two decimals. Its hundredths are then an exact integer, and one
// division rounds them to the nearest double, as a full reader of the decimal does. Returns
// where the field ends (its space, or end), or nullptr when it is written some other way.
const char* readWritten(const char* c, const char* end, double& value)
{
    const bool negative = c != end && *c == '-';
    if (negative)
        ++c;
    int64_t hundredths = 0;
    int digits = 0;
    for (; c != end && *c >= '0' && *c <= '9'; ++c)
    {
        if (++digits > 13)
            return nullptr;
        hundredths = hundredths * 10 + (*c - '0');
    }
    if (digits == 0 || end - c < 3 || c[0] != '.' || c[1] < '0' || c[1] > '9' || c[2] < '0' || c[2] > '9')
        return nullptr;
    hundredths = hundredths * 100 + (c[1] - '0') * 10 + (c[2] - '0');
    c += 3;
    if (c != end && *c != ' ')
        return nullptr;
    value = static_cast<double>(hundredths) / 100.0;
    if (negative)
        value = -value;
    return c;
}

// A field the general reader cannot read safely is not-a-number, which no check accepts.
double readGeneralNumber(const char* start, const char* end)
{
    const auto text = juce::String::fromUTF8(start, static_cast<int>(end - start));
    return qiro::overflowsNumberReader(text) ? std::numeric_limits<double>::quiet_NaN() : text.getDoubleValue();
}

// The space at or after c, or end.
const char* nextSpace(const char* c, const char* end)
{
    const void* space = std::memchr(c, ' ', static_cast<size_t>(end - c));
    return space != nullptr ? static_cast<const char*>(space) : end;
}

// The field from c, read into value. Returns where it ends (its space, or end).
const char* readField(const char* c, const char* end, double& value)
{
    if (const char* stop = readWritten(c, end, value))
        return stop;
    const char* const stop = nextSpace(c, end);
    value = readGeneralNumber(c, stop);
    return stop;
}

// Eight bytes at a time: a byte of x is zero exactly where the text has a space, and each zero
// byte leaves its top bit set in the mask (the sum cannot carry out of a byte).
size_t spacesIn(const char* c, const char* end)
{
    constexpr uint64_t low7 = 0x7f7f7f7f7f7f7f7full;
    constexpr uint64_t spaces8 = 0x2020202020202020ull;
    size_t spaces = 0;
    for (; end - c >= 8; c += 8)
    {
        uint64_t word;
        std::memcpy(&word, c, 8);
        const uint64_t x = word ^ spaces8;
        spaces += static_cast<size_t>(__builtin_popcountll(~(((x & low7) + low7) | x | low7)));
    }
    for (; c != end; ++c)
        spaces += *c == ' ' ? 1 : 0;
    return spaces;
}

// The PROFN level fields from `field` into db, clamped; false at the first level refused. The
// count of fields is known: every field has its space but the last, which ends the text.
bool readLevels(const char* field, const char* end, float* db)
{
    for (int i = 0; i < PROFN; ++i)
    {
        double v = 0.0;
        const char* const stop = readField(field, end, v);
        field = stop + (stop != end ? 1 : 0);
        if (!valueAccepted(v))
            return false;
        db[i] = clampLevel(v);
    }
    return true;
}

} // namespace

double readNumber(const char* start, const char* end)
{
    double value;
    return readWritten(start, end, value) == end ? value : readGeneralNumber(start, end);
}

juce::String writeText(const float* db, double fs)
{
    std::string head = TEXT_WORD;
    head += ' ';
    appendNumber(head, fs);
    // Left uninitialised: the text is a seventh of the room its levels could take.
    const std::unique_ptr<char[]> out(new char[head.size() + PROFN * (LEVEL_ROOM + 1)]);
    char* c = std::copy(head.begin(), head.end(), out.get());
    c = writeLevels(c, db);
    return juce::String::fromUTF8(out.get(), static_cast<int>(c - out.get()));
}

Update readText(const juce::String& text)
{
    Update result;
    result.kind = Update::Kind::clear;

    // A space byte never occurs inside a multi-byte UTF-8 sequence, so the text is read as bytes.
    const char* const begin = text.toRawUTF8();
    const char* const end = begin + std::strlen(begin);

    // Another first word, or another number of fields, is not a profile text at all, whatever
    // its fields hold.
    const size_t wordLength = std::strlen(TEXT_WORD);
    if (static_cast<size_t>(end - begin) <= wordLength || std::memcmp(begin, TEXT_WORD, wordLength) != 0
        || begin[wordLength] != ' ' || spacesIn(begin, end) != TEXT_FIELDS - 1)
        return result;

    // Each field is read up to its space: every field has one but the last. A field the quick
    // reader does not take goes to JUCE's number reader, which must be given UTF-8.
    result.kind = Update::Kind::ignore;
    if (!qiro::isStrictUtf8(begin, static_cast<size_t>(end - begin)))
        return result;
    double fs = 0.0;
    const char* field = readField(begin + wordLength + 1, end, fs) + 1;
    if (!fsAccepted(fs))
        return result;

    std::array<float, PROFN> db;
    if (!readLevels(field, end, db.data()))
        return result;

    result.kind = Update::Kind::take;
    result.fs = fs;
    result.db.assign(db.begin(), db.end());
    return result;
}

} // namespace denoise::profile
