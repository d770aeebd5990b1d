// Pure logic of the shared page scripts: value mapping, formats, the number parser, window
// sizes and the stand-alone relabelling.
const test = require("node:test");
const assert = require("node:assert");
const { loadPageScripts } = require("./support/page-scripts.js");

const page = loadPageScripts([
    "Shared/web/qiro-window.js", "Shared/web/qiro-host.js", "Shared/web/ambrel.js", "Shared/web/qiro-varn.js",
]);
const { QiroVarn, QiroWindow, QiroHost, Ambrel } = page;

function near(actual, expected, tolerance, what) {
    assert.ok(Math.abs(actual - expected) <= tolerance, what + ": " + actual + " is not " + expected);
}

test("value mapping between values and knob travel", () => {
    const freq = { min: 20, max: 20000, log: true };
    const cases = [
        { spec: freq, t: 0.5, value: 632.456, shown: "632.5" },
        { spec: freq, t: 0, value: 20, shown: "20.0" },
        { spec: freq, t: 1, value: 20000, shown: "20000.0" },
        { spec: freq, t: -0.3, value: 20, shown: "20.0" },
        { spec: freq, t: 1.7, value: 20000, shown: "20000.0" },
        { spec: { min: 0, max: 40, unit: "dB" }, t: 0.3, value: 12, shown: "12.0 dB" },
        { spec: { min: -12, max: 18 }, t: 0.5, value: 3, shown: "3.0" },
        { spec: { min: 0, max: 10, step: 1 }, t: 0.34, value: 3, shown: "3.0" },
        { spec: { min: 20, max: 20000, log: true, step: 10 }, t: 0.5, value: 630, shown: "630.0" },
        { spec: { min: 0, max: 1, fmt: (x) => Math.round(x * 100) + " %" }, t: 0.25, value: 0.25, shown: "25 %" },
    ];
    for (const c of cases) {
        const value = QiroVarn.valueAt(c.spec, c.t);
        near(value, c.value, 1e-3, "value at travel " + c.t);
        assert.strictEqual(QiroVarn.display(c.spec, value), c.shown);
        if (c.t >= 0 && c.t <= 1 && !c.spec.step) near(QiroVarn.travelOf(c.spec, value), c.t, 1e-9, "travel");
    }
});

test("knob arcs take the long way round only past half a turn", () => {
    const cases = [
        { from: -2.36, to: 2.36, large: "1" },
        { from: -2.36, to: 0.7, large: "0" },
        { from: -2.36, to: 0.79, large: "1" },
    ];
    for (const c of cases) {
        const flags = QiroVarn.arc(c.from, c.to, 30).split(" A ")[1].split(" ");
        assert.strictEqual(flags[3], c.large, JSON.stringify(c));
        assert.strictEqual(flags[4], "1", "clockwise");
    }
    assert.match(QiroVarn.arc(0, 1, 30), /^M 0\.00 -30\.00 A 30 30 0 0 1 25\.24 -16\.21$/);
});

test("frequency and level formats", () => {
    const hz = [
        [20, "20.0 Hz"], [99.94, "99.9 Hz"], [100, "100 Hz"], [632.46, "632 Hz"], [999.4, "999 Hz"],
        [1000, "1.00 kHz"], [2400, "2.40 kHz"], [9994, "9.99 kHz"], [10000, "10.0 kHz"], [20000, "20.0 kHz"],
    ];
    for (const [f, text] of hz) assert.strictEqual(Ambrel.fmtHz(f), text, "fmtHz(" + f + ")");
    const db = [
        [[0], "+0.0 dB"], [[4], "+4.0 dB"], [[-3.46], "-3.5 dB"], [[12.345, 2], "+12.35 dB"], [[-0.5, 0], "-1 dB"],
        [[6, 0], "+6 dB"],
    ];
    for (const [args, text] of db) assert.strictEqual(Ambrel.fmtDb(...args), text, "fmtDb(" + args + ")");
});

test("typed numbers", () => {
    const cases = [
        ["2.4k", 2400], ["250 hz", 250], ["-3.5 dB", -3.5], ["  +6  ", 6], ["1.5 K", 1500], ["12", 12],
        ["0.25kHz", 250], ["440Hz", 440],
        ["junk", NaN], ["", NaN], ["k", NaN], ["- 3", NaN], [".5", NaN], ["dB -3", NaN],
    ];
    for (const [text, value] of cases) {
        const parsed = Ambrel.parseNum(text);
        if (Number.isNaN(value)) assert.ok(Number.isNaN(parsed), JSON.stringify(text) + " gave " + parsed);
        else near(parsed, value, 1e-9, JSON.stringify(text));
    }
});

