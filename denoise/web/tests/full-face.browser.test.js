// The full edition's face in headless Chromium: its plate beside the Varn face's, its window
// sizes, and LEARN and LISTEN driven through the face, inside a scripted plug-in bridge and in
// the browser preview with the twin running.
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launch, openFace, screenshot, PAGE_URL, FULL_PAGE_URL } = require("../../../Shared/web/tests/support/browser.js");
const { scriptedBridge } = require("../../../Shared/web/tests/support/bridge.js");

const URL = FULL_PAGE_URL;

let browser;
test.before(async () => { browser = await launch(["--autoplay-policy=no-user-gesture-required"]); });
test.after(async () => { await browser.close(); });

const P = { reduction: 12, threshold: 4, smoothing: 50, release: 120, tilt: 0, mix: 100, out: 0, mode: 1, quality: 1,
    bypass: false };
const FIRST = { p: P, x: { live: false }, peak: 0, rms: 0, clip: 1, bpm: 120, playing: false, ppq: 0, hasPos: false,
    ui: "", sr: 48000, standalone: false };
// A learned profile rising from -60 dB at 0 Hz to -20 dB at half the sample rate.
const RAMP = Array.from({ length: 2049 }, (_, i) => Math.round((-60 + 40 * i / 2048) * 100) / 100);

const hosted = (viewport = { width: 900, height: 680 }) =>
    openFace(browser, { url: URL, init: scriptedBridge, initArg: null, viewport });
const snapshot = (page, x, extra = {}) => page.evaluate(([d]) => window.qiroTest.snapshot(d),
    [Object.assign({}, FIRST, { ui: undefined, x: Object.assign({ live: true }, x) }, extra)]);
const sent = (page, t) => page.evaluate((t) => window.qiroTest.sent(t), t);
const learnButton = (page) => page.evaluate(() => {
    const b = document.getElementById("learn");
    return { text: b.textContent, pressed: b.getAttribute("aria-pressed"),
        bar: parseFloat(b.querySelector(".dnLearnBar").style.width),
        enough: b.classList.contains("enough"), disabled: b.disabled, tip: b.title };
});
const readingLine = (page) => page.$eval(".readingLine", (e) => e.textContent);

// Where the learned line lies on its canvas: the row of the strongest pixel in a column near
// the left and near the right (in canvas pixels), and how many pixels it covers at all.
const profileLine = (page) => page.evaluate(() => {
    // Read through a copy, so the face's own canvas is never read back.
    const c = document.createElement("canvas");
    const line = document.getElementById("profile");
    [c.width, c.height] = [line.width, line.height];
    const copy = c.getContext("2d", { willReadFrequently: true });
    copy.drawImage(line, 0, 0);
    const data = copy.getImageData(0, 0, c.width, c.height).data;
    const rowOf = (x) => {
        let best = -1, at = -1;
        for (let y = 0; y < c.height; y++) if (data[4 * (y * c.width + x) + 3] > best) [best, at] = [data[4 * (y * c.width + x) + 3], y];
        return best > 20 ? at : -1;
    };
    let covered = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i] > 20) covered++;
    return { left: rowOf(Math.round(c.width * 0.1)), right: rowOf(Math.round(c.width * 0.9)), covered };
});

