/*
 * Checks the request parser on plain strings, with no connection involved. A table pairs raw bytes
 * with the expected status, and each row runs as a test of its own under the default limits. The
 * tests after it look at what the table leaves out: the fields that are filled in, the number of
 * bytes consumed, the keep-alive rule and the early reading of the target.
 */
#include "Shared/vst3/QiroBridge/HttpRequest.h"

#include <gtest/gtest.h>

using namespace qiro::bridge;

namespace
{
// `name` becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. `data` is a std::string because one row contains a NUL byte, at which a plain C
// string would end.
struct Case
{
    const char* name;
    std::string data;
    ParseStatus status;
};

// Longer than the 8192 bytes of `maxHead`. It has to stand before `cases`, which copies it during
// static initialisation, and that runs in the order of definition within a file.
const std::string big(9000, 'a');

// Some rows sit right at a limit. A length of 65537 is one over `maxBody` and is refused before
// any body byte arrives, while the 20-digit length does not fit in 64 bits and counts as
// malformed, not as too large. In `empty_lines_fill_the_head` the request's own head is only 223
// bytes, but with the 8000 line ends before it the total is 8223, over 8192. The explicit 25 in
// `nul_in_value` keeps the bytes after the NUL.
const Case cases[] = {
    { "plain_get", "GET /s/ HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", ParseStatus::Complete },
    { "bare_lf", "GET /s/ HTTP/1.1\nHost: x\n\n", ParseStatus::Complete },
    { "http10", "GET / HTTP/1.0\r\n\r\n", ParseStatus::Complete },
    { "head_unfinished", "GET / HTTP/1.1\r\nHost: x\r\n", ParseStatus::Incomplete },
    { "body_unfinished", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", ParseStatus::Incomplete },
    { "no_version", "GET /\r\n\r\n", ParseStatus::Malformed },
    { "extra_space", "GET  / HTTP/1.1\r\n\r\n", ParseStatus::Malformed },
    { "http2", "GET / HTTP/2.0\r\n\r\n", ParseStatus::Unsupported },
    { "http09ish", "GET / HTTP/x.1\r\n\r\n", ParseStatus::Malformed },
    { "control_in_target", std::string("GET /a\x01 HTTP/1.1\r\n\r\n"), ParseStatus::Malformed },
    { "high_byte_in_target", "GET /\xc3\xa9 HTTP/1.1\r\n\r\n", ParseStatus::Malformed },
    { "header_without_colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", ParseStatus::Malformed },
    { "folded_header", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", ParseStatus::Malformed },
    { "space_before_colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", ParseStatus::Malformed },
    { "nul_in_value", std::string("GET / HTTP/1.1\r\nA: \0b\r\n\r\n", 25), ParseStatus::Malformed },
    { "head_too_large_unfinished", "GET / HTTP/1.1\r\nA: " + big, ParseStatus::HeadTooLarge },
    { "head_too_large_finished", "GET / HTTP/1.1\r\nA: " + big + "\r\n\r\n", ParseStatus::HeadTooLarge },
    { "body_too_large", "POST / HTTP/1.1\r\nContent-Length: 65537\r\n\r\n", ParseStatus::BodyTooLarge },
    { "huge_length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", ParseStatus::Malformed },
    { "negative_length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", ParseStatus::Malformed },
    { "lengths_disagree", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", ParseStatus::Malformed },
    { "empty_lines_first", "\r\n\n\r\nGET / HTTP/1.1\r\n\r\n", ParseStatus::Complete },
    { "empty_lines_only", std::string(9000, '\n'), ParseStatus::HeadTooLarge },
    { "empty_lines_fill_the_head", std::string(8000, '\n') + "GET / HTTP/1.1\r\nA: " + std::string(200, 'a') + "\r\n\r\n", ParseStatus::HeadTooLarge },
    { "chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", ParseStatus::Unsupported },
};

class ParseTable : public testing::TestWithParam<Case>
{};
} // namespace

TEST_P(ParseTable, GivesTheExpectedStatus)
{
    HttpRequest request;
    EXPECT_EQ(parseRequest(GetParam().data, request).status, GetParam().status);
}

// Names each test after its row, as in Requests/ParseTable.GivesTheExpectedStatus/plain_get, so
// that a failure points to the input.
INSTANTIATE_TEST_SUITE_P(Requests, ParseTable, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(HttpRequest, ReadsFieldsAndStopsAtTheFirstRequestOfAPipeline)
{
    const std::string first = "POST /abc/x?q=1 HTTP/1.1\r\nHost: 127.0.0.1:9\r\nCONTENT-length: 3\r\n\r\nxyz";
    const std::string data = first + "GET / HTTP/1.0\r\n\r\n";
    HttpRequest request;
    const auto result = parseRequest(data, request);
    ASSERT_EQ(result.status, ParseStatus::Complete);
    // 66 bytes of head and 3 of body make 69. One byte more or less would make the next parse
    // start in the wrong place.
    EXPECT_EQ(result.consumed, first.size());
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/abc/x?q=1");
    EXPECT_EQ(request.body, "xyz");
    // The lookup uses lower case although the request wrote "Host"; likewise "CONTENT-length" had
    // to be recognised for the body to be read.
    ASSERT_NE(request.header("host"), nullptr);
    EXPECT_EQ(*request.header("host"), "127.0.0.1:9");
    EXPECT_TRUE(request.keepAlive());

    // The same object is filled again, so the HTTP/1.0 of the second request has to replace the
    // values of the first.
    ASSERT_EQ(parseRequest(std::string_view(data).substr(result.consumed), request).status, ParseStatus::Complete);
    EXPECT_EQ(request.minorVersion, 0);
    EXPECT_FALSE(request.keepAlive());
}

TEST(HttpRequest, ConnectionHeaderDecidesKeepAlive)
{
    HttpRequest request;
    ASSERT_EQ(parseRequest("GET / HTTP/1.1\r\nConnection: Close\r\n\r\n", request).status, ParseStatus::Complete);
    EXPECT_FALSE(request.keepAlive());
    // Here the header overrides the version's default the other way round: HTTP/1.0 closes unless
    // asked to stay open. The "Close" from the parse before must not linger in `request`.
    ASSERT_EQ(parseRequest("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", request).status, ParseStatus::Complete);
    EXPECT_TRUE(request.keepAlive());
}

TEST(HttpRequest, RequestLineTargetIsReadAsSoonAsTheLineHasCome)
{
    // The version is not judged here, so HTTP/9.9 or none at all still gives the target. What
    // counts is the line end: "GET /s/ HTTP/1.1" without one gives nothing yet, as more of the
    // line could follow. Empty lines in front are skipped.
    const struct
    {
        const char* data;
        const char* target;
    } cases[] = {
        { "GET /s/x HTTP/1.1\r\nHost: unfinished", "/s/x" },
        { "\r\nGET /s/ HTTP/9.9\r\n", "/s/" },
        { "GET /s/\r\n", "/s/" },
        { "GET /s/ HTTP/1.1", "" },
        { "GARBAGE\r\n\r\n", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(requestLineTarget(c.data), c.target) << c.data;
}
