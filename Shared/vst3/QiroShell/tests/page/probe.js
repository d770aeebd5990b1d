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
        var out = document.getElementById("out");
        if (out) out.textContent = "snapshots " + probe.snapshots.length;
    });
    probe.send({ t: "ready" });
})();
