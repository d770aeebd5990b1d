// The browser preview: opened outside the plug-in, the page makes its own sound through the
// script twin of the processor running in an audio worklet, with a monitor level and a choice
// of sounds (generated ones, an audio file, the live input). Inside the plug-in the same call
// gives a preview object that forwards to the host bridge and makes no sound.
(function () {
    "use strict";

    const Ambrel = (window.Ambrel = window.Ambrel || {});
    const MONITOR_TAU = 0.02;
    const START_AHEAD = 0.05;
    const MUTED_DB = -60;

    // Equal energy per octave: white noise through a refined pink filter, each channel scaled
    // to -18 dB RMS.
    function pinkNoise(ctx) {
        const rate = ctx.sampleRate;
        const n = Math.round(8 * rate);
        const buffer = ctx.createBuffer(2, n, rate);
        const target = Math.pow(10, -18 / 20);
        for (let c = 0; c < 2; c++) {
            const x = new Float64Array(n);
            let b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
            let sum = 0;
            for (let i = 0; i < n; i++) {
                const w = Math.random() * 2 - 1;
                b0 = 0.99886 * b0 + 0.0555179 * w;
                b1 = 0.99332 * b1 + 0.0750759 * w;
                b2 = 0.969 * b2 + 0.153852 * w;
                b3 = 0.8665 * b3 + 0.3104856 * w;
                b4 = 0.55 * b4 + 0.5329522 * w;
                b5 = -0.7616 * b5 - 0.016898 * w;
                x[i] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + 0.5362 * w;
                b6 = 0.115926 * w;
                sum += x[i] * x[i];
            }
            const gain = sum > 0 ? target / Math.sqrt(sum / n) : 0;
            const out = buffer.getChannelData(c);
            for (let i = 0; i < n; i++) out[i] = x[i] * gain;
        }
        return buffer;
    }

    // Two bars of 4/4 at 104 beats per minute from a seeded generator: the same samples on
    // every page load at a given rate.
    function drumLoop(ctx) {
        const rate = ctx.sampleRate;
        const beat = 60 / 104;
        const n = Math.round(8 * beat * rate);
        const L = new Float64Array(n);
        const R = new Float64Array(n);
        let seed = 7;
        const rnd = () => {
            seed = (seed * 1103515245 + 12345) & 0x7fffffff;
            return seed / 1073741823 - 1;
        };
        const event = (at, dur, pan, f) => {
            const start = Math.round(at * rate);
            const len = Math.round(dur * rate);
            const gl = Math.min(1, 1 - pan);
            const gr = Math.min(1, 1 + pan);
            for (let i = 0; i < len && start + i < n; i++) {
                const v = f(i / rate);
                L[start + i] += v * gl;
                R[start + i] += v * gr;
            }
        };
        const kick = (t) => {
            let v = Math.sin(2 * Math.PI * (45 * t + 3.6 * (1 - Math.exp(-t / 0.03)))) * Math.exp(-t / 0.2) * 0.95;
            if (t < 0.004) v += 0.3 * rnd();
            return v;
        };
        const snare = (level) => (t) =>
            level * (0.5 * rnd() * Math.exp(-t / 0.085) + 0.4 * Math.sin(2 * Math.PI * 190 * t) * Math.exp(-t / 0.05));
        let lastHat = 0;
        const hat = (amp) => (t) => {
            const w = rnd();
            const v = (w - lastHat) * amp * Math.exp(-t / 0.028);
            lastHat = w;
            return v;
        };
        const bassLength = 2 * beat - 0.02;
        const bass = (f) => (t) =>
            (Math.sin(2 * Math.PI * f * t) + 0.3 * Math.sin(4 * Math.PI * f * t) + 0.12 * Math.sin(6 * Math.PI * f * t))
            * 0.3 * Math.min(1, t / 0.006) * (0.45 + 0.55 * Math.exp(-t / 0.25)) * Math.min(1, (bassLength - t) / 0.02);

        for (const b of [0, 1.5, 2, 4, 5.5, 6, 6.75]) event(b * beat, 0.6, 0, kick);
        for (const b of [1, 3, 5, 7]) event(b * beat, 0.4, 0.1, snare(1));
        event(7.5 * beat, 0.3, -0.1, snare(0.5));
        for (let b = 0; b < 16; b++) {
            const odd = b % 2 === 1;
            event(b * beat / 2, 0.15, odd ? 0.35 : -0.35, hat(odd ? 0.2 : 0.11));
        }
        [55, 55, 65.41, 49].forEach((f, i) => event(2 * i * beat, bassLength, 0, bass(f)));

        let top = 0;
        for (let i = 0; i < n; i++) top = Math.max(top, Math.abs(L[i]), Math.abs(R[i]));
        const gain = top > 0 ? 0.7 / top : 0;
        const buffer = ctx.createBuffer(2, n, rate);
        const outL = buffer.getChannelData(0);
        const outR = buffer.getChannelData(1);
        for (let i = 0; i < n; i++) {
            outL[i] = L[i] * gain;
            outR[i] = R[i] * gain;
        }
        return buffer;
    }

    Ambrel.sounds = { pinkNoise, drumLoop };

    const ascii = (v, at, text) => at + text.length <= v.byteLength
        && Array.prototype.every.call(text, (c, i) => v.getUint8(at + i) === c.charCodeAt(0));

    function chunkRate(v, first, little, id, rateAt) {
        for (let at = first; at + 8 <= v.byteLength;) {
            const size = v.getUint32(at + 4, little);
            if (ascii(v, at, id)) return at + 8 + rateAt;
            at += 8 + size + (size & 1);
        }
        return -1;
    }

    // AIFF's rate, an 80-bit extended float.
    function extended(v, at) {
        const exponent = (v.getUint16(at) & 0x7fff) - 16383;
        return v.getUint32(at + 2) * Math.pow(2, exponent - 31) + v.getUint32(at + 6) * Math.pow(2, exponent - 63);
    }

    const MP3_RATES = [44100, 48000, 32000];

    function mp3Rate(v) {
        let at = 0;
        if (ascii(v, 0, "ID3") && v.byteLength > 10) {
            at = 10 + ((v.getUint8(6) & 127) << 21 | (v.getUint8(7) & 127) << 14 | (v.getUint8(8) & 127) << 7 | (v.getUint8(9) & 127));
        }
        for (const end = Math.min(v.byteLength - 3, at + 4096); at < end; at++) {
            if (v.getUint8(at) !== 0xff || (v.getUint8(at + 1) & 0xe0) !== 0xe0) continue;
            const version = (v.getUint8(at + 1) >> 3) & 3;
            const index = (v.getUint8(at + 2) >> 2) & 3;
            if (version === 1 || index === 3) continue;
            return MP3_RATES[index] / (version === 3 ? 1 : version === 2 ? 2 : 4);
        }
        return 0;
    }

    // The sample rate an audio file's header states (WAV, AIFF, FLAC, Ogg Vorbis or Opus, MP3),
    // or 0 when it cannot be told. Decoding resamples a file to the context's rate, so what the
    // file itself holds is read here.
    function fileRate(bytes) {
        const v = new DataView(bytes);
        const read = (at, little) => (at >= 0 && at + 4 <= v.byteLength ? v.getUint32(at, little) : 0);
        try {
            if ((ascii(v, 0, "RIFF") || ascii(v, 0, "RF64")) && ascii(v, 8, "WAVE")) return read(chunkRate(v, 12, true, "fmt ", 4), true);
            if (ascii(v, 0, "FORM") && (ascii(v, 8, "AIFF") || ascii(v, 8, "AIFC"))) {
                const at = chunkRate(v, 12, false, "COMM", 8);
                return at >= 0 && at + 10 <= v.byteLength ? Math.round(extended(v, at)) : 0;
            }
            if (ascii(v, 0, "fLaC")) return v.byteLength >= 21 ? (v.getUint8(18) << 12 | v.getUint8(19) << 4 | v.getUint8(20) >> 4) : 0;
            if (ascii(v, 0, "OggS") && v.byteLength > 27) {
                const packet = 27 + v.getUint8(26);
                if (ascii(v, packet, "\u0001vorbis")) return read(packet + 12, true);
                if (ascii(v, packet, "OpusHead")) return 48000;
                return 0;
            }
            return mp3Rate(v);
        } catch (ignored) { // eslint-disable-line no-unused-vars
            return 0;
        }
    }

    Ambrel.fileRate = fileRate;

    const kHz = (rate) => (rate / 1000).toFixed(1) + " kHz";

    // What the status line says a sound plays at: its own rate, and the context's when a file
    // of another rate is resampled to it.
    function rateText(rate, ctxRate) {
        return kHz(rate || ctxRate) + (rate && rate !== ctxRate ? ", played at " + kHz(ctxRate) : "");
    }
    Ambrel.rateText = rateText;

    const monitorGain = (db) => (!(db > MUTED_DB) ? 0 : Math.pow(10, db / 20));

    function rateAsked() {
        const v = Number(new URLSearchParams(window.location.search).get("rate"));
        return v >= 8000 && v <= 192000 ? v : null;
    }

    // Inside the plug-in: the host makes the sound; settings go to the face, engine messages to
    // the bridge, and engine data comes back through feed.
    function hostedPreview(o) {
        const h = {
            host: true,
            ctx: { sampleRate: 48000, currentTime: 0, state: "running" },
            node: {},
            mon: null,
            src: null,
            playing: false,
            buffers: {},
            onState: null,
            post(msg) {
                if (typeof msg !== "object" || msg === null) return;
                if (msg.type === "state") {
                    if (typeof h.onState === "function") h.onState(msg.state);
                } else window.QiroHost.msg(msg);
            },
            feed(d) {
                if (typeof o.onMessage === "function") o.onMessage(d);
            },
            ensure: async () => {},
            start: async () => {},
            stop: () => {},
            loadFile: async () => {},
        };
        Promise.resolve().then(() => {
            if (typeof o.onReady === "function") o.onReady(h);
        });
        return h;
    }

    function browserPreview(o) {
        const els = o.els || {};
        const setStatus = (text) => {
            if (els.status) els.status.textContent = text;
        };
        const setButton = (on) => {
            if (!els.play) return;
            els.play.textContent = on ? "Stop" : "Play";
            els.play.classList.toggle("on", on);
        };
        const a = {
            ctx: null, node: null, mon: null, sideIn: null, src: null, sideSrc: null, stream: null,
            file: null, fileName: "", playing: false, buffers: {},
        };
        let making = null;
        let generation = 0;

        a.ensure = function () {
            if (a.ctx) return Promise.resolve();
            if (!making) making = makeGraph().finally(() => {
                making = null;
            });
            return making;
        };

        async function makeGraph() {
            const rate = rateAsked();
            const options = { latencyHint: "interactive" };
            if (rate) options.sampleRate = rate;
            const ctx = new AudioContext(options);
            try {
                await ctx.audioWorklet.addModule("data:application/javascript;charset=utf-8," + encodeURIComponent(o.code));
                const inputs = o.inputs === 2 ? 2 : 1;
                const node = new AudioWorkletNode(ctx, o.name, {
                    numberOfInputs: inputs, numberOfOutputs: 1, outputChannelCount: [2],
                    channelCount: 2, channelCountMode: "explicit",
                });
                if (inputs === 2) {
                    a.sideIn = ctx.createGain();
                    a.sideIn.connect(node, 0, 1);
                }
                const mon = ctx.createGain();
                mon.gain.value = monitorGain(els.monitor ? Number(els.monitor.value) : 0);
                node.connect(mon).connect(ctx.destination);
                node.port.onmessage = (e) => {
                    if (typeof o.onMessage === "function") o.onMessage(e.data);
                };
                a.ctx = ctx;
                a.node = node;
                a.mon = mon;
            } catch (e) {
                a.sideIn = null;
                ctx.close().catch(() => {});
                throw e;
            }
            if (typeof o.onReady === "function") o.onReady(a);
        }

        a.post = function (msg, transfer) {
            if (a.node) a.node.port.postMessage(msg, transfer || []);
        };

        function sourceLabel(kind) {
            if (o.custom && kind in o.custom) {
                const opt = els.source && els.source.selectedOptions && els.source.selectedOptions[0];
                return opt ? opt.textContent : kind;
            }
            if (kind === "file") return a.fileName;
            return kind === "pink" ? "Pink noise" : "Drum loop";
        }

        function cached(kind, make) {
            if (!a.buffers[kind]) a.buffers[kind] = make();
            return a.buffers[kind];
        }

        function loop(buffer, to, when) {
            const s = a.ctx.createBufferSource();
            s.buffer = buffer;
            s.loop = true;
            s.connect(to);
            s.start(when);
            return s;
        }

        async function openInput() {
            if (els.monitor) els.monitor.value = String(MUTED_DB);
            // Set as a value, not scheduled: silent from this moment, whatever the audio
            // thread is doing.
            a.mon.gain.cancelScheduledValues(a.ctx.currentTime);
            a.mon.gain.value = 0;
            const stream = await navigator.mediaDevices.getUserMedia({
                audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
            });
            return stream;
        }

        a.start = async function () {
            const mine = ++generation;
            try {
                await a.ensure();
                await a.ctx.resume();
                if (mine !== generation) return;
                a.stop();
                const kind = els.source ? els.source.value : "drums";
                let label;
                if (kind === "input") {
                    const stream = await openInput();
                    if (mine !== generation) {
                        stream.getTracks().forEach((t) => t.stop());
                        return;
                    }
                    a.stream = stream;
                    a.src = a.ctx.createMediaStreamSource(stream);
                    label = "Live input \u00b7 monitor muted";
                } else if (kind === "file" && !a.file) {
                    if (els.file) els.file.click();
                    return;
                } else {
                    const when = a.ctx.currentTime + START_AHEAD;
                    let main, side = null;
                    if (o.custom && kind in o.custom) {
                        const made = cached(kind, () => o.custom[kind](a.ctx));
                        main = made.main;
                        side = made.side || null;
                    } else if (kind === "file") main = a.file;
                    else if (kind === "pink") main = cached("pink", () => pinkNoise(a.ctx));
                    else main = cached("drums", () => drumLoop(a.ctx));
                    a.src = loop(main, a.node, when);
                    if (side && a.sideIn) a.sideSrc = loop(side, a.sideIn, when);
                    label = sourceLabel(kind);
                }
                if (kind === "input") a.src.connect(a.node);
                if (typeof o.tap === "function") o.tap(a);
                a.playing = true;
                a.post({ type: "host", playing: true, ppq: 0 });
                setButton(true);
                setStatus(label + " \u00b7 " + rateText(kind === "file" ? a.fileRate : 0, a.ctx.sampleRate));
            } catch (e) {
                a.stop();
                setStatus("Audio could not start: " + (e && e.message ? e.message : String(e)));
            }
        };

        a.stop = function () {
            for (const key of ["src", "sideSrc"]) {
                const s = a[key];
                if (!s) continue;
                try {
                    s.disconnect();
                } catch (ignored) { // eslint-disable-line no-unused-vars
                    // already disconnected
                }
                try {
                    if (typeof s.stop === "function") s.stop();
                } catch (ignored) { // eslint-disable-line no-unused-vars
                    // a source that has already stopped
                }
                a[key] = null;
            }
            if (a.stream) {
                a.stream.getTracks().forEach((t) => t.stop());
                a.stream = null;
            }
            a.playing = false;
            a.post({ type: "host", playing: false });
            setButton(false);
        };

        a.loadFile = async function (file) {
            try {
                await a.ensure();
            } catch (e) {
                setStatus("Audio could not start: " + (e && e.message ? e.message : String(e)));
                return;
            }
            setStatus("Reading " + file.name + "\u2026");
            let decoded, rate;
            try {
                const bytes = await file.arrayBuffer();
                rate = fileRate(bytes);
                decoded = await a.ctx.decodeAudioData(bytes);
            } catch (ignored) { // eslint-disable-line no-unused-vars
                setStatus("That file could not be read as audio");
                return;
            }
            a.file = decoded;
            a.fileName = file.name;
            a.fileRate = rate;
            if (els.source) els.source.value = "file";
            await a.start();
        };

        if (els.play) els.play.addEventListener("click", () => {
            if (a.playing) {
                generation++;
                a.stop();
                setStatus("Audio idle");
            } else a.start();
        });
        if (els.source) els.source.addEventListener("change", () => {
            if (els.source.value === "file") {
                if (els.file) els.file.click();
            } else if (a.playing) a.start();
        });
        if (els.file) els.file.addEventListener("change", () => {
            const file = els.file.files && els.file.files[0];
            if (file) a.loadFile(file);
            els.file.value = "";
        });
        if (els.monitor) els.monitor.addEventListener("input", () => {
            if (!a.mon) return;
            a.mon.gain.setTargetAtTime(monitorGain(Number(els.monitor.value)), a.ctx.currentTime, MONITOR_TAU);
        });

        return a;
    }

    Ambrel.preview = function (o) {
        const host = window.QiroHost;
        if (host && host.active) return hostedPreview(o);
        return browserPreview(o);
    };
})();