test("window size arithmetic", () => {
    const cases = [
        { mode: "1", w: 800, h: 500, zoom: 500 / 576 },
        { mode: "1", w: 1920, h: 1080, zoom: 1 },
        { mode: "1.5", w: 1920, h: 1080, zoom: 1.5 },
        { mode: "1.5", w: 1024, h: 700, zoom: 1024 / 916 },
        { mode: "1.5", w: 800, h: 500, zoom: 500 / 576 },
        { mode: "1.25", w: 1200, h: 720, zoom: 1.25 },
        { mode: "0.75", w: 200, h: 150, zoom: 0.5 },
        { mode: "0.75", w: 3000, h: 2000, zoom: 0.75 },
        { mode: "fit", w: 1920, h: 1080, zoom: 1.875 },
        { mode: "fit", w: 5000, h: 4000, zoom: 2 },
        { mode: "fit", w: 200, h: 150, zoom: 0.5 },
        { mode: "1", w: 200, h: 150, zoom: 0.5 },
        { mode: "fit", w: 916, h: 576, zoom: 1 },
    ];
    for (const c of cases) {
        near(QiroWindow.zoomFor(c.mode, c.w, c.h, 900, 560), c.zoom, 1e-9, JSON.stringify(c));
    }
    near(QiroWindow.zoomFor("1", 800, 500, 900, 560), 0.868, 0.0005, "800 by 500");
    assert.deepStrictEqual(Array.from(QiroWindow.SIZES, (s) => s.text),
        ["75 %", "90 %", "100 %", "110 %", "125 %", "150 %", "Fit"]);
});

test("host format labels become Standalone", () => {
    const cases = [
        ["VST3 \u00b7 Audio Unit \u00b7 48.0 kHz", "Standalone \u00b7 48.0 kHz"],
        ["VST3 \u00b7 AU", "Standalone"],
        ["VST3\u00b7AU", "Standalone"],
        ["VST3", "Standalone"],
        ["Audio Unit \u00b7 VST3", "Standalone"],
        ["Audio Unit  \u00b7  VST3 \u00b7 44.1 kHz", "Standalone \u00b7 44.1 kHz"],
        ["Runs as VST3 here", "Runs as Standalone here"],
        ["Audio Unit", "Audio Unit"],
        ["VST2 \u00b7 AU", "VST2 \u00b7 AU"],
        ["48.0 kHz", "48.0 kHz"],
    ];
    for (const [text, relabelled] of cases) assert.strictEqual(QiroHost.relabel(text), relabelled, text);
});

test("outside the plug-in the bridge is inactive and sends nothing", () => {
    assert.strictEqual(QiroHost.active, false);
    assert.strictEqual(QiroHost.started, false);
    assert.doesNotThrow(() => {
        QiroHost.set("reduction", 3);
        QiroHost.grab("reduction", true);
        QiroHost.msg({ type: "wantProfile" });
        QiroHost.attach({});
    });
    assert.strictEqual(QiroHost.touched.size, 0, "a set before the first snapshot is dropped");
    assert.strictEqual(QiroHost.fresh("reduction"), true);
});

test("engine messages go out with typed arrays as plain arrays", () => {
    const sent = [];
    const hosted = loadPageScripts(["Shared/web/qiro-host.js"], {
        __JUCE__: { backend: { emitEvent: (id, m) => sent.push([id, m]), addEventListener: () => {} } },
    });
    assert.strictEqual(hosted.QiroHost.active, true);
    hosted.QiroHost.msg({ type: "profile", fs: 48000, db: new Float32Array([1.5, -2]) });
    hosted.QiroHost.grab("threshold", 1);
    hosted.QiroHost.saveUi("not yet");
    assert.strictEqual(sent.length, 2, "ui before the first snapshot is dropped");
    assert.strictEqual(sent[0][0], "qiro");
    assert.strictEqual(JSON.stringify(sent[0][1]), '{"t":"msg","v":{"type":"profile","fs":48000,"db":[1.5,-2]}}');
    assert.strictEqual(JSON.stringify(sent[1][1]), '{"t":"grab","id":"threshold","v":true}');
});
