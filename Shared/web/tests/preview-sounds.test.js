// The preview's generated sounds and its hosted form, under Node with a stand-in for the few
// browser objects they touch.
const test = require("node:test");
const assert = require("node:assert");
const { source } = require("./support/worklet-scope.js");
const { fakeContext, digest, rmsDb, DRUM_DIGESTS } = require("./support/sounds.js");

// Runs ambrel-audio.js against a window of our own; returns that window.
function loadAudio(win = {}) {
    new Function("window", "URLSearchParams", source("Shared/web/ambrel-audio.js"))(win, URLSearchParams);
    return win;
}

const { sounds } = loadAudio().Ambrel;

test("two pink-noise buffers differ, and both measure -18 dB RMS on each channel", () => {
    const a = sounds.pinkNoise(fakeContext(48000));
    const b = sounds.pinkNoise(fakeContext(48000));
    assert.strictEqual(a.length, 8 * 48000);
    assert.strictEqual(a.numberOfChannels, 2);
    for (const buf of [a, b])
        for (let c = 0; c < 2; c++) assert.ok(Math.abs(rmsDb(buf.getChannelData(c)) + 18) < 1e-4);
    assert.notStrictEqual(digest(a), digest(b));
    assert.notDeepStrictEqual(a.getChannelData(0).subarray(0, 64), a.getChannelData(1).subarray(0, 64));
});

test("pink noise has equal energy per octave", () => {
    // Mean power of 64 DFT bins spread over each of two octaves, on both channels: the two
    // octaves carry the same power, to within what 256 random bins allow.
    const buf = sounds.pinkNoise(fakeContext(48000));
    const N = 16384;
    const octave = (lo) => {
        let p = 0;
        for (let c = 0; c < 2; c++) {
            const x = buf.getChannelData(c).subarray(0, N);
            for (let j = 0; j < 64; j++) {
                const k = lo + j * (lo / 64);
                let re = 0, im = 0;
                for (let i = 0; i < N; i++) {
                    const w = 2 * Math.PI * k * i / N;
                    re += x[i] * Math.cos(w);
                    im -= x[i] * Math.sin(w);
                }
                p += re * re + im * im;
            }
        }
        return 10 * Math.log10(p * lo);  // a bin's power times the octave's width in bins
    };
    const low = octave(64);     // about 190 to 375 Hz
    const high = octave(1024);  // about 3 to 6 kHz
    // White noise would put the higher octave 12 dB above the lower one.
    assert.ok(Math.abs(low - high) < 2.5, `octaves differ by ${(low - high).toFixed(2)} dB`);
});

test("the drum loop is the same two bars at 104 bpm every time, peaking at 0.7", () => {
    for (const [rate, want] of Object.entries(DRUM_DIGESTS)) {
        const buf = sounds.drumLoop(fakeContext(Number(rate)));
        assert.strictEqual(buf.length, Math.round(8 * 60 / 104 * rate));
        assert.strictEqual(digest(buf), want, `drum loop at ${rate} Hz`);
        let top = 0;
        for (let c = 0; c < 2; c++) for (const v of buf.getChannelData(c)) top = Math.max(top, Math.abs(v));
        assert.strictEqual(top, Math.fround(0.7));
    }
    assert.strictEqual(digest(sounds.drumLoop(fakeContext(48000))), DRUM_DIGESTS[48000]);
});

test("the drum loop's first kick starts at sample 0 and the first snare on beat 2", () => {
    const rate = 48000;
    const buf = sounds.drumLoop(fakeContext(rate));
    const L = buf.getChannelData(0);
    assert.ok(Math.abs(L[0]) + Math.abs(L[1]) + Math.abs(L[2]) > 0);
    // The snare is panned right: from its first sample on the right channel leads the left.
    const beat = Math.round(60 / 104 * rate);
    const R = buf.getChannelData(1);
    let lead = 0;
    for (let i = beat; i < beat + 200; i++) lead += Math.abs(R[i]) - Math.abs(L[i]);
    assert.ok(lead > 0);
});

