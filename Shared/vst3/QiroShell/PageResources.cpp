/*
 * Turns a request path into a file name, finds that name in the embedded resource table and copies
 * the bytes out together with a MIME type. The requested name serves both as the lookup key and as
 * the source of the type. No state is kept between calls.
 */
#include "PageResources.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qiro
{

namespace
{
bool endsWithIgnoringCase(const std::string& name, const char* suffix)
{
    // Only the name's characters are lowered, so each suffix passed in has to be lower case
    // already.
    const size_t n = std::strlen(suffix);
    return name.size() >= n
           && std::equal(name.end() - (long) n, name.end(), suffix,
                         [](char a, char b) { return std::tolower((unsigned char) a) == b; });
}
} // namespace

std::string mimeTypeFor(const std::string& name)
{
    // clang-format off
    static const std::pair<const char*, const char*> table[] = {
        { ".html", "text/html" },   { ".css", "text/css" },       { ".js", "text/javascript" },
        { ".woff2", "font/woff2" }, { ".png", "image/png" },      { ".svg", "image/svg+xml" },
        { ".jpg", "image/jpeg" },   { ".json", "application/json" },
    };
    // clang-format on
    for (const auto& [suffix, mime] : table)
        if (endsWithIgnoringCase(name, suffix))
            return mime;
    return "application/octet-stream";
}

bool serveResource(const WebResources& resources, const std::string& path, bridge::Resource& out)
{
    // "/app.js?v=2" loses its slash and then its query, leaving "app.js"; "/" leaves nothing,
    // which stands for the index page.
    const auto slash = path.find('/');
    auto name = slash == std::string::npos ? path : path.substr(slash + 1);
    name = name.substr(0, name.find('?'));
    if (name.empty())
        name = "index.html";

    if (resources.names == nullptr || resources.getNamedResource == nullptr || resources.getOriginalFilename == nullptr)
        return false;
    for (int i = 0; i < resources.count; ++i)
    {
        const char* original = resources.getOriginalFilename(resources.names[i]);
        if (original == nullptr || name != original)
            continue;
        int size = 0;
        const char* bytes = resources.getNamedResource(resources.names[i], size);
        // A file of size 0 is still served as empty; a null pointer or a negative size fails.
        if (bytes == nullptr || size < 0)
            return false;
        out.bytes.assign(bytes, (size_t) size);
        out.mime = mimeTypeFor(name);
        return true;
    }
    return false;
}

} // namespace qiro
