// Whether the preview's denoiser keeps every render quantum inside its budget under Node: 48 kHz
// stereo Balanced with the edition's settings, 2 s of warm-up, then 60 s of audio quantum by
// quantum. A browser's port copies each meter message outside the script's heap; here the port
// copies its numbers into a buffer made once (with --serialize it runs V8's serialiser on it
// instead, whose buffers are script garbage here and not in a browser). Counts the quanta that took longer than a quantum lasts (2.67 ms) and the garbage
// collections while measuring, and prints the real-time factor (seconds of audio per second of
// CPU).
//   node bench/preview-pauses.js [seconds, default 60] [--serialize]
const v8 = require("node:v8");
const { PerformanceObserver, performance } = require("node:perf_hooks");
const { loadWorklet } = require("../Shared/web/tests/support/worklet-scope.js");
const { material, EDITION, RATE, QUANTUM } = require("./preview-speed.js");

const seconds = Number(process.argv[2]) || 60;
const serialize = process.argv.includes("--serialize");
const WARM_S = 2;
const BUDGET_MS = QUANTUM / RATE * 1000;

// The message's numbers, lists included, into `to`, as a port's copy reads them all.
function copyNumbers(d, to) {
    let n = 0;
    for (const key in d) {
        const v = d[key];
        if (typeof v === "number") to[n++ & 1023] = v;
        else if (Array.isArray(v)) for (let i = 0; i < v.length; i++) to[n++ & 1023] = v[i];
    }
    return n;
}

function run() {
    const [L, R] = material(Math.round((WARM_S + seconds) * RATE));
    const Denoise = loadWorklet(RATE)["ambrel-denoise"];
    const proc = new Denoise();
    let messages = 0;
    let measuring = false;
    const copy = new Float64Array(1024);
    proc.port.postMessage = (d) => {
        if (serialize) v8.serialize(d);
        else copyNumbers(d, copy);
        if (measuring) messages += 1;
    };
    proc.port.deliver({ type: "state", state: EDITION });
    const inL = new Float32Array(QUANTUM), inR = new Float32Array(QUANTUM);
    const inputs = [[inL, inR]];
    const outputs = [[new Float32Array(QUANTUM), new Float32Array(QUANTUM)]];
    const params = {};
    const warm = Math.round(WARM_S * RATE / QUANTUM);
    const total = Math.floor(L.length / QUANTUM);

    // Collections are reported after the fact, by their start on the page clock.
    const gcs = [];
    let from = Infinity, to = Infinity;
    const observer = new PerformanceObserver((list) => {
        for (const e of list.getEntries()) if (e.startTime >= from && e.startTime <= to) gcs.push(e.duration);
    });
    observer.observe({ entryTypes: ["gc"] });

    let over = 0, worst = 0, busy = 0;
    for (let q = 0; q < total; q++) {
        if (q === warm) {
            measuring = true;
            from = performance.now();
        }
        const at = q * QUANTUM;
        for (let i = 0; i < QUANTUM; i++) {
            inL[i] = L[at + i];
            inR[i] = R[at + i];
        }
        const t0 = performance.now();
        proc.process(inputs, outputs, params);
        const ms = performance.now() - t0;
        if (q < warm) continue;
        busy += ms;
        if (ms > BUDGET_MS) over += 1;
        if (ms > worst) worst = ms;
    }
    to = performance.now();
    return new Promise((resolve) => setTimeout(() => {
        observer.disconnect();
        resolve({ quanta: total - warm, over, worst, gcs, messages, factor: seconds / (busy / 1000) });
    }, 200));
}

run().then((r) => {
    const gcMs = r.gcs.reduce((a, b) => a + b, 0);
    console.log(`preview denoiser, 48 kHz stereo Balanced, ${seconds} s after ${WARM_S} s of warm-up: `
        + `${r.over} of ${r.quanta} quanta over the ${BUDGET_MS.toFixed(2)} ms budget (worst ${r.worst.toFixed(3)} ms); `
        + `${r.gcs.length} garbage collections (${gcMs.toFixed(1)} ms in all, longest ${Math.max(0, ...r.gcs).toFixed(1)} ms); `
        + `${r.messages} meter messages${serialize ? " serialised" : ""}; ${r.factor.toFixed(1)}x real time`);
});
