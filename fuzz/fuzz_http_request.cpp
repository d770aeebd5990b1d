// The bridge's request parser on any bytes, as a connection's buffer holds them: every request
// is read in turn as the server would read a pipeline, and what the parser reports must hold
// for the bytes it was given.
#include "Shared/vst3/QiroBridge/HttpRequest.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_http_request: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qiro::bridge;
    HttpLimits limits;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (int i = 0; i < 64 && !rest.empty(); ++i)
    {
        HttpRequest request;
        const auto result = parseRequest(rest, request, limits);
        if (result.status != ParseStatus::Complete)
        {
            if (result.consumed != 0)
                fail("consumed bytes without a complete request");
            break;
        }
        if (result.consumed == 0 || result.consumed > rest.size())
            fail("a complete request consumed nothing or more than it had");
        if (request.body.size() > limits.maxBody || request.headers.size() > limits.maxHeaders
            || result.consumed - request.body.size() > limits.maxHead)
            fail("limits not kept");
        if (request.method.empty() || request.target.empty())
            fail("complete request without method or target");
        for (const auto& [name, value] : request.headers)
            for (const char c : name)
                if (c >= 'A' && c <= 'Z')
                    fail("header name not in lower case");
        (void) request.keepAlive();
        rest.remove_prefix(result.consumed);
    }
    return 0;
}
