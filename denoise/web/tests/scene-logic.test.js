// Pure logic of the denoise face: fog from the engine's bands and from the knobs, the reading,
// the meters and the seeded hills.
const test = require("node:test");
const assert = require("node:assert");
const { loadPageScripts } = require("../../../Shared/web/tests/support/page-scripts.js");

const { DenoiseVarn: D } = loadPageScripts(["Shared/web/ambrel.js", "denoise/web/denoise-varn.js"]);

function near(actual, expected, tolerance, what) {
    assert.ok(Math.abs(actual - expected) <= tolerance, what + ": " + actual + " is not " + expected);
}

function bands(value) {
    return Array.from({ length: D.NB }, (_, b) => (typeof value === "function" ? value(b) : value));
}

test("fog density follows the noise estimate from -105 dB to -55 dB", () => {
    const cases = [[-200, 0], [-120, 0], [-105, 0], [-80, 0.5], [-67.5, 0.75], [-55, 1], [-20, 1]];
    for (const [db, density] of cases) near(D.fogDensity(db), density, 1e-12, db + " dB");
});

test("the reading and the meters", () => {
    const readings = [[0, "0.0 dB"], [0.04, "0.0 dB"], [0.05, "0.1 dB"], [0.06, "\u22120.1 dB"],
        [12.34, "\u221212.3 dB"], [40, "\u221240.0 dB"]];
    for (const [db, text] of readings) assert.strictEqual(D.readingText(db), text, String(db));
    const meters = [[0, 0], [1e-9, 0], [0.001, 0], [0.01, 1 / 3], [0.1, 2 / 3], [1, 1], [4, 1]];
    for (const [peak, share] of meters) near(D.meterShare(peak), share, 1e-12, "peak " + peak);
});

test("without engine data the knobs shape the morning fog", () => {
    const cases = [
        { reduction: 0, threshold: 4, rest: 1 },
        { reduction: 0, threshold: 18, rest: 1 },
        { reduction: 40, threshold: 18, rest: 0.01 },
        { reduction: 20, threshold: -12, rest: 1 - 0.9 * 0.45 },
    ];
    for (const c of cases) near(D.knobRest(c.reduction, c.threshold), c.rest, 1e-12, JSON.stringify(c));
});

function settle(S, frames, playing, bypassed, reduction, threshold) {
    for (let i = 0; i < frames; i++) D.stepFog(S, playing, bypassed, reduction, threshold);
}

test("the fog settles where the engine or the knobs put it", () => {
    const cases = [
        { what: "morning, no reduction", playing: false, reduction: 0, rest: 1, gone: 0 },
        { what: "morning, full reduction", playing: false, reduction: 40, threshold: 18, rest: 0.01, gone: 0.99 },
        { what: "morning, bypassed", playing: false, bypassed: true, reduction: 40, rest: 1, gone: 0 },
        { what: "live, -20 dB gain", playing: true, gainDb: -20, noiseDb: -80, rest: 0.1, gone: 0.9 },
        { what: "live, bypassed", playing: true, bypassed: true, gainDb: -20, noiseDb: -80, rest: 1, gone: 0 },
        { what: "live, no gain", playing: true, gainDb: 0, noiseDb: -55, rest: 1, gone: 0 },
    ];
    for (const c of cases) {
        const S = D.createState();
        if (c.playing) D.ingest(S, { sNoise: bands(c.noiseDb), sGain: bands(0), live: true }, 1000);
        for (let i = 0; i < 200; i++) {
            if (c.playing) D.ingest(S, { sNoise: bands(c.noiseDb), sGain: bands(c.gainDb) }, 1000);
        }
        settle(S, 400, c.playing, !!c.bypassed, c.reduction || 0, c.threshold === undefined ? 4 : c.threshold);
        for (const b of [0, 47, 95]) {
            const n = c.playing ? D.fogDensity(c.noiseDb) : D.morningDensity(b);
            near(S.fog[b].n, n, 1e-6, c.what + " density, band " + b);
            near(S.fog[b].rest, n * c.rest, 1e-6, c.what + " rest, band " + b);
            near(S.fog[b].gone, c.gone, 1e-6, c.what + " gone, band " + b);
        }
    }
});

