// The face inside the plug-in, with a scripted stand-in for the web view's native bridge:
// what the page sends, how it follows snapshots, and how it fits the window.
const test = require("node:test");
const assert = require("node:assert");
const { launch, openFace, screenshot } = require("../../../Shared/web/tests/support/browser.js");
const { scriptedBridge } = require("../../../Shared/web/tests/support/bridge.js");

const FIRST = { p: { reduction: 12, threshold: 4, bypass: false }, x: { live: false }, peak: 0, rms: 0, clip: 1,
    bpm: 120, playing: false, ppq: 0, hasPos: false, ui: "", sr: 48000, standalone: false };

function bands(value) {
    return Array.from({ length: 96 }, (_, b) => (typeof value === "function" ? value(b) : value));
}

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

// Waits (10 s at most) for the face's scale after a resize, which a loaded machine delivers late.
function transformed(page, scale) {
    return page.waitForFunction((t) => document.getElementById("app").style.transform === t, scale, { timeout: 10000 })
        .catch(() => {});
}

async function hosted(options = {}) {
    return openFace(browser, Object.assign({ init: scriptedBridge, initArg: options.stored ? { "qirowin2.qiro-denoise-varn": options.stored } : null }, options));
}

test("the handshake: ready first, no set or page text before the first snapshot", async () => {
    const { context, page, problems } = await hosted({ viewport: { width: 900, height: 560 } });
    const sent = (t) => page.evaluate((t) => window.qiroTest.sent(t), t);
    assert.deepStrictEqual(await sent(), [{ t: "ready" }]);
    assert.strictEqual(await page.evaluate(() => document.body.classList.contains("hosted")), true);
    assert.strictEqual(await page.isVisible("#previewBox"), false, "no preview inside the plug-in");
    assert.strictEqual(await page.isVisible("#varnStatus"), false);

    await page.focus('.varnKnob[data-id="reduction"]');
    await page.keyboard.press("ArrowUp");
    const box = await page.locator('.varnKnob[data-id="threshold"] svg').boundingBox();
    await page.mouse.move(box.x + 37, box.y + 37);
    await page.mouse.down();
    await page.mouse.move(box.x + 37, box.y + 10, { steps: 3 });
    await page.mouse.up();
    await page.evaluate(() => window.QiroHost.saveUi("early"));
    assert.deepStrictEqual(await sent(), [{ t: "ready" },
        { t: "grab", id: "threshold", v: true }, { t: "grab", id: "threshold", v: false }]);

    await page.evaluate((first) => window.qiroTest.snapshot(first), FIRST);
    assert.strictEqual(await page.getAttribute('.varnKnob[data-id="reduction"]', "aria-valuetext"), "12.0 dB",
        "the first snapshot brings the project's values");
    await page.focus('.varnKnob[data-id="reduction"]');
    await page.keyboard.press("ArrowUp");
    await page.click("#varnPower");
    assert.deepStrictEqual((await sent()).slice(3), [
        { t: "set", id: "reduction", v: 12.8 },
        { t: "set", id: "bypass", v: true },
    ]);
    assert.deepStrictEqual(problems, []);
    await context.close();
});

test("echoes of the user's own move are ignored for 250 ms", async () => {
    const { context, page, problems } = await hosted();
    const result = await page.evaluate((first) => {
        const T = window.qiroTest;
        const knob = document.querySelector('.varnKnob[data-id="reduction"]');
        const shown = () => knob.getAttribute("aria-valuetext");
        T.snapshot(first);
        knob.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowUp", bubbles: true }));
        const moved = shown();
        T.later(100);
        T.snapshot(Object.assign({}, first, { p: { reduction: 12, threshold: 4, bypass: false } }));
        const after100 = shown();
        T.later(200);
        T.snapshot(Object.assign({}, first, { p: { reduction: 12, threshold: 4, bypass: false } }));
        const after300 = shown();
        T.snapshot(Object.assign({}, first, { p: { reduction: 55, threshold: -3, bypass: true } }));
        for (let i = 0; i < 3; i++) knob.dispatchEvent(new WheelEvent("wheel", { deltaY: -100, bubbles: true, cancelable: true }));
        return { moved, after100, after300, limited: shown(),
            threshold: document.querySelector('.varnKnob[data-id="threshold"]').getAttribute("aria-valuetext"),
            power: document.getElementById("varnPower").textContent,
            sets: T.sent("set").length };
    }, FIRST);
    assert.deepStrictEqual(result, { moved: "12.8 dB", after100: "12.8 dB", after300: "12.0 dB", limited: "40.0 dB",
        threshold: "-3.0 dB", power: "Off", sets: 1 }, "a notch at the maximum sends nothing");
    assert.deepStrictEqual(problems, []);
    await context.close();
});

