// The browser preview as a person meets it: the staged page opened from disk in headless
// Chromium, with fake audio and media devices and autoplay allowed. A small spy records the
// preview's monitor gain, its audio context and the processor's meter messages.
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { writeFloatWav } = require("./support/reference.js");
const { DRUM_DIGESTS } = require("../../../Shared/web/tests/support/sounds.js");

const SOURCE_DIR = process.env.QIRO_SOURCE_DIR || path.resolve(__dirname, "../../..");
const BUILD_DIR = process.env.QIRO_BUILD_DIR || path.join(SOURCE_DIR, "build/release");
const PAGE = path.join(BUILD_DIR, "page", "index.html");
const skip = fs.existsSync(PAGE) ? false : "the staged page is missing: build first";

function playwright() {
    return require(require.resolve("playwright-core", { paths: [SOURCE_DIR] }));
}

function spy() {
    window.__gains = [];
    window.__meters = [];
    const createGain = BaseAudioContext.prototype.createGain;
    BaseAudioContext.prototype.createGain = function () {
        const g = createGain.call(this);
        window.__gains.push(g);
        return g;
    };
    const Node = window.AudioWorkletNode;
    window.AudioWorkletNode = class extends Node {
        constructor(ctx, name, options) {
            super(ctx, name, options);
            window.__ctx = ctx;
            this.port.addEventListener("message", (e) => {
                if (e.data && e.data.type === "meter") window.__meters.push(e.data);
            });
        }
    };
}

let browser;
test.before(async () => {
    if (skip) return;
    browser = await playwright().chromium.launch({
        executablePath: "/usr/bin/chromium",
        args: ["--no-sandbox", "--disable-gpu", "--autoplay-policy=no-user-gesture-required",
            "--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream"],
    });
});
test.after(async () => {
    if (browser) await browser.close();
});

async function open(query = "") {
    const context = await browser.newContext({ viewport: { width: 1000, height: 680 } });
    const page = await context.newPage();
    const problems = [];
    page.on("console", (m) => {
        if (m.type() === "error") problems.push("console: " + m.text());
    });
    page.on("pageerror", (e) => problems.push("page error: " + e.message));
    await page.addInitScript(spy);
    await page.goto("file://" + PAGE + query);
    return { page, problems, close: () => context.close() };
}

const text = (page, sel) => page.$eval(sel, (e) => e.textContent);
const buttonOn = (page) => page.$eval("#play", (e) => e.classList.contains("on"));
const waitText = (page, sel, want) =>
    page.waitForFunction(([s, w]) => document.querySelector(s).textContent === w, [sel, want], { timeout: 15000 });
const browserRate = (page) => page.evaluate(async () => {
    const c = new AudioContext();
    const r = c.sampleRate;
    await c.close();
    return r;
});
const kHz = (rate) => (rate / 1000).toFixed(1) + " kHz";

test("Play and Stop, with their texts and the status line", { skip }, async () => {
    const { page, problems, close } = await open();
    const rate = await browserRate(page);
    assert.strictEqual(await text(page, "#play"), "Play");
    await page.click("#play");
    await waitText(page, "#play", "Stop");
    assert.strictEqual(await buttonOn(page), true);
    assert.strictEqual(await text(page, "#varnStatus"), "Bells in tape hiss \u00b7 " + kHz(rate));
    await page.click("#play");
    assert.strictEqual(await text(page, "#play"), "Play");
    assert.strictEqual(await buttonOn(page), false);
    assert.strictEqual(await text(page, "#varnStatus"), "Audio idle");
    assert.deepStrictEqual(problems, []);
    await close();
});

test("the rate asked for in the address runs the context at it, within 8 to 192 kHz", { skip }, async () => {
    for (const [query, want] of [["?rate=96000", 96000], ["?rate=5000", null], ["", null]]) {
        const { page, close } = await open(query);
        const expected = want || (await browserRate(page));
        await page.click("#play");
        await waitText(page, "#play", "Stop");
        assert.strictEqual(await page.evaluate(() => window.__ctx.sampleRate), expected, query);
        assert.ok((await text(page, "#varnStatus")).endsWith(kHz(expected)), query);
        // At 96 kHz the denoiser's windows are twice the base size.
        await page.waitForFunction(() => window.__meters.length > 2, null, { timeout: 15000 });
        assert.strictEqual(await page.evaluate(() => window.__meters.at(-1).latency), expected > 70000 ? 4096 : 2048);
        await close();
    }
});

test("the live input mutes the monitor at once; raising the level makes it heard", { skip }, async () => {
    const { page, close } = await open();
    const rate = await browserRate(page);
    // The face offers no live input; the preview host takes it as any page may offer it.
    await page.$eval("#source", (s) => s.add(new Option("Live input", "input")));
    await page.selectOption("#source", "input");
    await page.click("#play");
    await waitText(page, "#play", "Stop");
    assert.strictEqual(await text(page, "#varnStatus"), "Live input \u00b7 monitor muted \u00b7 " + kHz(rate));
    assert.strictEqual(await page.evaluate(() => window.__gains.at(-1).gain.value), 0);
    assert.strictEqual(await page.$eval("#monitor", (e) => Number(e.value)), -40);
    await page.$eval("#monitor", (e) => {
        e.value = "-6";
        e.dispatchEvent(new Event("input", { bubbles: true }));
    });
    // The level glides there on the audio clock, which a loaded machine runs late.
    const heard = Math.pow(10, -6 / 20);
    await page.waitForFunction((want) => Math.abs(window.__gains.at(-1).gain.value - want) < 0.01, heard, { timeout: 10000 })
        .catch(() => {});
    const g = await page.evaluate(() => window.__gains.at(-1).gain.value);
    assert.ok(Math.abs(g - heard) < 0.01, `monitor gain ${g}`);
    await page.waitForFunction(() => window.__meters.length > 2, null, { timeout: 15000 });
    await close();
});

