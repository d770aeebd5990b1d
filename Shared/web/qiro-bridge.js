// The page's side of the bridge, put by the server into index.html before any other script, with
// the page's own address in place of the placeholder string below: window.__JUCE__.backend with emitEvent(id,
// object) and addEventListener(id, handler). Events from the page are POSTed to base + "emit",
// one request at a time so they arrive in the order sent; events from native code arrive as
// server-sent events from base + "events". Nothing goes out before that stream is open, so an
// answer to the page's first message always has a listener.
(function () {
    "use strict";
    var base = "__BASE__";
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
        try { payload = JSON.parse(event.data.slice(space + 1)); } catch { return; }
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
