/*
 * Parses one HTTP/1.x request from the front of a buffer that may hold less or more than that.
 * parseRequest keeps no state: on Incomplete the caller adds bytes and parses again from the
 * start, and on Complete it removes the consumed bytes. Line, header and length checks each return
 * a status that ends the parse, and accepted text is copied into the request. requestLineTarget is
 * a looser reader for requests that failed.
 */
#include "HttpRequest.h"

#include <algorithm>
#include <cctype>

namespace qiro::bridge
{

namespace
{
bool isTokenChar(char c)
{
    // The character functions are undefined for negative values, which a plain char above 0x7f can
    // have.
    const auto u = (unsigned char) c;
    if (std::isalnum(u))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), isTokenChar);
}

// Visible ASCII only: no spaces, no controls, nothing above 0x7e.
bool isTargetText(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

bool isFieldValue(std::string_view s)
{
    // Bytes from 0x80 up are allowed, while a CR in the middle of a line is refused as a control.
    return std::all_of(s.begin(), s.end(), [](char c) {
        const auto u = (unsigned char) c;
        return u == '\t' || (u >= 0x20 && u != 0x7f);
    });
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s)
{
    std::string r(s);
    for (auto& c : r)
        c = (char) std::tolower((unsigned char) c);
    return r;
}

size_t leadingLineEnds(std::string_view data)
{
    size_t n = 0;
    while (n < data.size() && (data[n] == '\r' || data[n] == '\n'))
        ++n;
    return n;
}

// The end of the head (just past the blank line), or npos. Lines end in CRLF or a bare LF.
size_t findHeadEnd(std::string_view data)
{
    // In "GET / HTTP/1.1" with two CRLFs, the first LF is at 15 and CR LF follows, so the result
    // is 18, the size of the head.
    for (size_t i = 0; i < data.size(); ++i)
    {
        if (data[i] != '\n')
            continue;
        if (i + 1 < data.size() && data[i + 1] == '\n')
            return i + 2;
        if (i + 2 < data.size() && data[i + 1] == '\r' && data[i + 2] == '\n')
            return i + 3;
    }
    return std::string_view::npos;
}

// Splits the head into lines without their line ends.
std::vector<std::string_view> headLines(std::string_view head)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < head.size(); ++i)
    {
        if (head[i] != '\n')
            continue;
        auto line = head.substr(start, i - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = i + 1;
    }
    return lines;
}

ParseStatus parseRequestLine(std::string_view line, HttpRequest& out)
{
    const auto sp1 = line.find(' ');
    if (sp1 == std::string_view::npos)
        return ParseStatus::Malformed;
    const auto sp2 = line.find(' ', sp1 + 1);
    // Exactly two spaces are allowed. "GET /a HTTP/1.1" has them at 3 and 6, which gives the
    // target "/a".
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return ParseStatus::Malformed;

    const auto method = line.substr(0, sp1);
    const auto target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const auto version = line.substr(sp2 + 1);
    if (!isToken(method) || !isTargetText(target))
        return ParseStatus::Malformed;
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.'
        || !std::isdigit((unsigned char) version[5]) || !std::isdigit((unsigned char) version[7]))
        return ParseStatus::Malformed;
    // A well-formed version such as HTTP/2.0 is unsupported, not malformed. out is still unfilled
    // here, and the server tells this case by the empty method.
    if (version[5] != '1' || (version[7] != '0' && version[7] != '1'))
        return ParseStatus::Unsupported;

    out.method = std::string(method);
    out.target = std::string(target);
    out.minorVersion = version[7] - '0';
    return ParseStatus::Complete;
}

// Content-Length as plain digits; one value only (repeats must agree).
ParseStatus readContentLength(const HttpRequest& request, const HttpLimits& limits, size_t& length)
{
    length = 0;
    bool seen = false;
    for (const auto& [name, value] : request.headers)
    {
        if (name != "content-length")
            continue;
        // Twelve digits fit a 64-bit number, so stoull cannot overflow or throw. A sign, a space
        // or a list like "5, 5" is malformed.
        if (value.empty() || value.size() > 12 || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return ParseStatus::Malformed;
        const size_t n = std::stoull(value);
        if (seen && n != length)
            return ParseStatus::Malformed;
        seen = true;
        length = n;
    }
    return length > limits.maxBody ? ParseStatus::BodyTooLarge : ParseStatus::Complete;
}
} // namespace

