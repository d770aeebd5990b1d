// A minimal audio-worklet scope for the preview's processors under Node: `sampleRate`,
// `AudioWorkletProcessor` with a message port, `registerProcessor`. The module is built exactly
// as the page builds it, from the source text of the three functions, and run in a context of
// its own, so a function that reaches outside its body fails here as it would in a browser.
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const SOURCE_DIR = process.env.QIRO_SOURCE_DIR || path.resolve(__dirname, "../../../..");

function source(relative) {
    return fs.readFileSync(path.join(SOURCE_DIR, relative), "utf8");
}

// The three functions' texts, as the page reads them off its globals.
function functionTexts() {
    const ctx = vm.createContext({});
    vm.runInContext(source("Shared/web/ambrel-worklet.js"), ctx);
    vm.runInContext(source("denoise/web/denoise-dsp.js"), ctx);
    return {
        base: String(ctx.ambrelWorkletBase),
        math: String(ctx.ambrelDenoiseMath),
        worklet: String(ctx.ambrelDenoiseWorklet),
    };
}

function moduleCode() {
    const t = functionTexts();
    return "const B=(" + t.base + ")();const M=(" + t.math + ")();(" + t.worklet + ")(B,M);";
}

// The shared maths on their own, for tests of the page-side helpers.
function denoiseMath() {
    const ctx = vm.createContext({});
    vm.runInContext(source("denoise/web/denoise-dsp.js"), ctx);
    return ctx.ambrelDenoiseMath();
}

// A port whose posted messages are kept in `sent`; `deliver` plays a page message into the
// processor the way the browser does (as an event with `data`).
class FakePort {
    constructor() {
        this.sent = [];
        this.onmessage = null;
    }
    postMessage(d) {
        this.sent.push(structuredClone(d));
    }
    deliver(d) {
        if (this.onmessage) this.onmessage({ data: d });
    }
}

// Loads the module at a sample rate; returns the registered processor classes by name.
// With `isolated` the module runs in a bare context of its own, where anything it needs from
// outside the worklet scope is missing, as in a browser's worklet; without it, it runs as a
// function of the three scope names in this context, where global look-ups are as fast as in a
// browser (a bare context looks every global up through its sandbox, several times slower).
function loadWorklet(rate, { code = moduleCode(), isolated = false } = {}) {
    const registered = {};
    class AudioWorkletProcessor {
        constructor() {
            this.port = new FakePort();
        }
    }
    const registerProcessor = (name, cls) => {
        registered[name] = cls;
    };
    if (isolated) {
        vm.runInContext(code, vm.createContext({ sampleRate: rate, AudioWorkletProcessor, registerProcessor }));
    } else {
        new Function("sampleRate", "AudioWorkletProcessor", "registerProcessor", code)(
            rate, AudioWorkletProcessor, registerProcessor);
    }
    return registered;
}

// Runs planar input through a processor in render quanta of `quantum`;
// `before(q, at)` is called ahead of each quantum (at = its first sample) to send messages.
function render(proc, left, right, quantum = 128, before = null) {
    const n = left.length;
    const outL = new Float32Array(n);
    const outR = new Float32Array(n);
    const inL = new Float32Array(quantum);
    const inR = new Float32Array(quantum);
    const oL = new Float32Array(quantum);
    const oR = new Float32Array(quantum);
    for (let at = 0, q = 0; at < n; at += quantum, q++) {
        if (before) before(q, at);
        const m = Math.min(quantum, n - at);
        inL.fill(0);
        inR.fill(0);
        inL.set(left.subarray(at, at + m));
        inR.set(right.subarray(at, at + m));
        proc.process([[inL, inR]], [[oL, oR]], {});
        outL.set(oL.subarray(0, m), at);
        outR.set(oR.subarray(0, m), at);
    }
    return [outL, outR];
}

module.exports = { SOURCE_DIR, source, functionTexts, moduleCode, denoiseMath, loadWorklet, render, FakePort };
