// What the parity tests need around the plug-in's own processing: 32-bit float WAV files, the
// command-line renderer and the engine driver from the build folder, the test material, and the
// preview twin run the same way.
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { loadWorklet, render } = require("../../../../Shared/web/tests/support/worklet-scope.js");

const BUILD_DIR = process.env.QIRO_BUILD_DIR || path.resolve(__dirname, "../../../../build/release");
const RENDERER = path.join(BUILD_DIR, "tools/varn-render");
const DRIVER = path.join(BUILD_DIR, "denoise/web/tests/denoise_twin_reference");
const QUANTUM = 128;

// The edition's fixed settings, as the face sends them.
const EDITION = {
    mode: "adaptive", quality: "balanced", smoothing: 50, release: 120, tilt: 0, mix: 100, out: 0,
    learn: false, listen: false, reduction: 12, threshold: 4, bypass: false,
};

function scratchDir() {
    return fs.mkdtempSync(path.join(os.tmpdir(), "qiro-twin-"));
}

// Stereo, 32-bit float (format 3), so that nothing is quantised on the way.
function writeFloatWav(file, rate, left, right) {
    const n = left.length;
    const data = Buffer.alloc(n * 8);
    for (let i = 0; i < n; i++) {
        data.writeFloatLE(left[i], 8 * i);
        data.writeFloatLE(right[i], 8 * i + 4);
    }
    const head = Buffer.alloc(44);
    head.write("RIFF", 0);
    head.writeUInt32LE(36 + data.length, 4);
    head.write("WAVE", 8);
    head.write("fmt ", 12);
    head.writeUInt32LE(16, 16);
    head.writeUInt16LE(3, 20);
    head.writeUInt16LE(2, 22);
    head.writeUInt32LE(rate, 24);
    head.writeUInt32LE(rate * 8, 28);
    head.writeUInt16LE(8, 32);
    head.writeUInt16LE(32, 34);
    head.write("data", 36);
    head.writeUInt32LE(data.length, 40);
    fs.writeFileSync(file, Buffer.concat([head, data]));
}

// Reads a 32-bit float WAV of one or two channels (any chunk order).
function readFloatWav(file) {
    const b = fs.readFileSync(file);
    let at = 12, fmt = null, data = null;
    while (at + 8 <= b.length) {
        const id = b.toString("ascii", at, at + 4);
        const size = b.readUInt32LE(at + 4);
        if (id === "fmt ") fmt = b.subarray(at + 8, at + 8 + size);
        if (id === "data") data = b.subarray(at + 8, at + 8 + size);
        at += 8 + size + (size & 1);
    }
    const format = fmt.readUInt16LE(0);
    const channels = fmt.readUInt16LE(2);
    const bits = fmt.readUInt16LE(14);
    const isFloat = format === 3 || (format === 0xfffe && fmt.readUInt16LE(24) === 3);
    if (!isFloat || bits !== 32) throw new Error("not a 32-bit float WAV: format " + format + ", " + bits + " bits");
    const n = data.length / (4 * channels);
    const left = new Float32Array(n), right = new Float32Array(n);
    for (let i = 0; i < n; i++) {
        left[i] = data.readFloatLE(4 * channels * i);
        right[i] = data.readFloatLE(4 * channels * i + 4 * (channels - 1));
    }
    return { rate: fmt.readUInt32LE(4), left, right };
}

// Tape-like hiss with steady tones, struck notes and a pause: the tracker, the steady-tone
// limit, the quick path of the gain rule and the silent-window rule all get their share.
function material(rate, seconds) {
    const n = Math.round(rate * seconds);
    const L = new Float32Array(n), R = new Float32Array(n);
    let seed = 12345;
    const rnd = () => (seed = (seed * 16807) % 2147483647) / 2147483647 - 0.5;
    let b0 = 0, b1 = 0;
    for (let i = 0; i < n; i++) {
        const t = i / rate;
        b0 = 0.97 * b0 + 0.2 * rnd();
        b1 = 0.6 * b1 + 0.4 * rnd();
        const hiss = 0.004 * (b0 + b1) + 0.003 * rnd();
        const tone = 0.05 * Math.sin(2 * Math.PI * 331 * t) + 0.01 * Math.sin(2 * Math.PI * 5000 * t);
        const since = t % 0.7;
        const note = 0.25 * Math.exp(-since / 0.15) * Math.sin(2 * Math.PI * (440 + 110 * Math.floor(t / 0.7)) * t);
        L[i] = hiss + tone + note;
        R[i] = 0.8 * hiss - 0.5 * rnd() * 0.004 + 0.7 * tone - 0.6 * note;
    }
    return [L, R];
}

