// The denoiser's script twin for the browser preview: the plug-in's noise reducer (windows a
// quarter apart, both channels in one transform, minimum-statistics noise tracking, the
// decision-directed gain rule, LEARN, LISTEN and the screen bands) on the preview's frame. It
// follows the plug-in's engine step for step and in the same order of arithmetic, so that the
// two agree to float precision. Each function is turned into source text by the page and loaded
// into the audio worklet, so each uses nothing but its own body, its parameters and the worklet
// scope.
/* global registerProcessor */
/* exported ambrelDenoiseMath, ambrelDenoiseWorklet */

// The maths the page and the worklet share.
function ambrelDenoiseMath() {
    "use strict";

    const MODES = ["learn", "adaptive"];
    const QUALITY = { fast: 1024, balanced: 2048, fine: 4096 };
    const PROFN = 2049;
    const BANDS = 96;
    const PROFILE_FS_MIN = 8000;
    const PROFILE_FS_MAX = 768000;
    const LEVEL_MIN = -200;
    const LEVEL_MAX = 60;
    const VALUE_LIMIT = 1e6;

    // Windows keep their length in time at high sample rates.
    const rateMul = (fs) => (fs > 140000 ? 4 : fs > 70000 ? 2 : 1);
    const sizeFor = (quality, fs) => (QUALITY[quality] || QUALITY.balanced) * rateMul(fs);

    // Centre of screen band b: 96 bands log-spaced from 20 Hz to 20 kHz.
    const bandHz = (b) => 20 * Math.pow(1000, b / 95);

    // The level offset that makes a full-scale sine in both channels read 0 dB at its bin.
    const refDb = (n) => 10 * Math.log10(2 * n / (Math.PI * Math.PI));

    // The share of the reduction applied at log-frequency position x (0 at 20 Hz, 1 at 20 kHz)
    // for a tilt t from -1 to 1: a positive tilt spares the highs, a negative one the lows.
    const keepAt = (t, x) => (t >= 0 ? 1 - t * x : 1 + t * (1 - x));

    // dB of reduction at position x for the settings reduction (dB) and tilt (%).
    const depthAt = (reduction, tilt, x) => reduction * keepAt(tilt / 100, x);

    const clampOrLow = (v, lo, hi) => (v >= lo ? Math.min(v, hi) : lo);

    // Seconds of the decision-directed smoothing: 0.4 s at full smoothing, by the square.
    function smoothTau(smoothing) {
        const s = clampOrLow(smoothing, 0, 100) / 100;
        return 0.4 * s * s;
    }

    const roundHalfAway = (x) => (x < 0 ? -Math.round(-x) : Math.round(x));
    const roundLevel = (v) => Math.fround(roundHalfAway(Math.min(Math.max(v, LEVEL_MIN), LEVEL_MAX) * 100) / 100);

    // The level of a power on the engine's scale, rounded to 0.01 dB and clamped.
    function levelOfPower(power) {
        const rounded = roundHalfAway(10 * Math.log10(power + 1e-20) * 100) / 100;
        if (!(rounded >= LEVEL_MIN)) return LEVEL_MIN;
        return Math.fround(Math.min(rounded, LEVEL_MAX));
    }

    // A profile message's sample rate and levels when they pass, the levels clamped and rounded
    // to 0.01 dB; null otherwise.
    function checkProfile(d) {
        if (typeof d !== "object" || d === null) return null;
        const fs = d.fs;
        const list = d.db;
        if (typeof fs !== "number" || !(fs >= PROFILE_FS_MIN && fs <= PROFILE_FS_MAX)) return null;
        if (!Array.isArray(list) || list.length !== PROFN) return null;
        const db = new Float32Array(PROFN);
        for (let i = 0; i < PROFN; i++) {
            const v = list[i];
            if (typeof v !== "number" || !(v > -VALUE_LIMIT && v < VALUE_LIMIT)) return null;
            db[i] = roundLevel(v);
        }
        return { fs, db };
    }

    // The message that hands a profile to the engine.
    const packProfile = (fs, db) => ({ type: "profile", fs, db: Array.from(db) });

    // A profile's level at a frequency, read between its points (point i at i * fs / 4096 Hz).
    function profileAt(db, fs, hz) {
        const x = Math.min(Math.max(hz / (fs / 2 / (PROFN - 1)), 0), PROFN - 1);
        const k = x >= PROFN - 1 ? PROFN - 2 : Math.floor(x);
        const t = x - k;
        return db[k] * (1 - t) + db[k + 1] * t;
    }

    // nDst points from src at `step` source points per destination point: up to 1 a linear
    // read, above it the mean of ceil(step) evenly spaced reads across the step.
    function resample(src, nSrc, dst, nDst, step) {
        if (nSrc < 2 || nDst <= 0) {
            for (let i = 0; i < nDst; i++) dst[i] = nSrc === 1 ? src[0] : 0;
            return;
        }
        if (!(step >= 0)) step = 0;
        step = Math.min(step, nSrc);
        const m = step > 1 ? Math.ceil(step) : 1;
        const last = nSrc - 1;
        for (let i = 0; i < nDst; i++) {
            let sum = 0;
            for (let j = 0; j < m; j++) {
                const offset = m === 1 ? 0 : ((j + 0.5) / m - 0.5) * step;
                let x = i * step + offset;
                x = x >= 0 ? Math.min(x, last) : 0;
                const k = x >= last ? nSrc - 2 : Math.floor(x);
                const t = x - k;
                sum += src[k] * (1 - t) + src[k + 1] * t;
            }
            dst[i] = sum / m;
        }
    }

    // The twin's state from engine values by setting id, as the plug-in holds them: a choice as
    // its index, the switch as 0 or 1.
    function stateOf(values) {
        const state = Object.assign({}, values);
        if ("mode" in values) state.mode = MODES[values.mode];
        if ("quality" in values) state.quality = Object.keys(QUALITY)[values.quality];
        if ("bypass" in values) state.bypass = !!values.bypass;
        return state;
    }

    return {
        MODES, QUALITY, PROFN, BANDS, rateMul, sizeFor, bandHz, refDb, keepAt, depthAt, smoothTau,
        checkProfile, packProfile, profileAt, resample, levelOfPower, roundLevel, stateOf,
    };
}

