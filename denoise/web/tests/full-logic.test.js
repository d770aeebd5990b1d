// Pure logic of the full edition's face: its controls from the edition's list, the settings it
// gives the preview's twin, LEARN's button from the messages it receives, and the learned line.
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { loadPageScripts } = require("../../../Shared/web/tests/support/page-scripts.js");
const { BUILD_DIR } = require("./support/reference.js");

// The face's scripts with the full edition's list as the build writes it.
const page = loadPageScripts(["Shared/web/ambrel.js", "denoise/web/denoise-dsp.js", "denoise/web/denoise-varn.js"]);
const listFile = path.join(BUILD_DIR, "editions", "full", "denoise-edition.js");
vm.runInContext(fs.readFileSync(listFile, "utf8"), page, { filename: listFile });
vm.runInContext(fs.readFileSync(path.join(__dirname, "../denoise-full.js"), "utf8"), page);
const { DenoiseFull: F, DenoiseVarn: V, DenoiseEdition: FULL } = page;
const maths = page.ambrelDenoiseMath();

test("the plate's controls: Reduction and Sensitivity large, the rest on the second row", () => {
    const specs = F.kitSpecs(FULL);
    assert.deepStrictEqual(Array.from(specs, (s) => s.id + "@" + s.row),
        ["reduction@1", "threshold@1", "mode@2", "smoothing@2", "release@2", "tilt@2", "mix@2", "out@2", "quality@2"],
        "bypass is the power button, not a control");
    assert.deepStrictEqual(Array.from(specs.filter((s) => s.bipolar), (s) => s.id), ["tilt", "out"]);
    const byId = Object.fromEntries(specs.map((s) => [s.id, s]));
    const rows = [
        ["reduction", 12, "12.0 dB"], ["threshold", 4, "+4.0 dB"], ["threshold", -12, "-12.0 dB"],
        ["smoothing", 49.6, "50 %"], ["release", 120.4, "120 ms"], ["tilt", -0.4, "+0 %"], ["tilt", -37.6, "-38 %"],
        ["mix", 100, "100 %"], ["out", 0, "+0.0 dB"], ["out", -24, "-24.0 dB"],
    ];
    for (const [id, x, text] of rows) assert.strictEqual(byId[id].fmt(x), text, id + " at " + x);
    assert.deepStrictEqual(Array.from(byId.quality.choices), ["Fast", "Balanced", "Fine"]);
});

test("the twin runs with every setting of the full edition as the face holds it, and the two switches", () => {
    const v = { reduction: 20, threshold: -3, smoothing: 10, release: 300, tilt: -50, mix: 80, out: 2, mode: 0,
        quality: 2, bypass: 1 };
    assert.deepStrictEqual(Object.assign({}, V.twinState(FULL, v, true, false)), {
        reduction: 20, threshold: -3, smoothing: 10, release: 300, tilt: -50, mix: 80, out: 2, mode: "learn",
        quality: "fine", bypass: true, learn: true, listen: false,
    });
    assert.deepStrictEqual(Object.assign({}, V.twinState(FULL, Object.assign({}, v, { mode: 1, quality: 0, bypass: 0 }),
        false, true)), {
        reduction: 20, threshold: -3, smoothing: 10, release: 300, tilt: -50, mix: 80, out: 2, mode: "adaptive",
        quality: "fast", bypass: false, learn: false, listen: true,
    });
});

