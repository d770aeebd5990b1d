// The preview's script frame: the same per-block frame the plug-in runs around its engine
// (settings, input cleaning, the dry signal lined up with the engine's delay, fades across a
// change of delay, MIX, OUTPUT and bypass glides, the output guard, meters, message routing),
// for an audio-worklet processor. The page turns this function into source text and loads it
// into the worklet, so it uses nothing but its own body and the worklet scope.
/* global AudioWorkletProcessor, sampleRate */
/* exported ambrelWorkletBase */
function ambrelWorkletBase() {
    "use strict";

    const DLEN = 131072;            // dry delay line length, a power of two
    const MASK = DLEN - 1;
    const MAX_DELAY = DLEN - 4096;  // largest engine delay accepted
    const LIMIT = 64;               // input samples are clamped to +-LIMIT
    const FADE_S = 0.010;
    const GLIDE_S = 0.02;
    const SNAP = 1e-5;
    const BOUND = 1e9;
    const METER_EVERY = 512;
    const REPORTED_FAULTS = 3;
    const METER_KINDS = 4;
    const NO_OUTPUT = [];

    const tiny = (x) => !(Math.abs(x) >= 1e-20);

    // NaN and |x| < 1e-20 become 0, the rest is clamped to [-LIMIT, LIMIT].
    const clean = (x) => (Math.abs(x) >= 1e-20 ? Math.min(Math.max(x, -LIMIT), LIMIT) : 0);

    // A number clamped to [lo, hi]; anything else (NaN included) gives `otherwise`.
    const num = (v, lo, hi, otherwise) =>
        (typeof v === "number" && !Number.isNaN(v) ? Math.min(Math.max(v, lo), hi) : otherwise);

    const isObject = (d) => typeof d === "object" && d !== null && !Array.isArray(d);

    // In-place radix-2 complex transform of re/im (length a power of two): forward with the
    // negative sine and unscaled, inverse with the positive sine and divided by the length.
    const tables = new Map();
    function fftTables(n) {
        let t = tables.get(n);
        if (t) return t;
        let bits = 0;
        while ((1 << bits) < n) bits++;
        const rev = new Int32Array(n);
        for (let i = 0; i < n; i++) {
            let r = 0;
            for (let b = 0; b < bits; b++) r |= ((i >> b) & 1) << (bits - 1 - b);
            rev[i] = r;
        }
        // The bit-reversal permutation as the list of its swaps.
        const swaps = [];
        for (let i = 0; i < n; i++) if (rev[i] > i) swaps.push(i, rev[i]);
        const cos = new Float64Array(n / 2);
        const sin = new Float64Array(n / 2);
        const w = 2 * Math.PI / n;
        for (let k = 0; k < n / 2; k++) {
            cos[k] = Math.cos(w * k);
            sin[k] = Math.sin(w * k);
        }
        t = { rev, swaps: Int32Array.from(swaps), cos, sin };
        tables.set(n, t);
        return t;
    }

    // One butterfly pass for blocks of `len`.
    function onePass(re, im, n, len, cos, sin, sign) {
        const half = len >> 1;
        const stride = (n / len) | 0;
        for (let k = 0; k < half; k++) {
            const wr = cos[k * stride];
            const wi = sign * sin[k * stride];
            for (let a = k; a < n; a += len) {
                const b = a + half;
                const rb = re[b], ib = im[b];
                const tr = rb * wr - ib * wi;
                const ti = rb * wi + ib * wr;
                const ra = re[a], ia = im[a];
                re[b] = ra - tr;
                im[b] = ia - ti;
                re[a] = ra + tr;
                im[a] = ia + ti;
            }
        }
    }

    // The passes for blocks of `len` and of 2 * len together.
    function twoPasses(re, im, n, len, cos, sin, sign) {
        const half = len >> 1;
        const s1 = (n / len) | 0;
        const s2 = s1 >> 1;
        const span = 2 * len;
        for (let k = 0; k < half; k++) {
            const w1r = cos[k * s1], w1i = sign * sin[k * s1];
            const w2r = cos[k * s2], w2i = sign * sin[k * s2];
            const w3r = cos[(k + half) * s2], w3i = sign * sin[(k + half) * s2];
            for (let i0 = k; i0 < n; i0 += span) {
                const i1 = i0 + half, i2 = i0 + len, i3 = i2 + half;
                let r0 = re[i0], m0 = im[i0], r1 = re[i1], m1 = im[i1];
                let r2 = re[i2], m2 = im[i2], r3 = re[i3], m3 = im[i3];
                let tr = r1 * w1r - m1 * w1i;
                let ti = r1 * w1i + m1 * w1r;
                r1 = r0 - tr; m1 = m0 - ti; r0 = r0 + tr; m0 = m0 + ti;
                tr = r3 * w1r - m3 * w1i;
                ti = r3 * w1i + m3 * w1r;
                r3 = r2 - tr; m3 = m2 - ti; r2 = r2 + tr; m2 = m2 + ti;
                tr = r2 * w2r - m2 * w2i;
                ti = r2 * w2i + m2 * w2r;
                re[i2] = r0 - tr; im[i2] = m0 - ti; re[i0] = r0 + tr; im[i0] = m0 + ti;
                tr = r3 * w3r - m3 * w3i;
                ti = r3 * w3i + m3 * w3r;
                re[i3] = r1 - tr; im[i3] = m1 - ti; re[i1] = r1 + tr; im[i1] = m1 + ti;
            }
        }
    }

    function fft(re, im, inverse) {
        const n = re.length;
        const { swaps, cos, sin } = fftTables(n);
        const sign = inverse ? 1 : -1;
        for (let s = 0; s < swaps.length; s += 2) {
            const i = swaps[s], j = swaps[s + 1];
            let t = re[i]; re[i] = re[j]; re[j] = t;
            t = im[i]; im[i] = im[j]; im[j] = t;
        }
        // The passes go two at a time where they can: each group of four values takes the
        // butterflies of both passes, with the same twiddle factors and the same arithmetic as
        // pass by pass, read and written once instead of twice.
        let len = 2;
        for (; 2 * len <= n; len <<= 2) twoPasses(re, im, n, len, cos, sin, sign);
        if (len <= n) onePass(re, im, n, len, cos, sin, sign);
        if (inverse) {
            const scale = 1 / n;
            for (let i = 0; i < n; i++) {
                re[i] *= scale;
                im[i] *= scale;
            }
        }
    }

    function glide(a, t, k) {
        const v = a + (t - a) * k;
        return Math.abs(t - v) < SNAP ? t : v;
    }

    // Settings are 32-bit floats in the plug-in; the script reads them the same way.
    const f32 = Math.fround;

    const FRAME_SETTINGS = {
        mix: { min: 0, max: 100, def: 100 },
        out: { min: -48, max: 48, def: 0 },
        bypass: { bool: true, def: false },
    };

    // The frame. An engine derives from it, passes its setting declarations to the constructor
    // and overrides start, reset, latencyFor, run and report (and optionally changed and
    // message). start() runs inside this constructor, before the engine's own constructor body.
    class AmbrelProcessor extends AudioWorkletProcessor {
        constructor(declared) {
            super();
            this.fs = sampleRate;
            this.settings = Object.assign({}, FRAME_SETTINGS, declared || {});
            this.p = {};
            for (const name of Object.keys(this.settings)) this.p[name] = this.settings[name].def;
            this.ready = false;
            this.mix = 1;
            this.gain = 1;
            this.byp = 0;
            this.gate = 1;
            this.lat = 0;
            this.wait = 0;
            this.started = false;
            this.dry = [new Float32Array(DLEN), new Float32Array(DLEN)];
            this.dpos = 0;
            this.host = { bpm: 120, hasBpm: false, playing: false, hasPosition: false, ppq: 0 };
            this.n = 0;
            this.L = this.R = this.dryL = this.dryR = this.sideL = this.sideR = null;
            this.hasSide = false;
            this.faults = 0;
            this.peak = { inPk: 0, outPk: 0 };
            this.count = 0;
            // Meter messages, one per kind of engine report (the report object itself is the
            // kind), made once and filled anew: posting clones them. Audio thread only.
            this.meters = [];
            this.busyMs = 0;
            this.spanMs = 0;
            this.load = 0;
            this.overruns = 0;
            this.port.onmessage = (e) => this.receive(e.data);
            this.start();
        }

        // Engine hooks.
        start() {}
        reset() {}
        latencyFor() { return 0; }
        run() {}
        report() { return null; }

        receive(d) {
            if (!isObject(d)) return;
            try {
                if (d.type === "state") this.apply(d.state);
                else if (d.type === "host") this.song(d);
                else if (typeof this.message === "function") this.message(d);
            } catch (e) {
                this.fault(e);
            }
        }

        apply(state) {
            const s = isObject(state) ? state : {};
            for (const name of Object.keys(this.settings)) {
                const decl = this.settings[name];
                const v = s[name];
                if (decl.bool) this.p[name] = v === true;
                else if (decl.options) {
                    if (decl.options.includes(v)) this.p[name] = v;
                } else this.p[name] = num(v, decl.min, decl.max, this.p[name]);
            }
            if (!this.ready) {
                this.mix = this.targetMix();
                this.gain = this.targetGain();
                this.byp = this.targetBypass();
                this.ready = true;
            }
            if (typeof this.changed === "function") this.changed(this.p);
        }

        song(d) {
            const h = this.host;
            if (typeof d.bpm === "number" && d.bpm > 1 && d.bpm < 2000) {
                h.bpm = d.bpm;
                h.hasBpm = true;
            } else if (d.bpm === null) h.hasBpm = false;
            if (typeof d.playing === "boolean") h.playing = d.playing;
            if (Number.isFinite(d.ppq)) {
                h.ppq = d.ppq;
                h.hasPosition = true;
            } else if (d.ppq === null) h.hasPosition = false;
        }

        targetMix() { return f32(this.p.mix) / 100; }
        targetGain() { return Math.pow(10, f32(this.p.out) / 20); }
        targetBypass() { return this.p.bypass ? 1 : 0; }

        wantedDelay() {
            const d = Math.round(this.latencyFor(this.p));
            return Number.isNaN(d) ? 0 : Math.min(Math.max(d, 0), MAX_DELAY);
        }

        chunkArrays(n) {
            this.n = n;
            this.L = new Float32Array(n);
            this.R = new Float32Array(n);
            this.dryL = new Float32Array(n);
            this.dryR = new Float32Array(n);
            this.sideL = new Float32Array(n);
            this.sideR = new Float32Array(n);
        }

        process(inputs, outputs) {
            const out = outputs[0] || NO_OUTPUT;
            const n = out.length > 0 ? out[0].length : 128;
            if (n !== this.n) this.chunkArrays(n);
            const t0 = Date.now();
            try {
                if (this.block(inputs, out, n)) this.fault(new Error("output was not a number"));
            } catch (e) {
                this.passClean(inputs[0], out);
                this.fault(e);
            }
            this.measure(Date.now() - t0, n);
            this.meter(n);
            return true;
        }

        // An input is used whole or not at all: its left channel present and both sides (the
        // right falling back to the left) as long as the quantum. False (and silence) otherwise.
        readInput(into, other, input, n) {
            const l = input && input[0];
            const r = l && (input[1] || l);
            if (!l || l.length !== n || r.length !== n) {
                into.fill(0);
                other.fill(0);
                return false;
            }
            for (let i = 0; i < n; i++) {
                into[i] = clean(l[i]);
                other[i] = clean(r[i]);
            }
            return true;
        }

        // One quantum; true when an output pair had to be silenced.
        block(inputs, out, n) {
            const { L, R } = this;
            this.hasSide = this.readInput(this.sideL, this.sideR, inputs[1], n);
            if (this.readInput(L, R, inputs[0], n)) {
                let pk = this.peak.inPk;
                for (let i = 0; i < n; i++) {
                    const a = Math.abs(L[i]), b = Math.abs(R[i]);
                    if (a > pk) pk = a;
                    if (b > pk) pk = b;
                }
                this.peak.inPk = pk;
            }

            const g0 = this.gate;
            const g1 = this.fade(n);
            this.alignDry(n);

            this.run(L, R, n);

            const k = 1 - Math.exp(-n / (this.fs * GLIDE_S));
            const mix0 = this.mix, gain0 = this.gain, byp0 = this.byp;
            const mix1 = this.mix = glide(mix0, this.targetMix(), k);
            const gain1 = this.gain = glide(gain0, this.targetGain(), k);
            const byp1 = this.byp = glide(byp0, this.targetBypass(), k);

            const left = out[0];
            const right = out.length > 1 ? out[1] : null;
            const faulty = this.write(left, right, n, mix0, mix1, gain0, gain1, byp0, byp1, g0, g1);
            for (let c = 2; c < out.length; c++) out[c].set(right || left);

            const h = this.host;
            if (h.playing && h.hasPosition) h.ppq += n / this.fs * h.bpm / 60;
            return faulty;
        }

        // The output of a quantum, MIX, OUTPUT, bypass and the fade gliding across it; true when
        // a pair had to be silenced. With every start equal to its end each factor is the same at
        // every sample, and the arithmetic gives exactly what it gives gliding.
        write(left, right, n, mix0, mix1, gain0, gain1, byp0, byp1, g0, g1) {
            const { L, R, dryL, dryR } = this;
            let top = this.peak.outPk;
            let faulty = false;
            for (let i = 0; i < n; i++) {
                const u = (i + 1) / n;
                const b = byp0 + (byp1 - byp0) * u;
                const wet = (mix0 + (mix1 - mix0) * u) * (1 - b);
                const gn = gain0 + (gain1 - gain0) * u;
                const g = gn + b * (1 - gn);
                const e = g0 + (g1 - g0) * u;
                const f = e * e * (3 - 2 * e);
                let l = (dryL[i] + wet * (L[i] - dryL[i])) * g * f;
                let r = (dryR[i] + wet * (R[i] - dryR[i])) * g * f;
                if (!(l > -BOUND && l < BOUND && r > -BOUND && r < BOUND)) {
                    l = r = 0;
                    faulty = true;
                }
                if (left) left[i] = l;
                if (right) right[i] = r;
                const m = l < 0 ? -l : l;
                const q = r < 0 ? -r : r;
                if (m > top) top = m;
                if (q > top) top = q;
            }
            this.peak.outPk = top;
            return faulty;
        }

        // The fade decision; returns the gate at the quantum's end.
        fade(n) {
            const want = this.wantedDelay();
            const s = n / (this.fs * FADE_S);
            if (this.wait > 0) this.wait -= n;
            const g0 = this.gate;
            let g1;
            if (want === this.lat && this.wait <= 0) {
                g1 = Math.min(g0 + s, 1);
            } else {
                g1 = Math.max(g0 - s, 0);
                if (want !== this.lat && (g0 === 0 || !this.started)) {
                    this.lat = want;
                    this.wait = this.started ? want : 0;
                    this.reset();
                    this.clearDry();
                    g1 = this.started ? 0 : 1;
                }
            }
            this.gate = g1;
            this.started = true;
            return g1;
        }

        // Writes before reads, so with no delay the dry signal is the input itself.
        alignDry(n) {
            const [lineL, lineR] = this.dry;
            const { L, R, dryL, dryR } = this;
            for (let i = 0; i < n; i++) {
                const w = (this.dpos + i) & MASK;
                lineL[w] = L[i];
                lineR[w] = R[i];
            }
            for (let i = 0; i < n; i++) {
                const r = (this.dpos + i - this.lat) & MASK;
                dryL[i] = lineL[r];
                dryR[i] = lineR[r];
            }
            this.dpos = (this.dpos + n) & MASK;
        }

        clearDry() {
            this.dry[0].fill(0);
            this.dry[1].fill(0);
        }

        // After an exception: every output channel gets the cleaned input.
        passClean(input, out) {
            const ch = input && input[0] ? input : null;
            for (let c = 0; c < out.length; c++) {
                const src = ch ? (c === 0 ? ch[0] : ch[1] || ch[0]) : null;
                const dst = out[c];
                for (let i = 0; i < dst.length; i++) dst[i] = src && i < src.length ? clean(src[i]) : 0;
            }
        }

        fault(e) {
            this.faults += 1;
            try {
                this.reset();
            } catch (ignored) { // eslint-disable-line no-unused-vars
                // the engine is started clean at the next change of delay at the latest
            }
            this.clearDry();
            if (!Number.isFinite(this.mix)) this.mix = 1;
            if (!Number.isFinite(this.gain)) this.gain = 1;
            if (!Number.isFinite(this.byp)) this.byp = 0;
            if (this.faults <= REPORTED_FAULTS) {
                const message = e && typeof e.message === "string" ? e.message : String(e);
                this.port.postMessage({ type: "fault", message });
            }
        }

        measure(elapsed, n) {
            const span = n / this.fs * 1000;
            this.busyMs += elapsed;
            this.spanMs += span;
            if (elapsed >= Math.ceil(span) + 1) this.overruns += 1;
            if (this.spanMs >= 1000) {
                this.load = this.busyMs / this.spanMs;
                this.busyMs = this.spanMs = 0;
            }
        }

        meter(n) {
            this.count += n;
            if (this.count < METER_EVERY) return;
            const extra = this.report();
            const m = this.meterFor(extra);
            m.inPk = this.peak.inPk;
            m.outPk = this.peak.outPk;
            m.latency = this.lat;
            m.load = this.load;
            m.overruns = this.overruns;
            m.span = this.count;
            if (extra) Object.assign(m, extra);
            if (this.ready) this.port.postMessage(m);
            this.peak.inPk = this.peak.outPk = 0;
            this.count = 0;
        }

        // The message for a report: the one made for the same report object before, or a new
        // one (an engine that makes a new report each time gets a new message each time; the
        // oldest of a few is forgotten).
        meterFor(extra) {
            const list = this.meters;
            for (let i = 0; i < list.length; i += 2) if (list[i] === extra) return list[i + 1];
            const m = { type: "meter", inPk: 0, outPk: 0, latency: 0, load: 0, overruns: 0, span: 0 };
            if (extra) Object.assign(m, extra);
            if (list.length >= 2 * METER_KINDS) list.splice(0, 2);
            list.push(extra, m);
            return m;
        }
    }

    return { AmbrelProcessor, tiny, clean, num, DLEN, MAX_DELAY, fft };
}
