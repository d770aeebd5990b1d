#pragma once

namespace qiro::json
{

// The page's messages are read as raw bytes, by the scanner and then by the reader; these are
// the bytes JSON gives a meaning of their own.
inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Past the spaces JSON allows between tokens, up to end at most.
inline const char* pastSpace(const char* p, const char* end)
{
    while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    return p;
}

} // namespace qiro::json
