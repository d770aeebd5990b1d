// Loads page scripts into a bare script context, as a page would, so their pure logic can be
// tested under Node without a browser. The scripts see `window` and no `document`.
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const SOURCE_DIR = process.env.QIRO_SOURCE_DIR || path.resolve(__dirname, "../../../..");

function loadPageScripts(files, extra) {
    const context = Object.assign({ performance, console, setTimeout, clearTimeout }, extra);
    context.window = context;
    vm.createContext(context);
    for (const file of files) {
        vm.runInContext(fs.readFileSync(path.join(SOURCE_DIR, file), "utf8"), context, { filename: file });
    }
    return context;
}

module.exports = { SOURCE_DIR, loadPageScripts };