function overlaps(a, b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

test("the full face: the Varn chassis taller, every setting on the plate, nothing overlapping", async () => {
    const { context, page, problems } = await openFace(browser, { url: URL, viewport: { width: 1000, height: 780 } });
    const face = await page.evaluate(() => {
        const text = (s) => document.querySelector(s).textContent.trim();
        const box = (s) => { const r = document.querySelector(s).getBoundingClientRect(); return [r.width, r.height]; };
        const shows = (e) => (e.tagName === "SELECT" ? e.selectedOptions[0].textContent : e.textContent);
        const row = (s) => Array.from(document.querySelectorAll(s + " .varnLbl"),
            (l) => l.textContent + "=" + shows(l.nextElementSibling || l.previousElementSibling));
        return {
            title: document.title,
            rootClass: document.getElementById("app").className,
            name: text(".varnName b") + "|" + text(".varnName .varnTag"),
            seal: text(".varnSeal"),
            aside: text(".varnGet"),
            size: box("#app"),
            scene: box(".varnScene"),
            sizeTip: document.getElementById("winSize").title,
            row1: Array.from(document.getElementById("controls").children, (c) => c.className),
            row1Values: row("#controls"),
            row2: row("#controls2"),
            knobs: Array.from(document.querySelectorAll(".varnKnob svg"), (s) => s.getBoundingClientRect().width),
            reading: text(".readingLine"),
        };
    });
    assert.deepStrictEqual(face, {
        title: "Ambrel Denoise \u2014 Qiro Audios",
        rootClass: "varn varnTall dnVarn dnFull win",
        name: "Denoise|Learned or adaptive noise reduction",
        seal: "Full edition",
        aside: "Profiles stay with the project",
        size: [900, 680],
        scene: [860, 316],
        sizeTip: "Window size \u2014 designed at 900 \u00d7 680",
        row1: ["varnKnob", "reading", "varnKnob"],
        row1Values: ["Reduction=12.0 dB", "Sensitivity=+0.0 dB"],
        row2: ["Noise=Learned", "Profile=Learn", "Smoothing=50 %", "Release=120 ms", "Tilt=+0 %", "Mix=100 %",
            "Output=+0.0 dB", "Quality=Balanced", "Removed=Listen"],
        knobs: [74, 74, 50, 50, 50, 50, 50],
        reading: "Learned \u00b7 none yet: press Learn",
    });
    // Every control of the plate inside it, and no two touching.
    const boxes = await page.evaluate(() => {
        const plate = document.querySelector(".varnPlate").getBoundingClientRect();
        const parts = document.querySelectorAll(".varnPlate .varnControls > *, .varnPlate .dnMeters");
        return { plate: plate.toJSON(), parts: Array.from(parts, (p) => Object.assign(p.getBoundingClientRect().toJSON(),
            { name: p.textContent.trim().slice(0, 20) })) };
    });
    for (const [i, a] of boxes.parts.entries()) {
        assert.ok(a.x >= boxes.plate.x && a.x + a.width <= boxes.plate.x + boxes.plate.width
            && a.y >= boxes.plate.y && a.y + a.height <= boxes.plate.y + boxes.plate.height, a.name + " lies inside the plate");
        for (const b of boxes.parts.slice(i + 1)) assert.ok(!overlaps(a, b), a.name + " and " + b.name + " do not overlap");
    }
    await screenshot(page, "full-100");

    // The two faces side by side, as a person would compare them.
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "qiro-family-"));
    const pair = path.join(dir, "pair.html");
    fs.writeFileSync(pair, "<body style='margin:0;background:#000;display:flex;gap:0'>"
        + "<iframe src='" + URL + "' style='border:0;width:940px;height:720px'></iframe>"
        + "<iframe src='" + PAGE_URL + "' style='border:0;width:940px;height:720px'></iframe></body>");
    await page.setViewportSize({ width: 1880, height: 720 });
    await page.goto("file://" + pair);
    await page.waitForTimeout(600);
    await screenshot(page, "full-and-varn-side-by-side");
    assert.deepStrictEqual(problems, []);
    await context.close();
});

test("window sizes relative to the 900 by 680 design, stored under the full face's own key", async () => {
    const rows = [
        // [window, menu choice, zoom]
        [{ width: 1000, height: 780 }, "1", 1],
        [{ width: 800, height: 600 }, "1", Math.min(800 / 916, 600 / 696)],
        [{ width: 1200, height: 900 }, "1.25", 1.25],
        [{ width: 1920, height: 1080 }, "fit", Math.min(1920 / 916, 1080 / 696)],
    ];
    for (const [viewport, choice, zoom] of rows) {
        const { context, page, problems } = await openFace(browser, { url: URL, viewport });
        await page.selectOption("#winSize", choice);
        await page.waitForTimeout(50);
        const shown = await page.evaluate(() => ({ zoom: parseFloat(getComputedStyle(document.getElementById("app")).zoom),
            stored: localStorage.getItem("qirowin2.qiro-denoise") }));
        assert.ok(Math.abs(shown.zoom - zoom) < 1e-3, choice + " in " + JSON.stringify(viewport) + ": " + shown.zoom);
        assert.strictEqual(shown.stored, choice);
        if (choice === "fit") await screenshot(page, "full-fit-1920x1080");
        assert.deepStrictEqual(problems, []);
        await context.close();
    }
    // Inside the plug-in the face is fitted to the window by its own height too, and the menu
    // asks for a window of the design size times the choice.
    const { context, page } = await hosted({ width: 1350, height: 765 });
    await snapshot(page, {}, { ui: "" });
    await page.waitForFunction(() => document.getElementById("app").style.transform === "scale(1.125)", null,
        { timeout: 10000 });
    await page.selectOption("#winSize", "1.25");
    await page.waitForTimeout(50);
    assert.deepStrictEqual(await sent(page, "zoom"), [{ t: "zoom", v: 1.25 }]);
    await context.close();
});

