// The denoiser's twin on its own: the module loads in a bare worklet scope, the messages it
// takes and posts, its report, and the shared maths the page uses.
const test = require("node:test");
const assert = require("node:assert");
const { loadWorklet, denoiseMath, render } = require("../../../Shared/web/tests/support/worklet-scope.js");
const { EDITION, material } = require("./support/reference.js");

const M = denoiseMath();

function twin(rate = 48000, state = EDITION, isolated = false) {
    const Denoise = loadWorklet(rate, { isolated })["ambrel-denoise"];
    const proc = new Denoise();
    if (state) proc.port.deliver({ type: "state", state });
    return proc;
}

function play(proc, seconds, from = 0) {
    const [L, R] = material(proc.fs, from + seconds);
    const at = Math.round(from * proc.fs);
    return render(proc, L.subarray(at), R.subarray(at));
}

const sent = (proc, type) => proc.port.sent.filter((m) => m.type === type);
const profile = (fs, n = 2049, level = -90) => ({ type: "profile", fs, db: new Array(n).fill(level) });

test("the module runs in a bare worklet scope and registers ambrel-denoise", () => {
    const proc = twin(48000, EDITION, true);
    play(proc, 0.2);
    assert.strictEqual(proc.lat, 2048);
    assert.ok(sent(proc, "meter").length > 0);
    assert.strictEqual(typeof proc.constructor.kit.fft, "function");
});

test("the window size follows quality and sample rate", () => {
    const rows = [[44100, "fast", 1024], [48000, "balanced", 2048], [48000, "fine", 4096], [70000, "balanced", 2048],
        [70001, "balanced", 4096], [96000, "fast", 2048], [140000, "fine", 8192], [192000, "balanced", 8192]];
    for (const [rate, quality, size] of rows) {
        assert.strictEqual(M.sizeFor(quality, rate), size, `${quality} at ${rate}`);
        const proc = twin(rate, Object.assign({}, EDITION, { quality }));
        render(proc, new Float32Array(128), new Float32Array(128));
        assert.strictEqual(proc.lat, size);
    }
});

test("hello is posted once, at the first settings", () => {
    const proc = twin(48000, null);
    assert.deepStrictEqual(proc.port.sent, []);
    proc.port.deliver({ type: "state", state: EDITION });
    proc.port.deliver({ type: "state", state: EDITION });
    assert.deepStrictEqual(proc.port.sent, [{ type: "hello" }]);
});

test("profiles are checked before they are taken, and cleared on request", () => {
    const learned = Object.assign({}, EDITION, { mode: "learn" });
    const rows = [
        [profile(48000, 2048), false, "2048 levels"],
        [profile(7999), false, "fs 7999"],
        [Object.assign(profile(48000), { fs: "48000" }), false, "fs as text"],
        [Object.assign(profile(48000), { db: Object.assign(new Array(2049).fill(-90), { 7: 1e6 }) }), false, "a level of 1e6"],
        [Object.assign(profile(48000), { db: Object.assign(new Array(2049).fill(-90), { 7: "-90" }) }), false, "a level as text"],
        [profile(8000), true, "fs 8000"],
        [{ type: "profile", clear: true }, false, "clear"],
        [profile(768000, 2049, -500), true, "levels far below the range (clamped)"],
        [{ type: "wantProfile" }, true, "other messages change nothing"],
    ];
    const proc = twin(48000, learned);
    for (const [msg, prof, why] of rows) {
        proc.port.deliver(msg);
        play(proc, 0.03);
        const last = sent(proc, "meter").at(-1);
        assert.strictEqual(last.prof, prof, why);
        assert.strictEqual(last.auto, !prof, why);
    }
    assert.strictEqual(proc.profDb[0], -200);
});

test("checkProfile rounds to 0.01 dB with halves away from zero and clamps", () => {
    const db = new Array(2049).fill(0);
    db[0] = -0.005;
    db[1] = 0.005;
    db[2] = 75;
    db[3] = -250.5;
    db[4] = -12.344;
    const got = M.checkProfile({ fs: 44100, db });
    assert.deepStrictEqual(Array.from(got.db.subarray(0, 5)), [-0.01, 0.01, 60, -200, -12.34].map(Math.fround));
    assert.strictEqual(M.checkProfile({ fs: 44100, db: db.slice(1) }), null);
    assert.deepStrictEqual(Object.keys(M.packProfile(48000, got.db)), ["type", "fs", "db"]);
    assert.ok(Math.abs(M.profileAt(got.db, 48000, 48000 / 4096 * 2.5) + 70) < 1e-9);
});

