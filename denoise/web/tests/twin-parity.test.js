// The preview's twin against the plug-in: the same input through the command-line renderer (the
// whole plug-in at the edition's settings) and through the worklet processor in render quanta
// of 128 must agree after the delay to float precision. Settings changes in the middle of a
// file, LEARN, LISTEN and profiles sent by message go through the plug-in's engine driven by a
// plan (the renderer holds its settings for a whole file). Each case prints its worst difference.
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const r = require("./support/reference.js");

// Float precision of full scale: the frame hands the engine 32-bit samples where the plug-in's
// frame keeps doubles, so a blend of wet and dry may differ by a unit in the last place.
const FLOAT_PRECISION = 1e-6;
const SECONDS = 2.5;

const missing = [r.RENDERER, r.DRIVER].filter((f) => !fs.existsSync(f));
const skip = missing.length ? "build first: missing " + missing.join(", ") : false;

function expectClose(t, label, plugin, twin, from = 0) {
    const dl = r.worstDifference(plugin.left, twin.left, from);
    const dr = r.worstDifference(plugin.right, twin.right, from);
    const worst = Math.max(dl.worst, dr.worst);
    t.diagnostic(`${label}: worst difference ${worst.toExponential(2)} of full scale`);
    assert.ok(worst <= FLOAT_PRECISION, `${label}: worst ${worst} at sample ${dl.worst >= dr.worst ? dl.at : dr.at}`);
    return worst;
}

function rmsDifference(a, b) {
    let sum = 0;
    for (let i = 0; i < a.length; i++) sum += (a[i] - b[i]) ** 2;
    return Math.sqrt(sum / a.length);
}

test("the twin renders what the plug-in renders at the edition's settings", { skip }, async (t) => {
    const dir = r.scratchDir();
    // Every setting pair at 48 kHz; the other rates with the default and the two ends.
    const cases = [];
    for (const [reduction, threshold] of [[0, 4], [12, 4], [40, 4], [12, -12], [12, 18], [40, 18]])
        cases.push({ rate: 48000, reduction, threshold });
    for (const rate of [44100, 96000])
        for (const [reduction, threshold] of [[12, 4], [0, -12], [40, 18]]) cases.push({ rate, reduction, threshold });
    const byRate = new Map();
    for (const c of cases) {
        if (!byRate.has(c.rate)) byRate.set(c.rate, r.material(c.rate, SECONDS));
        const [L, R] = byRate.get(c.rate);
        await t.test(`${c.rate} Hz, Reduction ${c.reduction}, Sensitivity ${c.threshold}`, (tt) => {
            const plugin = r.renderWithPlugin(dir, c.rate, L, R, c);
            const twin = r.renderWithTwin(c.rate, L, R, Object.assign({}, r.EDITION, c));
            assert.strictEqual(twin.lat, c.rate > 70000 ? 4096 : 2048);
            assert.strictEqual(twin.left.length, plugin.left.length);
            expectClose(tt, `${c.rate} Hz R${c.reduction} S${c.threshold}`, plugin, twin);
            // Not a pass-through that agrees by accident: at 0 dB the sound passes as it came,
            // from 12 dB on the hiss is taken out.
            const change = rmsDifference(L, twin.left);
            if (c.reduction === 0) assert.ok(change < 1e-6, `changed by ${change} at Reduction 0`);
            else assert.ok(change > 1e-5, `changed by only ${change}`);
        });
    }
    fs.rmSync(dir, { recursive: true, force: true });
});

// A profile for Learned mode: a hiss curve falling with frequency, 2049 levels.
function hissProfile(fs) {
    const db = [];
    for (let i = 0; i < 2049; i++) db.push(Math.round((-88 - 10 * Math.log10(1 + i / 64)) * 100) / 100);
    return { type: "profile", fs, db };
}

const RATE = 48000;
const SEC = RATE;
const PLANS = [
    {
        name: "bypass switched on and off mid-file",
        first: {},
        events: [{ at: 1 * SEC + 64, state: { bypass: true } }, { at: 2 * SEC + 300, state: { bypass: false } }],
    },
    {
        name: "Reduction and Sensitivity moved while playing",
        first: { reduction: 0, threshold: -12 },
        events: [{ at: 0.8 * SEC, state: { reduction: 40 } }, { at: 1.6 * SEC, state: { threshold: 18 } },
            { at: 2.2 * SEC, state: { reduction: 12, threshold: 4 } }],
    },
    {
        name: "a learned profile sent by message, used in Learned mode",
        first: { mode: "learn", reduction: 24 },
        events: [{ at: 0.5 * SEC, message: hissProfile(RATE) }],
    },
    {
        name: "a profile made at 44.1 kHz, then cleared",
        first: { mode: "learn", reduction: 30, threshold: 0 },
        events: [{ at: 0, message: hissProfile(44100) }, { at: 2 * SEC, message: { type: "profile", clear: true } }],
    },
    {
        name: "LEARN over a passage, then Learned mode on what it learned",
        first: { mode: "learn", reduction: 20 },
        events: [{ at: 0.2 * SEC, state: { learn: true } }, { at: 1.5 * SEC, state: { learn: false } }],
    },
    {
        name: "LISTEN on and off",
        first: { reduction: 30 },
        events: [{ at: 0.9 * SEC, state: { listen: true } }, { at: 2.1 * SEC, state: { listen: false } }],
    },
    {
        name: "quality changed while playing (Fast, then Fine)",
        first: { quality: "fast" },
        events: [{ at: 1 * SEC, state: { quality: "fine" } }],
    },
    {
        name: "smoothing, release, tilt, mix and output away from the edition's values",
        first: { smoothing: 0, release: 0, tilt: 60, mix: 70, out: -6 },
        events: [{ at: 1.5 * SEC, state: { smoothing: 100, release: 500, tilt: -100, mix: 100, out: 3 } }],
    },
];

