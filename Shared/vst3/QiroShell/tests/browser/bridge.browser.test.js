// The page bridge end to end: headless Chromium loads the tests' page from qiro_page_host (the
// shell processor and the bridge without a window) and the two talk as page and editor do.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { spawn } = require("node:child_process");
const path = require("node:path");
const { chromium } = require(path.join(process.env.QIRO_SOURCE_DIR || path.join(__dirname, "../../../../.."),
                                       "node_modules", "playwright-core"));

// The host program: commands in, report lines out, each line kept for the test to wait on.
class Host {
    constructor(program) {
        this.lines = [];
        this.waiters = [];
        this.child = spawn(program, [], { stdio: ["pipe", "pipe", "inherit"] });
        let partial = "";
        this.child.stdout.on("data", (chunk) => {
            const parts = (partial + chunk.toString()).split("\n");
            partial = parts.pop();
            for (const line of parts) {
                this.lines.push(line);
                this.waiters = this.waiters.filter((w) => !w(line));
            }
        });
    }
    send(command) {
        this.child.stdin.write(command + "\n");
    }
    // The first line from `from` on that matches, waiting up to ms for it.
    waitFor(pattern, from = 0, ms = 5000) {
        const seen = this.lines.slice(from).find((l) => pattern.test(l));
        if (seen !== undefined) return Promise.resolve(seen);
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error("no line matching " + pattern)), ms);
            this.waiters.push((line) => {
                if (!pattern.test(line)) return false;
                clearTimeout(timer);
                resolve(line);
                return true;
            });
        });
    }
    mark() {
        return this.lines.length;
    }
    async open() {
        const from = this.mark();
        this.send("open");
        const [, id, url] = (await this.waitFor(/^open /, from)).split(" ");
        return { id, url };
    }
    quit() {
        this.send("quit");
        return new Promise((resolve) => this.child.on("exit", resolve));
    }
}

let host;
let browser;

before(async () => {
    host = new Host(process.env.QIRO_PAGE_HOST);
    await host.waitFor(/^started$/);
    browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
});

after(async () => {
    if (browser) await browser.close();
    if (host) await host.quit();
});

async function openPage() {
    const session = await host.open();
    const page = await browser.newPage();
    await page.goto(session.url);
    await page.waitForFunction(() => window.probe && window.probe.snapshots.length > 0, null, { timeout: 5000 });
    return { session, page };
}

const snapshots = (page) => page.evaluate(() => window.probe.snapshots);
const sendFromPage = (page, message) => page.evaluate((m) => window.probe.send(m), message);

test("handshake: the backend is there before the page's first script, then a full snapshot", async () => {
    const { page } = await openPage();
    assert.equal(await page.evaluate(() => window.probe.firstScriptSawBackend), true);
    const [first] = await snapshots(page);
    assert.deepEqual(Object.keys(first),
                     ["p", "x", "peak", "rms", "clip", "bpm", "playing", "ppq", "hasPos", "ui", "sr", "standalone"]);
    assert.deepEqual(Object.keys(first.p), ["reduction", "threshold", "bypass"]);
    assert.equal(first.sr, 48000);
    assert.equal(first.standalone, false);
    assert.equal(typeof first.ui, "string");
    assert.equal(first.p.bypass, false);
    await page.close();
});

test("snapshots arrive 25 to 35 times a second, short after the first", async () => {
    const { page } = await openPage();
    const start = (await snapshots(page)).length;
    await page.waitForTimeout(3000);
    const all = await snapshots(page);
    const rate = (all.length - start) / 3;
    assert.ok(rate >= 25 && rate <= 35, "rate " + rate);
    assert.ok(all.slice(1).every((s) => !("ui" in s) && !("sr" in s)));
    await page.close();
});

test("a set inside grab gestures reaches the parameter and the host hears all three", async () => {
    const { page } = await openPage();
    const from = host.mark();
    await sendFromPage(page, { t: "grab", id: "reduction", v: true });
    await sendFromPage(page, { t: "set", id: "reduction", v: 20 });
    await sendFromPage(page, { t: "grab", id: "reduction", v: false });
    await host.waitFor(/^end 0$/, from);
    const heard = host.lines.slice(from).filter((l) => /^(begin|changed|end) 0/.test(l));
    assert.deepEqual(heard, ["begin 0", "changed 0 0.5", "end 0"]);
    await page.waitForFunction(() => window.probe.snapshots.at(-1).p.reduction === 20, null, { timeout: 2000 });
    const mark = host.mark();
    host.send("value reduction");
    assert.equal(await host.waitFor(/^value reduction/, mark), "value reduction 20");
    await sendFromPage(page, { t: "set", id: "reduction", v: 12 });
    await page.close();
});

test("a state loaded while the page is open brings a full snapshot within one tick", async () => {
    const { page } = await openPage();
    const before = (await snapshots(page)).length;
    const from = host.mark();
    host.send("load restored text");
    await host.waitFor(/^loaded$/, from);
    await page.waitForFunction(() => window.probe.snapshots.some((s) => s.ui === "restored text"), null, { timeout: 1000 });
    const after = (await snapshots(page)).slice(before);
    const index = after.findIndex((s) => s.ui === "restored text");
    assert.ok(index <= 2, "full snapshot came " + index + " snapshots after the load");
    await page.close();
});

test("closing the editor ends the gesture the page left open", async () => {
    const { session, page } = await openPage();
    const from = host.mark();
    await sendFromPage(page, { t: "grab", id: "threshold", v: true });
    await host.waitFor(/^begin 1$/, from);
    host.send("close " + session.id);
    await host.waitFor(/^closed /, from);
    assert.ok(host.lines.slice(from).includes("end 1"));
    await page.close();
});

test("a second editor gets its own secret, and nothing without it reaches the processor", async () => {
    const first = await host.open();
    const second = await host.open();
    const a = new URL(first.url);
    const b = new URL(second.url);
    assert.equal(a.port, b.port);
    assert.notEqual(a.pathname, b.pathname);
    assert.match(a.pathname, /^\/[0-9a-f]{32}\/$/);

    const page = await browser.newPage();
    await page.goto(first.url);
    const status = await page.evaluate(async () => (await fetch("/00000000000000000000000000000000/")).status);
    assert.equal(status, 404);

    // A page of another origin cannot drive the plug-in, even knowing the address.
    const from = host.mark();
    const stranger = await browser.newPage();
    await stranger.goto("data:text/html,<p>elsewhere</p>");
    await stranger.evaluate(async (url) => {
        try {
            await fetch(url + "__bridge/emit", { method: "POST", mode: "no-cors", body: 'qiro {"t":"set","id":"reduction","v":33}' });
        } catch { /* refused */ }
    }, first.url);
    await page.waitForTimeout(300);
    assert.ok(!host.lines.slice(from).some((l) => l.startsWith("changed")));
    await stranger.close();
    await page.close();
});
