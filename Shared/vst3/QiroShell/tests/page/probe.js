// The tests' own page: keeps every snapshot where a browser test can read it, lets the test send
// messages through the backend, and answers a probe left in the page text so that a test that
// can only see the plug-in's state knows the page ran and talked back.
(function () {
    "use strict";
    var juce = window.__JUCE__;
    var probe = { backend: !!(juce && juce.backend), snapshots: [], times: [], firstScriptSawBackend: !!(juce && juce.backend) };
    window.probe = probe;
    if (!probe.backend) return;
    probe.send = function (message) { juce.backend.emitEvent("qiro", message); };
    juce.backend.addEventListener("qiroState", function (d) {
        probe.snapshots.push(d);
        probe.times.push(performance.now());
        if (probe.snapshots.length > 400) { probe.snapshots.shift(); probe.times.shift(); }
        if (typeof d.ui === "string" && d.ui.indexOf("qiro-probe:") === 0) {
            probe.send({ t: "ui", v: "qiro-probe-ok:" + d.ui.slice(11) });
        }
        if (typeof d.ui === "string" && d.ui.indexOf("qiro-leave:") === 0) leave(d.ui.slice(11));
        if (typeof d.ui === "string" && d.ui.indexOf("qiro-store:") === 0) store(d.ui.slice(11));
        if (typeof d.ui === "string" && d.ui.indexOf("qiro-recall:") === 0) {
            probe.send({ t: "ui", v: "qiro-recalled:" + window.localStorage.getItem("qiro-probe") });
        }
        var out = document.getElementById("out");
        if (out) out.textContent = "snapshots " + probe.snapshots.length;
    });
    // Tries to take the window elsewhere, one way after another, then says so; a page that is
    // still there answers the next probe.
    function leave(tag) {
        probe.send({ t: "ui", v: "qiro-leaving:" + tag });
        var steps = [
            function () { link("http://example.invalid/clicked", "").click(); },
            function () { link("http://example.invalid/blank", "_blank").click(); },
            function () { window.location.assign("http://example.invalid/assigned"); },
            function () { window.location.assign("file:///etc/hostname"); },
            function () { probe.send({ t: "ui", v: "qiro-left:" + tag }); }
        ];
        steps.forEach(function (step, i) { window.setTimeout(step, 300 * i); });
    }
    function link(href, target) {
        var a = document.createElement("a");
        a.href = href;
        if (target) a.target = target;
        document.body.appendChild(a);
        return a;
    }
    function store(value) {
        window.localStorage.setItem("qiro-probe", value);
        probe.send({ t: "ui", v: "qiro-stored:" + value });
    }
    probe.send({ t: "ready" });
})();