// The denoiser processor on the frame B with the maths M, registered as "ambrel-denoise".
function ambrelDenoiseWorklet(B, M) {
    "use strict";

    const { PROFN, BANDS } = M;
    const SUBS = 6;
    const TRACK_SMOOTH_S = 0.12;
    const PEAK_PASSES = 4;
    const REACH = 48;
    const LN2 = Math.LN2;
    const XI_MIN = 0.001;
    const FAST = 0.15;
    const FAST_FROM = 4;
    const ATTACK_S = 0.003;
    const RATIO_CAP = 1e9;
    const PRIOR_CAP = 1e6;
    const GUARD = 1e-30;
    const WIDTH_CAP = 64;
    const SEG0 = 4;
    const SEG_MAX = 32;
    const LEARN_OUT = 4;
    const LEARN_MIN_S = 0.5;
    const LEAST_HEARD = 4;
    const OUT_OF_RANGE = -1;
    const INTERPOLATED = -2;
    const WARM_WINDOWS = 60;
    const f32 = Math.fround;

    const inverseCounts = (most) => {
        const a = new Float64Array(most + 1);
        for (let i = 1; i <= most; i++) a[i] = 1 / i;
        return a;
    };
    const INV_BOX = inverseCounts(2 * WIDTH_CAP + 1);
    const INV_PEAK = inverseCounts(2 * 48 + 1);

    const QUALITIES = ["fast", "balanced", "fine"];
    const BASES = [1024, 2048, 4096];
    const qualityIndex = (q) => Math.max(0, QUALITIES.indexOf(q));

    // ---- natural logarithm, as the plug-in's tracker takes it (branch-free series in the
    // mantissa), so that both land on the same values
    const LN2_HI = 6.93147180369123816490e-01;
    const LN2_LO = 1.90821492927058770002e-10;
    const bitsF = new Float64Array(1);
    const bitsU = new Uint32Array(bitsF.buffer);
    const LO = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1 ? 0 : 1;
    const HI = 1 - LO;
    function logOne(x) {
        bitsF[0] = x;
        const hi = bitsU[HI];
        const lo = bitsU[LO];
        const mantHi = hi & 0xFFFFF;
        const high = mantHi > 0x6A09E || (mantHi === 0x6A09E && lo >>> 0 > 0x667F3BCC) ? 1 : 0;
        const e = ((hi >>> 20) & 0x7FF) + high - 1023;
        bitsU[HI] = mantHi | ((0x3FF - high) << 20);
        bitsU[LO] = lo;
        const m = bitsF[0];
        const s = (m - 1) / (m + 1);
        const z = s * s;
        let p = 1 / 21;
        p = p * z + 1 / 19;
        p = p * z + 1 / 17;
        p = p * z + 1 / 15;
        p = p * z + 1 / 13;
        p = p * z + 1 / 11;
        p = p * z + 1 / 9;
        p = p * z + 1 / 7;
        p = p * z + 1 / 5;
        p = p * z + 1 / 3;
        const f = m - 1;
        const lnM = f - s * f + 2 * s * z * p;
        return e * LN2_HI + (e * LN2_LO + lnM);
    }

    // cs[0] = 0, cs[k + 1] = cs[k] + v[k] for k = 0..last, summed in four stretches joined
    // afterwards, as the plug-in sums them.
    function prefixSums(cs, v, last) {
        const n = last + 1;
        cs[0] = 0;
        const q = Math.floor(n / 4);
        if (q < 8) {
            for (let k = 0; k < n; k++) cs[k + 1] = cs[k] + v[k];
            return;
        }
        let a = 0, b = 0, c = 0, d = 0;
        for (let i = 0; i < q; i++) {
            a += v[i];
            b += v[q + i];
            c += v[2 * q + i];
            d += v[3 * q + i];
            cs[i + 1] = a;
            cs[q + i + 1] = b;
            cs[2 * q + i + 1] = c;
            cs[3 * q + i + 1] = d;
        }
        for (let k = 4 * q; k < n; k++) {
            d += v[k];
            cs[k + 1] = d;
        }
        const offB = cs[q];
        for (let k = q + 1; k <= 2 * q; k++) cs[k] += offB;
        const offC = cs[2 * q];
        for (let k = 2 * q + 1; k <= 3 * q; k++) cs[k] += offC;
        const offD = cs[3 * q];
        for (let k = 3 * q + 1; k <= n; k++) cs[k] += offD;
    }

    // ---- one window size: everything it needs, made once by start()

    function biasFor(base) {
        if (base <= 1024) return 1.5;
        if (base <= 2048) return 1.78;
        return 2.25;
    }

    function buildBandMap(s) {
        const h = s.half;
        const r = Math.pow(1000, 1 / 190);
        for (let b = 0; b < BANDS; b++) {
            const f = M.bandHz(b);
            const xc = f / s.binHz;
            const x0 = f / r / s.binHz;
            const x1 = f * r / s.binHz;
            s.bFr[b] = 0;
            if (xc >= h) {
                s.bLo[b] = OUT_OF_RANGE;
                s.bHi[b] = OUT_OF_RANGE;
            } else if (x1 - x0 < 1.5) {
                const k = Math.floor(xc);
                s.bLo[b] = k;
                s.bHi[b] = INTERPOLATED;
                s.bFr[b] = xc - k;
            } else {
                s.bLo[b] = Math.ceil(x0);
                s.bHi[b] = Math.min(h, Math.floor(x1));
            }
        }
        s.refDb = M.refDb(s.size);
    }

    function makeSet(n, base, fs) {
        const nb = n / 2 + 1;
        const F = (len) => new Float64Array(len);
        const s = {
            size: n, mask: n - 1, hop: n / 4, half: n / 2, hopT: n / 4 / fs, binHz: fs / n,
            win: F(n), hwin: F(n), re: F(n), im: F(n),
            inL: F(n), inR: F(n), outL: F(n), outR: F(n),
            psd: F(nb), cs: F(nb + 1), noise: F(nb), floor: F(nb), prior: F(nb), gain: F(nb),
            tmp: F(nb), acc: F(nb), sm: F(nb), actMin: F(nb), minSt: F(nb), nAd: F(nb), lg: F(nb),
            store: F(SUBS * nb), logF: F(nb), seg: F(SEG_MAX * nb), sacc: F(nb),
            sn: 0, sLen: 0, ns: 0, srt: F(SEG_MAX),
            wSm: new Int32Array(nb), wPk: new Int32Array(nb), sub: 0, warm: 0,
            bLo: new Int32Array(BANDS), bHi: new Int32Array(BANDS), aS: 0, bias: 1, refDb: 0,
            bFr: F(BANDS),
            pos: 0, opos: 0, fill: 0, frames: 0, cnt: 0, tn: 0, tv: 0, su: 0, sf: 0, tt: 0,
            wKey: -1, floorKeyReduction: -1e9, floorKeyTilt: -1e9, lowLo: 0, lowHi: 0,
        };
        for (let i = 0; i < n; i++) {
            s.win[i] = Math.sin(Math.PI * (i + 0.5) / n);
            s.hwin[i] = 0.5 * s.win[i];
        }
        s.sub = Math.max(2, Math.floor(0.25 / s.hopT + 0.5));
        s.warm = Math.max(2, Math.floor(TRACK_SMOOTH_S / s.hopT + 0.5));
        s.aS = Math.exp(-s.hopT / TRACK_SMOOTH_S);
        s.bias = biasFor(base);
        for (let k = 0; k <= s.half; k++) {
            s.wPk[k] = Math.min(Math.max(Math.floor(0.1 * k + 0.5), 8), 48);
            const x = Math.log(Math.max(k * s.binHz, 1) / 20) / Math.log(1000);
            s.logF[k] = Math.min(Math.max(x, 0), 1);
        }
        buildBandMap(s);
        clearSet(s);
        return s;
    }

    // The signal state starts afresh; the learned noise, the floor, the widths with their keys
    // and the LEARN stretches stay.
    function clearSet(s) {
        s.inL.fill(0);
        s.inR.fill(0);
        s.outL.fill(0);
        s.outR.fill(0);
        s.prior.fill(0);
        s.acc.fill(0);
        s.sm.fill(0);
        s.actMin.fill(0);
        s.nAd.fill(0);
        s.store.fill(0);
        s.gain.fill(1);
        s.minSt.fill(Infinity);
        s.pos = s.opos = s.fill = s.frames = s.cnt = 0;
        s.tn = s.tv = s.su = s.sf = s.tt = 0;
    }

    // ---- the minimum-statistics tracker

    function closeTrackerStretch(s) {
        const nb = s.half + 1;
        s.store.set(s.actMin, s.su * nb);
        s.su = (s.su + 1) % SUBS;
        s.sf = Math.min(s.sf + 1, SUBS);
        const minSt = s.minSt;
        for (let k = 0; k < nb; k++) minSt[k] = s.store[k];
        for (let slot = 1; slot < s.sf; slot++) {
            const at = slot * nb;
            const st = s.store;
            for (let k = 0; k < nb; k++) minSt[k] = Math.min(minSt[k], st[at + k]);
        }
        s.actMin.set(s.sm);
        s.tv = 0;
    }

    function limitPass(s, from, to) {
        const h = s.half;
        const lg = s.lg, cs = s.cs, wPk = s.wPk;
        for (let k = from; k <= to; k++) {
            const w = wPk[k];
            let top;
            if (k - w < 1 || k + w > h) {
                const lo = Math.max(1, k - w);
                const hi = Math.min(h, k + w);
                top = (cs[hi + 1] - cs[lo]) * INV_PEAK[hi - lo + 1] + LN2;
            } else {
                top = (cs[k + w + 1] - cs[k - w]) * INV_PEAK[2 * w + 1] + LN2;
            }
            lg[k] = Math.min(lg[k], top);
        }
    }

    // The span of bins the limit has lowered so far (lg below the logarithm kept in tmp) into
    // s.lowLo..s.lowHi, looking only in from..to; false (the span left as it was) when there are
    // none.
    function loweredSpan(s, from, to) {
        const lg = s.lg, was = s.tmp;
        let a = from;
        while (a <= to && !(lg[a] < was[a])) a++;
        if (a > to) return false;
        let b = to;
        while (!(lg[b] < was[b])) b--;
        s.lowLo = a;
        s.lowHi = b;
        return true;
    }

    // Nothing may stand more than 3 dB above the mean of its neighbourhood: a steady tone is
    // not noise. After the first pass only bins near what was lowered can change.
    function limitSteadyTones(s) {
        const h = s.half;
        s.tmp.set(s.lg);
        prefixSums(s.cs, s.lg, h);
        limitPass(s, 1, h);
        if (!loweredSpan(s, 1, h)) return;
        for (let pass = 1; pass < PEAK_PASSES; pass++) {
            const lo = s.lowLo, hi = s.lowHi;
            const cs = s.cs, lg = s.lg;
            const last = Math.min(h, hi + 2 * REACH);
            for (let k = lo; k <= last; k++) cs[k + 1] = cs[k] + lg[k];
            const from = Math.max(1, lo - REACH);
            const to = Math.min(h, hi + REACH);
            limitPass(s, from, to);
            loweredSpan(s, from, to);
        }
    }

    function trackNoise(s) {
        const nb = s.half + 1;
        const sm = s.sm, psd = s.psd, actMin = s.actMin;
        if (s.tn < s.warm) {
            const count = s.tn + 1;
            for (let k = 0; k < nb; k++) sm[k] += (psd[k] - sm[k]) / count;
            s.tn++;
            if (s.tn < s.warm) return;
            actMin.set(sm);
            s.tv = 0;
            s.tt = 0;
        } else {
            const a = s.aS;
            for (let k = 0; k < nb; k++) {
                const v = a * sm[k] + (1 - a) * psd[k];
                sm[k] = v;
                actMin[k] = Math.min(actMin[k], v);
            }
            if (++s.tv >= s.sub) closeTrackerStretch(s);
            s.tt = Math.min(s.tt + 1, SUBS * s.sub);
        }
        const b = 1 + (s.bias - 1) * s.tt / (SUBS * s.sub);
        const nAd = s.nAd, minSt = s.minSt, lg = s.lg;
        for (let k = 0; k < nb; k++) {
            nAd[k] = b * Math.min(actMin[k], minSt[k]) + 1e-30;
            lg[k] = logOne(nAd[k]);
        }
        limitSteadyTones(s);
        const was = s.tmp;
        for (let k = 1; k <= s.half; k++) if (lg[k] < was[k]) nAd[k] = Math.exp(lg[k]);
        nAd[0] = nAd[1];
    }

    // ---- the gain rule

    // The gain rule's constants, written into `rule` (the same object every block).
    function gainConstants(rule, threshold, smoothing, release, hopT) {
        const t = Number.isFinite(threshold) ? threshold : 0;
        const tau = M.smoothTau(smoothing);
        rule.thr = Math.pow(10, t / 10);
        rule.beta = tau > 0 ? Math.exp(-hopT / tau) : 0;
        rule.soft = smoothing > 0;
        rule.aAtt = 1 - Math.exp(-hopT / ATTACK_S);
        rule.aRel = release > 0 && Number.isFinite(release) ? 1 - Math.exp(-hopT / (release / 1000)) : 1;
        return rule;
    }

    function updateSmoothingWidths(s, smoothing) {
        if (smoothing === s.wKey) return;
        s.wKey = smoothing;
        const sh = (smoothing >= 0 ? Math.min(smoothing, 100) : 0) / 100;
        for (let k = 0; k <= s.half; k++) {
            const w = sh * 20 / s.binHz + 0.5 + 0.03 * sh * k;
            s.wSm[k] = Math.min(Math.max(Math.trunc(w), 0), WIDTH_CAP);
        }
    }

    function updateFloor(s, reduction, tilt) {
        if (reduction === s.floorKeyReduction && tilt === s.floorKeyTilt) return;
        s.floorKeyReduction = reduction;
        s.floorKeyTilt = tilt;
        const red = reduction >= 0 ? Math.min(reduction, 200) : 0;
        const t = Number.isFinite(tilt) ? Math.min(Math.max(tilt, -100), 100) / 100 : 0;
        const c = -red * Math.log(10) / 20;
        for (let k = 0; k <= s.half; k++) s.floor[k] = Math.exp(c * M.keepAt(t, s.logF[k]));
    }

    // The smoothed power of every bin into out: its own where wSm is 0, else the mean over
    // k - w..k + w cut to 0..h.
    function smoothPowers(out, psd, cs, wSm, h) {
        for (let k = 0; k <= h; k++) {
            const w = wSm[k];
            if (w <= 0) out[k] = psd[k];
            else if (k - w < 0 || k + w > h) {
                const lo = Math.max(0, k - w);
                const hi = Math.min(h, k + w);
                out[k] = (cs[hi + 1] - cs[lo]) * INV_BOX[hi - lo + 1];
            } else out[k] = (cs[k + w + 1] - cs[k - w]) * INV_BOX[2 * w + 1];
        }
    }

    function targetGains(s, nz, c) {
        const h = s.half;
        prefixSums(s.cs, s.psd, h);
        const tmp = s.tmp, prior = s.prior, fl = s.floor;
        smoothPowers(tmp, s.psd, s.cs, s.wSm, h);
        const beta = c.beta, thr = c.thr;
        for (let k = 0; k <= h; k++) {
            const g = Math.min(tmp[k] / (thr * nz[k] + GUARD), RATIO_CAP);
            const post = g > 1 ? g - 1 : 0;
            const fast = FAST * (post - FAST_FROM);
            let xi = beta * prior[k] + (1 - beta) * post;
            xi = Math.max(xi, fast);
            xi = Math.max(xi, XI_MIN);
            const gw = xi / (1 + xi);
            prior[k] = Math.min(PRIOR_CAP, gw * gw * g);
            tmp[k] = Math.max(gw, fl[k]);
        }
    }

    // Moves the gains towards tmp and returns their sum (in four running sums, as the plug-in
    // adds them).
    function smoothGains(s, c, acrossFrequency) {
        const h = s.half;
        const tmp = s.tmp, gain = s.gain;
        const aAtt = c.aAtt, aRel = c.aRel;
        if (acrossFrequency && h >= 1) {
            for (let k = 0; k <= h; k++) {
                const prev = tmp[k > 0 ? k - 1 : 0];
                const next = tmp[k < h ? k + 1 : h];
                const want = 0.25 * prev + 0.5 * tmp[k] + 0.25 * next;
                const g = gain[k];
                gain[k] = g + (want - g) * (want > g ? aAtt : aRel);
            }
        } else {
            for (let k = 0; k <= h; k++) {
                const want = tmp[k];
                const g = gain[k];
                gain[k] = g + (want - g) * (want > g ? aAtt : aRel);
            }
        }
        let s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        let k = 0;
        for (; k + 4 <= h + 1; k += 4) {
            s0 += gain[k];
            s1 += gain[k + 1];
            s2 += gain[k + 2];
            s3 += gain[k + 3];
        }
        for (; k <= h; k++) s0 += gain[k];
        return (s0 + s1) + (s2 + s3);
    }

    // LISTEN: glides towards `on` over 20 ms and blends the output towards the lined-up input
    // less the processed signal. Returns the new mix.
    function listen(lis, on, L, R, dryL, dryR, n, fs) {
        const t1 = on ? 1 : 0;
        const l0 = lis;
        let l1 = l0 + (t1 - l0) * (1 - Math.exp(-n / (fs * 0.02)));
        if (Math.abs(t1 - l1) < 1e-5) l1 = t1;
        if (l0 > 0 || l1 > 0) {
            for (let i = 0; i < n; i++) {
                const m = l0 + (l1 - l0) * (i + 1) / n;
                L[i] += m * (dryL[i] - 2 * L[i]);
                R[i] += m * (dryR[i] - 2 * R[i]);
            }
        }
        if (!(l1 >= 0 && l1 <= 1)) l1 = 0;
        return l1;
    }

    // ---- LEARN statistics of a window set

    function learnBegin(s) {
        s.acc.fill(0);
        s.sacc.fill(0);
        s.cnt = 0;
        s.sn = 0;
        s.sLen = SEG0;
        s.ns = 0;
    }

    function learnCloseStretch(s) {
        if (s.sn <= 0 || s.ns < 0 || s.ns >= SEG_MAX) return;
        const nb = s.half + 1;
        const out = s.ns * nb;
        for (let k = 0; k < nb; k++) {
            s.seg[out + k] = s.sacc[k] / s.sn;
            s.sacc[k] = 0;
        }
        s.ns += 1;
        s.sn = 0;
        if (s.ns === SEG_MAX) {
            for (let u = 0; u < SEG_MAX / 2; u++) {
                const a = 2 * u * nb;
                const b = a + nb;
                for (let k = 0; k < nb; k++) s.seg[u * nb + k] = (s.seg[a + k] + s.seg[b + k]) / 2;
            }
            s.ns = SEG_MAX / 2;
            s.sLen *= 2;
        }
    }

    function learnHear(s) {
        const nb = s.half + 1;
        for (let k = 0; k < nb; k++) {
            s.acc[k] += s.psd[k];
            s.sacc[k] += s.psd[k];
        }
        s.sn += 1;
        s.cnt += 1;
        if (s.sn >= s.sLen) learnCloseStretch(s);
    }

    // 1 learned, 2 empty, 3 too short (one window step of slack).
    function learnOutcome(s) {
        if (s.cnt < LEAST_HEARD) return 2;
        if (s.cnt * s.hopT < LEARN_MIN_S - s.hopT) return 3;
        return 1;
    }

    // At each bin the mean of the stretches up to LEARN_OUT times the middle one, so that a
    // note or a click caught in the passage is not learned as noise.
    function guardedMean(s, k) {
        const nb = s.half + 1, ns = s.ns, srt = s.srt;
        for (let i = 0; i < ns; i++) {
            const v = s.seg[i * nb + k];
            let j = i;
            while (j > 0 && srt[j - 1] > v) {
                srt[j] = srt[j - 1];
                j--;
            }
            srt[j] = v;
        }
        const half = ns >> 1;
        const middle = ns % 2 === 1 ? srt[half] : (srt[half - 1] + srt[half]) / 2;
        const limit = LEARN_OUT * middle;
        let sum = 0;
        let used = 0;
        while (used < ns && !(srt[used] > limit)) sum += srt[used++];
        return used > 0 ? sum / used : 0;
    }

    function learnMeanInto(s, means) {
        if (s.sn >= 2 && 2 * s.sn >= s.sLen) learnCloseStretch(s);
        for (let k = 0; k <= s.half; k++) {
            if (s.ns <= 0) means[k] = s.cnt > 0 ? s.acc[k] / s.cnt : 0;
            else means[k] = guardedMean(s, k);
        }
    }

    // ---- the screen's bands

    // The share of a bin's power in the output: what the gain passes, or under LISTEN what it
    // takes away.
    function passed(g, cut) {
        const w = cut ? 1 - g : g;
        return w * w;
    }

    // Fills the four level lists (input, output, noise, gain) and returns the reduction reading.
    function bandLevels(levels, s, noise, noiseScale, cut) {
        const psd = s.psd, gain = s.gain;
        let reductionSum = 0;
        let used = 0;
        for (let b = 0; b < BANDS; b++) {
            const lo = s.bLo[b];
            const hi = s.bHi[b];
            if (lo < 0) {
                levels[b] = levels[BANDS + b] = levels[2 * BANDS + b] = -200;
                levels[3 * BANDS + b] = 0;
                continue;
            }
            let pin = 0, pout = 0, pg = 0, pn = 0;
            if (hi === INTERPOLATED) {
                const t = s.bFr[b];
                const k0 = lo, k1 = lo + 1;
                pin = psd[k0] * (1 - t) + psd[k1] * t;
                pg = gain[k0] * gain[k0] * (1 - t) + gain[k1] * gain[k1] * t;
                pout = psd[k0] * passed(gain[k0], cut) * (1 - t) + psd[k1] * passed(gain[k1], cut) * t;
                pn = (noise[k0] * (1 - t) + noise[k1] * t) * noiseScale;
            } else {
                for (let k = lo; k <= hi; k++) {
                    pin += psd[k];
                    pout += psd[k] * passed(gain[k], cut);
                    pg += gain[k] * gain[k];
                    pn += noise[k];
                }
                const count = hi - lo + 1;
                pin /= count;
                pout /= count;
                pg /= count;
                pn = pn / count * noiseScale;
            }
            levels[b] = 10 * Math.log10(pin + 1e-20) - s.refDb;
            levels[BANDS + b] = 10 * Math.log10(pout + 1e-20) - s.refDb;
            levels[2 * BANDS + b] = 10 * Math.log10(pn + 1e-20) - s.refDb;
            const gainDb = 10 * Math.log10(pg + 1e-10);
            levels[3 * BANDS + b] = gainDb;
            reductionSum -= gainDb;
            used++;
        }
        return used > 0 && reductionSum > 0 ? reductionSum / used : 0;
    }

    const SETTINGS = {
        mode: { options: M.MODES, def: "learn" },
        quality: { options: QUALITIES, def: "balanced" },
        reduction: { min: 0, max: 40, def: 12 },
        threshold: { min: -12, max: 18, def: 4 },
        smoothing: { min: 0, max: 100, def: 50 },
        release: { min: 0, max: 500, def: 120 },
        tilt: { min: -100, max: 100, def: 0 },
        learn: { bool: true, def: false },
        listen: { bool: true, def: false },
    };

    class AmbrelDenoise extends B.AmbrelProcessor {
        constructor() {
            super(SETTINGS);
        }

        // Runs inside the frame's constructor, so the engine's members are made here.
        start() {
            if (!this.profDb) this.makeMembers();
            this.sets = [0, 1, 2].map((q) => makeSet(BASES[q] * M.rateMul(this.fs), BASES[q], this.fs));
            this.current = this.sets[1];
            this.learning = false;
            this.autoFloor = false;
            this.lis = 0;
            this.red = 0;
            this.profPow = new Float64Array(PROFN);
            this.learnedDb = new Float32Array(PROFN);
            this.adoptInbox();
            if (this.hasProfile) this.rebuildProfilePower();
            this.warmUp();
        }

        makeMembers() {
            this.profDb = new Float32Array(PROFN);
            this.profFs = 48000;
            this.hasProfile = false;
            this.inbox = { command: 0, fs: 0, db: new Float32Array(PROFN) };
            this.rule = gainConstants({ thr: 0, beta: 0, soft: false, aAtt: 0, aRel: 0 }, 4, 50, 120, 0.01);
            this.listenOn = false;
            this.levels = new Float32Array(4 * BANDS);
            this.bandFresh = false;
            this.shown = { reduction: 0, learning: false, learnT: 0, prof: false, auto: false, size: 0 };
            // The report with the band lists, kept like `shown` and sent in its place when a
            // window was analysed since the last report.
            const list = () => new Array(BANDS).fill(0);
            this.banded = Object.assign({}, this.shown, { sIn: list(), sOut: list(), sNoise: list(), sGain: list() });
            this.helloSent = false;
        }

        // Every window size through a stretch of generated noise, so that the transform tables
        // and the window code are ready before the first real sound; then all of it is cleared.
        warmUp() {
            let seed = 1;
            for (const s of this.sets) {
                s.floor.fill(0.25);
                for (let k = 0; k <= s.half; k++) s.wSm[k] = k & 3;
                this.current = s;
                this.autoFloor = true;
                gainConstants(this.rule, 4, 50, 120, s.hopT);
                const L = new Float32Array(s.hop);
                const R = new Float32Array(s.hop);
                for (let w = 0; w < WARM_WINDOWS; w++) {
                    for (let i = 0; i < s.hop; i++) {
                        seed = (seed * 16807) % 2147483647;
                        L[i] = seed / 2147483647 - 0.5;
                        R[i] = -0.5 * L[i];
                    }
                    this.processSamples(L, R, s.hop);
                }
                clearSet(s);
                s.wKey = -1;
                s.floorKeyReduction = s.floorKeyTilt = -1e9;
            }
            this.current = this.sets[1];
            this.autoFloor = false;
            this.red = 0;
            this.levels.fill(0);
            this.bandFresh = false;
            Object.assign(this.shown, { reduction: 0, learning: false, learnT: 0, prof: false, auto: false, size: 0 });
        }

        reset() {
            const s = this.setOfSize(this.lat) || this.sets[qualityIndex(this.p.quality)];
            this.current = s;
            this.startSet(s);
            this.red = 0;
        }

        latencyFor(p) {
            return M.sizeFor(p.quality, this.fs);
        }

        changed() {
            if (this.helloSent) return;
            this.helloSent = true;
            this.port.postMessage({ type: "hello" });
        }

        message(d) {
            if (d.type !== "profile") return;
            if (d.clear === true) {
                this.inbox.command = 2;
                return;
            }
            const checked = M.checkProfile(d);
            if (!checked) return;
            this.inbox.db.set(checked.db);
            this.inbox.fs = checked.fs;
            this.inbox.command = 1;
        }

        // The same two objects every time: the frame copies what they hold into its message.
        report() {
            if (!this.bandFresh) return this.shown;
            const r = Object.assign(this.banded, this.shown);
            this.bandList(r.sIn, 0);
            this.bandList(r.sOut, 1);
            this.bandList(r.sNoise, 2);
            this.bandList(r.sGain, 3);
            this.bandFresh = false;
            return r;
        }

        bandList(list, which) {
            const at = which * BANDS;
            for (let b = 0; b < BANDS; b++) list[b] = this.levels[at + b];
        }

        setOfSize(n) {
            for (const s of this.sets) if (s.size === n) return s;
            return null;
        }

        startSet(s) {
            clearSet(s);
            this.projectProfile(s);
            if (this.learning) learnBegin(s);
        }

        projectProfile(s) {
            if (!this.hasProfile || !(this.profFs > 0)) return;
            const step = s.binHz / (this.profFs / 2 / (PROFN - 1));
            M.resample(this.profPow, PROFN, s.noise, s.half + 1, step);
        }

        rebuildProfilePower() {
            for (let i = 0; i < PROFN; i++) this.profPow[i] = Math.pow(10, this.profDb[i] / 10);
        }

        adoptInbox() {
            const box = this.inbox;
            const command = box.command;
            box.command = 0;
            if (command === 2) this.hasProfile = false;
            else if (command === 1) {
                this.profDb.set(box.db);
                this.profFs = box.fs;
                this.hasProfile = true;
                this.rebuildProfilePower();
                if (this.current) this.projectProfile(this.current);
            }
        }

        run(L, R, n) {
            this.adoptInbox();
            if (!this.followDelay()) {
                for (let i = 0; i < n; i++) {
                    L[i] = this.dryL[i];
                    R[i] = this.dryR[i];
                }
                return;
            }
            this.followLearnSwitch();
            this.applySettings();
            this.processSamples(L, R, n);
            this.lis = listen(this.lis, this.listenOn, L, R, this.dryL, this.dryR, n, this.fs);
            this.showSnapshot();
        }

        followDelay() {
            if (this.current && this.current.size === this.lat) return true;
            const s = this.setOfSize(this.lat);
            if (!s) return false;
            this.current = s;
            this.startSet(s);
            return true;
        }

        followLearnSwitch() {
            const wanted = this.p.learn === true;
            if (wanted === this.learning) return;
            const s = this.current;
            this.learning = wanted;
            if (wanted) {
                learnBegin(s);
                return;
            }
            const kind = learnOutcome(s);
            const seconds = s.cnt * s.hopT;
            if (kind === 1) {
                this.learnProfile(s);
                this.port.postMessage({ type: "profile", fs: this.profFs, db: Array.from(this.profDb), seconds });
            } else if (kind === 3) {
                this.port.postMessage({ type: "profile", empty: true, short: true, seconds, need: LEARN_MIN_S });
            } else {
                this.port.postMessage({ type: "profile", empty: true });
            }
        }

        // The passage's guarded mean becomes the working profile, rounded as it would be kept.
        learnProfile(s) {
            learnMeanInto(s, s.tmp);
            M.resample(s.tmp, s.half + 1, this.profPow, PROFN, s.half / (PROFN - 1));
            for (let i = 0; i < PROFN; i++) this.learnedDb[i] = M.levelOfPower(this.profPow[i]);
            this.profDb.set(this.learnedDb);
            this.profFs = this.fs;
            this.hasProfile = true;
            this.rebuildProfilePower();
            this.projectProfile(s);
        }

        applySettings() {
            const s = this.current;
            const p = this.p;
            const smoothing = f32(p.smoothing);
            gainConstants(this.rule, f32(p.threshold), smoothing, f32(p.release), s.hopT);
            this.listenOn = p.listen === true;
            updateSmoothingWidths(s, smoothing);
            updateFloor(s, f32(p.reduction), f32(p.tilt));
            this.autoFloor = p.mode === "adaptive" || !this.hasProfile;
        }

        // Input into the rings, the delayed output out of them; a window every hop.
        processSamples(L, R, n) {
            const s = this.current;
            const inL = s.inL, inR = s.inR, outL = s.outL, outR = s.outR, mask = s.mask;
            let i = 0;
            while (i < n) {
                const m = Math.min(n - i, s.hop - s.fill);
                let pos = s.pos, opos = s.opos;
                for (let end = i + m; i < end; i++) {
                    inL[pos] = L[i];
                    inR[pos] = R[i];
                    pos = (pos + 1) & mask;
                    L[i] = outL[opos];
                    R[i] = outR[opos];
                    outL[opos] = 0;
                    outR[opos] = 0;
                    opos = (opos + 1) & mask;
                }
                s.pos = pos;
                s.opos = opos;
                s.fill += m;
                if (s.fill >= s.hop) {
                    s.fill = 0;
                    this.processWindow(s);
                }
            }
        }

        processWindow(s) {
            if (!this.windowInput(s)) {
                s.frames = 4;
                return;
            }
            B.fft(s.re, s.im, false);
            const total = this.spectrumPower(s);
            s.frames += 1;
            const heard = s.frames > 4 && total > (s.half + 1) * 1e-13;
            if (heard) trackNoise(s);

            const nz = this.autoFloor ? s.nAd : s.noise;
            if (this.learning) {
                if (heard) learnHear(s);
                s.tmp.fill(1);
            } else {
                targetGains(s, nz, this.rule);
            }

            const sum = smoothGains(s, this.rule, this.rule.soft && !this.learning);
            if (!(sum >= 0 && sum < 1e9)) {
                this.startSet(s);
                return;
            }
            this.applyGains(s);
            B.fft(s.re, s.im, true);
            this.overlapAdd(s);
            this.bandStep(s, nz);
        }

        // The ring windowed, oldest sample first: left in the real part, right in the
        // imaginary part. False when the ring is all zero.
        windowInput(s) {
            const n = s.size, inL = s.inL, inR = s.inR;
            let any = false;
            for (let i = 0; i < n; i++) {
                if (inL[i] * inL[i] + inR[i] * inR[i] !== 0) {
                    any = true;
                    break;
                }
            }
            if (!any) return false;
            const re = s.re, im = s.im, win = s.win, mask = s.mask;
            for (let i = 0; i < n; i++) {
                const j = (s.pos + i) & mask;
                re[i] = inL[j] * win[i];
                im[i] = inR[j] * win[i];
            }
            return true;
        }

        // Power of both channels per bin, from the packed transform: bins k and N - k together
        // hold left and right.
        spectrumPower(s) {
            const n = s.size, h = s.half, re = s.re, im = s.im, psd = s.psd;
            const scale = 1 / (2 * n);
            psd[0] = (re[0] * re[0] + im[0] * im[0] + re[0] * re[0] + im[0] * im[0]) * scale;
            psd[h] = (re[h] * re[h] + im[h] * im[h] + re[h] * re[h] + im[h] * im[h]) * scale;
            for (let k = 1; k < h; k++) {
                const j = n - k;
                psd[k] = (re[k] * re[k] + im[k] * im[k] + re[j] * re[j] + im[j] * im[j]) * scale;
            }
            let total = 0;
            for (let k = 0; k <= h; k++) total += psd[k];
            return total;
        }

        // One real gain per bin, the same at +f and -f, keeps the channels apart.
        applyGains(s) {
            const n = s.size, h = s.half, re = s.re, im = s.im, g = s.gain;
            re[0] *= g[0];
            im[0] *= g[0];
            re[h] *= g[h];
            im[h] *= g[h];
            for (let k = 1; k < h; k++) {
                const j = n - k;
                re[k] *= g[k];
                im[k] *= g[k];
                re[j] *= g[k];
                im[j] *= g[k];
            }
        }

        overlapAdd(s) {
            const n = s.size, mask = s.mask, re = s.re, im = s.im, hw = s.hwin;
            const outL = s.outL, outR = s.outR;
            for (let i = 0; i < n; i++) {
                const j = (s.opos + i) & mask;
                outL[j] += re[i] * hw[i];
                outR[j] += im[i] * hw[i];
            }
        }

        // While learning the noise curve shows the mean heard so far.
        bandStep(s, nz) {
            const cut = this.lis > 0.5;
            if (this.learning) this.red = bandLevels(this.levels, s, s.acc, s.cnt > 0 ? 1 / s.cnt : 0, cut);
            else this.red = bandLevels(this.levels, s, nz, 1, cut);
            this.bandFresh = true;
        }

        showSnapshot() {
            const s = this.current;
            const v = this.shown;
            v.reduction = f32(this.red);
            v.learning = this.learning;
            v.learnT = f32(s.cnt * s.hopT);
            v.prof = this.hasProfile;
            v.auto = this.autoFloor;
            v.size = s.size;
        }
    }

    AmbrelDenoise.kit = B;
    registerProcessor("ambrel-denoise", AmbrelDenoise);
    return AmbrelDenoise;
}