test("the face fits the window and the part of it that shows", async () => {
    const { context, page, problems } = await hosted({ viewport: { width: 1350, height: 840 } });
    const fit = () => page.evaluate(() => ({
        transform: document.getElementById("app").style.transform,
        body: [document.body.style.width, document.body.style.height],
        zoom: document.getElementById("app").style.zoom,
        computed: getComputedStyle(document.getElementById("app")).zoom,
        box: document.getElementById("app").getBoundingClientRect().toJSON(),
    }));
    let f = await fit();
    assert.strictEqual(f.transform, "scale(1.5)");
    assert.deepStrictEqual([f.box.left, f.box.top, f.box.width, f.box.height], [0, 0, 1350, 840]);
    await page.evaluate(() => { document.getElementById("app").style.zoom = "0.5"; });
    f = await fit();
    assert.strictEqual(f.zoom, "1.5", "the face's own zoom is ignored and reads the fitted scale");
    assert.strictEqual(f.computed, "1.5");

    await page.evaluate((first) => window.qiroTest.snapshot(Object.assign({}, first, { clip: 0.5 })), FIRST);
    f = await fit();
    assert.strictEqual(f.transform, "scale(0.75)", "half the window shows: the face fits into that half");
    assert.deepStrictEqual(f.body, ["675px", "420px"]);
    for (const clip of [0.2, 1.2, 0.1, "1"]) {
        await page.evaluate(([first, clip]) => window.qiroTest.snapshot(Object.assign({}, first, { clip })), [FIRST, clip]);
        assert.strictEqual((await fit()).transform, "scale(0.75)", "clip " + clip + " is not taken");
    }
    await page.evaluate((first) => window.qiroTest.snapshot(first), FIRST);
    await page.setViewportSize({ width: 1000, height: 560 });
    await transformed(page, "scale(1)");
    f = await fit();
    assert.strictEqual(f.transform, "scale(1)");
    assert.deepStrictEqual([f.box.width, f.box.height], [900, 560]);
    const right = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.strictEqual(right, "rgb(5, 5, 6)");
    assert.deepStrictEqual(problems, []);
    await context.close();
});

test("inside the plug-in the size menu's own list asks for the window and stays inside it", async () => {
    const { context, page, problems } = await hosted({ viewport: { width: 720, height: 448 } });
    await page.click("#winSize");
    const box = await page.locator("#winSizeList").boundingBox();
    assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= 720 && box.y + box.height <= 448,
        "the list is drawn inside the window: " + JSON.stringify(box));
    await page.click("#winSizeList [role=option]:nth-child(5)");
    assert.deepStrictEqual(await page.evaluate(() => window.qiroTest.sent("zoom")), [{ t: "zoom", v: 1.25 }]);
    assert.strictEqual(await page.locator("#winSizeList").isVisible(), false);
    assert.deepStrictEqual(problems, []);
    await context.close();
});

test("the size menu asks the plug-in for a window once per change", async () => {
    const { context, page, problems } = await hosted({ viewport: { width: 900, height: 560 } });
    const zooms = () => page.evaluate(() => window.qiroTest.sent("zoom"));
    await page.selectOption("#winSize", "1.25");
    assert.deepStrictEqual(await zooms(), [{ t: "zoom", v: 1.25 }]);
    await page.selectOption("#winSize", "1.25");
    assert.deepStrictEqual(await zooms(), [{ t: "zoom", v: 1.25 }], "the same size again sends nothing");
    await page.setViewportSize({ width: 1125, height: 700 });
    await transformed(page, "scale(1.25)");
    assert.strictEqual(await page.evaluate(() => document.getElementById("app").style.transform), "scale(1.25)");
    await page.setViewportSize({ width: 800, height: 600 });
    await page.waitForTimeout(200);
    assert.deepStrictEqual(await zooms(), [{ t: "zoom", v: 1.25 }], "a window resized by hand is not pulled back");
    await page.selectOption("#winSize", "fit");
    await page.selectOption("#winSize", "0.75");
    assert.deepStrictEqual(await zooms(), [{ t: "zoom", v: 1.25 }, { t: "zoom", v: 1 }, { t: "zoom", v: 0.75 }]);
    assert.deepStrictEqual(problems, []);
    await context.close();

    for (const [stored, expected] of [["1.5", [{ t: "ready" }, { t: "zoom", v: 1.5 }]], ["1", [{ t: "ready" }]],
        ["fit", [{ t: "ready" }]]]) {
        const again = await hosted({ stored });
        assert.deepStrictEqual(await again.page.evaluate(() => window.qiroTest.sent()), expected, "stored " + stored);
        await again.context.close();
    }
});

