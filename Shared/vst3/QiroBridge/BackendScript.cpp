/*
 * Builds the page's half of the bridge and splices it into HTML. backendScript fills the base
 * address into a fixed script and wraps it in a script element; withBackendScript puts that
 * element ahead of the page's own first script, so window.__JUCE__ exists by the time that one
 * runs. Inside the page, outgoing events wait in a queue that flush empties by POST, while
 * incoming ones reach the listeners through deliver.
 */
#include "BackendScript.h"

#include <algorithm>
#include <cctype>

namespace qiro::bridge
{

namespace
{
// An id and its JSON are joined by a space and events by a line break, so ids lose their
// whitespace; JSON.stringify escapes line breaks itself. takeBatch takes at least one event,
// however long, then more while the total stays below maxBody: two of 29000 characters fit (29001
// + 29000 = 58001), two of 30000 go separately. The sending flag allows one POST at a time.
constexpr std::string_view scriptBody = R"js(
(function () {
    "use strict";
    var base = __BASE__;
    var listeners = new Map();
    var queue = [];
    var sending = false;
    var open = false;
    var maxBody = 60000;

    function takeBatch() {
        var size = 0, count = 0;
        while (count < queue.length && (count === 0 || size + queue[count].length < maxBody)) {
            size += queue[count].length + 1;
            count += 1;
        }
        return queue.splice(0, count).join("\n");
    }

    function flush() {
        if (sending || !open || queue.length === 0) return;
        sending = true;
        fetch(base + "emit", { method: "POST", body: takeBatch(), cache: "no-store",
                               headers: { "Content-Type": "text/plain" } })
            .catch(function () {})
            .then(function () { sending = false; flush(); });
    }

    function deliver(id, payload) {
        var handlers = listeners.get(id);
        if (!handlers) return;
        Array.from(handlers).forEach(function (handler) {
            try { handler(payload); } catch (error) { setTimeout(function () { throw error; }); }
        });
    }

    var events = new EventSource(base + "events");
    events.onopen = function () { open = true; flush(); };
    events.onmessage = function (event) {
        var space = event.data.indexOf(" ");
        if (space < 1) return;
        var payload;
        try { payload = JSON.parse(event.data.slice(space + 1)); } catch (error) { return; }
        deliver(event.data.slice(0, space), payload);
    };

    var backend = {
        emitEvent: function (id, object) {
            var text = JSON.stringify(object === undefined ? null : object);
            if (typeof text !== "string") return;
            queue.push(String(id).replace(/[\s]/g, "") + " " + text);
            flush();
        },
        addEventListener: function (id, handler) {
            if (!listeners.has(id)) listeners.set(id, new Set());
            listeners.get(id).add(handler);
            return [id, handler];
        },
        removeEventListener: function (token) {
            if (Array.isArray(token) && listeners.has(token[0])) listeners.get(token[0]).delete(token[1]);
        }
    };
    window.__JUCE__ = { backend: backend, initialisationData: {} };
})();
)js";

// Escapes quotes, backslashes and '<' as \xHH, so a base holding a closing script tag cannot end
// the element early: '<' is 0x3c and becomes \x3c.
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
    // Lower-casing changes no byte's position, so an index found in the copy is valid in html too.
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
    std::string body(scriptBody);
    const std::string marker = "__BASE__";
    // The marker must stay in scriptBody, unquoted because jsString adds the quotes; without it
    // find returns npos and replace throws std::out_of_range.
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