test("inside the plug-in: LEARN's messages, its progress and outcomes on the button, the learned line", async () => {
    const { context, page, problems } = await hosted();
    assert.deepStrictEqual(await sent(page), [{ t: "ready" }, { t: "msg", v: { type: "set", k: "listen", v: false } },
        { t: "msg", v: { type: "wantProfile" } }], "LISTEN starts off and the kept profile is asked for");
    await snapshot(page, {}, { ui: "" });
    assert.deepStrictEqual((await sent(page)).slice(3), [{ t: "msg", v: { type: "wantProfile" } }],
        "a full snapshot (a project loaded) asks again");
    assert.strictEqual(await readingLine(page), "Adaptive \u00b7 follows the noise by itself");

    await page.click("#learn");
    assert.deepStrictEqual((await sent(page)).slice(-1), [{ t: "msg", v: { type: "set", k: "learn", v: true } }]);
    const steps = [
        // [engine data, what the button then shows]
        [{ learning: true, learnT: 0 }, { text: "Learning 0.0 s", pressed: "true", bar: 0, enough: false }],
        [{ learning: true, learnT: 0.32 }, { text: "Learning 0.3 s", pressed: "true", bar: 64, enough: false }],
        [{ learning: true, learnT: 1.49 }, { text: "Learning 1.5 s", pressed: "true", bar: 100, enough: true }],
    ];
    for (const [x, shows] of steps) {
        await snapshot(page, x);
        const b = await learnButton(page);
        assert.deepStrictEqual({ text: b.text, pressed: b.pressed, bar: b.bar, enough: b.enough }, shows, JSON.stringify(x));
    }
    await screenshot(page, "full-learning", { clip: { x: 0, y: 400, width: 900, height: 280 } });
    await page.click("#learn");
    assert.deepStrictEqual((await sent(page)).slice(-1), [{ t: "msg", v: { type: "set", k: "learn", v: false } }]);
    assert.strictEqual((await learnButton(page)).text, "Learning\u2026");
    assert.strictEqual((await profileLine(page)).covered, 0, "no line before a profile");

    await snapshot(page, { learning: false, learnT: 1.5, size: 2048,
        post: [{ type: "profile", fs: 48000, db: RAMP, seconds: 1.52 }] });
    const learned = await learnButton(page);
    assert.deepStrictEqual([learned.text, learned.pressed, learned.bar], ["Learned 1.5 s", "false", 100]);
    assert.deepStrictEqual((await sent(page, "set")).slice(-1), [{ t: "set", id: "mode", v: 0 }],
        "a fresh profile puts Noise on Learned");
    assert.strictEqual(await readingLine(page), "Learned \u00b7 the noise you taught it");
    const line = await profileLine(page);
    assert.ok(line.covered > 500, "the line is drawn: " + JSON.stringify(line));
    assert.ok(line.left > 0 && line.right > 0 && line.right < line.left, "it rises with the profile: " + JSON.stringify(line));
    await screenshot(page, "full-learned");
    // Put back on Adaptive by the host, the profile is not in use: its line is dashed and fainter.
    await page.evaluate(() => window.qiroTest.later(300));
    await snapshot(page, { learning: false, size: 2048 });
    const unused = await profileLine(page);
    assert.strictEqual(await readingLine(page), "Adaptive \u00b7 follows the noise by itself");
    assert.ok(unused.covered > 100 && unused.covered < 0.8 * line.covered, JSON.stringify([unused, line]));
    await screenshot(page, "full-learned-unused", { clip: { x: 0, y: 60, width: 900, height: 330 } });

    const outcomes = [
        // [after a LEARN run or not, the message, the button's text, whether the line stays]
        [true, { type: "profile", empty: true, short: true, seconds: 0.31, need: 0.5 }, "Too short 0.3 s", true],
        [true, { type: "profile", empty: true }, "Nothing heard", true],
        [false, { type: "profile", none: true }, "Learn", false],
    ];
    for (const [run, m, text, line] of outcomes) {
        if (run) {
            await page.click("#learn");
            await page.click("#learn");
        }
        await snapshot(page, { learning: false, post: [m] }, { p: Object.assign({}, P, { mode: 0 }) });
        assert.strictEqual((await learnButton(page)).text, text, JSON.stringify(m));
        assert.strictEqual((await profileLine(page)).covered > 500, line, "the line after " + JSON.stringify(m));
    }
    assert.strictEqual(await readingLine(page), "Learned \u00b7 none yet: press Learn");
    assert.deepStrictEqual(problems, []);
    await context.close();
});