test("stand-alone, host format labels read Standalone, also in text written later", async () => {
    const { context, page, problems } = await hosted();
    const texts = await page.evaluate(async (first) => {
        const status = document.getElementById("varnStatus");
        status.textContent = "VST3 \u00b7 AU \u00b7 48.0 kHz";
        const before = status.textContent;
        window.qiroTest.snapshot(Object.assign({}, first, { standalone: true }));
        const at = status.textContent;
        const later = document.createElement("span");
        later.textContent = "Audio Unit \u00b7 VST3";
        document.querySelector(".varnFoot").appendChild(later);
        status.firstChild.nodeValue = "VST3 \u00b7 Audio Unit";
        await new Promise((r) => setTimeout(r, 50));
        return [before, at, later.textContent, status.textContent, window.QiroHost.standalone, window.QiroHost.sr];
    }, FIRST);
    assert.deepStrictEqual(texts, ["VST3 \u00b7 AU \u00b7 48.0 kHz", "Standalone \u00b7 48.0 kHz", "Standalone",
        "Standalone", true, 48000]);
    assert.deepStrictEqual(problems, []);
    await context.close();
});

test("a face handler that throws does not stop the stream", async () => {
    const { context, page, problems } = await hosted();
    const shown = await page.evaluate((first) => {
        const T = window.qiroTest;
        const bad = Object.assign({}, first);
        Object.defineProperty(bad, "p", { get() { throw new Error("broken snapshot"); } });
        T.snapshot(bad);
        T.snapshot(5);
        T.snapshot(null);
        T.snapshot(Object.assign({}, first, { p: { reduction: 30, threshold: 4, bypass: false } }));
        return [document.querySelector('.varnKnob[data-id="reduction"]').getAttribute("aria-valuetext"),
            window.QiroHost.started];
    }, FIRST);
    assert.deepStrictEqual(shown, ["30.0 dB", true]);
    assert.deepStrictEqual(problems, []);
    await context.close();
});

// Sends snapshots carrying x every 33 ms for at least `ms`, then until `settled` (a predicate on
// the face's live state, as source text) holds or ten seconds have passed; slow machines draw
// fewer frames, and the fog moves by the frame.
// Streams snapshots carrying x for ms, and on until the settled condition holds (10 s at most);
// gives what `window.__look` sees at that moment, so that a slow round trip back to the test
// cannot let the live data go stale before the face is looked at.
async function stream(page, x, ms, settled) {
    return page.evaluate(async ([first, x, ms, settled]) => {
        const done = settled ? new Function("S", "return " + settled) : () => true;
        const start = performance.now();
        while (performance.now() - start < ms || (!done(window.DenoiseVarn.state) && performance.now() - start < 10000)) {
            if (x) window.qiroTest.snapshot(Object.assign({}, first, { x }));
            await new Promise((r) => setTimeout(r, 33));
        }
        // One more snapshot and the frame that draws it, so the meters show its peaks.
        if (x) window.qiroTest.snapshot(Object.assign({}, first, { x }));
        await new Promise((r) => window.requestAnimationFrame(() => r()));
        return window.__look ? window.__look() : null;
    }, [FIRST, x, ms, settled || null]);
}

