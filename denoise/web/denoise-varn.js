// The Denoise Varn face: hills at first light whose valleys hold fog. The fog is the noise floor
// the engine hears, band by band from low (left) to high (right); what the reduction takes away
// rises off the land and thins. The cloister's windows glow with what remains of the signal.
(function () {
    "use strict";

    const NB = 96;
    const STEP = 6;
    const LIVE_MS = 600;
    const SEED = 4242;
    const RIDGES = [
        { base: 0.44, relief: 26, color: [0x84, 0x92, 0xa0] },
        { base: 0.56, relief: 30, color: [0x5e, 0x6b, 0x77] },
        { base: 0.66, relief: 26, color: [0x40, 0x4b, 0x55] },
        { base: 0.77, relief: 22, color: [0x27, 0x31, 0x3a] },
        { base: 0.9, relief: 16, color: [0x15, 0x1c, 0x20] },
    ];
    const HOUSE_RIDGE = 2;
    const HOUSE_SCALE = 1.4;
    const LIFTED_FOG = [226, 233, 238];
    const RESTING_FOG = [214, 223, 229];
    const MINUS = "\u2212";
    // The drift moves the lying fog by at most about 1.1 px a second (the faint lifted veil 1.8);
    // a fog that is otherwise settled is repainted after this long, so its soft top edge is
    // never more than a third of a pixel from where a repaint would put it.
    const STILL_MS = 300;
    const FOG_MOVED = 0.002;
    const GLOW_MOVED = 0.005;
    // One pixel of a meter's 106 px travel.
    const METER_STEP = 0.01;
    // The smoothing factors are given per display frame; the face ticks more slowly and takes
    // the frames between two ticks at once. Every tick that changes anything costs the web view
    // a rendering pass, whatever it changed and however little: with sound playing the meters
    // alone move at every tick. So the face ticks every TICK_MS, and at the snapshot rate
    // (BRISK_MS) for a moment after the user moved something, so that a knob's fog follows the
    // hand smoothly.
    const FRAME_MS = 1000 / 60;
    const TICK_MS = 100;
    const BRISK_MS = 1000 / 30;
    const BRISK_FOR_MS = 1500;
    // Once QUIET_TICKS ticks in a row have had nothing live, nothing moved but the drift and a
    // fog that has all but reached where it is going, the loop ticks every REST_MS only,
    // repainting the drift then. Anything that moves wakes it at once.
    const QUIET_TICKS = 15;
    const REST_MS = 3000;
    // The drift's clock follows the wall clock but moves at most DRIFT_STEP_MS from one painted
    // frame to the next: no limit while awake, while at rest the fog drifts a third as fast and
    // each resting repaint moves it as far as a second of drift does (about a pixel).
    const DRIFT_STEP_MS = 1000;
    const LEVEL_QUIET = 1e-4;
    const FOG_SETTLED = 0.0002;
    // Engine values (dB) this close to what the face holds no longer move it.
    const DATA_MOVED = 0.01;
    const WINDOW_XS = [-25, -17, -9, -1];
    const { clamp, el } = window.Ambrel;

    function rgba(c, a) {
        return "rgba(" + c[0] + "," + c[1] + "," + c[2] + "," + a + ")";
    }

    function mulberry32(seed) {
        let a = seed >>> 0;
        return function () {
            a = (a + 0x6d2b79f5) >>> 0;
            let t = Math.imul(a ^ (a >>> 15), 1 | a);
            t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
            return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
        };
    }

    // The hills for a box of W by H pixels: five ridges of points every STEP pixels, far to near,
    // and where the cloister stands on the middle one.
    function buildScene(W, H) {
        const random = mulberry32(SEED);
        const count = Math.floor((W + STEP) / STEP) + 1;
        const ridges = RIDGES.map((r, j) => {
            const p0 = random() * 2 * Math.PI;
            const p1 = random() * 2 * Math.PI;
            const p2 = random() * 2 * Math.PI;
            random();
            const pts = new Float64Array(count);
            for (let i = 0; i < count; i++) {
                const u = i * STEP / W;
                pts[i] = H * r.base - r.relief * (0.5
                    + 0.32 * Math.sin(u * (2.2 + 0.6 * j) * Math.PI + p0)
                    + 0.16 * Math.sin(u * (5.3 + j) * Math.PI + p1)
                    + 0.07 * Math.sin(13 * u * Math.PI + p2));
            }
            return { base: r.base, relief: r.relief, color: r.color, pts };
        });
        const middle = ridges[HOUSE_RIDGE].pts;
        let top = Math.round(0.55 * W / STEP);
        for (let i = top + 1; i < Math.round(0.82 * W / STEP); i++) {
            if (middle[i] < middle[top]) top = i;
        }
        return {
            W, H, ridges,
            house: { x: top * STEP, y: middle[top] + 3 },
            lifted: new Float64Array(count),
            resting: new Float64Array(count),
        };
    }

    function heightAt(ridge, x) {
        const pts = ridge.pts;
        const i = clamp(x / STEP, 0, pts.length - 1 - 0.001);
        const i0 = Math.floor(i);
        return pts[i0] + (pts[i0 + 1] - pts[i0]) * (i - i0);
    }

    // -105 dB and below is no fog, -55 dB and above is full fog.
    function fogDensity(db) {
        return clamp((db + 105) / 50, 0, 1);
    }

    function morningDensity(b) {
        return 0.55 + 0.18 * Math.sin(b / 9 + 1) + 0.1 * Math.sin(b / 3.3);
    }

    // The share of the morning fog the knobs leave in place.
    function knobRest(reduction, threshold) {
        return 1 - (1 - Math.pow(10, -reduction / 20)) * (0.45 + 0.55 * (threshold + 12) / 30);
    }

    function readingText(reduction) {
        return (reduction > 0.05 ? MINUS : "") + reduction.toFixed(1) + " dB";
    }

    function meterShare(x) {
        return clamp((20 * Math.log10(Math.max(x, 1e-6)) + 60) / 60, 0, 1);
    }

    function createState() {
        const fog = [];
        for (let b = 0; b < NB; b++) fog.push({ n: 0, rest: 0, gone: 0 });
        return {
            at: 0, red: 0, inPk: 0, outPk: 0, lev: 0, inLev: 0, got: false,
            noise: new Float64Array(NB).fill(-200),
            gain: new Float64Array(NB),
            fog,
        };
    }

    function bands(list) {
        return Array.isArray(list) && list.length === NB;
    }

    // Engine data, from the plug-in's snapshots or the browser preview, key by key.
    function ingest(S, x, now) {
        if (!x || typeof x !== "object") return;
        if (Number.isFinite(x.reduction)) S.red += 0.35 * (x.reduction - S.red);
        if (Number.isFinite(x.inPk) && x.inPk > S.inPk) S.inPk = x.inPk;
        if (Number.isFinite(x.outPk) && x.outPk > S.outPk) S.outPk = x.outPk;
        if (bands(x.sNoise) && bands(x.sGain)) {
            for (let b = 0; b < NB; b++) {
                const n = x.sNoise[b];
                const g = x.sGain[b];
                if (Number.isFinite(n)) S.noise[b] = S.got ? S.noise[b] + 0.25 * (n - S.noise[b]) : n;
                if (Number.isFinite(g)) S.gain[b] += 0.3 * (g - S.gain[b]);
            }
            S.got = true;
        }
        if (x.live !== false) S.at = now;
    }

    // Whether engine data would move anything the face shows: a level above silence, or a
    // reading or band the face has not yet taken. Audio that flows and carries nothing (a host
    // whose transport stands, a stand-alone with its input muted) sends the same data again and
    // again, and the face may rest through it as it does without data.
    function stirs(S, x) {
        if (!x || typeof x !== "object") return false;
        if (x.inPk > LEVEL_QUIET || x.outPk > LEVEL_QUIET) return true;
        if (Number.isFinite(x.reduction) && Math.abs(x.reduction - S.red) > DATA_MOVED) return true;
        if (!bands(x.sNoise) || !bands(x.sGain)) return false;
        if (!S.got) return true;
        const apart = (v, held) => Number.isFinite(v) && Math.abs(v - held) > DATA_MOVED;
        for (let b = 0; b < NB; b++) {
            if (apart(x.sNoise[b], S.noise[b]) || apart(x.sGain[b], S.gain[b])) return true;
        }
        return false;
    }

    // The fog's drift over `frames` display frames (a fraction allowed) towards what the engine
    // (or, without it, the knobs) says: each frame moves every value a fixed share of the way, so
    // with the targets held, frames taken at once go as far as the same frames one by one.
    // Returns the largest step any band took.
    function stepFog(S, playing, bypassed, reduction, threshold, frames = 1) {
        const live = playing && S.got;
        const morningRest = bypassed ? 1 : knobRest(reduction, threshold);
        const toward = 1 - Math.pow(1 - 0.12, frames);
        const lifting = 1 - Math.pow(1 - 0.1, frames);
        let step = 0;
        for (let b = 0; b < NB; b++) {
            const n = live ? fogDensity(S.noise[b]) : morningDensity(b);
            let rest = morningRest;
            if (live) rest = bypassed ? 1 : clamp(Math.pow(10, S.gain[b] / 20), 0, 1);
            const f = S.fog[b];
            const dn = toward * (n - f.n);
            const drest = toward * (n * rest - f.rest);
            const dgone = lifting * (1 - rest - f.gone);
            f.n += dn;
            f.rest += drest;
            f.gone += dgone;
            step = Math.max(step, Math.abs(dn), Math.abs(drest), Math.abs(dgone));
        }
        return step;
    }

    // The meters fall by a fixed share each display frame; a peak since the last tick holds them.
    function fallMeters(S, frames) {
        const fall = Math.pow(0.93, frames);
        S.lev = Math.max(S.outPk, S.lev * fall);
        S.inLev = Math.max(S.inPk, S.inLev * fall);
        S.inPk = 0;
        S.outPk = 0;
    }

    // What the fog's canvases show now, so ticks that would change nothing visible paint nothing.
    function createShown() {
        return { at: -Infinity, scene: null, bypassed: null, fog: new Float64Array(NB * 3) };
    }

    // Whether anything but the drift has moved the fog visibly since it was last painted.
    function moved(shown, S, scene, bypassed) {
        if (shown.scene !== scene || shown.bypassed !== bypassed) return true;
        for (let b = 0; b < NB; b++) {
            const f = S.fog[b];
            if (Math.abs(f.n - shown.fog[3 * b]) > FOG_MOVED || Math.abs(f.rest - shown.fog[3 * b + 1]) > FOG_MOVED
                || Math.abs(f.gone - shown.fog[3 * b + 2]) > FOG_MOVED) return true;
        }
        return false;
    }

    function mustRepaint(shown, S, scene, now, bypassed) {
        return now - shown.at >= STILL_MS || moved(shown, S, scene, bypassed);
    }

    function markShown(shown, S, scene, now, bypassed) {
        shown.at = now;
        shown.scene = scene;
        shown.bypassed = bypassed;
        for (let b = 0; b < NB; b++) {
            const f = S.fog[b];
            shown.fog[3 * b] = f.n;
            shown.fog[3 * b + 1] = f.rest;
            shown.fog[3 * b + 2] = f.gone;
        }
    }

    function glowMoved(shownGlow, glow) {
        return !(Math.abs(glow - shownGlow) <= GLOW_MOVED);
    }

    // A meter's share is shown again when it has moved a pixel, or reached either end.
    function meterMoved(shownShare, share) {
        return !(Math.abs(share - shownShare) < METER_STEP) || (share !== shownShare && (share === 0 || share === 1));
    }

    // The reading's text changes only where the shown value crosses a multiple of 0.05 dB, or
    // where its minus sign comes or goes. Right at such a multiple the rounding of the product
    // cannot tell the side, and the key is NaN, which equals no other: the text is built anew.
    function readingKey(reduction) {
        const u = reduction * 20;
        const k = Math.floor(u);
        if (u - k < 1e-6 || k + 1 - u < 1e-6) return NaN;
        return 2 * k + (reduction > 0.05 ? 1 : 0);
    }

    // The loop's pace: quiet ticks in a row, ticks so far, and whether it rests.
    function createPace() {
        return { quiet: 0, ticks: 0, resting: false };
    }

    // Counts the ticks in a row that were quiet; true once the loop may rest.
    function mayRest(pace, quiet) {
        pace.quiet = quiet ? pace.quiet + 1 : 0;
        return pace.quiet >= QUIET_TICKS;
    }

    function advanceClock(clock, last, now) {
        return clock + clamp(now - last, 0, DRIFT_STEP_MS);
    }

    function drawSky(ctx, W, H) {
        const sky = ctx.createLinearGradient(0, 0, 0, 0.6 * H);
        sky.addColorStop(0, "#182230");
        sky.addColorStop(0.55, "#4e5c6c");
        sky.addColorStop(1, "#a9aaa4");
        ctx.fillStyle = sky;
        ctx.fillRect(0, 0, W, H);
        const dawn = ctx.createRadialGradient(0.3 * W, 0.5 * H, 0, 0.3 * W, 0.5 * H, 0.5 * W);
        dawn.addColorStop(0, "rgba(236,206,160,.32)");
        dawn.addColorStop(1, "rgba(236,206,160,0)");
        ctx.fillStyle = dawn;
        ctx.fillRect(0, 0, W, H);
    }

    // The shape under a line of tops, down to the floor: the next ridge's crest, which is opaque
    // and hides everything below it (2 px lower, so its edge still has the same ground under it),
    // or the bottom of the box for the nearest ridge. Filling only what can show keeps each
    // frame cheap.
    function traceTops(ctx, scene, tops, floor) {
        const { W, H } = scene;
        const last = tops.length - 1;
        ctx.beginPath();
        if (!floor) {
            ctx.moveTo(-2, H + 2);
            for (let i = 0; i <= last; i++) ctx.lineTo(i * STEP, tops[i]);
            ctx.lineTo(W + 2, H + 2);
        } else {
            for (let i = 0; i <= last; i++) ctx.lineTo(i * STEP, tops[i]);
            for (let i = last; i >= 0; i--) ctx.lineTo(i * STEP, Math.max(floor[i], tops[i]) + 2);
        }
        ctx.closePath();
    }

    function drawRidge(ctx, scene, j) {
        const H = scene.H;
        const r = scene.ridges[j];
        const fill = ctx.createLinearGradient(0, H * r.base - r.relief, 0, H);
        fill.addColorStop(0, rgba(r.color, 1));
        fill.addColorStop(1, rgba(r.color.map((c) => Math.round(c * 0.72)), 1));
        traceTops(ctx, scene, r.pts, scene.ridges[j + 1] && scene.ridges[j + 1].pts);
        ctx.fillStyle = fill;
        ctx.fill();
        ctx.beginPath();
        for (let i = 0; i < r.pts.length; i++) ctx.lineTo(i * STEP, r.pts[i] + 0.5);
        ctx.strokeStyle = "rgba(236,214,178," + (0.2 - 0.03 * j).toFixed(2) + ")";
        ctx.lineWidth = 1;
        ctx.stroke();
    }

    function polygon(ctx, points) {
        ctx.beginPath();
        ctx.moveTo(points[0], points[1]);
        for (let i = 2; i < points.length; i += 2) ctx.lineTo(points[i], points[i + 1]);
        ctx.closePath();
        ctx.fill();
    }

    function atHouse(ctx, at) {
        ctx.save();
        ctx.translate(at.x, at.y);
        ctx.scale(HOUSE_SCALE, HOUSE_SCALE);
    }

    function drawHouse(ctx, at) {
        atHouse(ctx, at);
        ctx.fillStyle = "#2c353d";
        ctx.fillRect(-30, -13, 40, 14);
        polygon(ctx, [-33, -13, -10, -24, 13, -13]);
        ctx.fillRect(10, -8, 20, 9);
        polygon(ctx, [8, -8, 20, -14, 32, -8]);
        ctx.fillRect(-44, -34, 10, 35);
        polygon(ctx, [-46, -34, -39, -46, -32, -34]);
        ctx.restore();
    }

    // The windows glow with the signal: the one part of the house that is painted again.
    function drawWindows(ctx, at, glow) {
        atHouse(ctx, at);
        ctx.fillStyle = "rgb(255,206,140)";
        ctx.globalAlpha = 0.25 + 0.75 * glow;
        for (let w = 0; w < WINDOW_XS.length; w++) {
            const x = WINDOW_XS[w];
            ctx.fillRect(x, -9, 2.6, 4.5);
            ctx.beginPath();
            ctx.arc(x + 1.3, -9, 1.3, Math.PI, 2 * Math.PI);
            ctx.fill();
        }
        ctx.fillStyle = "rgb(255,214,150)";
        ctx.globalAlpha = 0.35 + 0.65 * glow;
        ctx.fillRect(-40.5, -29, 3, 5);
        ctx.globalAlpha = 1;
        ctx.restore();
    }

    // Each fog colour's fall from its top edge, made once: a layer is painted through it with
    // its own strength as the global alpha, the gradient moved down to the layer's top.
    const FOG_SHADES = new Map();
    function fogShade(ctx, colour) {
        let shade = FOG_SHADES.get(colour);
        if (!shade) {
            shade = ctx.createLinearGradient(0, 0, 0, 46);
            shade.addColorStop(0, rgba(colour, 0));
            shade.addColorStop(0.4, rgba(colour, 1));
            shade.addColorStop(1, rgba(colour, 0.55));
            FOG_SHADES.set(colour, shade);
        }
        return shade;
    }

    function fogLayer(ctx, scene, tops, floor, weight, colour, alpha) {
        if (weight * alpha < 0.004) return;
        let top = Infinity;
        for (let i = 0; i < tops.length; i++) top = Math.min(top, tops[i]);
        traceTops(ctx, scene, tops, floor);
        ctx.fillStyle = fogShade(ctx, colour);
        ctx.globalAlpha = alpha * Math.min(1, 1.4 * weight);
        ctx.translate(0, top);
        ctx.fill();
        ctx.translate(0, -top);
        ctx.globalAlpha = 1;
    }

    // The fog of the valley in front of ridge j: what remains lies low, what is lifted rises.
    function drawFog(ctx, scene, j, fog, t) {
        const { W, H, ridges, lifted, resting } = scene;
        const depth = 1 - j / 5;
        const ridge = ridges[j];
        const next = ridges[j + 1];
        let restWeight = 0;
        let goneWeight = 0;
        for (let i = 0; i < ridge.pts.length; i++) {
            const x = i * STEP;
            const d = fog[clamp(Math.round(x / W * 95), 0, 95)];
            const drift = 3 * Math.sin(x / 90 + 0.12 * t * (1 + 0.3 * j) + 2 * j) + 1.5 * Math.sin(x / 37 - 0.2 * t + j);
            const floor = next ? heightAt(next, x) : H;
            const base = Math.max(ridge.pts[i] + 6, floor - 34 - 10 * depth);
            resting[i] = base - (6 + 22 * d.rest) * (0.7 + 0.3 * depth) + drift;
            lifted[i] = base - 12 - 26 * d.gone - (4 + 14 * d.n) * 0.5 + 1.6 * drift;
            restWeight += d.rest;
            goneWeight += d.gone * d.n;
        }
        const count = ridge.pts.length;
        const under = next && next.pts;
        fogLayer(ctx, scene, lifted, under, goneWeight / count, LIFTED_FOG, 0.07 + 0.05 * depth);
        fogLayer(ctx, scene, resting, under, restWeight / count, RESTING_FOG, 0.26 + 0.2 * depth);
    }

    // Everything but the fog and the windows is the same for a given size: the sky with the
    // farthest ridge, and each nearer ridge (the middle one with the house) on a layer of its own
    // cut to the rows it covers, painted once. The hills' canvas is these layers one over the
    // other; the fog's canvases cut them out of the fog that lies behind them.
    function drawBackdrop(ctx, scene) {
        drawSky(ctx, scene.W, scene.H);
        drawRidge(ctx, scene, 0);
    }

    function drawRidgeLayer(ctx, scene, j) {
        drawRidge(ctx, scene, j);
        if (j === HOUSE_RIDGE) drawHouse(ctx, scene.house);
    }

    // The rows, in box pixels, that ridge j's layer covers: its crest (and the house's spire)
    // down to the floor its fill reaches.
    function ridgeRows(scene, j) {
        const pts = scene.ridges[j].pts;
        const next = scene.ridges[j + 1];
        let top = Infinity;
        let bottom = next ? -Infinity : scene.H + 2;
        for (let i = 0; i < pts.length; i++) {
            top = Math.min(top, pts[i]);
            if (next) bottom = Math.max(bottom, pts[i], next.pts[i]);
        }
        if (j === HOUSE_RIDGE) top = Math.min(top, scene.house.y - 47 * HOUSE_SCALE);
        return { top: top - 2, bottom: bottom + 4 };
    }

    function makeLayer(width, height, ratio, rows, paint) {
        const y = clamp(Math.floor(rows.top * ratio), 0, height - 1);
        const end = clamp(Math.ceil(rows.bottom * ratio), y + 1, height);
        const canvas = document.createElement("canvas");
        canvas.width = width;
        canvas.height = end - y;
        const ctx = canvas.getContext("2d", y === 0 && end === height ? { alpha: false } : undefined);
        ctx.setTransform(ratio, 0, 0, ratio, 0, -y);
        paint(ctx);
        return { canvas, y };
    }

    function makeLayers(scene, width, height, ratio) {
        const layers = [makeLayer(width, height, ratio, { top: 0, bottom: scene.H }, (ctx) => drawBackdrop(ctx, scene))];
        for (let j = 1; j < scene.ridges.length; j++) {
            layers.push(makeLayer(width, height, ratio, ridgeRows(scene, j), (ctx) => drawRidgeLayer(ctx, scene, j)));
        }
        return layers;
    }

    function copyLayer(ctx, layer) {
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.drawImage(layer.canvas, 0, layer.y);
        ctx.restore();
    }

    function eraseLayer(ctx, layer) {
        ctx.globalCompositeOperation = "destination-out";
        copyLayer(ctx, layer);
        ctx.globalCompositeOperation = "source-over";
    }

    function clearCanvas(ctx) {
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.clearRect(0, 0, ctx.canvas.width, ctx.canvas.height);
        ctx.restore();
    }

    function paintHills(ctx, scene, first, last) {
        for (let j = first; j <= last; j++) copyLayer(ctx, scene.layers[j]);
    }

    // The fog of the valleys `first` to `last`, each but the last with the ridge in front of it
    // cut out, so that between the hills behind and the hills in front it shows what painting
    // ridge, fog, ridge, fog ... in turn shows. The valleys behind the house's ridge make one
    // picture, under that ridge, the house and the ridges in front; the others one over them
    // and the windows.
    function paintFog(ctx, scene, first, last, fog, t) {
        clearCanvas(ctx);
        for (let j = first; j <= last; j++) {
            drawFog(ctx, scene, j, fog, t);
            if (j < last) eraseLayer(ctx, scene.layers[j + 1]);
        }
    }

    function paintFront(ctx, scene, fog, t, bypassed) {
        paintFog(ctx, scene, HOUSE_RIDGE, scene.ridges.length - 1, fog, t);
        if (bypassed) {
            ctx.fillStyle = "rgba(8,10,12,.28)";
            ctx.fillRect(0, 0, scene.W, scene.H);
        }
    }

    function copyCanvas(ctx, from) {
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.drawImage(from.canvas, 0, 0);
        ctx.restore();
    }

    // The picture the page shows, put together from the parts in their order: the far hills,
    // the fog behind the house's ridge, the near hills with the house, the windows, the fog in
    // front. Only the parts are drawn; putting them together is a copy each.
    function compose(ctx, parts, scene, glow) {
        paintHills(ctx, scene, 0, HOUSE_RIDGE - 1);
        copyCanvas(ctx, parts.back);
        copyCanvas(ctx, parts.near);
        drawWindows(ctx, scene.house, glow);
        copyCanvas(ctx, parts.front);
    }

    // The patch the windows' glow covers, in whole canvas pixels: a clip that cut pixels in part
    // would blend each part of the picture into them once more.
    function windowsPatch(scene, ratio) {
        const at = scene.house;
        const x = Math.floor((at.x - 42 * HOUSE_SCALE) * ratio);
        const y = Math.floor((at.y - 31 * HOUSE_SCALE) * ratio);
        return { x, y, w: Math.ceil((at.x + 4 * HOUSE_SCALE) * ratio) - x, h: Math.ceil((at.y - 3 * HOUSE_SCALE) * ratio) - y };
    }

    // The knobs: the edition's host parameters that this face turns, each with its reading.
    const KNOB_TEXT = {
        reduction: (x) => x.toFixed(1) + " dB",
        threshold: (x) => (x >= 0 ? "+" : "") + x.toFixed(1) + " dB",
    };

    function knobParams(edition) {
        return edition.params.filter((p) => KNOB_TEXT[p.id])
            .map((p) => ({ id: p.id, label: p.label, min: p.min, max: p.max, def: p.def, fmt: KNOB_TEXT[p.id] }));
    }

    // The engine values the preview runs with: the edition's held ones and the face's own.
    function engineValues(edition, v) {
        const values = Object.assign({}, edition.held);
        for (const p of edition.params) values[p.id] = v[p.id];
        return values;
    }

    // The state the preview's twin runs with: the edition's engine values with the face's own,
    // and the LEARN and LISTEN switches.
    let maths = null;
    function twinState(edition, v, learn, listen) {
        maths = maths || window.ambrelDenoiseMath();
        return Object.assign(maths.stateOf(engineValues(edition, v)), { learn, listen });
    }

    // The Varn edition's face: its texts and knobs, the line under the reading, and the twin's
    // state (the switches stay off: this face has neither).
    function varnFace(edition) {
        return {
            kit: {
                id: "denoise-varn",
                name: "Denoise",
                tagline: "Adaptive noise reduction \u00b7 Varn",
                full: "Ambrel Denoise: learns the noise, keeps the performance; learned profiles, tilt, presets",
                preview: "Preview: press Play to hear it",
                params: knobParams(edition),
            },
            line: "Adaptive \u00b7 follows the noise by itself",
            settings: (v) => twinState(edition, v, false, false),
        };
    }

    function addReading(controls, line) {
        const reading = el("div", "reading");
        const value = el("b", "", "0.0 dB");
        value.id = "lifted";
        reading.append(el("span", "readingCap", "Fog lifted"), value, el("span", "readingLine", line));
        controls.insertBefore(reading, controls.children[1] || null);
        return value;
    }

    // ---- the browser preview's own sounds: bells and drums in tape hiss

    const TUNE = [[2.0, 587.33], [3.0, 698.46], [4.0, 880], [5.0, 783.99],
        [6.2, 698.46], [7.2, 587.33], [8.2, 523.25], [9.2, 587.33]];
    const BELL = [[1, 0.16, 1.0], [2.0, 0.07, 0.6], [2.76, 0.05, 0.4], [5.4, 0.025, 0.2]];
    const BASS = [[2.0, 146.83], [6.2, 116.54], [8.2, 130.81]];
    const BASS_PARTIALS = [[1, 0.12, 1.4], [2, 0.05, 0.6]];

    // Tape hiss at an RMS level in dB, added to every channel of the buffer.
    function addTapeHiss(buffer, levelDb) {
        const n = buffer.length;
        const hiss = new Float64Array(n);
        const target = Math.pow(10, levelDb / 20);
        for (let c = 0; c < buffer.numberOfChannels; c++) {
            const random = mulberry32(31 + 101 * c);
            let b0 = 0, b1 = 0, b2 = 0, sum = 0;
            for (let i = 0; i < n; i++) {
                const w = random() * 2 - 1;
                b0 = 0.99765 * b0 + 0.099046 * w;
                b1 = 0.963 * b1 + 0.2965164 * w;
                b2 = 0.57 * b2 + 1.0526913 * w;
                hiss[i] = 0.7 * (b0 + b1 + b2 + 0.1848 * w) + 0.6 * w;
                sum += hiss[i] * hiss[i];
            }
            const rms = Math.sqrt(sum / n);
            const gain = rms > 0 ? target / rms : 0;
            const out = buffer.getChannelData(c);
            for (let i = 0; i < n; i++) out[i] += Math.fround(hiss[i] * gain);
        }
        return buffer;
    }

    // A decaying sine from a two-pole resonator, its first sample one after `start`. Each
    // sample is rounded to 32 bits before it is added, as a float buffer adds it.
    function addPartial(buffer, start, hz, amp, decay, gl, gr) {
        const rate = buffer.sampleRate;
        if (hz > 0.45 * rate) return;
        const w = 2 * Math.PI * hz / rate;
        const r = Math.exp(-1 / (decay * rate));
        const a1 = 2 * r * Math.cos(w), a2 = r * r;
        const first = start + 1;
        const last = Math.min(buffer.length, first + Math.ceil(8 * decay * rate));
        const L = buffer.getChannelData(0), R = buffer.getChannelData(1);
        let y = amp * Math.sin(w), previous = 0;
        for (let i = first; i < last; i++) {
            L[i] += Math.fround(y * gl);
            R[i] += Math.fround(y * gr);
            const next = a1 * y - a2 * previous;
            previous = y;
            y = next;
        }
    }

    // The bell tune with its bass line, 12 s, fading out over the last 0.5 s (no hiss yet).
    function bellTune(ctx) {
        const rate = ctx.sampleRate;
        const buffer = ctx.createBuffer(2, Math.round(12 * rate), rate);
        TUNE.forEach(([at, hz], i) => {
            const pan = i % 2 === 0 ? -0.2 : 0.2;
            for (const [mul, amp, decay] of BELL)
                addPartial(buffer, Math.round(at * rate), hz * mul, amp, decay, 1 - pan, 1 + pan);
        });
        for (const [at, hz] of BASS)
            for (const [mul, amp, decay] of BASS_PARTIALS) addPartial(buffer, Math.round(at * rate), hz * mul, amp, decay, 1, 1);
        // A linear fade stepped in 32-bit floats.
        const n = buffer.length;
        const fade = Math.min(n, Math.round(0.5 * rate));
        const step = Math.fround(-1 / fade);
        for (let c = 0; c < 2; c++) {
            const d = buffer.getChannelData(c);
            let g = 1;
            for (let i = n - fade; i < n; i++) {
                d[i] *= g;
                g = Math.fround(g + step);
            }
        }
        return buffer;
    }

    const bells = (ctx) => ({ main: addTapeHiss(bellTune(ctx), -40) });

    // 1.5 s of hiss alone, then the shared drum loop twice at 0.8, all in hiss at -38 dB.
    function drums(ctx) {
        const rate = ctx.sampleRate;
        const loop = window.Ambrel.sounds.drumLoop(ctx);
        const lead = Math.round(1.5 * rate);
        const buffer = ctx.createBuffer(2, lead + 2 * loop.length, rate);
        for (let c = 0; c < 2; c++) {
            const from = loop.getChannelData(c);
            const to = buffer.getChannelData(c);
            for (let k = 0; k < 2; k++)
                for (let i = 0; i < from.length; i++) to[lead + k * from.length + i] = from[i] * 0.8;
        }
        return { main: addTapeHiss(buffer, -38) };
    }

    // The browser preview plays its own sound through the script twin of the processor.
    function createPreview(k, S, face) {
        const Ambrel = window.Ambrel;
        if (k.HOST || !Ambrel || typeof Ambrel.preview !== "function") return null;
        const byId = (id) => document.getElementById(id);
        let preview = null;
        const postState = () => preview && preview.post({ type: "state", state: face.settings(k.v) });
        preview = Ambrel.preview({
            code: "const B=(" + window.ambrelWorkletBase + ")();const M=(" + window.ambrelDenoiseMath
                + ")();(" + window.ambrelDenoiseWorklet + ")(B,M);",
            name: "ambrel-denoise",
            els: { source: byId("source"), play: byId("play"), monitor: byId("monitor"),
                status: byId("varnStatus"), file: byId("audioFile") },
            onMessage: (d) => {
                if (d && d.type === "meter") ingest(S, d, performance.now());
                if (face.onEngine) face.onEngine(d);
            },
            onReady: postState,
            custom: { bells, drums },
        });
        return { preview, postState };
    }

    // The scene's canvas and the parts its picture is made of, each redrawn on its own: the
    // hills once per size, the fog when it moves; a change of the windows' glow puts together
    // again only the patch they cover.
    function createView(canvas, root) {
        const box = canvas.parentElement;
        const shown = canvas.getContext("2d", { alpha: false });
        const part = () => document.createElement("canvas").getContext("2d");
        const parts = { back: part(), near: part(), front: part() };
        const view = { scene: null, ratio: 1, shown, parts, glow: 0, patch: null };
        view.resize = () => {
            const W = box.clientWidth || 860;
            const H = box.clientHeight || 302;
            const zoom = parseFloat(window.getComputedStyle(root).zoom) || 1;
            const ratio = Math.min(3, (window.devicePixelRatio || 1) * zoom);
            const scene = buildScene(W, H);
            for (const ctx of [shown, parts.back, parts.near, parts.front]) {
                ctx.canvas.width = Math.round(W * ratio);
                ctx.canvas.height = Math.round(H * ratio);
                ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
            }
            scene.layers = makeLayers(scene, canvas.width, canvas.height, ratio);
            paintHills(parts.near, scene, HOUSE_RIDGE, scene.ridges.length - 1);
            view.scene = scene;
            view.ratio = ratio;
            view.patch = windowsPatch(scene, ratio);
        };
        view.paintFog = (fog, t, bypassed) => {
            paintFog(parts.back, view.scene, 0, HOUSE_RIDGE - 1, fog, t);
            paintFront(parts.front, view.scene, fog, t, bypassed);
            compose(shown, parts, view.scene, view.glow);
        };
        view.paintGlow = (level) => {
            const p = view.patch;
            view.glow = level;
            shown.save();
            shown.setTransform(1, 0, 0, 1, 0, 0);
            shown.beginPath();
            shown.rect(p.x, p.y, p.w, p.h);
            shown.clip();
            shown.setTransform(view.ratio, 0, 0, view.ratio, 0, 0);
            compose(shown, parts, view.scene, level);
            shown.restore();
        };
        return view;
    }

    // What the plate shows: the meters and the reading, each written only when it visibly moves.
    function createPlate(k, lifted) {
        const meters = [document.getElementById("mIn"), document.getElementById("mOut"), document.getElementById("mCut")];
        const shown = [-1, -1, -1];
        let value = NaN;
        let key = NaN;
        return (inShare, outShare, reduction) => {
            for (let m = 0; m < 3; m++) {
                const share = clamp(m === 0 ? inShare : m === 1 ? outShare : reduction / 40, 0, 1);
                if (!meterMoved(shown[m], share)) continue;
                shown[m] = share;
                k.meter(meters[m], share);
            }
            if (reduction === value) return;
            value = reduction;
            const now = readingKey(reduction);
            if (now === key) return;
            key = now;
            const text = readingText(reduction);
            if (lifted.textContent !== text) lifted.textContent = text;
        };
    }

    // The face on the page: the kit with the face's controls, the reading, the preview in a
    // browser, the scene and its loop. `face` says what differs between editions (varnFace above):
    // kit (the kit's options but the handlers), line, settings(v), and optionally onChange(id, x),
    // onState(snapshot) and onEngine(message from the preview's twin).
    function start(face) {
        const S = createState();
        let preview = null;
        let briskUntil = 0;
        const k = window.QiroVarn.init(Object.assign({}, face.kit, {
            onChange: (id, x) => {
                if (preview) preview.postState();
                briskUntil = performance.now() + BRISK_FOR_MS;
                wake();
                if (face.onChange) face.onChange(id, x);
            },
            onState: (d) => {
                take(d.x);
                if (face.onState) face.onState(d);
            },
        }));

        const root = document.getElementById("app");
        const showPlate = createPlate(k, addReading(document.getElementById("controls"), face.line));
        preview = createPreview(k, S, face);
        if (!preview && !k.HOST) document.getElementById("previewBox").hidden = true;

        const view = createView(document.getElementById("scene"), root);
        const onCanvas = createShown();
        let shownGlow = -1;
        const pace = createPace();
        let timer = 0;
        let tickAt = performance.now();
        let clockAt = tickAt;
        let clock = tickAt;
        let shownRed = 0;

        // Engine data that is live wakes a resting loop when it starts or would move something;
        // data that is not changes nothing drawn.
        function take(x) {
            const now = performance.now();
            const at = S.at;
            const fresh = !(at > 0 && now - at < LIVE_MS);
            const stirring = stirs(S, x);
            ingest(S, x, now);
            if (S.at !== at && (fresh || stirring)) wake();
        }

        // A resting loop's ticks took no frames that moved anything, so the next tick counts
        // its frames from now.
        function wake() {
            pace.quiet = 0;
            if (!pace.resting) return;
            clearTimeout(timer);
            pace.resting = false;
            tickAt = performance.now();
            timer = setTimeout(tick, TICK_MS);
        }

        function tick() {
            const now = performance.now();
            const frames = Math.max(0, now - tickAt) / FRAME_MS;
            tickAt = now;
            pace.ticks += 1;
            const sounding = k.HOST || !!(preview && preview.preview.playing);
            const playing = S.at > 0 && now - S.at < LIVE_MS && sounding;
            const bypassed = !!k.v.bypass;
            fallMeters(S, frames);
            const glow = playing ? clamp(Math.sqrt(S.lev) * 1.3, 0, 1) : 0;
            const step = stepFog(S, playing, bypassed, k.v.reduction, k.v.threshold, frames);
            const moving = moved(onCanvas, S, view.scene, bypassed);
            const glowing = glowMoved(shownGlow, glow);
            if (glowing) shownGlow = glow;
            if (moving || now - onCanvas.at >= STILL_MS) {
                clock = advanceClock(clock, clockAt, now);
                clockAt = now;
                view.glow = shownGlow;
                view.paintFog(S.fog, clock / 1000, bypassed);
                markShown(onCanvas, S, view.scene, now, bypassed);
            } else if (glowing) {
                view.paintGlow(shownGlow);
            }

            const shown = playing && !bypassed ? S.red : 0;
            showPlate(playing ? meterShare(S.inLev) : 0, playing ? meterShare(S.lev) : 0, shown);
            const quiet = !moving && !(step > FOG_SETTLED * frames) && S.lev < LEVEL_QUIET && S.inLev < LEVEL_QUIET
                && Math.abs(shown - shownRed) < DATA_MOVED && !(preview && preview.preview.playing);
            shownRed = shown;
            pace.resting = mayRest(pace, quiet);
            timer = setTimeout(tick, pace.resting ? REST_MS : now < briskUntil ? BRISK_MS : TICK_MS);
        }

        // A new size repaints everything at once; a loop that rested took no frames that moved
        // anything.
        function resized() {
            view.resize();
            shownGlow = -1;
            clearTimeout(timer);
            pace.quiet = 0;
            tick();
        }

        window.addEventListener("resize", resized);
        window.addEventListener("qirowindow", resized);
        view.resize();
        tick();
        return { S, pace, view, k, preview };
    }

    window.DenoiseVarn = {
        NB, STEP, HOUSE_RIDGE, buildScene, heightAt, fogDensity, morningDensity, knobRest, readingText, meterShare,
        createState, ingest, stepFog, fallMeters, createShown, moved, mustRepaint, markShown, glowMoved, meterMoved,
        readingKey, STILL_MS, FRAME_MS, TICK_MS, makeLayers, ridgeRows, traceTops, copyLayer, createPace, mayRest,
        QUIET_TICKS, REST_MS, advanceClock, DRIFT_STEP_MS, stirs, addTapeHiss, bellTune, bells, drums, start,
        twinState,
    };

    // The running face's live state, the pace of its loop and its canvases, for a look from the
    // outside (the page's tests). The full edition's page starts the face with its own edition
    // (denoise-full.js).
    const root = typeof document !== "undefined" && document.getElementById("app");
    if (root && !root.classList.contains("dnFull")) {
        const face = start(varnFace(window.DenoiseEdition));
        Object.assign(window.DenoiseVarn, { state: face.S, pace: face.pace, view: face.view });
    }
})();
