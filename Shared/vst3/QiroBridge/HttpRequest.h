#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qiro::bridge
{

// One HTTP/1.x request as the bridge reads it off a connection.
struct HttpRequest
{
    std::string method;
    std::string target;
    int minorVersion = 1;                                     // HTTP/1.0 or HTTP/1.1
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case
    std::string body;

    // The value of a header, or null; names are given in lower case.
    const std::string* header(std::string_view name) const;
    // Whether the connection stays open after the answer.
    bool keepAlive() const;
};

struct HttpLimits
{
    size_t maxHead = 8192; // request line and headers, with the blank line and
                           // any empty lines before them
    size_t maxBody = 65536;
    size_t maxHeaders = 64;
};

enum class ParseStatus
{
    Incomplete, // more bytes needed
    Complete,
    Malformed,    // answer 400 and close
    HeadTooLarge, // answer 431 and close
    BodyTooLarge, // answer 413 and close
    Unsupported   // a transfer coding or version we do not speak: 501/505
};

struct ParseResult
{
    ParseStatus status = ParseStatus::Incomplete;
    size_t consumed = 0; // bytes of data the complete request took
};

// Reads the first request at the start of data. Pipelined requests follow at `consumed`.
ParseResult parseRequest(std::string_view data, HttpRequest& out, const HttpLimits& limits = {});

// The target of the request line at the start of data, as soon as that line has arrived, however
// the rest of the request turns out; empty before then. It decides who learns why a request
// failed: only a client that named a page.
std::string_view requestLineTarget(std::string_view data);

} // namespace qiro::bridge
