#pragma once

#include <functional>
#include <string>

namespace qiro::bridge
{

// One embedded file as served: its bytes and its MIME type.
struct Resource
{
    std::string bytes;
    std::string mime;
};

// Answers a path below a page's root ("/", "/name", "/name?query"); false means not found.
// Called on the server's thread: it may read only constant data.
using ResourceProvider = std::function<bool(const std::string& path, Resource& out)>;

// Called on the server's thread when a page event has been queued for the owner to take.
using Wakeup = std::function<void()>;

// One event raised by the page: its id and its payload as the page's JSON text.
struct PageEvent
{
    std::string id;
    std::string payload;
};

} // namespace qiro::bridge
