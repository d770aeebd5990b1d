// The face for keyboard and screen-reader users, and for eyes that need contrast: the knobs as
// sliders with their values, the keys people expect, a focus ring that leaves the caption
// readable, and text that stands out from what is behind it.
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const { launch, openFace, screenshot, FULL_PAGE_URL } = require("../../../Shared/web/tests/support/browser.js");
const { scriptedBridge } = require("../../../Shared/web/tests/support/bridge.js");

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

const knob = (id) => '.varnKnob[data-id="' + id + '"]';

function sliderState(page, id) {
    return page.evaluate((selector) => {
        const k = document.querySelector(selector);
        const names = ["role", "aria-label", "aria-valuemin", "aria-valuemax", "aria-valuenow", "aria-valuetext", "title"];
        return Object.fromEntries(names.map((n) => [n, k.getAttribute(n)]));
    }, knob(id));
}

async function centre(page, id) {
    const box = await page.locator(knob(id) + " svg").boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

test("knobs are sliders that say their range, value and name", async () => {
    const { context, page, problems } = await openFace(browser);
    assert.deepStrictEqual(await sliderState(page, "reduction"), {
        role: "slider", "aria-label": "Reduction", "aria-valuemin": "0", "aria-valuemax": "40",
        "aria-valuenow": "12", "aria-valuetext": "12.0 dB", title: "Reduction: 12.0 dB",
    });
    assert.deepStrictEqual(await sliderState(page, "threshold"), {
        role: "slider", "aria-label": "Sensitivity", "aria-valuemin": "-12", "aria-valuemax": "18",
        "aria-valuenow": "4", "aria-valuetext": "+4.0 dB", title: "Sensitivity: +4.0 dB",
    });
    await page.focus(knob("reduction"));
    await page.keyboard.press("ArrowUp");
    const moved = await sliderState(page, "reduction");
    assert.deepStrictEqual([moved["aria-valuenow"], moved["aria-valuetext"], moved.title],
        ["12.8", "12.8 dB", "Reduction: 12.8 dB"], "kept current as the value moves");
    const tree = await page.locator(knob("reduction")).ariaSnapshot();
    assert.match(tree, /slider "Reduction"/);
    assert.deepStrictEqual(problems, []);
    await context.close();
});

test("Home, End, PageUp, PageDown and the arrows", async () => {
    const { context, page, problems } = await openFace(browser);
    const now = (id) => page.getAttribute(knob(id), "aria-valuenow");
    // Each row: the knob, the keys pressed in turn from its default, the value after each.
    const cases = [
        ["reduction", ["Home", "End", "PageDown", "PageDown", "PageUp", "PageUp", "ArrowDown", "Shift+ArrowDown"],
            ["0", "40", "36", "32", "36", "40", "39.2", "39"]],
        ["reduction", ["PageUp", "Home", "PageDown", "PageUp", "ArrowRight", "Shift+ArrowRight", "ArrowLeft"],
            ["16", "0", "0", "4", "4.8", "5", "4.2"]],
        ["threshold", ["End", "PageDown", "Home", "PageUp", "ArrowUp"], ["18", "15", "-12", "-9", "-8.4"]],
    ];
    for (const [id, keys, values] of cases) {
        await page.dblclick(knob(id) + " svg");
        await page.focus(knob(id));
        const seen = [];
        for (const key of keys) {
            await page.keyboard.press(key);
            seen.push(await now(id));
        }
        assert.deepStrictEqual(seen, values, id + ": " + keys.join(" "));
    }
    const scrolled = await page.evaluate(() => [window.scrollX, window.scrollY, document.scrollingElement.scrollTop]);
    assert.deepStrictEqual(scrolled, [0, 0, 0], "the keys do not scroll the page");
    assert.deepStrictEqual(problems, []);
    await context.close();
});

test("Shift makes the wheel and a drag finer, and changing it mid-drag does not jump", async () => {
    const { context, page, problems } = await openFace(browser);
    const text = (id) => page.getAttribute(knob(id), "aria-valuetext");
    const at = await centre(page, "reduction");
    await page.mouse.move(at.x, at.y);
    await page.mouse.wheel(0, -100);
    await page.waitForTimeout(50);
    assert.strictEqual(await text("reduction"), "12.4 dB", "a notch is 0.01 of the travel");
    await page.keyboard.down("Shift");
    await page.mouse.wheel(0, -100);
    await page.waitForTimeout(50);
    assert.strictEqual(await text("reduction"), "12.5 dB", "with Shift a quarter of that");
    await page.mouse.wheel(0, 100);
    await page.mouse.wheel(0, 100);
    await page.waitForTimeout(50);
    await page.keyboard.up("Shift");
    assert.strictEqual(await text("reduction"), "12.3 dB");

    await page.focus(knob("reduction"));
    await page.keyboard.press("Home");
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.move(at.x, at.y - 90, { steps: 6 });
    assert.strictEqual(await text("reduction"), "20.0 dB", "90 px is half the travel");
    await page.keyboard.down("Shift");
    await page.mouse.move(at.x, at.y - 160, { steps: 7 });
    assert.strictEqual(await text("reduction"), (20 + 40 * 70 / 700).toFixed(1) + " dB",
        "the fine rate counts from where Shift was pressed");
    await page.keyboard.up("Shift");
    await page.mouse.move(at.x, at.y - 178, { steps: 3 });
    await page.mouse.up();
    assert.strictEqual(await text("reduction"), (24 + 40 * 18 / 180).toFixed(1) + " dB", "and the coarse from its release");
    await page.dblclick(knob("reduction") + " svg");
    assert.strictEqual(await text("reduction"), "12.0 dB", "double-click resets");
    assert.deepStrictEqual(problems, []);
    await context.close();
});

for (const size of ["1", "1.5"]) {
    test("the focus ring leaves the knob's caption and value clear at " + Number(size) * 100 + " %", async () => {
        const { context, page, problems } = await openFace(browser, { viewport: { width: 1500, height: 940 } });
        await page.selectOption("#winSize", size);
        await page.waitForTimeout(100);
        const labelBox = async (id, part) => {
            const b = await page.locator(knob(id) + " " + part).boundingBox();
            return { x: Math.floor(b.x) - 1, y: Math.floor(b.y), width: Math.ceil(b.width) + 2, height: Math.ceil(b.height) };
        };
        const shots = async (name) => {
            const out = {};
            for (const id of ["reduction", "threshold"]) {
                for (const part of [".varnLbl", ".varnVal"]) {
                    out[id + part] = fs.readFileSync(await screenshot(page, name + "-" + id + part.slice(5),
                        { clip: await labelBox(id, part) })).toString("base64");
                }
            }
            return out;
        };
        const plate = async (name) => fs.readFileSync(await screenshot(page, name,
            { clip: await page.locator(".varnPlate").boundingBox() })).toString("base64");
        const restingPlate = await plate("focus-none-" + size);
        const resting = await shots("focus-none-" + size);
        // Tab from the page's start reaches the knobs by keyboard, which is when the ring shows.
        await page.focus("#winSize");
        let focusedPlate = null;
        for (let i = 0; i < 8; i++) {
            await page.keyboard.press("Tab");
            const id = await page.evaluate(() => document.activeElement.dataset.id);
            if (id !== "reduction") continue;
            focusedPlate = await plate("focus-ring-" + size);
            const focused = await shots("focus-ring-" + size);
            for (const key of Object.keys(resting)) {
                assert.strictEqual(focused[key], resting[key], key + " is painted the same with the knob focused");
            }
            break;
        }
        assert.ok(focusedPlate, "Tab reaches the knob");
        assert.notStrictEqual(focusedPlate, restingPlate, "a focus ring is drawn");
        assert.deepStrictEqual(problems, []);
        await context.close();
    });
}

// The faces whose texts are measured: the Varn face, the full edition's face, and the full
// edition's inside the plug-in while LEARN runs (its button filling).
const FACES = [
    ["varn", () => openFace(browser)],
    ["full", () => openFace(browser, { url: FULL_PAGE_URL, viewport: { width: 1000, height: 780 } })],
    ["full-learning", async () => {
        const face = await openFace(browser, { url: FULL_PAGE_URL, init: scriptedBridge, initArg: null,
            viewport: { width: 900, height: 680 } });
        await face.page.evaluate(() => window.qiroTest.snapshot({ p: {}, x: { live: false }, ui: "" }));
        await face.page.click("#learn");
        await face.page.evaluate(() => window.qiroTest.snapshot({ p: {}, x: { live: true, learning: true, learnT: 0.3 } }));
        return face;
    }],
];

// Every text on the face against the pixels behind it, as drawn: the text is made transparent,
// the face photographed, and each text's colour compared with every pixel under its box.
for (const [name, open] of FACES) test("text on the face meets a contrast of 4.5 to 1: " + name, async () => {
    const { context, page, problems } = await open();
    await page.waitForTimeout(300);
    const items = await page.evaluate(() => {
        // The product name is a gold gradient and the maker's initials are printed on a gold
        // badge, both in the chassis' own fixed colours; they are not measured here. A control
        // that cannot be used (LEARN before a preview sound plays) is dimmed on purpose.
        const skip = (e) => e.closest(".varnName b, .varnMark .qiro, button:disabled");
        const found = [];
        const walker = document.createTreeWalker(document.getElementById("app"), NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            const owner = node.parentElement;
            if (!node.nodeValue.trim() || skip(owner) || owner.closest("select")) continue;
            const style = getComputedStyle(owner);
            if (style.visibility !== "visible") continue;
            const range = document.createRange();
            range.selectNodeContents(node);
            for (const r of range.getClientRects()) {
                if (r.width > 0 && r.height > 0) found.push({ text: node.nodeValue.trim(), color: style.color, r });
            }
        }
        for (const select of document.querySelectorAll("#app select")) {
            const style = getComputedStyle(select);
            const b = select.getBoundingClientRect();
            const left = parseFloat(style.paddingLeft), right = parseFloat(style.paddingRight);
            found.push({ text: select.id, color: style.color, r: { x: b.x + left, y: b.y + 4, width: b.width - left - right, height: b.height - 8 } });
        }
        return found.map((f) => ({ text: f.text, color: f.color, r: { x: f.r.x, y: f.r.y, width: f.r.width, height: f.r.height } }));
    });
    assert.ok(items.length >= 12, "texts found: " + items.map((i) => i.text));
    await page.addStyleTag({ content: "* { color: transparent !important; text-shadow: none !important; }" });
    await page.waitForTimeout(50);
    const backdrop = fs.readFileSync(await screenshot(page, "contrast-backdrop-" + name)).toString("base64");
    const measured = await page.evaluate(worstContrast, { items, backdrop });
    const low = measured.filter((m) => m.ratio < 4.5).map((m) => m.text + " " + m.color + " " + m.ratio.toFixed(2));
    assert.deepStrictEqual(low, [], "texts below 4.5:1");
    assert.deepStrictEqual(problems, []);
    await context.close();
});

async function worstContrast({ items, backdrop }) {
    const image = await createImageBitmap(await (await fetch("data:image/png;base64," + backdrop)).blob());
    const ctx = new OffscreenCanvas(image.width, image.height).getContext("2d", { willReadFrequently: true });
    ctx.drawImage(image, 0, 0);
    const linear = (c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
    const luminance = (rgb) => 0.2126 * linear(rgb[0] / 255) + 0.7152 * linear(rgb[1] / 255) + 0.0722 * linear(rgb[2] / 255);
    return items.map(({ text, color, r }) => {
        const [red, green, blue, alpha = 1] = color.match(/[\d.]+/g).map(Number);
        const x0 = Math.round(r.x), y0 = Math.round(r.y);
        const w = Math.max(1, Math.round(r.width)), h = Math.max(1, Math.round(r.height));
        const data = ctx.getImageData(x0, y0, w, h).data;
        let ratio = Infinity;
        for (let i = 0; i < data.length; i += 4) {
            const under = [data[i], data[i + 1], data[i + 2]];
            const ink = [red, green, blue].map((c, k) => c * alpha + under[k] * (1 - alpha));
            const [a, b] = [luminance(ink), luminance(under)];
            ratio = Math.min(ratio, (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05));
        }
        return { text, color, ratio };
    });
}
