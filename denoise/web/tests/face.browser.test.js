// The denoise face as a person meets it in a browser: the staged page opened from disk.
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const { launch, openFace, screenshot } = require("../../../Shared/web/tests/support/browser.js");

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

function knobText(page, id) {
    return page.getAttribute('.varnKnob[data-id="' + id + '"]', "aria-valuetext");
}

async function knobCentre(page, id) {
    const box = await page.locator('.varnKnob[data-id="' + id + '"] svg').boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function drag(page, id, dy, shift) {
    const at = await knobCentre(page, id);
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    if (shift) await page.keyboard.down("Shift");
    await page.mouse.move(at.x + 3, at.y - dy, { steps: 6 });
    if (shift) await page.keyboard.up("Shift");
    await page.mouse.up();
}

async function chooseSize(page, value) {
    await page.selectOption("#winSize", value);
    await page.waitForTimeout(50);
}

test("the page's structure, texts and title", async () => {
    const { context, page, problems } = await openFace(browser);
    assert.strictEqual(await page.title(), "Ambrel Denoise Varn \u2014 Qiro Audios");
    const texts = await page.evaluate(() => {
        const text = (s) => document.querySelector(s).textContent.trim();
        return {
            lang: document.documentElement.lang,
            rootClass: document.getElementById("app").className,
            mark: text(".varnMark .qiro") + "|" + text(".varnMark .maker"),
            name: text(".varnName b"),
            tagline: text(".varnName .varnTag"),
            seal: text(".varnSeal"),
            power: text("#varnPower") + "|" + document.getElementById("varnPower").title,
            status: text("#varnStatus"),
            get: text(".varnGet") + "|" + document.querySelector(".varnGet").title,
            sizes: Array.from(document.querySelectorAll("#winSize option"), (o) => o.value + "=" + o.textContent),
            sizeTip: document.getElementById("winSize").title,
            controls: Array.from(document.getElementById("controls").children, (c) => c.className),
            labels: Array.from(document.querySelectorAll(".varnKnob"), (k) => k.getAttribute("aria-label")
                + "=" + k.getAttribute("aria-valuetext") + "|" + k.getAttribute("role")),
            reading: Array.from(document.querySelector(".reading").children, (c) => c.textContent),
            liftedIsBold: document.getElementById("lifted").tagName,
            meters: Array.from(document.querySelectorAll(".varnMeterLbl"), (m) => m.textContent),
            meterIds: Array.from(document.querySelectorAll(".varnMeter"), (m) => m.id),
            sources: Array.from(document.querySelectorAll("#source option"), (o) => o.value + "=" + o.textContent),
            previewShown: getComputedStyle(document.getElementById("previewBox")).display !== "none",
            fonts: Array.from(document.fonts).filter((f) => f.status === "loaded").map((f) => f.family + f.weight),
            scene: [document.querySelector(".varnScene").clientWidth, document.querySelector(".varnScene").clientHeight],
        };
    });
    assert.deepStrictEqual(texts, {
        lang: "en",
        rootClass: "varn dnVarn win",
        mark: "QIRO|Qiro Audios",
        name: "Denoise",
        tagline: "Adaptive noise reduction \u00b7 Varn",
        seal: "Varn \u00b7 Free",
        power: "On|Denoise Varn on, or bypassed",
        status: "Preview: press Play to hear it",
        get: "Get the full version|Ambrel Denoise: learns the noise, keeps the performance; learned profiles, tilt, presets",
        sizes: ["0.75=75 %", "0.9=90 %", "1=100 %", "1.1=110 %", "1.25=125 %", "1.5=150 %", "fit=Fit"],
        sizeTip: "Window size \u2014 designed at 900 \u00d7 560",
        controls: ["varnKnob", "reading", "varnKnob"],
        labels: ["Reduction=12.0 dB|slider", "Sensitivity=+4.0 dB|slider"],
        reading: ["Fog lifted", "0.0 dB", "Adaptive \u00b7 follows the noise by itself"],
        liftedIsBold: "B",
        meters: ["In", "Lifted", "Out"],
        meterIds: ["mIn", "mCut", "mOut"],
        sources: ["bells=Bells in tape hiss", "drums=Drums in hiss", "pink=Pink noise", "file=Audio file\u2026"],
        previewShown: true, // in a plain browser the preview plays through the script twin
        fonts: texts.fonts,
        scene: [860, 302],
    });
    for (const font of ["Italiana400", "Montserrat400", "Montserrat500", "Montserrat600"]) {
        assert.ok(texts.fonts.includes(font), font + " loaded from the page's folder: " + texts.fonts);
    }
    await page.waitForTimeout(200);
    assert.deepStrictEqual(problems, []);
    await context.close();
});

for (const scale of [1, 1.5]) {
    test("knobs by drag, Shift drag, wheel, arrow keys and double-click at " + scale * 100 + " %", async () => {
        const { context, page, problems } = await openFace(browser, { viewport: { width: 1400, height: 900 } });
        if (scale !== 1) await chooseSize(page, String(scale));
        assert.strictEqual(await page.evaluate(() => document.getElementById("app").style.zoom), String(scale));

        await page.dblclick('.varnKnob[data-id="reduction"] svg');
        await drag(page, "reduction", 0, false);
        assert.strictEqual(await knobText(page, "reduction"), "12.0 dB", "a press without movement");

        // From the minimum, 90 face pixels up is half the travel.
        for (let i = 0; i < 16; i++) await page.keyboard.press("ArrowDown");
        assert.strictEqual(await knobText(page, "reduction"), "0.0 dB");
        await drag(page, "reduction", 90 * scale, false);
        assert.strictEqual(await knobText(page, "reduction"), "20.0 dB");
        await drag(page, "reduction", 90 * scale, true);
        assert.strictEqual(await knobText(page, "reduction"), (20 + 40 * 90 / 700).toFixed(1) + " dB");
        await drag(page, "reduction", 400 * scale, false);
        assert.strictEqual(await knobText(page, "reduction"), "40.0 dB", "limited to the maximum");

        const wheelAt = await knobCentre(page, "threshold");
        await page.mouse.move(wheelAt.x, wheelAt.y);
        const scrolled = await page.evaluate(() => window.scrollY);
        await page.mouse.wheel(0, -100);
        await page.waitForTimeout(50);
        assert.strictEqual(await knobText(page, "threshold"), "+4.3 dB", "one notch up is 0.01 of travel");
        await page.mouse.wheel(0, 100);
        await page.mouse.wheel(0, 100);
        await page.waitForTimeout(50);
        assert.strictEqual(await knobText(page, "threshold"), "+3.7 dB");
        assert.strictEqual(await page.evaluate(() => window.scrollY), scrolled, "the page does not scroll");

        await page.focus('.varnKnob[data-id="threshold"]');
        await page.keyboard.press("ArrowUp");
        assert.strictEqual(await knobText(page, "threshold"), "+4.3 dB", "0.02 of travel per key");
        await page.keyboard.press("Shift+ArrowRight");
        await page.keyboard.press("Shift+ArrowUp");
        assert.strictEqual(await knobText(page, "threshold"), "+4.6 dB", "0.005 with Shift");
        await page.keyboard.press("ArrowLeft");
        await page.keyboard.press("ArrowDown");
        assert.strictEqual(await knobText(page, "threshold"), "+3.4 dB");
        await page.dblclick('.varnKnob[data-id="threshold"] svg');
        assert.strictEqual(await knobText(page, "threshold"), "+4.0 dB", "double-click restores the default");
        await drag(page, "threshold", 90 * scale, false);
        assert.strictEqual(await knobText(page, "threshold"), "+18.0 dB");
        await page.dblclick('.varnKnob[data-id="reduction"] svg');
        assert.strictEqual(await knobText(page, "reduction"), "12.0 dB");

        assert.deepStrictEqual(problems, []);
        await context.close();
    });
}

test("the power button bypasses and shades the scene", async () => {
    const { context, page, problems } = await openFace(browser);
    const sky = () => page.evaluate(() => {
        const copy = document.createElement("canvas").getContext("2d", { willReadFrequently: true });
        copy.drawImage(document.getElementById("scene"), -2, -2);
        return Array.from(copy.getImageData(0, 0, 1, 1).data.slice(0, 3));
    });
    await page.waitForTimeout(100);
    const clear = await sky();
    // The sky two pixels from the top: its gradient under the dawn's glow, computed here.
    const f = 2 / (0.6 * 302) / 0.55;
    const base = [24 + 54 * f, 34 + 58 * f, 48 + 60 * f];
    const a = 0.32 * (1 - Math.hypot(0.3 * 860 - 2, 0.5 * 302 - 2) / 430);
    const dawn = [236, 206, 160];
    const expected = base.map((c, i) => c * (1 - a) + dawn[i] * a);
    for (let i = 0; i < 3; i++) assert.ok(Math.abs(clear[i] - expected[i]) <= 3, "sky " + clear + " vs " + expected);

    await page.click("#varnPower");
    assert.strictEqual(await page.textContent("#varnPower"), "Off");
    assert.strictEqual(await page.getAttribute("#varnPower", "aria-pressed"), "false");
    // The shade is painted on the next frame the browser gets to, which a loaded machine does late.
    let shaded = await sky();
    for (let i = 0; i < 50 && String(shaded) === String(clear); i++) {
        await page.waitForTimeout(100);
        shaded = await sky();
    }
    const shade = [8, 10, 12];
    for (let i = 0; i < 3; i++) {
        assert.ok(Math.abs(shaded[i] - (clear[i] * 0.72 + shade[i] * 0.28)) <= 2, "shaded " + shaded + " from " + clear);
    }
    assert.strictEqual(await page.textContent("#lifted"), "0.0 dB");
    await screenshot(page, "face-bypassed");
    await page.click("#varnPower");
    assert.strictEqual(await page.textContent("#varnPower"), "On");
    assert.strictEqual(await page.getAttribute("#varnPower", "aria-pressed"), "true");
    assert.deepStrictEqual(problems, []);
    await context.close();
});

test("the size menu scales the face and its choice survives a reload", async () => {
    const { context, page, problems } = await openFace(browser, { viewport: { width: 1400, height: 900 } });
    const zoom = () => page.evaluate(() => document.getElementById("app").style.zoom);
    assert.strictEqual(await zoom(), "1");
    for (const [value, name] of [["0.75", "face-75"], ["1", "face-100"], ["1.5", "face-150"]]) {
        await chooseSize(page, value);
        assert.strictEqual(await zoom(), value);
        await page.waitForTimeout(150);
        await screenshot(page, name);
    }
    await chooseSize(page, "1.25");
    assert.strictEqual(await page.evaluate(() => localStorage.getItem("qirowin2.qiro-denoise-varn")), "1.25");
    await page.reload();
    assert.strictEqual(await page.inputValue("#winSize"), "1.25");
    assert.strictEqual(await zoom(), "1.25");
    // A resize reaches the page when the browser gets to it, which a loaded machine does late.
    const zoomNear = (want) => page.waitForFunction((z) => Math.abs(Number(document.getElementById("app").style.zoom) - z) < 1e-5,
        want, { timeout: 10000 }).catch(() => {});
    await page.setViewportSize({ width: 700, height: 500 });
    await zoomNear(700 / 916);
    assert.ok(Math.abs(Number(await zoom()) - 700 / 916) < 1e-5, "a fixed size shrinks to what fits");
    await page.setViewportSize({ width: 1400, height: 900 });
    await zoomNear(1.25);
    assert.strictEqual(await zoom(), "1.25", "and grows back to the choice when the window allows");
    await page.setViewportSize({ width: 700, height: 500 });

    await chooseSize(page, "fit");
    assert.ok(Math.abs(Number(await zoom()) - Math.min(700 / 916, 500 / 576)) < 1e-5);
    await page.setViewportSize({ width: 1832, height: 1400 });
    await zoomNear(2);
    assert.strictEqual(Number(await zoom()), 2, "Fit follows the window");
    await chooseSize(page, "1");
    await page.setViewportSize({ width: 800, height: 500 });
    await zoomNear(500 / 576);
    assert.ok(Math.abs(Number(await zoom()) - 500 / 576) < 1e-5, "100 % shrinks into a small window");

    await page.evaluate(() => localStorage.setItem("qirowin2.qiro-denoise-varn", "3"));
    await page.reload();
    assert.strictEqual(await page.inputValue("#winSize"), "1", "an unknown stored size falls back to 100 %");
    assert.deepStrictEqual(problems, []);
    await context.close();
});

// Everything a person needs to choose a smaller size again must stay on screen.
test("150 % in a small browser window stays in view, also when remembered", async () => {
    const { context, page, problems } = await openFace(browser, { viewport: { width: 1024, height: 700 } });
    const inView = () => page.evaluate(() => {
        const out = {};
        for (const id of ["app", "winSize", "varnPower", "controls", "mIn", "mOut"]) {
            const r = document.getElementById(id).getBoundingClientRect();
            out[id] = r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
        }
        return out;
    });
    const all = { app: true, winSize: true, varnPower: true, controls: true, mIn: true, mOut: true };
    await chooseSize(page, "1.5");
    assert.ok(Math.abs(Number(await page.evaluate(() => document.getElementById("app").style.zoom)) - 1024 / 916) < 1e-5);
    assert.deepStrictEqual(await inView(), all);
    await page.waitForTimeout(150);
    await screenshot(page, "face-150-in-1024x700");
    await page.reload();
    await page.evaluate(() => document.fonts.ready);
    assert.strictEqual(await page.inputValue("#winSize"), "1.5", "the choice is kept");
    assert.deepStrictEqual(await inView(), all, "and capped again on reload");
    await page.click("#varnPower");
    assert.strictEqual(await page.textContent("#varnPower"), "Off", "the power button can be pressed");
    await chooseSize(page, "1");
    assert.strictEqual(await page.evaluate(() => document.getElementById("app").style.zoom), "1");
    assert.deepStrictEqual(problems, []);
    await context.close();
});

// The size menu opens its own list in the face's colours instead of the toolkit's stock one,
// by mouse and by keyboard; the select underneath keeps the value.
test("the size menu's own list, by mouse and by keyboard", async () => {
    const { context, page, problems } = await openFace(browser, { viewport: { width: 1400, height: 900 } });
    const zoom = () => page.evaluate(() => document.getElementById("app").style.zoom);
    const list = page.locator("#winSizeList");
    const state = () => page.evaluate(() => {
        const l = document.getElementById("winSizeList");
        return {
            open: !l.hidden,
            options: Array.from(l.querySelectorAll("[role=option]"), (o) => o.textContent
                + (o.getAttribute("aria-selected") === "true" ? "*" : "") + (o.classList.contains("active") ? "<" : "")),
            focus: document.activeElement.id,
            expanded: document.getElementById("winSize").getAttribute("aria-expanded"),
            tooltip: document.getElementById("winSize").title !== "",
        };
    });
    assert.strictEqual(await list.isVisible(), false);
    await page.click("#winSize");
    assert.deepStrictEqual(await state(), {
        open: true, focus: "winSizeList", expanded: "true", tooltip: false,
        options: ["75 %", "90 %", "100 %*<", "110 %", "125 %", "150 %", "Fit"],
    });
    const look = await page.evaluate(() => {
        const l = getComputedStyle(document.getElementById("winSizeList"));
        const app = getComputedStyle(document.getElementById("app"));
        return { color: l.color, ink: app.getPropertyValue("--varn-ink").trim(), image: l.backgroundImage };
    });
    assert.strictEqual(look.color, "rgb(229, 233, 234)", "the face's ink " + look.ink);
    assert.match(look.image, /linear-gradient\(rgb\(39, 44, 49\), rgb\(27, 31, 35\)\)/, "on the face's slate");
    const around = await page.evaluate(() => {
        const r = document.getElementById("winSizeList").getBoundingClientRect();
        const s = document.getElementById("winSize").getBoundingClientRect();
        return { x: r.left - 200, y: s.top - 20, width: r.width + 240, height: r.bottom - s.top + 40 };
    });
    assert.ok(around.width < 400, "the list is about as wide as the menu: " + (around.width - 240));
    await screenshot(page, "size-list-100", { clip: around });
    await page.click("#winSizeList [role=option]:nth-child(5)");
    assert.strictEqual(await zoom(), "1.25");
    assert.strictEqual(await page.inputValue("#winSize"), "1.25");
    assert.strictEqual(await page.evaluate(() => localStorage.getItem("qirowin2.qiro-denoise-varn")), "1.25");
    assert.deepStrictEqual((await state()).open, false);
    assert.strictEqual((await state()).focus, "winSize", "focus goes back to the menu");
    assert.strictEqual((await state()).tooltip, true, "the menu's tooltip is back once the list closes");

    // Each row: keys pressed on the focused menu, then whether the list is open and the zoom.
    const cases = [
        [["Enter", "ArrowUp", "ArrowUp", "Enter"], false, "1"],
        [[" ", "End", "ArrowUp", " "], false, "1.5"],
        [["Alt+ArrowDown", "Home", "Escape"], false, "1.5"],
        [["F4", "ArrowDown"], true, "1.5"],
        [["Tab"], false, "1.5"],
    ];
    await page.focus("#winSize");
    for (const [keys, open, want] of cases) {
        for (const key of keys) await page.keyboard.press(key);
        assert.deepStrictEqual([(await state()).open, await zoom()], [open, want], keys.join(" "));
        if (open) await screenshot(page, "size-list-150");
    }
    await page.click("#winSize");
    assert.strictEqual((await state()).open, true);
    await page.mouse.click(200, 400);
    assert.strictEqual((await state()).open, false, "a click elsewhere closes it");
    assert.strictEqual(await zoom(), "1.5");
    assert.deepStrictEqual(problems, []);
    await context.close();
});

test("the canvas is drawn sharp at the face's scale", async () => {
    const { context, page } = await openFace(browser, { viewport: { width: 1400, height: 900 }, deviceScaleFactor: 2 });
    const size = () => page.evaluate(() => [document.getElementById("scene").width, document.getElementById("scene").height]);
    assert.deepStrictEqual(await size(), [1720, 604]);
    await chooseSize(page, "1.5");
    assert.deepStrictEqual(await size(), [2580, 906], "three backing pixels per face pixel at most");
    await chooseSize(page, "0.75");
    assert.deepStrictEqual(await size(), [1290, 453]);
    await context.close();
});

test("a settled scene rests from the display's frames, still drifts, and wakes at a touch", async () => {
    const countFrames = () => {
        window.framesAsked = 0;
        const ask = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) => {
            window.framesAsked += 1;
            return ask(callback);
        };
    };
    const { context, page, problems } = await openFace(browser, { init: countFrames });
    const asked = () => page.evaluate(() => window.framesAsked);
    const ticks = () => page.evaluate(() => window.DenoiseVarn.pace.ticks);
    const scenePixels = () => page.evaluate(() => {
        const copy = document.createElement("canvas").getContext("2d", { willReadFrequently: true });
        copy.drawImage(document.getElementById("scene"), 0, 0);
        return Array.from(copy.getImageData(0, 0, 860, 302).data).join(",");
    });
    await page.waitForFunction(() => window.DenoiseVarn.pace.resting, null, { timeout: 8000, polling: 100 });
    const before = await ticks();
    const rested = await scenePixels();
    await page.waitForTimeout(await page.evaluate(() => window.DenoiseVarn.REST_MS + 500));
    const after = await ticks();
    assert.ok(after - before <= 1, "a resting loop ticks once a rest: " + (after - before) + " ticks");
    assert.strictEqual(await asked(), 0, "no animation frames at all");
    assert.notStrictEqual(await scenePixels(), rested, "the fog still drifts at rest");

    const knob = await knobCentre(page, "reduction");
    await page.mouse.move(knob.x, knob.y);
    await page.mouse.wheel(0, -100);
    await page.waitForFunction((n) => window.DenoiseVarn.pace.ticks > n + 5, after, { timeout: 10000 }).catch(() => {});
    assert.ok(await ticks() > after + 5, "a turned knob brings the ticks back");
    assert.deepStrictEqual(problems, []);
    await context.close();
});

