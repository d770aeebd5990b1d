// A scripted stand-in for the web view's native bridge, run in the page before its scripts:
// it records what the page sends, hands the page snapshots, and lets a test move the page's
// clock on. `stored` holds local-storage entries to set first (key to value), or is null.
function scriptedBridge(stored) {
    const realNow = performance.now.bind(performance);
    let skew = 0;
    performance.now = () => realNow() + skew;
    const listeners = {};
    const backend = {
        sent: [],
        emitEvent(id, message) {
            backend.sent.push({ id, m: JSON.parse(JSON.stringify(message)) });
        },
        addEventListener(id, handler) {
            (listeners[id] = listeners[id] || []).push(handler);
        },
    };
    window.__JUCE__ = { backend };
    window.qiroTest = {
        later: (ms) => { skew += ms; },
        snapshot: (d) => { for (const handler of listeners.qiroState || []) handler(d); },
        sent: (t) => backend.sent.filter((s) => !t || s.m.t === t).map((s) => s.m),
    };
    for (const [key, value] of Object.entries(stored || {})) localStorage.setItem(key, value);
}

module.exports = { scriptedBridge };