test("engine data is taken key by key", () => {
    const S = D.createState();
    D.ingest(S, { reduction: 10, inPk: 0.5, outPk: 0.25, live: true }, 100);
    near(S.red, 3.5, 1e-12, "reduction moves 0.35 of the way");
    assert.strictEqual(S.at, 100);
    D.ingest(S, { reduction: "12", inPk: 0.4, outPk: NaN, live: false }, 200);
    near(S.red, 3.5, 1e-12, "a reduction given as text is skipped");
    assert.strictEqual(S.inPk, 0.5, "peaks only rise until drawn");
    assert.strictEqual(S.outPk, 0.25);
    assert.strictEqual(S.at, 100, "data that is not live does not keep the scene live");
    D.ingest(S, { sNoise: bands(-60), sGain: bands(-10).slice(1) }, 300);
    assert.strictEqual(S.got, false, "band arrays of another length are ignored whole");
    assert.strictEqual(S.noise[0], -200);
    const noise = bands((b) => (b === 5 ? null : -70));
    D.ingest(S, { sNoise: noise, sGain: bands((b) => (b === 7 ? Infinity : -10)) }, 400);
    assert.strictEqual(S.got, true);
    assert.strictEqual(S.noise[0], -70, "the first band data is taken as it is");
    assert.strictEqual(S.noise[5], -200, "non-finite entries are skipped");
    near(S.gain[0], -3, 1e-12, "gain moves 0.3 of the way from 0");
    assert.strictEqual(S.gain[7], 0);
    assert.strictEqual(S.at, 400, "a missing live counts as live");
    D.ingest(S, { sNoise: bands(-50), sGain: bands(-10) }, 500);
    near(S.noise[0], -65, 1e-12, "later band data moves 0.25 of the way");
    near(S.gain[0], -5.1, 1e-12);
    for (const junk of [null, 5, "x", []]) assert.doesNotThrow(() => D.ingest(S, junk, 600));
});

test("the hills and the cloister are the same for every load", () => {
    const cases = [
        { W: 860, H: 302, house: { x: 474, y: 181.917 } },
        { W: 430, H: 151, house: { x: 234, y: 81.458 } },
        { W: 1720, H: 604, house: { x: 948, y: 381.237 } },
        { W: 100, H: 60 },
    ];
    for (const c of cases) {
        const scene = D.buildScene(c.W, c.H);
        const again = D.buildScene(c.W, c.H);
        assert.strictEqual(scene.ridges.length, 5);
        assert.deepStrictEqual(Array.from(scene.ridges[3].pts), Array.from(again.ridges[3].pts));
        for (const r of scene.ridges) {
            assert.strictEqual(r.pts.length, Math.floor((c.W + 6) / 6) + 1, "points from 0 to W + 6");
            for (const y of r.pts) {
                assert.ok(y >= c.H * r.base - 1.05 * r.relief - 1e-9 && y <= c.H * r.base + 0.05 * r.relief + 1e-9);
            }
        }
        const middle = scene.ridges[2].pts;
        const from = Math.round(0.55 * c.W / 6);
        const to = Math.round(0.82 * c.W / 6);
        const index = scene.house.x / 6;
        assert.ok(Number.isInteger(index) && index >= from && index < to, "the cloister stands in its stretch");
        for (let i = from; i < to; i++) assert.ok(middle[i] >= middle[index], "on the highest point");
        for (let i = from; i < index; i++) assert.ok(middle[i] > middle[index], "the first of equal points");
        near(scene.house.y, middle[index] + 3, 1e-12, "three pixels into the ground");
        if (c.house) {
            assert.strictEqual(scene.house.x, c.house.x);
            near(scene.house.y, c.house.y, 0.001, "cloister height");
        }
    }
});

test("ridge heights between points are interpolated and held at the ends", () => {
    const scene = D.buildScene(860, 302);
    const r = scene.ridges[1];
    near(D.heightAt(r, 12), r.pts[2], 1e-12, "on a point");
    near(D.heightAt(r, 15), (r.pts[2] + r.pts[3]) / 2, 1e-12, "half way");
    near(D.heightAt(r, -50), r.pts[0], 1e-12, "left of the box");
    const last = r.pts.length - 1;
    near(D.heightAt(r, 5000), r.pts[last - 1] + (r.pts[last] - r.pts[last - 1]) * 0.999, 1e-9, "right of the box");
});

test("a settled fog is repainted only when something moved or its drift could have", () => {
    const S = D.createState();
    const scene = D.buildScene(860, 302);
    const other = D.buildScene(430, 151);
    const shown = D.createShown();
    assert.strictEqual(D.mustRepaint(shown, S, scene, 0, false), true, "the first frame");
    D.markShown(shown, S, scene, 1000, false);
    const cases = [
        { what: "nothing moved", now: 1100, ok: false },
        { what: "the drift may have moved a quarter pixel", now: 1000 + D.STILL_MS, ok: true },
        { what: "bypass", now: 1050, bypassed: true, ok: true },
        { what: "new size", now: 1050, scene: other, ok: true },
        { what: "fog within a step", now: 1050, band: 40, key: "rest", by: 0.0015, ok: false },
        { what: "fog moved", now: 1050, band: 95, key: "gone", by: 0.003, ok: true },
        { what: "density moved", now: 1050, band: 0, key: "n", by: -0.003, ok: true },
    ];
    for (const c of cases) {
        const state = D.createState();
        if (c.key) state.fog[c.band][c.key] += c.by;
        assert.strictEqual(D.mustRepaint(shown, state, c.scene || scene, c.now, !!c.bypassed), c.ok, c.what);
    }
});

