// The face through the real bridge: qiro_page_host (the shell processor and the page bridge
// without a window) serves the product's page from the resources compiled into the plug-in,
// and a knob dragged in headless Chromium reaches the parameter inside one gesture.
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const { BUILD_DIR, launch } = require("../../../Shared/web/tests/support/browser.js");
const { startHost } = require("./support/page-host.js");

const PROGRAM = path.join(BUILD_DIR, "Shared/vst3/QiroShell/tests/qiro_page_host");
const present = fs.existsSync(PROGRAM);

test("a knob drag on the served face reaches the parameter inside one gesture", { skip: !present && "no " + PROGRAM },
    async () => {
        const host = startHost(PROGRAM);
        const browser = await launch();
        try {
            await host.next(/^started$/);
            const from = host.lines.length;
            host.send("open face");
            const url = (await host.next(/^open \d+ /, from)).split(" ")[2];

            const page = await browser.newPage({ viewport: { width: 900, height: 560 } });
            const problems = [];
            page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
            page.on("pageerror", (e) => problems.push(e.message));
            page.on("requestfailed", (r) => problems.push("failed " + r.url()));
            page.on("response", (r) => { if (r.status() >= 400) problems.push(r.status() + " " + r.url()); });
            await page.goto(url);
            await page.waitForFunction(() => window.QiroHost && window.QiroHost.started, null, { timeout: 10000 });
            assert.strictEqual(await page.title(), "Ambrel Denoise Varn \u2014 Qiro Audios");
            assert.ok(await page.evaluate(() => document.fonts.check("16px Italiana")), "fonts served");

            const before = host.lines.length;
            const knob = await page.locator('.varnKnob[data-id="reduction"] svg').boundingBox();
            const x = knob.x + knob.width / 2;
            const y = knob.y + knob.height / 2;
            await page.mouse.move(x, y);
            await page.mouse.down();
            await page.mouse.move(x, y - 36, { steps: 6 });
            await page.mouse.up();
            await host.next(/^end 0$/, before);
            host.send("value reduction");
            const value = Number((await host.next(/^value reduction /, before)).split(" ")[2]);
            assert.ok(Math.abs(value - 20) < 0.01, "36 pixels up from 12 dB is 20 dB: " + value);

            const report = host.lines.slice(before).filter((l) => /^(begin|end|changed) 0\b/.test(l));
            assert.strictEqual(report[0], "begin 0");
            assert.strictEqual(report[report.length - 1], "end 0");
            const inside = report.slice(1, -1);
            assert.ok(inside.length > 0 && inside.every((l) => l.startsWith("changed 0 ")), report.join(" | "));
            assert.strictEqual(report.filter((l) => l === "begin 0").length, 1);

            const power = host.lines.length;
            await page.click("#varnPower");
            await host.next(/^changed 2 1$/, power);
            assert.ok(!host.lines.slice(power).some((l) => /^begin 2/.test(l)), "a click is a bare set");
            await page.waitForFunction(() => document.getElementById("varnPower").textContent === "Off");
            assert.deepStrictEqual(problems, []);
        } finally {
            await browser.close();
            await host.quit();
        }
    });
