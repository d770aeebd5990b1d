// A page host program (qiro_page_host, or an edition's own) run by a test: lines to its
// standard input, its report read line by line from its standard output.
const { spawn } = require("node:child_process");

// The host program's report, line by line; `next` waits for the first line after `from`
// that matches.
function startHost(program) {
    const child = spawn(program, [], { stdio: ["pipe", "pipe", "inherit"] });
    const lines = [];
    let partial = "";
    const waiting = new Set();
    child.stdout.on("data", (chunk) => {
        const parts = (partial + chunk).split("\n");
        partial = parts.pop();
        lines.push(...parts);
        for (const wake of waiting) wake();
    });
    function next(pattern, from = 0, ms = 10000) {
        return new Promise((resolve, reject) => {
            const look = () => {
                const i = lines.findIndex((l, n) => n >= from && pattern.test(l));
                if (i < 0) return false;
                waiting.delete(look);
                clearTimeout(timer);
                resolve(lines[i]);
                return true;
            };
            const timer = setTimeout(() => {
                waiting.delete(look);
                reject(new Error("no line matching " + pattern + " in " + JSON.stringify(lines.slice(from))));
            }, ms);
            if (!look()) waiting.add(look);
        });
    }
    const send = (line) => child.stdin.write(line + "\n");
    const quit = () => new Promise((resolve) => { child.on("exit", resolve); send("quit"); });
    return { lines, next, send, quit };
}

module.exports = { startHost };