test("inside the plug-in: LISTEN, the choices and the second row's knobs send what they change", async () => {
    const { context, page, problems } = await hosted();
    await snapshot(page, {}, { ui: "" });
    const from = (await sent(page)).length;
    await page.click("#listen");
    assert.strictEqual(await page.getAttribute("#listen", "aria-pressed"), "true");
    assert.strictEqual(await readingLine(page), "Listening \u00b7 what the reduction removes");
    await screenshot(page, "full-listening", { clip: { x: 0, y: 400, width: 900, height: 280 } });
    await page.click("#listen");
    await page.focus('.varnKnob[data-id="smoothing"]');
    await page.keyboard.press("ArrowUp");
    await page.focus('.varnKnob[data-id="tilt"]');
    await page.keyboard.press("End");
    await page.selectOption('select[aria-label="Quality"]', "2");
    await page.selectOption('select[aria-label="Noise"]', "0");
    await page.dblclick('.varnKnob[data-id="tilt"]');
    assert.deepStrictEqual((await sent(page)).slice(from).filter((m) => m.t !== "grab"), [
        { t: "msg", v: { type: "set", k: "listen", v: true } },
        { t: "msg", v: { type: "set", k: "listen", v: false } },
        { t: "set", id: "smoothing", v: 52 },
        { t: "set", id: "tilt", v: 100 },
        { t: "set", id: "quality", v: 2 },
        { t: "set", id: "mode", v: 0 },
        { t: "set", id: "tilt", v: 0 },
    ]);
    // The host's values reach the second row.
    await page.evaluate(() => window.qiroTest.later(300));
    await snapshot(page, {}, { p: Object.assign({}, P, { release: 300, out: -6.5, quality: 0 }) });
    const shown = await page.evaluate(() => [
        document.querySelector('.varnKnob[data-id="release"]').getAttribute("aria-valuetext"),
        document.querySelector('.varnKnob[data-id="out"]').getAttribute("aria-valuetext"),
        document.querySelector('select[aria-label="Quality"]').value]);
    assert.deepStrictEqual(shown, ["300 ms", "-6.5 dB", "0"]);
    assert.deepStrictEqual(problems, []);
    await context.close();
});

test("inside the plug-in: an engine already learning when the window opens is followed and can be stopped", async () => {
    const { context, page, problems } = await hosted();
    await snapshot(page, { learning: true, learnT: 2.04 }, { ui: "" });
    assert.deepStrictEqual([(await learnButton(page)).text, (await learnButton(page)).pressed], ["Learning 2.0 s", "true"]);
    await page.click("#learn");
    assert.deepStrictEqual((await sent(page)).slice(-1), [{ t: "msg", v: { type: "set", k: "learn", v: false } }]);
    assert.deepStrictEqual(problems, []);
    await context.close();
});

test("inside the plug-in: snapshots that change nothing write nothing on the plate", async () => {
    const { context, page, problems } = await hosted();
    await snapshot(page, {}, { ui: "" });
    const steady = { learning: false, learnT: 1.5, size: 2048, reduction: 0,
        post: [{ type: "profile", fs: 48000, db: RAMP, seconds: 1.5 }] };
    await snapshot(page, steady);
    delete steady.post;
    await snapshot(page, steady);
    const changes = await page.evaluate(([d]) => {
        const seen = [];
        const watch = new MutationObserver((list) => seen.push(...list.map((m) => m.type + " " + (m.attributeName || "")
            + " " + (m.target.id || m.target.className || m.target.parentNode.className))));
        watch.observe(document.querySelector(".varnPlate"), { subtree: true, childList: true, attributes: true,
            characterData: true });
        for (let i = 0; i < 5; i++) window.qiroTest.snapshot(d);
        return new Promise((resolve) => setTimeout(() => resolve(seen), 50));
    }, [Object.assign({}, FIRST, { ui: undefined, p: Object.assign({}, P, { mode: 0 }), x: Object.assign({ live: true },
        steady) })]);
    assert.deepStrictEqual(changes, []);
    assert.deepStrictEqual(problems, []);
    await context.close();
});

