// The preview's script frame under a worklet scope of our own: its message rules, its meter
// messages and its faults, with small engines of the tests' own on it.
const test = require("node:test");
const assert = require("node:assert");
const { functionTexts, loadWorklet, render } = require("./support/worklet-scope.js");

// A module with test engines on the frame, built as the page builds its module.
function engines() {
    const testEngines = function (B) {
        // Passes its input through; its delay and the hooks it saw are settable from outside.
        class Probe extends B.AmbrelProcessor {
            constructor() {
                super({
                    quality: { options: ["fast", "balanced", "fine"], def: "balanced" },
                    reduction: { min: 0, max: 40, def: 12 },
                    learn: { bool: true, def: false },
                    delay: { min: 0, max: 200000, def: 0 },
                });
            }
            start() { this.calls = { start: 1, reset: 0, changed: 0, message: [] }; }
            reset() { this.calls.reset++; }
            latencyFor(p) { return p.delay; }
            changed() { this.calls.changed++; }
            message(d) { this.calls.message.push(d); }
            run(L, R, n) {
                if (this.hook) this.hook(L, R, n);
            }
            report() { return { extra: 1 }; }
        }
        registerProcessor("probe", Probe); // eslint-disable-line no-undef
    };
    const code = "const B=(" + functionTexts().base + ")();(" + testEngines + ")(B);";
    return loadWorklet(48000, { code, isolated: true });
}

const { probe: Probe } = engines();

function quanta(proc, count, value = 0.25) {
    const n = 128 * count;
    return render(proc, new Float32Array(n).fill(value), new Float32Array(n).fill(-value));
}

test("settings messages are taken by the frame's rules", () => {
    const rows = [
        // [what the page sends, what the frame then holds, why]
        [{ bypass: true, reduction: 20 }, { bypass: true, reduction: 20 }, "values taken"],
        [{ reduction: 20 }, { bypass: false, reduction: 20 }, "a state without bypass turns it off"],
        [{ reduction: "30" }, { reduction: 20 }, "text for a number is ignored"],
        [{ reduction: NaN }, { reduction: 20 }, "NaN is ignored"],
        [{ reduction: 99 }, { reduction: 40 }, "numbers are clamped"],
        [{ reduction: -Infinity }, { reduction: 0 }, "an infinity clamps"],
        [{ quality: "ultra" }, { quality: "balanced" }, "an unknown option is ignored"],
        [{ quality: "fine" }, { quality: "fine" }, "a known option is taken"],
        [{ learn: 1 }, { learn: false }, "a switch is on only for true itself"],
        [{ learn: true, mix: 50, out: 60 }, { learn: true, mix: 50, out: 48 }, "the frame's own settings"],
        [{}, { learn: false, mix: 50, quality: "fine" }, "a missing switch turns off, the rest stay"],
    ];
    const p = new Probe();
    for (const [state, holds, why] of rows) {
        p.port.deliver({ type: "state", state });
        for (const [k, v] of Object.entries(holds)) assert.strictEqual(p.p[k], v, `${why}: ${k}`);
    }
    assert.strictEqual(p.calls.changed, rows.length, "changed after every state, also when nothing changed");
});

test("the song follows host messages by the frame's rules", () => {
    const rows = [
        [{ bpm: 140 }, { bpm: 140, hasBpm: true }],
        [{ bpm: 2000 }, { bpm: 140, hasBpm: true }],
        [{ bpm: 1 }, { bpm: 140, hasBpm: true }],
        [{ bpm: "90" }, { bpm: 140, hasBpm: true }],
        [{ bpm: null }, { bpm: 140, hasBpm: false }],
        [{ playing: true }, { playing: true }],
        [{ playing: "no" }, { playing: true }],
        [{ ppq: 4 }, { ppq: 4, hasPosition: true }],
        [{ ppq: NaN }, { ppq: 4, hasPosition: true }],
        [{ ppq: null }, { ppq: 4, hasPosition: false }],
    ];
    const p = new Probe();
    for (const [msg, holds] of rows) {
        p.port.deliver(Object.assign({ type: "host" }, msg));
        for (const [k, v] of Object.entries(holds)) assert.strictEqual(p.host[k], v, JSON.stringify(msg) + ": " + k);
    }
});

test("the song position advances by each quantum while playing", () => {
    const p = new Probe();
    p.port.deliver({ type: "host", bpm: 120, playing: true, ppq: 0 });
    quanta(p, 375); // 1 s at 48 kHz
    assert.ok(Math.abs(p.host.ppq - 2) < 1e-12);
    p.port.deliver({ type: "host", playing: false });
    quanta(p, 10);
    assert.ok(Math.abs(p.host.ppq - 2) < 1e-12);
});

