// How fast the preview's denoiser runs under Node: 48 kHz stereo, Balanced, the edition's
// settings, render quanta of 128, meter messages cloned as a browser's port would clone them.
// Prints seconds of audio per second of CPU (best of a few runs), and the quantum times at the
// 99.9th percentile and at worst (on a shared machine the worst is mostly the scheduler's).
//   node bench/preview-speed.js [seconds of audio, default 30]
const { loadWorklet } = require("../Shared/web/tests/support/worklet-scope.js");

const RATE = 48000;
const QUANTUM = 128;
const seconds = Number(process.argv[2]) || 30;
const EDITION = {
    mode: "adaptive", quality: "balanced", reduction: 12, threshold: 4, smoothing: 50, release: 120,
    tilt: 0, mix: 100, out: 0, learn: false, listen: false, bypass: false,
};

// Hiss with a few steady tones and a pulse every half second: the gain rule has work in every
// bin and the tracker's steady-tone limit has tones to hold down.
function material(n) {
    const L = new Float32Array(n);
    const R = new Float32Array(n);
    let seed = 7;
    const rnd = () => (seed = (seed * 16807) % 2147483647) / 2147483647 - 0.5;
    for (let i = 0; i < n; i++) {
        const t = i / RATE;
        const tone = 0.1 * Math.sin(2 * Math.PI * 440 * t) + 0.05 * Math.sin(2 * Math.PI * 1250 * t);
        const pulse = (i % 24000) < 2400 ? 0.3 * Math.sin(2 * Math.PI * 220 * t) : 0;
        L[i] = 0.02 * rnd() + tone + pulse;
        R[i] = 0.02 * rnd() + 0.8 * tone - pulse;
    }
    return [L, R];
}

function once(L, R) {
    const Denoise = loadWorklet(RATE)["ambrel-denoise"];
    const proc = new Denoise();
    proc.port.postMessage = (d) => structuredClone(d);
    proc.port.deliver({ type: "state", state: EDITION });
    const inL = new Float32Array(QUANTUM), inR = new Float32Array(QUANTUM);
    const out = [[new Float32Array(QUANTUM), new Float32Array(QUANTUM)]];
    const times = new Float64Array(Math.floor(L.length / QUANTUM));
    const t0 = process.hrtime.bigint();
    for (let q = 0; q < times.length; q++) {
        const at = q * QUANTUM;
        inL.set(L.subarray(at, at + QUANTUM));
        inR.set(R.subarray(at, at + QUANTUM));
        const q0 = process.hrtime.bigint();
        proc.process([[inL, inR]], out, {});
        times[q] = Number(process.hrtime.bigint() - q0) / 1e6;
    }
    const cpu = Number(process.hrtime.bigint() - t0) / 1e9;
    times.sort();
    return { speed: L.length / RATE / cpu, p999Ms: times[Math.floor(0.999 * (times.length - 1))], worstMs: times[times.length - 1] };
}

function main() {
    const [L, R] = material(Math.round(seconds * RATE));
    let best = null;
    for (let run = 0; run < 3; run++) {
        const r = once(L, R);
        if (!best || r.speed > best.speed) best = r;
    }
    const quantumMs = QUANTUM / RATE * 1000;
    console.log(`preview denoiser, 48 kHz stereo Balanced: ${best.speed.toFixed(1)}x real time `
        + `(${seconds} s of audio, best of 3); a quantum of ${quantumMs.toFixed(3)} ms takes ${best.p999Ms.toFixed(3)} ms `
        + `at the 99.9th percentile, ${best.worstMs.toFixed(3)} ms at worst`);
}

if (require.main === module) main();
module.exports = { once, material, EDITION, RATE, QUANTUM };