test("inside the plug-in: engine data of the wrong shape changes nothing and stops nothing", async () => {
    const { context, page, problems } = await hosted();
    await snapshot(page, {}, { ui: "" });
    const junk = [
        { post: "profile" },
        { post: [null, 5, "x", { type: "profile", db: "no" }, { type: "profile", fs: "48000", db: RAMP }] },
        { learning: "yes", learnT: 3 },
        { learning: 1, learnT: Infinity, size: -2048 },
        { size: NaN, post: [{ type: "profile", empty: "yes" }, { type: "profile", none: 1 }] },
    ];
    for (const x of junk) {
        await snapshot(page, x);
        assert.deepStrictEqual([(await learnButton(page)).text, (await profileLine(page)).covered], ["Learn", 0],
            JSON.stringify(x).slice(0, 80));
    }
    // A profile with a level that is no number is not taken at all; a later good one is.
    const holes = RAMP.map((v, i) => (i === 700 ? null : v));
    await snapshot(page, { post: [{ type: "profile", fs: 48000, db: holes, seconds: 1 }] });
    assert.deepStrictEqual([(await learnButton(page)).text, (await profileLine(page)).covered], ["Learn", 0]);
    await snapshot(page, { size: 4096, post: [{ type: "profile", fs: 48000, db: RAMP, seconds: 2 }] });
    assert.ok((await profileLine(page)).covered > 500);
    assert.deepStrictEqual(problems, []);
    await context.close();
});

// The preview's worklet node, watched: every state message the face posts to it.
function watchTwin() {
    window.__states = [];
    const Node = window.AudioWorkletNode;
    window.AudioWorkletNode = class extends Node {
        constructor(ctx, name, options) {
            super(ctx, name, options);
            const post = this.port.postMessage.bind(this.port);
            this.port.postMessage = (m, t) => {
                if (m && m.type === "state") window.__states.push(m.state);
                return post(m, t);
            };
        }
    };
}

test("in the browser: LEARN and LISTEN through the preview's twin", async () => {
    const { context, page, problems } = await openFace(browser, { url: URL, init: watchTwin,
        viewport: { width: 1000, height: 780 } });
    const before = await learnButton(page);
    assert.deepStrictEqual([before.disabled, before.tip], [true, "Press Play first: LEARN listens to the sound that plays"]);
    await page.selectOption("#source", "pink");
    await page.click("#play");
    await page.waitForFunction(() => !document.getElementById("learn").disabled, null, { timeout: 15000 });
    await page.click("#learn");
    await page.waitForFunction(() => window.DenoiseFull.learn.heard >= 0.6, null, { timeout: 15000 });
    assert.match((await learnButton(page)).text, /^Learning \d\.\d s$/);
    await page.click("#learn");
    await page.waitForFunction(() => document.getElementById("learn").textContent.startsWith("Learned"), null,
        { timeout: 15000 });
    assert.ok((await profileLine(page)).covered > 500, "the learned line is drawn");
    await page.click("#listen");
    await page.focus('.varnKnob[data-id="smoothing"]');
    await page.keyboard.press("ArrowUp");
    await page.selectOption('select[aria-label="Quality"]', "2");
    await page.waitForTimeout(100);
    const states = await page.evaluate(() => window.__states);
    const last = states[states.length - 1];
    assert.deepStrictEqual(Object.keys(last).sort(), ["bypass", "learn", "listen", "mix", "mode", "out", "quality",
        "reduction", "release", "smoothing", "threshold", "tilt"]);
    assert.deepStrictEqual([last.learn, last.listen, last.mode, last.quality, last.smoothing],
        [false, true, "learn", "fine", 52]);
    assert.ok(states.some((s) => s.learn === true), "LEARN reached the twin");
    await screenshot(page, "full-preview-learned");
    await page.click("#play");
    assert.deepStrictEqual(problems, []);
    await context.close();
});