test("the drift alone is no motion: only what the engine or the user changed counts", () => {
    const S = D.createState();
    const scene = D.buildScene(860, 302);
    const shown = D.createShown();
    D.markShown(shown, S, scene, 1000, false);
    for (const later of [1001, 1000 + D.STILL_MS, 1e9]) {
        assert.strictEqual(D.moved(shown, S, scene, false), false, "at " + later);
        assert.strictEqual(D.mustRepaint(shown, S, scene, later, false), later - 1000 >= D.STILL_MS);
    }
    S.fog[10].rest += 0.01;
    assert.strictEqual(D.moved(shown, S, scene, false), true, "the fog moved");
});

test("the windows, the meters and the reading are written again only when they visibly move", () => {
    const glows = [[0.5, 0.504, false], [0.5, 0.51, true], [0.5, 0.49, true], [-1, 0, true], [0, 0, false]];
    for (const [shown, now, ok] of glows) assert.strictEqual(D.glowMoved(shown, now), ok, "glow " + shown + " to " + now);
    const meters = [
        { what: "the first value", shown: -1, now: 0, ok: true },
        { what: "within a pixel", shown: 0.5, now: 0.505, ok: false },
        { what: "a pixel", shown: 0.5, now: 0.51, ok: true },
        { what: "down to rest", shown: 0.004, now: 0, ok: true },
        { what: "up to the top", shown: 0.995, now: 1, ok: true },
        { what: "at rest", shown: 0, now: 0, ok: false },
    ];
    for (const c of meters) assert.strictEqual(D.meterMoved(c.shown, c.now), c.ok, c.what);
    // Values that share a key share the reading's text, so the text is built only on a new key;
    // right at a step of the text there is no key (NaN) and the text is always built.
    const values = [];
    for (let v = -0.2; v < 41; v += 0.0137) values.push(v);
    values.push(0, 0.04, 0.05, 0.0500001, 0.06, 12.34, 12.35, 40);
    const texts = new Map();
    for (const v of values) {
        const key = D.readingKey(v);
        if (Number.isNaN(key)) continue;
        if (!texts.has(key)) texts.set(key, D.readingText(v));
        assert.strictEqual(D.readingText(v), texts.get(key), "reading at " + v);
    }
    for (const v of [0.05, 12.35, 0.25]) assert.ok(Number.isNaN(D.readingKey(v)), "a step of the text at " + v);
});

test("frames taken at once move the fog and the meters as far as the same frames one by one", () => {
    const cases = [
        { what: "morning fog rolling in", playing: false, reduction: 12, frames: 2 },
        { what: "a tick after a stall", playing: false, reduction: 40, frames: 7 },
        { what: "live bands", playing: true, reduction: 12, frames: 2 },
    ];
    for (const c of cases) {
        const once = D.createState();
        const stepped = D.createState();
        for (const S of [once, stepped]) {
            if (c.playing) D.ingest(S, { sNoise: bands((b) => -100 + b / 2), sGain: bands((b) => -b / 8), live: true }, 0);
            S.lev = S.inLev = 0.8;
        }
        D.stepFog(once, c.playing, false, c.reduction, 4, c.frames);
        D.fallMeters(once, c.frames);
        for (let i = 0; i < c.frames; i++) {
            D.stepFog(stepped, c.playing, false, c.reduction, 4, 1);
            D.fallMeters(stepped, 1);
        }
        for (let b = 0; b < D.NB; b++)
            for (const k of ["n", "rest", "gone"]) near(once.fog[b][k], stepped.fog[b][k], 1e-12, c.what + " band " + b + " " + k);
        near(once.lev, stepped.lev, 1e-12, c.what + ": output meter");
        near(once.inLev, stepped.inLev, 1e-12, c.what + ": input meter");
    }
    const S = D.createState();
    S.lev = 0.5;
    S.outPk = 0.7;
    D.fallMeters(S, 3);
    assert.deepStrictEqual([S.lev, S.outPk], [0.7, 0], "a peak since the last tick holds the meter up, and is used once");
});