// The renderer on a float WAV at the edition's settings; its output is lined up with the input.
function renderWithPlugin(dir, rate, left, right, { reduction, threshold }) {
    const input = path.join(dir, `in-${rate}.wav`);
    const output = path.join(dir, `out-${rate}-${reduction}-${threshold}.wav`);
    if (!fs.existsSync(input)) writeFloatWav(input, rate, left, right);
    execFileSync(RENDERER, [input, output, "--reduction", String(reduction), "--sensitivity", String(threshold),
        "--block", String(QUANTUM)], { stdio: "pipe" });
    return readFloatWav(output);
}

// The twin on the same input: the state first, then quanta of 128 over the input and enough
// silence to bring the last sample out; its output lined up by dropping the delay.
function renderWithTwin(rate, left, right, state, before = null) {
    const Denoise = loadWorklet(rate)["ambrel-denoise"];
    const proc = new Denoise();
    proc.port.deliver({ type: "state", state });
    const lat = proc.latencyFor(proc.p);
    const total = Math.ceil((left.length + lat) / QUANTUM) * QUANTUM;
    const inL = new Float32Array(total), inR = new Float32Array(total);
    inL.set(left);
    inR.set(right);
    const [outL, outR] = render(proc, inL, inR, QUANTUM, before && ((q, at) => before(proc, at)));
    return { proc, lat, left: outL.subarray(lat, lat + left.length), right: outR.subarray(lat, lat + left.length) };
}

// The engine's ten settings values from settings by name.
function settingsValues(s) {
    return [s.reduction, s.threshold, s.smoothing, s.release, s.tilt, s.mix, s.out,
        ["learn", "adaptive"].indexOf(s.mode), ["fast", "balanced", "fine"].indexOf(s.quality), s.bypass ? 1 : 0];
}

// The plug-in's engine on a plan: the first settings, then events at sample positions, each
// either settings by name (switches learn and listen become engine messages, as the plug-in's
// page sends them) or an engine message. Returns the raw output (delay included) and the engine
// data taken every 512 samples.
function runDriver(dir, name, rate, left, right, first, events) {
    const plan = { rate, block: QUANTUM, settings: settingsValues(first), events: [] };
    let was = first;
    for (const e of events) {
        if (e.state) {
            const s = Object.assign({}, was, e.state);
            for (const k of ["learn", "listen"])
                if (s[k] !== was[k]) plan.events.push({ at: e.at, message: { type: "set", k, v: s[k] } });
            plan.events.push({ at: e.at, settings: settingsValues(s) });
            was = s;
        } else plan.events.push({ at: e.at, message: e.message });
    }
    const files = ["plan.json", "in.f32", "out.f32", "meters.json"].map((f) => path.join(dir, name + "-" + f));
    fs.writeFileSync(files[0], JSON.stringify(plan));
    const raw = new Float32Array(2 * left.length);
    raw.set(left);
    raw.set(right, left.length);
    fs.writeFileSync(files[1], Buffer.from(raw.buffer));
    execFileSync(DRIVER, files, { stdio: "pipe" });
    const out = new Float32Array(new Uint8Array(fs.readFileSync(files[2])).buffer);
    const meters = fs.readFileSync(files[3], "utf8").trim().split("\n").filter(Boolean).map((l) => JSON.parse(l));
    return { left: out.subarray(0, left.length), right: out.subarray(left.length), meters };
}

// The twin on the same plan, raw output (delay included); its posted messages kept in order.
function runTwin(rate, left, right, first, events) {
    const Denoise = loadWorklet(rate)["ambrel-denoise"];
    const proc = new Denoise();
    let state = Object.assign({}, first);
    proc.port.deliver({ type: "state", state });
    let next = 0;
    const [outL, outR] = render(proc, left, right, QUANTUM, (q, at) => {
        for (; next < events.length && events[next].at < at + QUANTUM; next++) {
            const e = events[next];
            if (e.state) {
                state = Object.assign({}, state, e.state);
                proc.port.deliver({ type: "state", state });
            } else proc.port.deliver(e.message);
        }
    });
    return { left: outL, right: outR, sent: proc.port.sent, proc };
}

function worstDifference(a, b, from = 0) {
    let worst = 0, at = -1;
    for (let i = from; i < a.length; i++) {
        const d = Math.abs(a[i] - b[i]);
        if (d > worst || Number.isNaN(d)) {
            worst = d;
            at = i;
        }
    }
    return { worst, at };
}

module.exports = {
    BUILD_DIR, RENDERER, DRIVER, QUANTUM, EDITION, scratchDir, writeFloatWav, readFloatWav, material,
    renderWithPlugin, renderWithTwin, runDriver, runTwin, worstDifference, settingsValues,
};
