// Headless Chromium for the page tests: the staged page opened from disk, with every console
// error, page error and failed request collected so a test can insist there were none.
const path = require("node:path");
const fs = require("node:fs");
const { SOURCE_DIR } = require("./page-scripts.js");

const BUILD_DIR = process.env.QIRO_BUILD_DIR || path.join(SOURCE_DIR, "build", "release");
const PAGE_DIR = path.join(BUILD_DIR, "page");
const SHOT_DIR = path.join(BUILD_DIR, "screenshots");
const PAGE_URL = "file://" + path.join(PAGE_DIR, "index.html");
const FULL_PAGE_URL = "file://" + path.join(BUILD_DIR, "page-full", "index.html");

function playwright() {
    return require(require.resolve("playwright-core", { paths: [SOURCE_DIR] }));
}

// `extra` adds switches, such as those that let audio start without a gesture.
async function launch(extra = []) {
    return playwright().chromium.launch({
        executablePath: "/usr/bin/chromium",
        args: ["--no-sandbox", "--disable-gpu", "--font-render-hinting=none"].concat(extra),
    });
}

// A new page in its own context; `problems` lists what went wrong while it ran.
async function openFace(browser, options = {}) {
    const context = await browser.newContext({
        viewport: options.viewport || { width: 1000, height: 680 },
        deviceScaleFactor: options.deviceScaleFactor || 1,
    });
    const page = await context.newPage();
    const problems = [];
    page.on("console", (m) => {
        if (m.type() === "error" || m.type() === "warning") problems.push("console " + m.type() + ": " + m.text());
    });
    page.on("pageerror", (e) => problems.push("page error: " + e.message));
    page.on("requestfailed", (r) => problems.push("request failed: " + r.url() + " " + r.failure().errorText));
    page.on("response", (r) => {
        if (r.status() >= 400) problems.push("response " + r.status() + ": " + r.url());
    });
    if (options.init) await page.addInitScript(options.init, options.initArg);
    await page.goto(options.url || PAGE_URL);
    await page.evaluate(() => document.fonts.ready);
    return { context, page, problems };
}

async function screenshot(page, name, options = {}) {
    fs.mkdirSync(SHOT_DIR, { recursive: true });
    const file = path.join(SHOT_DIR, name + ".png");
    await page.screenshot(Object.assign({ path: file }, options));
    return file;
}

module.exports = { BUILD_DIR, PAGE_DIR, PAGE_URL, FULL_PAGE_URL, SHOT_DIR, launch, openFace, screenshot };