test("inside the plug-in the preview makes no sound and forwards to the host bridge", async () => {
    const sentToHost = [];
    const win = loadAudio({
        QiroHost: { active: true, msg: (m) => sentToHost.push(m) },
        // Touching either would make sound: neither may be used.
        get AudioContext() { throw new Error("an audio context was made"); },
    });
    const fed = [];
    let ready = 0;
    const h = win.Ambrel.preview({
        code: "", name: "ambrel-denoise", els: {}, onMessage: (d) => fed.push(d),
        onReady: (p) => {
            ready++;
            assert.strictEqual(p, h);
        },
    });
    assert.strictEqual(ready, 0, "onReady comes just after preview returns, not inside it");
    await Promise.resolve();
    assert.strictEqual(ready, 1);
    assert.strictEqual(h.host, true);
    assert.deepStrictEqual(h.ctx, { sampleRate: 48000, currentTime: 0, state: "running" });
    assert.deepStrictEqual([h.mon, h.src, h.playing], [null, null, false]);
    assert.deepStrictEqual(h.buffers, {});

    const states = [];
    h.onState = (s) => states.push(s);
    h.post({ type: "state", state: { reduction: 20 } });
    h.post({ type: "profile", clear: true });
    h.post("not an object");
    assert.deepStrictEqual(states, [{ reduction: 20 }]);
    assert.deepStrictEqual(sentToHost, [{ type: "profile", clear: true }]);

    h.feed({ type: "meter", reduction: 3 });
    assert.deepStrictEqual(fed, [{ type: "meter", reduction: 3 }]);
    await h.ensure();
    await h.start();
    h.stop();
    await h.loadFile({});
    assert.strictEqual(h.playing, false);
    assert.strictEqual(ready, 1);
});

// A file's header as bytes: strings as ASCII, numbers as [value, bytes, little-endian].
function header(...parts) {
    const bytes = [];
    for (const p of parts) {
        if (typeof p === "string") for (const c of p) bytes.push(c.charCodeAt(0));
        else {
            const [value, size, little] = p;
            const be = [];
            for (let i = size - 1; i >= 0; i--) be.push(Math.floor(value / 2 ** (8 * i)) & 255);
            bytes.push(...(little ? be.reverse() : be));
        }
    }
    return new Uint8Array(bytes).buffer;
}

test("the status line names a file's own rate, read from its header", () => {
    const { fileRate, rateText } = loadAudio().Ambrel;
    const aiff48k = [0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0];   // 48000 as an 80-bit float
    const flac = (rate) => header("fLaC", [0, 4], [4096, 2], [4096, 2], [0, 3], [0, 3], [rate * 16 + 2, 3], [0, 5]);
    const cases = [
        { what: "WAV at 48 kHz after a list chunk", bytes: header("RIFF", [100, 4, true], "WAVE", "LIST", [3, 4, true], "abc\0",
            "fmt ", [16, 4, true], [3, 2, true], [2, 2, true], [48000, 4, true]), rate: 48000 },
        { what: "WAV at 96 kHz", bytes: header("RIFF", [36, 4, true], "WAVE", "fmt ", [16, 4, true], [1, 2, true], [2, 2, true],
            [96000, 4, true]), rate: 96000 },
        { what: "AIFF at 48 kHz", bytes: header("FORM", [60, 4], "AIFF", "COMM", [18, 4], [2, 2], [1000, 4], [16, 2],
            ...aiff48k.map((b) => [b, 1])), rate: 48000 },
        { what: "FLAC at 44.1 kHz", bytes: flac(44100), rate: 44100 },
        { what: "FLAC at 192 kHz", bytes: flac(192000), rate: 192000 },
        { what: "Ogg Vorbis at 22.05 kHz", bytes: header("OggS", [0, 22], [1, 1], [30, 1], "\u0001vorbis", [0, 4], [2, 1],
            [22050, 4, true]), rate: 22050 },
        { what: "Ogg Opus", bytes: header("OggS", [0, 22], [1, 1], [19, 1], "OpusHead", [1, 1], [2, 1], [0, 2], [44100, 4, true]),
            rate: 48000 },
        { what: "MP3 at 48 kHz behind a tag", bytes: header("ID3", [4, 1], [0, 1], [0, 1], [0, 4], [0xfffb, 2], [0x94, 1], [0, 1]),
            rate: 48000 },
        { what: "MPEG-2 layer III at 22.05 kHz", bytes: header([0xfff3, 2], [0x90, 1], [0, 1]), rate: 22050 },
        { what: "a WAV cut short", bytes: header("RIFF", [36, 4, true], "WAVE", "fmt ", [16, 4, true], [1, 2]), rate: 0 },
        { what: "text", bytes: header("this is not audio at all"), rate: 0 },
        { what: "nothing", bytes: new ArrayBuffer(0), rate: 0 },
    ];
    for (const c of cases) assert.strictEqual(fileRate(c.bytes), c.rate, c.what);

    assert.strictEqual(rateText(48000, 48000), "48.0 kHz");
    assert.strictEqual(rateText(48000, 44100), "48.0 kHz, played at 44.1 kHz");
    assert.strictEqual(rateText(0, 44100), "44.1 kHz", "a rate the header did not tell is the context's");
});