// Names are stored in lower case, so ask in lower case. Of repeated headers the first is returned;
// the pointer lives as long as headers is unchanged.
const std::string* HttpRequest::header(std::string_view name) const
{
    for (const auto& [n, v] : headers)
        if (n == name)
            return &v;
    return nullptr;
}

// "close" wins over everything. Without it HTTP/1.1 stays open by default, and 1.0 only if it asks
// for keep-alive.
bool HttpRequest::keepAlive() const
{
    const auto* connection = header("connection");
    const auto value = connection != nullptr ? lower(*connection) : std::string();
    if (value.find("close") != std::string::npos)
        return false;
    return minorVersion >= 1 || value.find("keep-alive") != std::string::npos;
}

ParseResult parseRequest(std::string_view data, HttpRequest& out, const HttpLimits& limits)
{
    // Empty lines before a request are allowed and skipped, but they count against the head's
    // limit like any other byte: a stream of line ends must not grow the buffer for ever.
    const size_t skipped = leadingLineEnds(data);
    const auto rest = data.substr(skipped);

    const auto headEnd = findHeadEnd(rest);
    // At the limit without a blank line, the head can no longer fit, so waiting for more is
    // pointless.
    if (headEnd == std::string_view::npos)
        return { data.size() >= limits.maxHead ? ParseStatus::HeadTooLarge : ParseStatus::Incomplete, 0 };
    if (skipped + headEnd > limits.maxHead)
        return { ParseStatus::HeadTooLarge, 0 };

    // Clears what an earlier attempt left, so headers do not pile up when the same buffer is
    // parsed again.
    out = HttpRequest();
    const auto lines = headLines(rest.substr(0, headEnd));
    if (lines.empty())
        return { ParseStatus::Malformed, 0 };
    if (const auto status = parseRequestLine(lines[0], out); status != ParseStatus::Complete)
        return { status, 0 };

    for (size_t i = 1; i < lines.size(); ++i)
    {
        const auto line = lines[i];
        if (line.empty())
            break;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return { ParseStatus::Malformed, 0 }; // also refuses folded continuation lines
        const auto value = trim(line.substr(colon + 1));
        if (!isFieldValue(value))
            return { ParseStatus::Malformed, 0 };
        if (out.headers.size() >= limits.maxHeaders)
            return { ParseStatus::HeadTooLarge, 0 };
        out.headers.emplace_back(lower(line.substr(0, colon)), std::string(value));
    }

    // Such a body carries its own framing, so Content-Length could not tell where the next request
    // begins.
    if (out.header("transfer-encoding") != nullptr)
        return { ParseStatus::Unsupported, 0 };
    size_t length = 0;
    if (const auto status = readContentLength(out, limits, length); status != ParseStatus::Complete)
        return { status, 0 };
    // headEnd never exceeds rest.size(), so this cannot wrap. With a head of 40 and a length of 5,
    // 43 bytes are incomplete; after 2 skipped line ends, 45 give 47 consumed.
    if (rest.size() - headEnd < length)
        return { ParseStatus::Incomplete, 0 };

    out.body = std::string(rest.substr(headEnd, length));
    return { ParseStatus::Complete, skipped + headEnd + length };
}

// Works without a valid version: "GET /abc/x" and a line end still give "/abc/x". An unfinished
// line gives an empty view. The result points into data and is valid only while that is unchanged.
std::string_view requestLineTarget(std::string_view data)
{
    const auto line = data.substr(leadingLineEnds(data));
    const auto end = line.find('\n');
    const auto sp1 = line.find(' ');
    if (end == std::string_view::npos || sp1 == std::string_view::npos || sp1 > end)
        return {};
    const auto sp2 = line.find(' ', sp1 + 1);
    auto target = line.substr(sp1 + 1, (sp2 < end ? sp2 : end) - sp1 - 1);
    if (!target.empty() && target.back() == '\r')
        target.remove_suffix(1);
    return target;
}

} // namespace qiro::bridge