test("LEARN that heard too little says so, and nothing is learned", () => {
    const rows = [
        [0.02, { type: "profile", empty: true }],
        [0.3, { type: "profile", empty: true, short: true, need: 0.5 }],
    ];
    for (const [seconds, want] of rows) {
        const proc = twin(48000, Object.assign({}, EDITION, { mode: "learn" }));
        play(proc, 0.3);
        proc.port.deliver({ type: "state", state: Object.assign({}, EDITION, { mode: "learn", learn: true }) });
        play(proc, seconds, 0.3);
        proc.port.deliver({ type: "state", state: Object.assign({}, EDITION, { mode: "learn" }) });
        play(proc, 0.02, 0.3 + seconds);
        const [post] = sent(proc, "profile");
        for (const [k, v] of Object.entries(want)) assert.strictEqual(post[k], v, `${seconds} s: ${k}`);
        if (want.short) assert.ok(Math.abs(post.seconds - 0.3) < 0.03, `heard ${post.seconds} s`);
        assert.strictEqual(sent(proc, "meter").at(-1).prof, false);
    }
});

test("LEARN over a long passage posts a profile that Learned mode then uses", () => {
    const proc = twin(48000, Object.assign({}, EDITION, { mode: "learn", learn: true }));
    play(proc, 1.2);
    assert.strictEqual(sent(proc, "meter").at(-1).learning, true);
    assert.ok(sent(proc, "meter").at(-1).learnT > 1);
    proc.port.deliver({ type: "state", state: Object.assign({}, EDITION, { mode: "learn" }) });
    play(proc, 0.05, 1.2);
    const [post] = sent(proc, "profile");
    assert.deepStrictEqual(Object.keys(post), ["type", "fs", "db", "seconds"]);
    assert.strictEqual(post.fs, 48000);
    assert.strictEqual(post.db.length, 2049);
    assert.ok(post.db.every((v) => v >= -200 && v <= 60 && Math.abs(v * 100 - Math.round(v * 100)) < 1e-3));
    const last = sent(proc, "meter").at(-1);
    assert.deepStrictEqual([last.learning, last.prof, last.auto], [false, true, false]);
});

test("band data comes with a meter message only when a window was analysed since the last", () => {
    // Fine at 48 kHz takes a window every 1024 samples, meter messages come every 512.
    const proc = twin(48000, Object.assign({}, EDITION, { quality: "fine" }));
    play(proc, 1);
    const meters = sent(proc, "meter").slice(4);
    const withBands = meters.filter((m) => "sIn" in m);
    assert.ok(Math.abs(withBands.length - meters.length / 2) <= 1);
    for (const m of withBands)
        for (const k of ["sIn", "sOut", "sNoise", "sGain"]) {
            assert.ok(Array.isArray(m[k]) && m[k].length === 96, k);
            assert.ok(m[k].every(Number.isFinite), k);
        }
    assert.ok(withBands.at(-1).reduction > 0);
});

test("with Reduction 0 every band's gain is 0 dB and the reading is 0", () => {
    const proc = twin(48000, Object.assign({}, EDITION, { reduction: 0 }));
    play(proc, 1);
    const last = sent(proc, "meter").filter((m) => m.sGain).at(-1);
    assert.strictEqual(last.reduction, 0);
    assert.ok(last.sGain.every((g) => Math.abs(g) < 1e-6));
});

test("at 32 kHz the bands above 16 kHz read -200 dB", () => {
    const proc = twin(32000);
    play(proc, 0.5);
    const last = sent(proc, "meter").filter((m) => m.sIn).at(-1);
    for (let b = 0; b < 96; b++) {
        const above = M.bandHz(b) >= 16000;
        assert.strictEqual(last.sIn[b] === -200, above, `band ${b} at ${M.bandHz(b).toFixed(0)} Hz`);
    }
});

test("the twin keeps up with real time by a wide margin (bench/preview-speed.js measures it)", (t) => {
    const proc = twin(48000);
    const [L, R] = material(48000, 2);
    const t0 = process.hrtime.bigint();
    render(proc, L, R);
    const speed = 2 / (Number(process.hrtime.bigint() - t0) / 1e9);
    t.diagnostic(`${speed.toFixed(1)}x real time`);
    // A floor only: a browser needs well above 1, this machine may be shared.
    assert.ok(speed > 2, `${speed.toFixed(2)}x real time`);
});
