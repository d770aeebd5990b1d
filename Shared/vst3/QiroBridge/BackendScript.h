#pragma once

#include <string>
#include <string_view>

namespace qiro::bridge
{

// The page's side of the bridge: a script that defines window.__JUCE__.backend with
// emitEvent(id, object) and addEventListener(id, handler). Events from the page are POSTed to
// base + "emit", one request at a time so they arrive in the order sent; events from native code
// arrive as server-sent events from base + "events". Nothing goes out before that stream is open,
// so an answer to the page's first message always has a listener.
std::string backendScript(std::string_view base);

// The page with the backend script placed before its first script (or, without one, at the end
// of its head, or at its start).
std::string withBackendScript(std::string_view html, std::string_view base);

} // namespace qiro::bridge