test("the loop rests after a run of quiet ticks and leaves its rest at the first busy one", () => {
    const Q = D.QUIET_TICKS;
    const cases = [
        { what: "quiet from the start", frames: Array(Q + 2).fill(true), rests: [Q - 1, Q, Q + 1] },
        { what: "one busy frame starts the count again", frames: [...Array(Q - 1).fill(true), false, ...Array(Q).fill(true)],
            rests: [2 * Q - 1] },
        { what: "a busy frame while resting", frames: [...Array(Q).fill(true), false, true], rests: [Q - 1] },
        { what: "never quiet", frames: Array(3 * Q).fill(false), rests: [] },
    ];
    for (const c of cases) {
        const pace = D.createPace();
        const rests = [];
        c.frames.forEach((quiet, i) => {
            if (D.mayRest(pace, quiet)) rests.push(i);
        });
        assert.deepStrictEqual(rests, c.rests, c.what);
    }
    assert.ok(D.REST_MS <= 3 * D.DRIFT_STEP_MS, "a resting scene drifts at least a third as fast as a live one");

    const S = D.createState();
    const first = D.stepFog(S, false, false, 12, 4);
    assert.ok(first > 0.05, "the morning fog rolls in from nothing: " + first);
    settle(S, 400, false, false, 12, 4);
    assert.ok(D.stepFog(S, false, false, 12, 4) < 1e-9, "a settled fog stands still");
    const turned = D.stepFog(S, false, false, 12.4, 4);
    assert.ok(turned > 2e-4 && turned < 2e-3, "a small turn of a knob moves it by less than a repaint's worth, yet moves it: " + turned);
});

test("each ridge's layer holds its crest, the house and all the ground its fill reaches", () => {
    for (const [W, H] of [[860, 302], [430, 151], [1720, 604], [100, 60]]) {
        const scene = D.buildScene(W, H);
        for (let j = 1; j < scene.ridges.length; j++) {
            const rows = D.ridgeRows(scene, j);
            const pts = scene.ridges[j].pts;
            const next = scene.ridges[j + 1];
            const what = W + "x" + H + " ridge " + j;
            assert.ok(rows.top <= Math.min(...pts) - 1, what + ": the crest's stroke");
            if (j === 2) assert.ok(rows.top <= scene.house.y - 46 * 1.4 - 1, what + ": the spire");
            const floor = next ? Math.max(...Array.from(pts, (y, i) => Math.max(y, next.pts[i]))) + 2 : H + 2;
            assert.ok(rows.bottom >= floor + 1, what + ": the fill's floor");
        }
    }
});

test("the drift's clock keeps the wall clock's pace at the display's rate and steps at most a second at rest", () => {
    const cases = [
        { what: "a display frame", last: 1000, now: 1016.7, moved: 16.7 },
        { what: "a frame after a few skipped ones", last: 1000, now: 1300, moved: 300 },
        { what: "a resting tick", last: 1000, now: 1000 + D.REST_MS, moved: D.DRIFT_STEP_MS },
        { what: "the first frame after a long hidden spell", last: 1000, now: 1e7, moved: D.DRIFT_STEP_MS },
        { what: "a clock that ran backwards", last: 1000, now: 900, moved: 0 },
    ];
    for (const c of cases) assert.ok(Math.abs(D.advanceClock(50, c.last, c.now) - 50 - c.moved) < 1e-9, c.what);
    assert.ok(D.DRIFT_STEP_MS <= 1000, "a resting repaint moves the fog no further than a second of drift");
});

test("engine data stirs a resting face only when it would move something", () => {
    const held = () => {
        const S = D.createState();
        for (let i = 0; i < 100; i++) D.ingest(S, { reduction: 6, sNoise: bands(-80), sGain: bands(-6), live: true }, i);
        return S;
    };
    const still = { reduction: 6, inPk: 0, outPk: 0, sNoise: bands(-80), sGain: bands(-6), live: true };
    const cases = [
        { what: "the same data again", x: still, stirs: false },
        { what: "a level above silence", x: { ...still, inPk: 0.01 }, stirs: true },
        { what: "an output level", x: { ...still, outPk: 0.01 }, stirs: true },
        { what: "another reading", x: { ...still, reduction: 6.5 }, stirs: true },
        { what: "one band's noise", x: { ...still, sNoise: bands((b) => (b === 40 ? -70 : -80)) }, stirs: true },
        { what: "one band's gain", x: { ...still, sGain: bands((b) => (b === 95 ? -3 : -6)) }, stirs: true },
        { what: "a difference too small to see", x: { ...still, reduction: 6.001, sNoise: bands(-80.001) }, stirs: false },
        { what: "values the face ignores", x: { ...still, sNoise: bands(-Infinity), sGain: bands(NaN) }, stirs: false },
        { what: "no bands", x: { reduction: 6 }, stirs: false },
        { what: "junk", x: null, stirs: false },
    ];
    for (const c of cases) assert.strictEqual(D.stirs(held(), c.x), c.stirs, c.what);
    assert.ok(D.stirs(D.createState(), still), "the first data always stirs");
    const S = D.createState();
    D.ingest(S, still, 0);
    assert.ok(D.stirs(S, still), "data the face is still moving towards stirs it");
});
