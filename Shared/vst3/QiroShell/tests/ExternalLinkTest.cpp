/*
 * Runs a table of strings through qiro::isExternalLink and checks which it takes, then tries one
 * overlong address on its own.
 */
#include "Shared/vst3/QiroShell/ExternalLink.h"

#include <gtest/gtest.h>

// What the page may hand to the user's browser: web addresses only, as one clean argument.
TEST(ExternalLink, TakesWebAddressesOnly)
{
    // The scheme counts in either case but must open the string, and something must follow it; a
    // space or line break refuses the whole.
    const std::pair<const char*, bool> cases[] = {
        { "http://example.com/", true },
        { "https://example.com/a?b=c#d", true },
        { "HTTPS://EXAMPLE.COM", true },
        { "http://", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "data:text/html,hi", false },
        { "about:blank", false },
        { "ftp://example.com/", false },
        { "-http://example.com/", false },
        { "mailto:someone@example.com", false },
        { "http://example.com/ --help", false },
        { "http://example.com/\n", false },
        { "", false },
    };
    for (const auto& [url, taken] : cases)
        EXPECT_EQ(qiro::isExternalLink(url), taken) << url;
    // Only its length, over 9000 characters, sets this one apart from the accepted addresses.
    EXPECT_FALSE(qiro::isExternalLink("http://example.com/" + juce::String::repeatedString("a", 9000)));
}