// A fixed state of the scene painted by the face's layers, and the same state painted the way
// the face painted it on one canvas before: the two screenshots must not differ by more than a
// level of 255 on average, nor by more than 4 anywhere.
test("the scene in layers looks as it did on one canvas", async () => {
    const cases = [
        { what: "live fog, glowing windows", scale: 1, t: 12.3, glow: 0.7, bypassed: false },
        { what: "bypassed, at twice the pixels", scale: 2, t: 47.9, glow: 0.2, bypassed: true },
        { what: "thin fog, dark windows", scale: 1, t: 3.1, glow: 0, bypassed: false, thin: true },
    ];
    for (const c of cases) {
        const { context, page, problems } = await openFace(browser, { deviceScaleFactor: c.scale });
        await page.addScriptTag({ path: path.join(__dirname, "page", "one-canvas-scene.js") });
        // The loop is stopped (a resize runs one last tick), so that only the fixed state is painted.
        await page.evaluate(() => {
            window.setTimeout = () => 0;
            window.dispatchEvent(new Event("resize"));
        });
        const paint = (layered) => page.evaluate(({ c, layered }) => {
            const fog = Array.from({ length: 96 }, (_, b) => ({
                n: c.thin ? 0.1 : 0.5 + 0.4 * Math.sin(b / 7),
                rest: c.thin ? 0.05 : 0.3 + 0.25 * Math.cos(b / 11),
                gone: c.thin ? 0.9 : 0.2 + 0.6 * Math.sin(b / 17) ** 2,
            }));
            const v = window.DenoiseVarn.view;
            if (layered) {
                v.glow = 0;
                v.paintFog(fog, c.t, c.bypassed);
                v.paintGlow(c.glow);
            } else {
                window.OneCanvasScene.draw(v.shown, v.scene, fog, c.t, c.glow, c.bypassed);
            }
        }, { c, layered });
        const name = "scene-" + c.what.replace(/[^a-z]+/g, "-");
        await paint(true);
        const layered = fs.readFileSync(await screenshot(page, name + "-layered", { clip: await sceneBox(page) }));
        await paint(false);
        const single = fs.readFileSync(await screenshot(page, name + "-one-canvas", { clip: await sceneBox(page) }));
        const d = await page.evaluate(comparePictures, [layered.toString("base64"), single.toString("base64")]);
        assert.ok(d.pixels > 200000 * c.scale * c.scale, c.what + ": compared " + d.pixels + " pixels");
        assert.ok(d.mean < 1 && d.max <= 4, c.what + ": mean difference " + d.mean.toFixed(3) + ", largest " + d.max);
        assert.deepStrictEqual(problems, []);
        await context.close();
    }
});

async function sceneBox(page) {
    return page.locator(".varnScene").boundingBox();
}

// Mean and largest absolute difference of two PNG pictures of the same size, over all colour
// channels.
async function comparePictures([a, b]) {
    const pixels = async (data) => {
        const image = await createImageBitmap(await (await fetch("data:image/png;base64," + data)).blob());
        const ctx = new OffscreenCanvas(image.width, image.height).getContext("2d", { willReadFrequently: true });
        ctx.drawImage(image, 0, 0);
        return ctx.getImageData(0, 0, image.width, image.height).data;
    };
    const [p, q] = [await pixels(a), await pixels(b)];
    if (p.length !== q.length) return { pixels: 0, mean: Infinity, max: Infinity };
    let sum = 0, max = 0;
    for (let i = 0; i < p.length; i++) {
        if (i % 4 === 3) continue;
        const d = Math.abs(p[i] - q[i]);
        sum += d;
        if (d > max) max = d;
    }
    return { pixels: p.length / 4, mean: sum / (p.length * 3 / 4), max };
}