// Band levels in dB, the reduction reading and the switches of the engine data agree too.
function compareMeters(plugin, twinSent) {
    const twin = twinSent.filter((m) => m.type === "meter");
    assert.strictEqual(twin.length, plugin.length);
    let worstDb = 0, compared = 0;
    for (let i = 0; i < plugin.length; i++) {
        const a = plugin[i], b = twin[i];
        assert.strictEqual(b.latency, a.latency, `record ${i}: latency`);
        for (const k of ["learning", "prof", "auto", "size"]) assert.strictEqual(b[k], a[k], `record ${i}: ${k}`);
        assert.ok(Math.abs(b.reduction - a.reduction) < 1e-4, `record ${i}: reduction ${b.reduction} vs ${a.reduction}`);
        assert.ok(Math.abs(b.learnT - a.learnT) < 1e-6, `record ${i}: learnT`);
        assert.strictEqual("sIn" in b, "sIn" in a, `record ${i}: band data present`);
        if (!a.sIn) continue;
        for (const k of ["sIn", "sOut", "sNoise", "sGain"])
            for (let band = 0; band < 96; band++) worstDb = Math.max(worstDb, Math.abs(a[k][band] - b[k][band]));
        compared++;
    }
    assert.ok(compared > 0);
    assert.ok(worstDb < 1e-3, `band levels differ by ${worstDb} dB`);
    return worstDb;
}

test("the twin follows the plug-in's engine through changes, LEARN, LISTEN and profiles", { skip }, async (t) => {
    const dir = r.scratchDir();
    const [L, R] = r.material(RATE, SECONDS);
    for (const [i, plan] of PLANS.entries()) {
        await t.test(plan.name, (tt) => {
            const first = Object.assign({}, r.EDITION, plan.first);
            const plugin = r.runDriver(dir, "plan" + i, RATE, L, R, first, plan.events);
            const twin = r.runTwin(RATE, L, R, first, plan.events);
            expectClose(tt, plan.name, plugin, twin);
            const db = compareMeters(plugin.meters, twin.sent);
            tt.diagnostic(`band levels within ${db.toExponential(2)} dB`);
        });
    }
    fs.rmSync(dir, { recursive: true, force: true });
});

test("LEARN posts the profile the plug-in learns", { skip }, (t) => {
    const dir = r.scratchDir();
    const [L, R] = r.material(RATE, 2);
    const plan = PLANS.find((p) => p.name.startsWith("LEARN"));
    const first = Object.assign({}, r.EDITION, plan.first);
    const plugin = r.runDriver(dir, "learn", RATE, L, R, first, plan.events);
    const twin = r.runTwin(RATE, L, R, first, plan.events);
    const posted = plugin.meters.flatMap((m) => m.post || []).filter((p) => p.db);
    const learned = twin.sent.filter((m) => m.type === "profile" && m.db);
    assert.strictEqual(posted.length, 1);
    assert.strictEqual(learned.length, 1);
    assert.strictEqual(learned[0].fs, posted[0].fs);
    assert.ok(Math.abs(learned[0].seconds - posted[0].seconds) < 1e-9);
    // Levels are rounded to 0.01 dB: a level on a rounding edge may land one step apart.
    let apart = 0;
    for (let i = 0; i < 2049; i++) {
        // The plug-in's record carries each 32-bit level in its shortest decimal form.
        const d = Math.abs(learned[0].db[i] - Math.fround(posted[0].db[i]));
        assert.ok(d < 0.0101, `level ${i}: ${learned[0].db[i]} vs ${posted[0].db[i]}`);
        if (d > 0) apart++;
    }
    t.diagnostic(`${apart} of 2049 learned levels a rounding step apart`);
    assert.ok(apart < 20, `${apart} levels a rounding step apart`);
    fs.rmSync(dir, { recursive: true, force: true });
});