test("\"file\" with no file opens the chooser and leaves Play", { skip }, async () => {
    const { page, close } = await open();
    let chooser = page.waitForEvent("filechooser", { timeout: 10000 });
    await page.selectOption("#source", "file");
    await chooser;
    chooser = page.waitForEvent("filechooser", { timeout: 10000 });
    await page.click("#play");
    await chooser;
    assert.strictEqual(await text(page, "#play"), "Play");
    assert.strictEqual(await buttonOn(page), false);
    await close();
});

test("an unreadable file keeps what plays; a WAV file plays, named with its own rate", { skip }, async () => {
    // A context at 44.1 kHz plays the 48 kHz file resampled.
    const { page, problems, close } = await open("?rate=44100");
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "qiro-preview-"));
    const junk = path.join(dir, "notes.wav");
    fs.writeFileSync(junk, "this is not audio at all");
    const wav = path.join(dir, "tone.wav");
    const n = 24000;
    const tone = new Float32Array(n).map((_, i) => 0.3 * Math.sin(2 * Math.PI * 440 * i / 48000));
    writeFloatWav(wav, 48000, tone, tone);

    await page.click("#play");
    await waitText(page, "#play", "Stop");
    await page.setInputFiles("#audioFile", junk);
    await waitText(page, "#varnStatus", "That file could not be read as audio");
    assert.strictEqual(await text(page, "#play"), "Stop");
    const before = await page.evaluate(() => window.__meters.length);
    await page.waitForFunction((k) => window.__meters.length > k + 4, before, { timeout: 15000 });

    await page.setInputFiles("#audioFile", wav);
    await waitText(page, "#varnStatus", "tone.wav \u00b7 48.0 kHz, played at 44.1 kHz");
    assert.strictEqual(await text(page, "#play"), "Stop");
    assert.strictEqual(await page.$eval("#source", (e) => e.value), "file");
    assert.strictEqual(await page.$eval("#audioFile", (e) => e.value), "");
    await page.waitForFunction(() => window.__meters.some((m) => m.inPk > 0.25), null, { timeout: 15000 });
    assert.deepStrictEqual(problems.filter((p) => !p.includes("decod")), []);
    fs.rmSync(dir, { recursive: true, force: true });
    await close();
});

// The valley fog drawn in a box of the scene: mean brightness of its pixels.
const fogLight = (page) => page.evaluate(() => {
    const c = document.getElementById("scene");
    const d = c.getContext("2d").getImageData(0, Math.round(c.height * 0.45), c.width, Math.round(c.height * 0.4)).data;
    let sum = 0;
    for (let i = 0; i < d.length; i += 4) sum += d[i] + d[i + 1] + d[i + 2];
    return sum / (d.length / 4) / 3;
});

test("while the bells play at Reduction 12 the fog lifts and the reading leaves 0.0 dB", { skip }, async (t) => {
    const { page, problems, close } = await open();
    await page.waitForTimeout(1000);
    const morning = await fogLight(page);
    assert.strictEqual(await text(page, "#lifted"), "0.0 dB");
    await page.click("#play");
    await page.waitForFunction(() => document.getElementById("lifted").textContent !== "0.0 dB", null, { timeout: 15000 });
    assert.match(await text(page, "#lifted"), /^\u2212\d+\.\d dB$/);
    await page.waitForTimeout(3000);
    const lifted = await fogLight(page);
    const last = await page.evaluate(() => window.__meters.filter((m) => m.sNoise).at(-1));
    assert.strictEqual(last.sNoise.length, 96);
    assert.ok(last.reduction > 1, `reduction ${last.reduction}`);
    t.diagnostic(`fog brightness ${morning.toFixed(1)} in the morning fog, ${lifted.toFixed(1)} while playing`);
    assert.ok(Math.abs(lifted - morning) > 2, `fog brightness ${morning.toFixed(1)} then ${lifted.toFixed(1)}`);
    const shots = path.join(BUILD_DIR, "screenshots");
    fs.mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: path.join(shots, "preview-bells-playing.png") });
    assert.deepStrictEqual(problems, []);
    await close();
});

test("the drum loop in the browser is the loop pinned under Node", { skip }, async () => {
    const { page, close } = await open();
    for (const rate of [44100, 48000]) {
        const hex = await page.evaluate(async (r) => {
            const buf = window.Ambrel.sounds.drumLoop(new OfflineAudioContext(2, 1, r));
            const bytes = new Uint8Array(2 * buf.length * 4);
            bytes.set(new Uint8Array(buf.getChannelData(0).buffer), 0);
            bytes.set(new Uint8Array(buf.getChannelData(1).buffer), buf.length * 4);
            const d = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
            return Array.from(d, (b) => b.toString(16).padStart(2, "0")).join("");
        }, rate);
        assert.strictEqual(hex, DRUM_DIGESTS[rate], `at ${rate} Hz`);
    }
    await close();
});