test("messages that are not objects are ignored; others reach the engine", () => {
    const p = new Probe();
    for (const d of [null, 5, "state", [1, 2], undefined]) p.port.deliver(d);
    p.port.deliver({ type: "profile", clear: true });
    p.port.deliver({ no: "type" });
    assert.strictEqual(JSON.stringify(p.calls.message), JSON.stringify([{ type: "profile", clear: true }, { no: "type" }]));
    assert.strictEqual(p.calls.changed, 0);
    assert.deepStrictEqual(p.port.sent, []);
});

test("meter messages come every 512 samples, only after the first state", () => {
    const silent = new Probe();
    quanta(silent, 12);
    assert.deepStrictEqual(silent.port.sent, [], "nothing before the first state");

    const p = new Probe();
    p.port.deliver({ type: "state", state: { delay: 300 } });
    quanta(p, 3, 0.5);
    assert.deepStrictEqual(p.port.sent, [], "three quanta are not yet 512 samples");
    quanta(p, 13, 0.5);
    const meters = p.port.sent.filter((m) => m.type === "meter");
    assert.strictEqual(meters.length, 4);
    for (const m of meters) {
        assert.deepStrictEqual(Object.keys(m), ["type", "inPk", "outPk", "latency", "load", "overruns", "span", "extra"]);
        assert.strictEqual(m.span, 512);
        assert.strictEqual(m.latency, 300);
        assert.strictEqual(m.inPk, 0.5);
        assert.strictEqual(m.outPk, 0.5);
    }
});

test("input is cleaned, and with no delay and no engine work the output is the input", () => {
    const p = new Probe();
    p.port.deliver({ type: "state", state: {} });
    const input = new Float32Array([1e-21, -1e-21, NaN, 70, -Infinity, 0.5, -0.25, Infinity]);
    const L = new Float32Array(128), R = new Float32Array(128);
    L.set(input);
    R.set(input.map((v) => -v));
    const [outL, outR] = render(p, L, R);
    assert.deepStrictEqual(Array.from(outL.subarray(0, 8)), [0, 0, 0, 64, -64, 0.5, -0.25, 64]);
    assert.deepStrictEqual(Array.from(outR.subarray(0, 8)), [0, 0, 0, -64, 64, -0.5, 0.25, -64]);
});

test("the first quantum takes the engine's delay at once, at full level", () => {
    const p = new Probe();
    p.port.deliver({ type: "state", state: { delay: 480, mix: 0 } });
    const n = 1280;
    const ramp = new Float32Array(n).map((_, i) => i / n);
    const [outL] = render(p, ramp, ramp);
    assert.strictEqual(p.lat, 480);
    for (let i = 0; i < n; i++) assert.strictEqual(outL[i], i < 480 ? 0 : ramp[i - 480]);
});

test("the first three faults are reported; the block passes the cleaned input", () => {
    const p = new Probe();
    p.port.deliver({ type: "state", state: {} });
    let thrown = 0;
    p.hook = () => {
        thrown++;
        throw new Error("engine broke " + thrown);
    };
    const resets = p.calls.reset;
    const [outL, outR] = quanta(p, 5, 70);
    assert.strictEqual(p.faults, 5);
    assert.ok(p.calls.reset >= resets + 5);
    const faults = p.port.sent.filter((m) => m.type === "fault");
    assert.deepStrictEqual(faults.map((m) => m.message), ["engine broke 1", "engine broke 2", "engine broke 3"]);
    assert.ok(outL.every((v) => v === 64) && outR.every((v) => v === -64));

    // An output out of bounds silences that pair and counts once per block.
    const q = new Probe();
    q.port.deliver({ type: "state", state: {} });
    q.hook = (L) => {
        L[5] = NaN;
        L[9] = 2e9;
    };
    const [l2, r2] = quanta(q, 2);
    assert.strictEqual(q.faults, 2);
    assert.deepStrictEqual([l2[5], r2[5], l2[9], r2[9], l2[6], r2[6]], [0, 0, 0, 0, 0.25, -0.25]);
    assert.deepStrictEqual(q.port.sent.filter((m) => m.type === "fault").map((m) => m.message),
        ["output was not a number", "output was not a number"]);
});

test("bypass glides to the dry signal at unity whatever OUTPUT says", () => {
    const p = new Probe();
    p.port.deliver({ type: "state", state: { out: -12 } });
    p.hook = (L, R) => {
        L.fill(0);
        R.fill(0);
    };
    let [outL] = quanta(p, 4);
    assert.strictEqual(outL[511], 0);
    p.port.deliver({ type: "state", state: { out: -12, bypass: true } });
    [outL] = quanta(p, 200);
    assert.strictEqual(outL[outL.length - 1], 0.25);
});
