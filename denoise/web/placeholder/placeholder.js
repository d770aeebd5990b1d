// Stands in for the face until it is built: says hello to the plug-in and shows what it hears.
(function () {
    "use strict";
    var juce = window.__JUCE__;
    var state = document.getElementById("state");
    if (!juce || !juce.backend) {
        state.textContent = "open inside the plug-in";
        return;
    }
    juce.backend.addEventListener("qiroState", function (d) {
        if (!d || typeof d !== "object" || !d.p) return;
        var text = "Reduction " + Number(d.p.reduction).toFixed(1) + " dB";
        if (state.textContent !== text) state.textContent = text;
        // A host test leaves a probe in the page text; answering it shows the round trip works.
        if (typeof d.ui === "string" && d.ui.indexOf("qiro-probe:") === 0) {
            juce.backend.emitEvent("qiro", { t: "ui", v: "qiro-probe-ok:" + d.ui.slice(11) });
        }
    });
    juce.backend.emitEvent("qiro", { t: "ready" });
})();
