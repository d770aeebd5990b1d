// The full face through the real bridge: denoise_full_page_host (the full edition's processor and
// the page bridge without a window) serves the full page from its compiled resources, and plays
// white noise through the processor when told to. LEARN pressed on the face learns that noise in
// the engine, the outcome comes back to the button and the line, Noise goes to Learned on the
// host, and LISTEN makes what the reduction removes audible.
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const { BUILD_DIR, launch, screenshot } = require("../../../Shared/web/tests/support/browser.js");
const { startHost } = require("./support/page-host.js");

const PROGRAM = path.join(BUILD_DIR, "denoise/web/tests/denoise_full_page_host");
const present = fs.existsSync(PROGRAM);
const MODE = 7;

test("LEARN and LISTEN on the served full face reach the engine and come back", { skip: !present && "no " + PROGRAM },
    async () => {
        const host = startHost(PROGRAM);
        const browser = await launch();
        try {
            await host.next(/^started$/);
            host.send("open face");
            const url = (await host.next(/^open \d+ /)).split(" ")[2];
            const page = await browser.newPage({ viewport: { width: 900, height: 680 } });
            const problems = [];
            page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
            page.on("pageerror", (e) => problems.push(e.message));
            page.on("requestfailed", (r) => problems.push("failed " + r.url()));
            await page.goto(url);
            await page.waitForFunction(() => window.QiroHost && window.QiroHost.started, null, { timeout: 10000 });
            assert.strictEqual(await page.title(), "Ambrel Denoise \u2014 Qiro Audios");
            const buttonText = () => page.$eval("#learn", (b) => b.textContent);
            // Noise played until the page shows what `want` looks for (each round a snapshot or more).
            const playUntil = async (want, what) => {
                for (let round = 0; round < 40; round++) {
                    const from = host.lines.length;
                    host.send("noise 0.1");
                    await host.next(/^played /, from);
                    await page.waitForTimeout(60);
                    if (await page.evaluate(want)) return;
                }
                assert.fail(what + ": " + await buttonText());
            };

            // Put on Adaptive first, so that the fresh profile's move to Learned shows on the host.
            await page.selectOption('select[aria-label="Noise"]', "1");
            await host.next(new RegExp("^changed " + MODE + " 1$"));
            await page.click("#learn");
            await playUntil(() => /^Learning \d\.\d s$/.test(document.getElementById("learn").textContent)
                && window.DenoiseFull.learn.heard > 0, "LEARN began in the engine");
            const from = host.lines.length;
            host.send("noise 1.2");
            await host.next(/^played /, from);
            await page.waitForFunction(() => window.DenoiseFull.learn.heard >= 1.2, null, { timeout: 5000 });
            await page.click("#learn");
            await playUntil(() => document.getElementById("learn").textContent.startsWith("Learned"), "the outcome came back");
            assert.match(await buttonText(), /^Learned 1\.[2-4] s$/);
            await host.next(new RegExp("^changed " + MODE + " 0$"), from);
            assert.ok(await page.evaluate(() => window.DenoiseFull.ui.overlay.levels !== null), "the learned line is drawn");
            await screenshot(page, "full-real-bridge-learned");

            // The learned noise is taken away; with LISTEN on, what is taken away is what is heard.
            const level = async () => {
                const at = host.lines.length;
                host.send("noise 1");
                return Number((await host.next(/^played /, at)).split(" ")[1]);
            };
            const reduced = await level();
            await page.click("#listen");
            await page.waitForTimeout(200);
            await level();
            const removed = await level();
            assert.ok(reduced < -37, "the learned noise is reduced by about 10 dB from -30 dB: " + reduced);
            assert.ok(removed > reduced + 5, "LISTEN plays the removed part: " + removed + " against " + reduced);
            assert.deepStrictEqual(problems, []);
        } finally {
            await browser.close();
            await host.quit();
        }
    });
