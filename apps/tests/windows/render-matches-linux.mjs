// The Windows renderer, run under Wine, must give what the Linux renderer gives on the same file
// with the same options, within 1e-6 on every sample.
//   node render-matches-linux.mjs LINUX_RENDERER WINE_RUN WINDOWS_RENDERER WORK_DIR
// Exit status 77 (skipped) when the Linux renderer has not been built.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [linuxRenderer, wineRun, windowsRenderer, work] = process.argv.slice(2);
const LIMIT = 1e-6;

if (!existsSync(linuxRenderer)) {
    console.log(`skipped: no Linux renderer at ${linuxRenderer} (build the release preset first)`);
    process.exit(77);
}
mkdirSync(work, { recursive: true });

// Bells over a low hum in hiss, reproducible: the processor has noise to track and tones to keep.
function programme(channels, rate, seconds) {
    let seed = 0x9e3779b9;
    const random = () => {
        seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
        return seed / 4294967296 - 0.5;
    };
    const length = Math.round(rate * seconds);
    const data = Array.from({ length: channels }, () => new Float64Array(length));
    for (let i = 0; i < length; ++i) {
        const t = i / rate;
        const bell = Math.exp(-3 * (t % 1.5)) * (0.3 * Math.sin(2 * Math.PI * 523.25 * t)
                                                + 0.12 * Math.sin(2 * Math.PI * 1318.5 * t));
        const hum = 0.02 * Math.sin(2 * Math.PI * 60 * t);
        for (let c = 0; c < channels; ++c)
            data[c][i] = bell * (1 - 0.2 * c) + hum + 0.03 * random();
    }
    return data;
}

function wavBytes(data, rate, bits) {
    const channels = data.length, length = data[0].length, bytes = bits / 8;
    const size = channels * length * bytes;
    const b = Buffer.alloc(44 + size);
    b.write('RIFF', 0); b.writeUInt32LE(36 + size, 4); b.write('WAVE', 8);
    b.write('fmt ', 12); b.writeUInt32LE(16, 16);
    b.writeUInt16LE(bits === 32 ? 3 : 1, 20); b.writeUInt16LE(channels, 22);
    b.writeUInt32LE(rate, 24); b.writeUInt32LE(rate * channels * bytes, 28);
    b.writeUInt16LE(channels * bytes, 32); b.writeUInt16LE(bits, 34);
    b.write('data', 36); b.writeUInt32LE(size, 40);
    let at = 44;
    for (let i = 0; i < length; ++i)
        for (let c = 0; c < channels; ++c, at += bytes) {
            if (bits === 32) b.writeFloatLE(data[c][i], at);
            else b.writeIntLE(Math.max(-8388608, Math.min(8388607, Math.round(data[c][i] * 8388608))), at, 3);
        }
    return b;
}

function readWav(path) {
    const b = readFileSync(path);
    if (b.toString('ascii', 0, 4) !== 'RIFF' || b.toString('ascii', 8, 12) !== 'WAVE')
        throw new Error(`${path}: not a WAV file`);
    let format, channels, rate, bits, data;
    for (let at = 12; at + 8 <= b.length; ) {
        const id = b.toString('ascii', at, at + 4), size = b.readUInt32LE(at + 4);
        if (id === 'fmt ') {
            format = b.readUInt16LE(at + 8);
            channels = b.readUInt16LE(at + 10);
            rate = b.readUInt32LE(at + 12);
            bits = b.readUInt16LE(at + 22);
            if (format === 0xfffe) format = b.readUInt16LE(at + 32);
        } else if (id === 'data') {
            data = b.subarray(at + 8, at + 8 + size);
        }
        at += 8 + size + (size & 1);
    }
    const bytes = bits / 8, length = Math.floor(data.length / (bytes * channels));
    const samples = Array.from({ length: channels }, () => new Float64Array(length));
    for (let i = 0, at = 0; i < length; ++i)
        for (let c = 0; c < channels; ++c, at += bytes)
            samples[c][i] = format === 3 ? data.readFloatLE(at) : data.readIntLE(at, bytes) / 2 ** (bits - 1);
    return { format, channels, rate, bits, samples };
}

function timed(file, args) {
    const start = process.hrtime.bigint();
    execFileSync(file, args, { cwd: work, stdio: ['ignore', 'ignore', 'inherit'], timeout: 240000 });
    return Number(process.hrtime.bigint() - start) / 1e9;
}

const cases = [
    { name: 'stereo-48k-float', channels: 2, rate: 48000, bits: 32, seconds: 10, options: [] },
    { name: 'mono-44k1-24bit', channels: 1, rate: 44100, bits: 24, seconds: 6,
      options: ['--reduction', '30', '--sensitivity', '-3', '--block', '100'] },
];

let failed = false;
for (const c of cases) {
    const input = `${c.name}-in.wav`;
    writeFileSync(join(work, input), wavBytes(programme(c.channels, c.rate, c.seconds), c.rate, c.bits));
    const linuxSeconds = timed(linuxRenderer, [input, `${c.name}-linux.wav`, ...c.options]);
    const windowsSeconds = timed(wineRun, [windowsRenderer, input, `${c.name}-windows.wav`, ...c.options]);

    const a = readWav(join(work, `${c.name}-linux.wav`));
    const w = readWav(join(work, `${c.name}-windows.wav`));
    const same = a.format === w.format && a.channels === w.channels && a.rate === w.rate && a.bits === w.bits
        && a.samples[0].length === w.samples[0].length;
    let worst = 0, energyIn = 0, energyOut = 0;
    const original = readWav(join(work, input));
    for (let ch = 0; same && ch < a.channels; ++ch)
        for (let i = 0; i < a.samples[ch].length; ++i) {
            worst = Math.max(worst, Math.abs(a.samples[ch][i] - w.samples[ch][i]));
            energyIn += original.samples[ch][i] ** 2;
            energyOut += a.samples[ch][i] ** 2;
        }
    const ok = same && worst <= LIMIT && energyOut < energyIn;
    failed ||= !ok;
    console.log(`${ok ? 'ok    ' : 'FAILED'} ${c.name}: largest difference ${worst.toExponential(3)} `
        + `(limit ${LIMIT}), output/input energy ${(energyOut / energyIn).toFixed(4)}, `
        + `Linux ${linuxSeconds.toFixed(2)} s, Windows under Wine ${windowsSeconds.toFixed(2)} s`
        + (same ? '' : ', formats or lengths differ'));
}
process.exit(failed ? 1 : 0);
