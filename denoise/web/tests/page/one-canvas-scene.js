// The scene as the face painted it before it was split into layers: every ridge, fog and the
// windows in turn on one canvas, each fog layer through a gradient of its own. The layered face
// must look the same; this is what its screenshots are held against. A page script: it uses
// the face's own ridges, paths and layer copies and defines `OneCanvasScene`.
window.OneCanvasScene = (function () {
    "use strict";

    const D = window.DenoiseVarn;
    const LIFTED_FOG = [226, 233, 238];
    const RESTING_FOG = [214, 223, 229];
    const HOUSE_SCALE = 1.4;

    const clamp = (x, lo, hi) => Math.min(hi, Math.max(lo, x));
    const rgba = (c, a) => "rgba(" + c[0] + "," + c[1] + "," + c[2] + "," + a + ")";

    function drawWindows(ctx, at, glow) {
        ctx.save();
        ctx.translate(at.x, at.y);
        ctx.scale(HOUSE_SCALE, HOUSE_SCALE);
        ctx.fillStyle = "rgba(255,206,140," + (0.25 + 0.75 * glow) + ")";
        for (const x of [-25, -17, -9, -1]) {
            ctx.fillRect(x, -9, 2.6, 4.5);
            ctx.beginPath();
            ctx.arc(x + 1.3, -9, 1.3, Math.PI, 2 * Math.PI);
            ctx.fill();
        }
        ctx.fillStyle = "rgba(255,214,150," + (0.35 + 0.65 * glow) + ")";
        ctx.fillRect(-40.5, -29, 3, 5);
        ctx.restore();
    }

    function fogLayer(ctx, scene, tops, floor, weight, colour, alpha) {
        if (weight * alpha < 0.004) return;
        let top = Infinity;
        for (let i = 0; i < tops.length; i++) top = Math.min(top, tops[i]);
        const k = alpha * Math.min(1, 1.4 * weight);
        const fill = ctx.createLinearGradient(0, top, 0, top + 46);
        fill.addColorStop(0, rgba(colour, 0));
        fill.addColorStop(0.4, rgba(colour, k));
        fill.addColorStop(1, rgba(colour, 0.55 * k));
        D.traceTops(ctx, scene, tops, floor);
        ctx.fillStyle = fill;
        ctx.fill();
    }

    function drawFog(ctx, scene, j, fog, t) {
        const { W, H, ridges, lifted, resting } = scene;
        const depth = 1 - j / 5;
        const ridge = ridges[j];
        const next = ridges[j + 1];
        let restWeight = 0;
        let goneWeight = 0;
        for (let i = 0; i < ridge.pts.length; i++) {
            const x = i * D.STEP;
            const d = fog[clamp(Math.round(x / W * 95), 0, 95)];
            const drift = 3 * Math.sin(x / 90 + 0.12 * t * (1 + 0.3 * j) + 2 * j) + 1.5 * Math.sin(x / 37 - 0.2 * t + j);
            const floor = next ? D.heightAt(next, x) : H;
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

    function draw(ctx, scene, fog, t, glow, bypassed) {
        const last = scene.ridges.length - 1;
        for (let j = 0; j <= last; j++) {
            D.copyLayer(ctx, scene.layers[j]);
            if (j === D.HOUSE_RIDGE) drawWindows(ctx, scene.house, glow);
            if (j < last) drawFog(ctx, scene, j, fog, t);
        }
        drawFog(ctx, scene, last, fog, t);
        if (bypassed) {
            ctx.fillStyle = "rgba(8,10,12,.28)";
            ctx.fillRect(0, 0, scene.W, scene.H);
        }
    }

    return { draw };
})();