// A LEARN run as the face meets it: presses, engine data (learning, learnT) and profile messages,
// each row ending in what the button says and how far its bar is filled.
test("the LEARN button follows the presses and what the engine sends back", () => {
    const learned = { type: "profile", fs: 48000, db: new Array(2049).fill(-70), seconds: 2.13 };
    const rows = [
        [[], "Learn", 0, false],
        [["press"], "Learning 0.0 s", 0, true],
        [["press", { learning: true, learnT: 0.3 }], "Learning 0.3 s", 0.6, true],
        [["press", { learning: true, learnT: 0.9 }], "Learning 0.9 s", 1, true],
        [["press", { learning: true, learnT: 0.9 }, "press"], "Learning\u2026", 0, false],
        [["press", "press", learned], "Learned 2.1 s", 1, false],
        [["press", "press", { type: "profile", empty: true, short: true, seconds: 0.31, need: 0.5 }],
            "Too short 0.3 s", 0, false],
        [["press", "press", { type: "profile", empty: true }], "Nothing heard", 0, false],
        [["press", "press", { wait: 2100 }, { learning: false }], "Learn", 0, false],
        [["press", "press", learned, "press"], "Learning 0.0 s", 0, true],
        [[Object.assign({}, learned, { quiet: true })], "Learn again", 0, false],
        [[learned, { type: "profile", none: true }], "Learn", 0, false],
        [["press", "press", { type: "profile", empty: true }, { type: "profile", none: true }], "Learn", 0, false],
        [[{ type: "profile", fs: 48000, db: "no" }], "Learn", 0, false],
        [[{ learning: true, learnT: 1.2 }], "Learning 1.2 s", 1, true],
        [["press", "press", { learning: true, learnT: 1.2 }], "Learning\u2026", 0, false],
    ];
    for (const [events, text, share, on] of rows) {
        const L = F.createLearn();
        let now = 1000;
        for (const e of events) {
            if (e === "press") F.pressLearn(L, now);
            else if (e.wait) now += e.wait;
            else if (e.type === "profile") F.learnFromProfile(L, e);
            else F.learnFromEngine(L, e, now);
        }
        const what = JSON.stringify(events).slice(0, 120);
        assert.strictEqual(F.learnText(L), text, what);
        assert.strictEqual(F.learnShare(L), share, what);
        assert.strictEqual(L.on, on, what);
    }
});

test("only a freshly learned profile counts as one; the kept one sent on request does not", () => {
    const db = new Array(2049).fill(-70);
    const rows = [
        [{ type: "profile", fs: 48000, db, seconds: 1 }, true],
        [{ type: "profile", fs: 48000, db, quiet: true }, false],
        [{ type: "profile", empty: true }, false],
        [{ type: "meter", fs: 48000, db }, false],
        [{ type: "profile", fs: "48000", db }, false],
        [{ type: "profile", fs: 48000, db: db.map((v, i) => (i === 9 ? NaN : v)), seconds: 1 }, false],
        [null, false],
    ];
    for (const [m, fresh] of rows) assert.strictEqual(F.learnFromProfile(F.createLearn(), m), fresh, JSON.stringify(m));
});

test("the learned line: the profile's level per screen band, placed on the fog's scale", () => {
    const flat = { fs: 48000, db: new Array(2049).fill(-60) };
    const at48 = F.profileBands(flat, 2048, maths);
    const offset = maths.refDb(2048);
    assert.strictEqual(at48.length, 96);
    for (const level of at48) assert.ok(Math.abs(level - (-60 - offset)) < 1e-9, String(level));
    const at32 = F.profileBands({ fs: 32000, db: flat.db }, 2048, maths);
    const above = Array.from(at32, (x, b) => (Number.isNaN(x) ? b : -1)).filter((b) => b >= 0);
    assert.ok(above.length > 0 && above.every((b) => maths.bandHz(b) > 16000), "bands above 16 kHz have no level");
    // A rising profile rises on the screen.
    const ramp = { fs: 48000, db: Array.from({ length: 2049 }, (_, i) => -100 + 40 * i / 2048) };
    const rising = F.profileBands(ramp, 2048, maths);
    assert.ok(rising[95] > rising[0]);
    const H = 300;
    assert.deepStrictEqual([F.lineY(-200, H), F.lineY(-105, H), F.lineY(-80, H), F.lineY(-55, H), F.lineY(0, H)]
        .map((y) => Math.round(y)), [276, 240, 177, 114, 30]);
});

test("the line under the reading says where the noise comes from", () => {
    const rows = [
        // [Noise, a profile kept, LISTEN on, LEARN on]
        [1, false, false, false, "Adaptive \u00b7 follows the noise by itself"],
        [1, true, false, false, "Adaptive \u00b7 follows the noise by itself"],
        [0, true, false, false, "Learned \u00b7 the noise you taught it"],
        [0, false, false, false, "Learned \u00b7 none yet: press Learn"],
        [0, true, true, false, "Listening \u00b7 what the reduction removes"],
        [1, true, true, true, "Learning \u00b7 let the noise play alone"],
    ];
    for (const [mode, prof, listen, learn, line] of rows) assert.strictEqual(F.readingLine(mode, prof, listen, learn), line);
});