test("band data moves the fog; without live data the morning fog returns", async () => {
    const { context, page, problems } = await hosted({ viewport: { width: 1350, height: 840 } });
    await page.evaluate(() => {
        window.__look = () => {
            const S = window.DenoiseVarn.state;
            const mean = (key) => S.fog.reduce((sum, f) => sum + f[key], 0) / S.fog.length;
            const bar = (id) => parseFloat(document.querySelector("#" + id + " .varnBar").style.height) || 0;
            return { got: S.got, gone: mean("gone"), rest: mean("rest"), lifted: document.getElementById("lifted").textContent,
                sinceLive: performance.now() - S.at, inBar: bar("mIn"), cutBar: bar("mCut"), outBar: bar("mOut"),
                fog: S.fog.map((f) => [f.n, f.rest, f.gone]) };
        };
    });
    const look = () => page.evaluate(() => window.__look());
    const knobsRest = 1 - (1 - Math.pow(10, -12 / 20)) * (0.45 + 0.55 * 16 / 30);
    const morningFog = "Math.abs(S.fog[40].gone - " + (1 - knobsRest) + ") < 0.005";
    await stream(page, null, 0, morningFog);
    const morning = await look();
    assert.ok(Math.abs(morning.gone - (1 - knobsRest)) < 0.02, "morning fog from the knobs: " + morning.gone);
    assert.strictEqual(morning.lifted, "0.0 dB");

    const live = { reduction: 20, inPk: 0.5, outPk: 0.25, live: true,
        sNoise: bands((b) => -100 + b / 2), sGain: bands((b) => (b < 48 ? -30 : -3)) };
    const lifting = await stream(page, live, 1000, "S.fog[10].gone > 0.95 && S.fog[80].gone < 0.3 && Math.abs(S.fog[10].n - 0.2) < 0.005"
        + " && S.red > 19.99 && document.getElementById('lifted').textContent === '\u221220.0 dB'");
    assert.strictEqual(lifting.got, true);
    assert.match(lifting.lifted, /^\u221220\.0 dB$/);
    assert.ok(Math.abs(lifting.cutBar - 50) < 0.5, "Lifted meter at 20 of 40 dB: " + lifting.cutBar);
    // Between snapshots the meters fall by 0.93 a frame (0.63 dB) from the peak they were given.
    const share = (pk) => 100 * (60 + 20 * Math.log10(pk)) / 60;
    assert.ok(lifting.inBar > share(0.5) - 6 && lifting.inBar <= share(0.5) + 0.01, "In " + lifting.inBar);
    assert.ok(lifting.outBar > share(0.25) - 6 && lifting.outBar <= share(0.25) + 0.01, "Out " + lifting.outBar);
    const fog = lifting.fog;
    assert.ok(Math.abs(fog[10][0] - (-95 + 105) / 50) < 0.01, "density follows the noise: " + fog[10]);
    assert.ok(fog[10][2] > 0.95 && fog[80][2] < 0.3, "more lifted where the gain is lower: " + fog[10] + " / " + fog[80]);
    await screenshot(page, "hosted-band-data");

    await stream(page, live, 200);
    // The last live reading holds for 600 ms; on a loaded machine the look may come later.
    const lingering = await stream(page, { reduction: 20, inPk: 0, outPk: 0, live: false }, 300);
    if (lingering.sinceLive < 550) assert.strictEqual(lingering.lifted, "\u221220.0 dB", "still live within 600 ms");
    await stream(page, { reduction: 20, inPk: 0, outPk: 0, live: false }, 400, morningFog);
    const after = await look();
    assert.strictEqual(after.lifted, "0.0 dB");
    assert.strictEqual(after.cutBar, 0);
    assert.strictEqual(after.inBar, 0);
    assert.ok(Math.abs(after.gone - (1 - knobsRest)) < 0.03, "the morning fog returns: " + after.gone);
    assert.deepStrictEqual(problems, []);
    await context.close();
});

test("hosted at the smallest and the largest window", async () => {
    for (const [w, h] of [[360, 224], [1800, 1120]]) {
        const { context, page, problems } = await hosted({ viewport: { width: w, height: h } });
        await page.evaluate((first) => window.qiroTest.snapshot(first), FIRST);
        const f = await page.evaluate(() => ({
            box: document.getElementById("app").getBoundingClientRect().toJSON(),
            canvas: [document.getElementById("scene").width, document.getElementById("scene").height],
        }));
        assert.deepStrictEqual([f.box.width, f.box.height], [w, h]);
        const ratio = Math.min(3, w / 900);
        assert.deepStrictEqual(f.canvas, [Math.round(860 * ratio), Math.round(302 * ratio)], "canvas sharp at " + w);
        await page.waitForTimeout(150);
        await screenshot(page, "hosted-" + w + "x" + h);
        assert.deepStrictEqual(problems, []);
        await context.close();
    }
});
