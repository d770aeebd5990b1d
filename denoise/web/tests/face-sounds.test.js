// The denoise face's own preview sounds: bells in tape hiss (the same recipe as the renderer's
// demo), drums in hiss, and the tape hiss itself.
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { source } = require("../../../Shared/web/tests/support/worklet-scope.js");
const { RENDERER, scratchDir } = require("./support/reference.js");
const { fakeContext, rmsDb } = require("../../../Shared/web/tests/support/sounds.js");

// The face's script and the preview host, without a document (the face then does not start).
function loadFace() {
    const win = {};
    const run = (file) => new Function("window", "URLSearchParams", source(file))(win, URLSearchParams);
    run("Shared/web/ambrel.js");
    run("Shared/web/ambrel-audio.js");
    run("denoise/web/denoise-varn.js");
    return win;
}

// A 24-bit PCM WAV, as the renderer writes its demo.
function readPcm24(file) {
    const b = fs.readFileSync(file);
    let at = 12, channels = 0, data = null;
    while (at + 8 <= b.length) {
        const id = b.toString("ascii", at, at + 4);
        const size = b.readUInt32LE(at + 4);
        if (id === "fmt ") {
            channels = b.readUInt16LE(at + 10);
            assert.strictEqual(b.readUInt16LE(at + 22), 24);
        }
        if (id === "data") data = b.subarray(at + 8, at + 8 + size);
        at += 8 + size + (size & 1);
    }
    const n = data.length / (3 * channels);
    const out = Array.from({ length: channels }, () => new Float64Array(n));
    for (let i = 0; i < n; i++)
        for (let c = 0; c < channels; c++) out[c][i] = data.readIntLE(3 * (channels * i + c), 3) / 8388608;
    return out;
}

const face = loadFace().DenoiseVarn;

test("tape hiss measures its level on every channel and is the same every time", () => {
    const rate = 48000;
    const a = face.addTapeHiss(fakeContext(rate).createBuffer(2, rate, rate), -40);
    const b = face.addTapeHiss(fakeContext(rate).createBuffer(2, rate, rate), -40);
    for (let c = 0; c < 2; c++) {
        assert.ok(Math.abs(rmsDb(a.getChannelData(c)) + 40) < 1e-3);
        assert.deepStrictEqual(a.getChannelData(c), b.getChannelData(c));
    }
    assert.notDeepStrictEqual(a.getChannelData(0).subarray(0, 32), a.getChannelData(1).subarray(0, 32));
});

test("the bells' notes start where the tune puts them, one sample after each start", () => {
    const rate = 48000;
    const tune = face.bellTune(fakeContext(rate));
    assert.strictEqual(tune.length, 12 * rate);
    const L = tune.getChannelData(0), R = tune.getChannelData(1);
    const first = Math.round(2.0 * rate) + 1;
    for (let i = 0; i < first; i++) assert.strictEqual(L[i] + R[i], 0, `sound before the first note at ${i}`);
    assert.ok(L[first] !== 0 && R[first] !== 0);
    // The first note is panned left (-0.2), its bass note centred.
    assert.ok(L[first] > R[first] && R[first] > 0);
    // Each later note begins with a step in the signal's curvature exactly one sample after its
    // start: the resonators already ringing change smoothly, a new one does not.
    const starts = [3.0, 4.0, 5.0, 6.2, 7.2, 8.2, 9.2].map((s) => Math.round(s * rate) + 1);
    const curve = (x, i) => Math.abs(x[i] - 2 * x[i - 1] + x[i - 2]);
    for (const s of starts) {
        const here = curve(L, s) + curve(R, s);
        let around = 0;
        for (let i = s - 40; i < s + 40; i++) if (Math.abs(i - s) > 1) around = Math.max(around, curve(L, i) + curve(R, i));
        assert.ok(here > 2 * around, `no onset at sample ${s}: ${here} against ${around}`);
    }
    // The last half second fades out to silence.
    assert.strictEqual(L[tune.length - 1] === 0 || Math.abs(L[tune.length - 1]) < 1e-6, true);
});

test("bells in tape hiss are the renderer's demo sound", { skip: fs.existsSync(RENDERER) ? false : "build first" }, () => {
    const dir = scratchDir();
    execFileSync(RENDERER, ["--demo", dir], { stdio: "pipe" });
    const demo = readPcm24(path.join(dir, "demo-bells-noisy.wav"));
    const bells = face.bells(fakeContext(48000)).main;
    assert.strictEqual(bells.length, demo[0].length);
    let worst = 0;
    for (let c = 0; c < 2; c++) {
        const x = bells.getChannelData(c);
        for (let i = 0; i < x.length; i++) worst = Math.max(worst, Math.abs(x[i] - demo[c][i]));
    }
    // The demo file holds 24-bit samples, cut (not rounded) to their step on the way out.
    assert.ok(worst <= 1 / 8388608 + 1e-12, `differs by ${worst}`);
    fs.rmSync(dir, { recursive: true, force: true });
});

test("drums: hiss alone for 1.5 s, then the drum loop twice at 0.8, in hiss at -38 dB", () => {
    const rate = 44100;
    const ctx = fakeContext(rate);
    const { main } = face.drums(ctx);
    const loop = loadFace().Ambrel.sounds.drumLoop(ctx);
    const lead = Math.round(1.5 * rate);
    assert.strictEqual(main.length, lead + 2 * loop.length);
    const hiss = face.addTapeHiss(ctx.createBuffer(2, main.length, rate), -38);
    for (let c = 0; c < 2; c++) {
        const x = main.getChannelData(c), h = hiss.getChannelData(c), d = loop.getChannelData(c);
        let worst = 0;
        for (let i = 0; i < x.length; i++) {
            const drum = i < lead ? 0 : 0.8 * d[(i - lead) % loop.length];
            worst = Math.max(worst, Math.abs(x[i] - h[i] - drum));
        }
        assert.ok(worst < 1e-6, `channel ${c} differs by ${worst}`);
    }
});
