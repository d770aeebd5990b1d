// The full edition's face: the Varn face's hills and fog (denoise-varn.js draws them) on a
// taller slab whose plate holds every setting of the edition, Reduction and Sensitivity large
// and the rest small on a second row, with LEARN, which teaches the engine the noise from a
// passage of the noise alone, and LISTEN, which plays what the reduction takes away. A learned
// profile lies over the fog as a faint line.
(function () {
    "use strict";

    const { clamp, el } = window.Ambrel;
    const WIDTH = 900;
    const HEIGHT = 680;
    // The least a passage must last for LEARN to make a profile of it (the engine's own limit).
    const LEARN_MIN_S = 0.5;
    // A stopped LEARN whose outcome has not come back by then (no audio ran) is given up.
    const OUTCOME_WAIT_MS = 2000;
    const ROW1 = ["reduction", "threshold"];
    const ROW2 = ["mode", "smoothing", "release", "tilt", "mix", "out", "quality"];
    const BIPOLAR = ["tilt", "out"];

    const signed = (x, digits) => (x >= 0 ? "+" : "") + x.toFixed(digits);
    const FORMATS = {
        reduction: (x) => x.toFixed(1) + " dB",
        threshold: (x) => signed(x, 1) + " dB",
        smoothing: (x) => Math.round(x) + " %",
        release: (x) => Math.round(x) + " ms",
        tilt: (x) => signed(Math.round(x), 0) + " %",
        mix: (x) => Math.round(x) + " %",
        out: (x) => signed(x, 1) + " dB",
    };

    // The kit's specs for the edition's parameters but bypass (the power button), Reduction and
    // Sensitivity on the first row, the rest on the second in the face's order.
    function kitSpecs(edition) {
        const shown = edition.params.filter((p) => p.id !== "bypass");
        const rank = (p) => {
            const first = ROW1.indexOf(p.id);
            if (first >= 0) return first;
            const second = ROW2.indexOf(p.id);
            return ROW1.length + (second >= 0 ? second : ROW2.length);
        };
        return shown.slice().sort((a, b) => rank(a) - rank(b)).map((p) => Object.assign({}, p, {
            fmt: FORMATS[p.id],
            bipolar: BIPOLAR.includes(p.id),
            row: ROW1.includes(p.id) ? 1 : 2,
        }));
    }

    // ---- LEARN as the face sees it: the switch it sent, what the engine says it heard, and the
    // outcome; `pressed` once the user has used it (before that an engine already learning, as
    // after the window was reopened, is followed).

    function createLearn() {
        return { on: false, pressed: false, heard: 0, waitingSince: 0, result: null, profile: null };
    }

    // Returns the switch to send.
    function pressLearn(L, now) {
        L.pressed = true;
        if (L.on) {
            L.on = false;
            L.waitingSince = now;
        } else {
            L.on = true;
            L.heard = 0;
            L.waitingSince = 0;
            L.result = null;
        }
        return L.on;
    }

    function learnFromEngine(L, x, now) {
        if (!x || typeof x !== "object") return;
        if (x.learning === true && !L.on && !L.pressed) L.on = true;
        if (L.on && x.learning === true && Number.isFinite(x.learnT)) L.heard = Math.max(0, x.learnT);
        if (L.waitingSince && now - L.waitingSince > OUTCOME_WAIT_MS) L.waitingSince = 0;
    }

    // A "profile" message from the engine; true when it brought a fresh profile.
    function learnFromProfile(L, m) {
        if (!m || typeof m !== "object" || m.type !== "profile") return false;
        if (m.empty === true) {
            const seconds = Number.isFinite(m.seconds) ? m.seconds : 0;
            L.result = m.short === true ? { kind: "short", seconds } : { kind: "empty" };
            L.on = false;
            L.waitingSince = 0;
            return false;
        }
        // The engine keeps no profile (a project without one was loaded): nothing of an earlier
        // run applies any more.
        if (m.none === true) {
            L.profile = null;
            L.result = null;
            return false;
        }
        if (!Number.isFinite(m.fs) || !Array.isArray(m.db) || m.db.length < 2 || !m.db.every(Number.isFinite)) return false;
        L.profile = { fs: m.fs, db: m.db };
        if (m.quiet === true) return false;
        L.result = { kind: "learned", seconds: Number.isFinite(m.seconds) ? m.seconds : 0 };
        L.on = false;
        L.waitingSince = 0;
        return true;
    }

    function learnText(L) {
        if (L.on) return "Learning " + L.heard.toFixed(1) + " s";
        if (L.waitingSince) return "Learning\u2026";
        const r = L.result;
        if (r && r.kind === "learned") return "Learned " + r.seconds.toFixed(1) + " s";
        if (r && r.kind === "short") return "Too short " + r.seconds.toFixed(1) + " s";
        if (r && r.kind === "empty") return "Nothing heard";
        return L.profile ? "Learn again" : "Learn";
    }

    function learnTip(L) {
        if (L.on) return "Listening to the noise: press again to stop (at least 0.5 s)";
        const r = L.result;
        if (r && r.kind === "short") return "Too short: LEARN needs at least 0.5 s of the noise alone";
        if (r && r.kind === "empty") return "Nothing was heard: play the noise alone, then press Learn";
        return "Play the noise alone, press Learn, and press again to stop";
    }

    // How far the button's bar is filled: the seconds heard towards the least LEARN needs.
    function learnShare(L) {
        if (L.on) return clamp(L.heard / LEARN_MIN_S, 0, 1);
        return L.result && L.result.kind === "learned" ? 1 : 0;
    }

    function readingLine(mode, hasProfile, listening, learning) {
        if (learning) return "Learning \u00b7 let the noise play alone";
        if (listening) return "Listening \u00b7 what the reduction removes";
        if (mode === 1) return "Adaptive \u00b7 follows the noise by itself";
        return hasProfile ? "Learned \u00b7 the noise you taught it" : "Learned \u00b7 none yet: press Learn";
    }

    // ---- the learned profile over the fog

    // The profile's level in each of the engine's screen bands, on the bands' scale for windows
    // of `size` samples; NaN for a band above half the profile's sample rate.
    function profileBands(profile, size, maths) {
        const out = new Float64Array(maths.BANDS);
        const offset = maths.refDb(size);
        for (let b = 0; b < maths.BANDS; b++) {
            const hz = maths.bandHz(b);
            out[b] = hz > profile.fs / 2 ? NaN : maths.profileAt(profile.db, profile.fs, hz) - offset;
        }
        return out;
    }

    // The line's height in a box H high: the fog's scale (-105 dB near the low hills, -55 dB
    // where the fog is full) carried on beyond it, so that the shape of a loud noise still
    // shows where its fog is all full, within the box's edges.
    function lineY(level, H) {
        return clamp(H * (0.8 - 0.42 * (level + 105) / 50), 0.1 * H, 0.92 * H);
    }

    function drawProfile(ctx, W, H, levels, inUse) {
        ctx.clearRect(0, 0, W, H);
        if (!levels) return;
        ctx.beginPath();
        let started = false;
        let firstY = 0;
        for (let b = 0; b < levels.length; b++) {
            if (!Number.isFinite(levels[b])) continue;
            const x = b / (levels.length - 1) * W;
            const y = lineY(levels[b], H);
            if (started) ctx.lineTo(x, y);
            else {
                ctx.moveTo(x, y);
                firstY = y;
                started = true;
            }
        }
        if (!started) return;
        ctx.lineJoin = "round";
        ctx.lineWidth = 1.25;
        ctx.setLineDash(inUse ? [] : [3, 4]);
        ctx.strokeStyle = inUse ? "rgba(238,244,248,.5)" : "rgba(238,244,248,.26)";
        ctx.shadowColor = "rgba(179,208,220,.6)";
        ctx.shadowBlur = inUse ? 4 : 0;
        ctx.stroke();
        ctx.shadowBlur = 0;
        ctx.setLineDash([]);
        ctx.font = "600 8px Montserrat, sans-serif";
        ctx.fillStyle = inUse ? "rgba(238,244,248,.62)" : "rgba(238,244,248,.34)";
        ctx.fillText(inUse ? "LEARNED NOISE" : "LEARNED NOISE \u00b7 NOT IN USE", 10, clamp(firstY - 7, 10, H - 4));
    }

    // The overlay canvas, drawn again only when the profile, the mode or the window size changes,
    // and measured only when the page is resized, never on the snapshots' beat.
    function createOverlay(canvas, root, maths) {
        const box = canvas.parentElement;
        const ctx = canvas.getContext("2d");
        const o = { levels: null, key: null, drawn: null, W: 0, H: 0 };
        o.resize = () => {
            o.W = box.clientWidth || 860;
            o.H = box.clientHeight || 322;
            const zoom = parseFloat(window.getComputedStyle(root).zoom) || 1;
            const ratio = Math.min(3, (window.devicePixelRatio || 1) * zoom);
            canvas.width = Math.round(o.W * ratio);
            canvas.height = Math.round(o.H * ratio);
            ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
            o.key = null;
        };
        o.draw = (L, mode, size) => {
            const key = mode + " " + size;
            if (o.key === key && o.drawn === L.profile) return;
            o.key = key;
            o.drawn = L.profile;
            o.levels = L.profile ? profileBands(L.profile, size, maths) : null;
            drawProfile(ctx, o.W, o.H, o.levels, mode === 0);
        };
        return o;
    }

    function put(target, key, value) {
        if (target[key] !== value) target[key] = value;
    }

    function attr(node, name, value) {
        if (node.getAttribute(name) !== value) node.setAttribute(name, value);
    }

    function addLearnButton(box) {
        const column = el("div", "varnSwitch dnLearn");
        const button = el("button", "varnBtn dnLearnBtn");
        button.type = "button";
        button.id = "learn";
        const text = el("span", "dnLearnText", "Learn");
        const bar = el("span", "dnLearnBar");
        button.append(text, bar);
        column.append(button, el("i", "varnLbl", "Profile"));
        box.insertBefore(column, box.children[1] || null);
        return { button, text, bar };
    }

    function addListenButton(box) {
        const column = el("div", "varnSwitch dnListen");
        const button = el("button", "varnBtn", "Listen");
        button.type = "button";
        button.id = "listen";
        button.title = "Hear what the reduction removes";
        button.setAttribute("aria-pressed", "false");
        column.append(button, el("i", "varnLbl", "Removed"));
        box.appendChild(column);
        return button;
    }

    function start(edition) {
        const maths = window.ambrelDenoiseMath();
        const L = createLearn();
        let listening = false;
        let size = maths.sizeFor("balanced", 48000);
        let face = null;
        let ui = null;

        const sendSwitch = (k, v) => {
            if (face.k.HOST) window.QiroHost.msg({ type: "set", k, v });
            else if (face.preview) face.preview.postState();
        };

        // Called with every snapshot: only what changed is written, since any change to the page
        // costs the web view a rendering pass.
        function paint() {
            if (!ui) return;
            const mode = face.k.v.mode;
            const idle = !face.k.HOST && !(face.preview && face.preview.preview.playing) && !L.on;
            const b = ui.learn.button;
            put(ui.learn.text, "textContent", learnText(L));
            put(b, "title", idle ? "Press Play first: LEARN listens to the sound that plays" : learnTip(L));
            put(b, "disabled", idle);
            attr(b, "aria-pressed", String(L.on));
            if (b.classList.contains("enough") !== (L.on && L.heard >= LEARN_MIN_S)) b.classList.toggle("enough");
            // Written as the style reads it back (64%, 33.3%), so an unchanged bar is not written.
            put(ui.learn.bar.style, "width", Math.round(learnShare(L) * 1000) / 10 + "%");
            attr(ui.listen, "aria-pressed", String(listening));
            put(ui.line, "textContent", readingLine(mode, !!L.profile, listening, L.on));
            ui.overlay.draw(L, mode, size);
        }

        function onProfile(m) {
            if (learnFromProfile(L, m) && face.k.v.mode !== 0) face.k.set("mode", 0);
        }

        function onEngine(x) {
            learnFromEngine(L, x, performance.now());
            if (Number.isFinite(x.size) && x.size > 0) size = x.size;
            if (Array.isArray(x.post)) for (const m of x.post) onProfile(m);
            paint();
        }

        face = window.DenoiseVarn.start({
            kit: {
                id: "denoise",
                name: "Denoise",
                tagline: "Learned or adaptive noise reduction",
                seal: "Full edition",
                aside: "Profiles stay with the project",
                preview: "Preview: press Play to hear it",
                width: WIDTH,
                height: HEIGHT,
                params: kitSpecs(edition),
            },
            line: readingLine(0, false, false, false),
            settings: (v) => window.DenoiseVarn.twinState(edition, v, L.on, listening),
            onChange: paint,
            onState: (d) => {
                if (d.x && typeof d.x === "object") onEngine(d.x);
                // A full snapshot comes after the page opened and after a project was loaded.
                if (typeof d.ui === "string") window.QiroHost.msg({ type: "wantProfile" });
            },
            onEngine: (d) => {
                if (!d || typeof d !== "object") return;
                if (d.type === "meter") onEngine(d);
                else if (d.type === "profile") {
                    onProfile(d);
                    paint();
                } else if (d.type === "hello" && L.profile) {
                    face.preview.preview.post(maths.packProfile(L.profile.fs, L.profile.db));
                }
            },
        });

        const row2 = document.getElementById("controls2");
        ui = {
            learn: addLearnButton(row2),
            listen: addListenButton(row2),
            line: document.querySelector(".reading .readingLine"),
            overlay: createOverlay(document.getElementById("profile"), document.getElementById("app"), maths),
        };
        ui.learn.button.addEventListener("click", () => {
            sendSwitch("learn", pressLearn(L, performance.now()));
            paint();
        });
        ui.listen.addEventListener("click", () => {
            listening = !listening;
            sendSwitch("listen", listening);
            paint();
        });
        // The page cannot know a switch the engine kept from an earlier window: LISTEN starts
        // off, and the engine is asked for the profile it keeps.
        if (face.k.HOST) {
            window.QiroHost.msg({ type: "set", k: "listen", v: false });
            window.QiroHost.msg({ type: "wantProfile" });
        }
        const resized = () => {
            ui.overlay.resize();
            paint();
        };
        window.addEventListener("resize", resized);
        window.addEventListener("qirowindow", resized);
        resized();
        return { face, L, ui, listening: () => listening };
    }

    window.DenoiseFull = {
        kitSpecs, createLearn, pressLearn, learnFromEngine, learnFromProfile, learnText, learnShare,
        readingLine, profileBands, lineY, LEARN_MIN_S, OUTCOME_WAIT_MS,
    };

    // The running face, for a look from the outside (the page's tests).
    const root = typeof document !== "undefined" && document.getElementById("app");
    if (root && root.classList.contains("dnFull") && window.DenoiseEdition) {
        const full = start(window.DenoiseEdition);
        Object.assign(window.DenoiseFull, { learn: full.L, ui: full.ui, listening: full.listening,
            state: full.face.S, view: full.face.view, kit: full.face.k });
    }
})();
