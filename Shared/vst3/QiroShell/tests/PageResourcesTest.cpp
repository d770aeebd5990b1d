/*
 * Checks how a request path is matched to the embedded page files and which MIME type each file
 * gets. The tests' own page stands in for a plugin's, and an empty table is tried as well.
 */
#include "Shared/vst3/QiroShell/PageResources.h"
#include "TestPage.h"

#include <gtest/gtest.h>

using qiro::bridge::Resource;

namespace
{
// One request and its answer; mime and startsWith are not looked at when found is false.
struct Case
{
    const char* path;
    bool found;
    const char* mime;
    const char* startsWith;
};

// What each request gets from the tests' page.
const Case cases[] = {
    { "/", true, "text/html", "<!doctype html>" },
    { "", true, "text/html", "<!doctype html>" },
    { "/index.html", true, "text/html", "<!doctype html>" },
    { "/?v=1", true, "text/html", "<!doctype html>" },
    { "/index.html?x=1?y=2", true, "text/html", "<!doctype html>" },
    { "/INDEX.HTML", false, "", "" },
    { "/Index.html", false, "", "" },
    { "/probe.js", true, "text/javascript", "// The tests'" },
    { "/probe.css", true, "text/css", "body" },
    { "/font.woff2", true, "font/woff2", "wOF2" },
    { "/img.png", true, "image/png", "\x89PNG" },
    { "/icon.svg", true, "image/svg+xml", "<svg" },
    { "/photo.jpg", true, "image/jpeg", "JFIF" },
    { "/data.json", true, "application/json", "{\"a\":1}" },
    { "/blob.bin", true, "application/octet-stream", "blob" },
    { "/fonts/font.woff2", false, "", "" },
    { "/page/probe.js", false, "", "" },
    { "/../probe.js", false, "", "" },
    { "/%70robe.js", false, "", "" },
    { "/missing.js", false, "", "" },
    { "probe.js", true, "text/javascript", "//" },
};
} // namespace

TEST(PageResources, AnswersEachRequestFromTheEmbeddedTable)
{
    for (const auto& c : cases)
    {
        // A fresh one for each row, so nothing left from the row before can pass for an answer.
        Resource r;
        ASSERT_EQ(qiro::serveResource(shelltest::testPage(), c.path, r), c.found) << c.path;
        if (!c.found)
            continue;
        EXPECT_EQ(r.mime, c.mime) << c.path;
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(r.bytes.rfind(c.startsWith, 0), 0u) << c.path;
    }
}

TEST(PageResources, MimeTypeFollowsTheNameWhateverItsCase)
{
    // Unlike the path lookup, the extension is matched in either case. It needs its dot, so a bare
    // html falls back to the general binary type, as do the unlisted jpeg and htm.
    const std::pair<const char*, const char*> rows[] = {
        { "a.html", "text/html" },
        { "A.HTML", "text/html" },
        { "a.css", "text/css" },
        { "a.js", "text/javascript" },
        { "a.JS", "text/javascript" },
        { "a.woff2", "font/woff2" },
        { "a.png", "image/png" },
        { "a.svg", "image/svg+xml" },
        { "a.jpg", "image/jpeg" },
        { "a.json", "application/json" },
        { "a.jpeg", "application/octet-stream" },
        { "a.htm", "application/octet-stream" },
        { "html", "application/octet-stream" },
        { "", "application/octet-stream" },
    };
    for (const auto& [name, mime] : rows)
        EXPECT_EQ(qiro::mimeTypeFor(name), mime) << name;
}

TEST(PageResources, AnEmptyTableServesNothing)
{
    Resource r;
    EXPECT_FALSE(qiro::serveResource({}, "/", r));
}
