/*
 * Builds the script element that gives a page its backend and places it in the page's HTML.
 * withBackendScript picks the spot on the unchanged text, then inserts what backendScript makes
 * from the compiled-in text and the base.
 */
#include "BackendScript.h"
#include "BackendScriptText.h"

#include <algorithm>
#include <cctype>

namespace qiro::bridge
{

namespace
{
// A '<' becomes \x3c, so a "</script" inside s cannot end the inline script element early.
std::string jsString(std::string_view s)
{
    std::string out = "\"";
    for (const char c : s)
    {
        if (c == '"' || c == '\\' || c == '<')
            out += "\\x" + std::string(1, "0123456789abcdef"[(c >> 4) & 15]) + "0123456789abcdef"[c & 15];
        else
            out += c;
    }
    return out + "\"";
}

std::string lowerCopy(std::string_view s)
{
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return (char) std::tolower(c); });
    return r;
}

// Where the script goes: before the first script element, else before </head>, else at <body>'s
// end of tag, else at the very start.
size_t insertionPoint(std::string_view html)
{
    // Tags match in either case; lowering keeps the length, so positions found here fit html too.
    const auto low = lowerCopy(html);
    if (const auto at = low.find("<script"); at != std::string::npos)
        return at;
    if (const auto at = low.find("</head"); at != std::string::npos)
        return at;
    return 0;
}
} // namespace

std::string backendScript(std::string_view base)
{
    std::string body(backendScriptText);
    const std::string marker = "\"__BASE__\"";
    // The marker, quotes included, must occur in the text: replace throws on npos.
    body.replace(body.find(marker), marker.size(), jsString(base));
    return "<script>" + body + "</script>\n";
}

std::string withBackendScript(std::string_view html, std::string_view base)
{
    std::string page(html);
    page.insert(insertionPoint(html), backendScript(base));
    return page;
}

} // namespace qiro::bridge
