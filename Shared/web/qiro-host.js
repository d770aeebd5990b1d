// The page's side of the plug-in shell. Inside the plug-in's web view it carries the face's
// gestures to the processor and the processor's snapshots to the face, and keeps the face whole
// and sharp in whatever window the host gives. In a plain browser it stays inactive.
(function () {
    "use strict";

    const ECHO_MS = 250;
    const UI_LIMIT = 8000;
    const FORMATS = /VST3(?:\s*\u00b7\s*(?:Audio Unit|AU))?|Audio Unit\s*\u00b7\s*VST3/g;

    const HOST_CSS = [
        "body.hosted { background: #050506; }",
        "body.hosted.win { display: block !important; position: fixed; left: 0; top: 0;"
            + " overflow: hidden; min-height: 0; margin: 0; }",
        "html:has(body.hosted) { overflow: hidden; background: #050506; }",
        "[data-qirohost] { zoom: 1 !important; justify-self: start !important; margin: 0 !important; }",
        "body.hosted .std { display: none; }",
        ".qiroHostHide { visibility: hidden !important; }",
        "body.hosted #app { border-radius: 0 !important; }",
        "body.hosted #source, body.hosted #play, body.hosted .mon { display: none !important; }",
    ].join("\n");

    const juce = window.__JUCE__;
    const H = {
        active: !!(juce && juce.backend),
        clip: 1,
        touched: new Map(),
        sr: 0,
        started: false,
    };

    function send(message) {
        try {
            window.__JUCE__.backend.emitEvent("qiro", message);
        } catch {
            // Outside the plug-in there is nobody to tell.
        }
    }

    function plain(value) {
        return ArrayBuffer.isView(value) && !(value instanceof DataView) ? Array.from(value) : value;
    }

    H.set = function (id, v) {
        if (!H.started) return;
        H.touched.set(id, performance.now());
        send({ t: "set", id, v });
    };

    H.grab = function (id, on) {
        send({ t: "grab", id, v: !!on });
    };

    H.saveUi = function (text) {
        if (!H.started) return;
        send({ t: "ui", v: String(text).slice(0, UI_LIMIT) });
    };

    H.msg = function (v) {
        const copy = {};
        for (const key of Object.keys(v || {})) copy[key] = plain(v[key]);
        send({ t: "msg", v: copy });
    };

    H.fresh = function (id) {
        const at = H.touched.get(id);
        return at === undefined || performance.now() - at > ECHO_MS;
    };

    H.relabel = function (text) {
        return text.replace(FORMATS, "Standalone");
    };

    // The menu's value as a window scale; "fit" and anything unreadable count as 100 %.
    function menuScale() {
        const select = document.getElementById("winSize");
        const value = select ? select.value : "";
        if (value === "fit" || value === "") return 1;
        const n = Number(value);
        return Number.isFinite(n) ? n : 1;
    }

    function relabelTree(node) {
        const walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
        for (let text = walker.currentNode; text; text = walker.nextNode()) {
            if (text.nodeType !== Node.TEXT_NODE) continue;
            const renamed = H.relabel(text.nodeValue);
            if (renamed !== text.nodeValue) text.nodeValue = renamed;
        }
    }

    function startRelabelling() {
        relabelTree(document.body);
        new MutationObserver((records) => {
            for (const record of records) {
                if (record.type === "characterData") relabelTree(record.target);
                for (const added of record.addedNodes) relabelTree(added);
            }
        }).observe(document.body, { subtree: true, childList: true, characterData: true });
    }

    function injectStyle() {
        const style = document.createElement("style");
        style.id = "qiroHostCss";
        style.textContent = HOST_CSS;
        document.head.appendChild(style);
    }

    // The face keeps asking its root's zoom for the scale; while hosted that answers the fitted
    // scale and ignores writes, since the face is scaled by a transform instead.
    function takeOverZoom(app, scale) {
        app.style.removeProperty("zoom");
        app.setAttribute("data-qirohost", "");
        Object.defineProperty(app.style, "zoom", {
            configurable: true,
            get: () => String(scale()),
            set: () => {},
        });
        const computed = window.getComputedStyle;
        window.getComputedStyle = function (element, pseudo) {
            const style = computed.call(window, element, pseudo);
            if (element !== app) return style;
            return new Proxy(style, {
                get(target, prop) {
                    if (prop === "zoom") return String(scale());
                    const value = Reflect.get(target, prop, target);
                    return typeof value === "function" ? value.bind(target) : value;
                },
            });
        };
    }

    function handleSnapshot(d, o, fit) {
        if (!d || typeof d !== "object") return;
        if (typeof d.clip === "number" && d.clip > 0.2 && d.clip <= 1 && Math.abs(d.clip - H.clip) > 0.004) {
            H.clip = d.clip;
            fit();
        }
        if (typeof d.sr === "number" && Number.isFinite(d.sr) && d.sr !== 0) H.sr = d.sr;
        if (d.standalone === true && !H.standalone) {
            H.standalone = true;
            startRelabelling();
        }
        try {
            if (typeof d.ui === "string" && o.onUi) o.onUi(d.ui);
            if (o.onState) o.onState(d);
        } catch {
            // A fault in the face must not stop the stream; the next snapshot is handled as usual.
        }
        H.started = true;
    }

    H.attach = function (o) {
        if (!H.active) return;
        const app = o.app;
        let scale = 1;

        injectStyle();
        document.body.classList.add("hosted");
        for (const selector of o.hide || []) {
            for (const element of document.querySelectorAll(selector)) element.classList.add("qiroHostHide");
        }
        takeOverZoom(app, () => scale);

        function fit() {
            const w = window.innerWidth * H.clip;
            const h = window.innerHeight * H.clip;
            const z = Math.min(w / o.width, h / o.height);
            document.body.style.width = w + "px";
            document.body.style.height = h + "px";
            if (z > 0.05 && Number.isFinite(z)) {
                scale = z;
                app.style.transformOrigin = "0 0";
                app.style.transform = "scale(" + z + ")";
            }
        }

        let asked = menuScale();
        window.addEventListener("qirowindow", () => {
            fit();
            const wanted = menuScale();
            if (wanted !== asked) {
                asked = wanted;
                send({ t: "zoom", v: wanted });
            }
        });
        window.addEventListener("resize", fit);
        new ResizeObserver(fit).observe(document.documentElement);

        juce.backend.addEventListener("qiroState", (d) => handleSnapshot(d, o, fit));

        fit();
        send({ t: "ready" });
    };

    // Wiring for faces with one amount knob and a character held in two slots A and B.
    H.oneKnob = function (o) {
        const S = o.S;
        let sent = {};

        function values() {
            const slot = S.slots[S.slot];
            return Object.assign({ amount: slot.amt, character: slot.preset, bypass: S.bypass },
                o.more ? o.more() : {});
        }

        function push() {
            const now = values();
            for (const id of Object.keys(now)) {
                if (sent[id] !== now[id]) {
                    sent[id] = now[id];
                    H.set(id, now[id]);
                }
            }
        }

        function save() {
            H.saveUi(JSON.stringify(Object.assign({ slot: S.slot, slots: S.slots }, o.extra ? o.extra() : {})));
        }

        function clampIndex(x) {
            return Math.max(0, Math.min(o.count - 1, Math.round(x)));
        }

        function onUi(text) {
            let u;
            try {
                u = JSON.parse(text);
            } catch {
                return;
            }
            if (!u || typeof u !== "object") return;
            for (const name of ["A", "B"]) {
                const stored = u.slots && u.slots[name];
                const mine = S.slots && S.slots[name];
                if (!stored || !mine) continue;
                if (Number.isFinite(stored.amt)) mine.amt = Math.max(0, Math.min(1, stored.amt));
                if (Number.isFinite(stored.preset)) mine.preset = clampIndex(stored.preset);
            }
            if (u.slot === "A" || u.slot === "B") S.slot = u.slot;
            if (o.restore) o.restore(u);
        }

        function onState(d) {
            const p = (d && d.p) || {};
            const slot = S.slots[S.slot];
            let changed = typeof d.ui === "string";
            if (Number.isFinite(p.amount) && Math.abs(p.amount - slot.amt) > 0.0001 && H.fresh("amount")) {
                slot.amt = Math.max(0, Math.min(1, p.amount));
                changed = true;
            }
            if (Number.isFinite(p.character) && H.fresh("character")) {
                const index = clampIndex(p.character);
                if (index !== slot.preset) {
                    slot.preset = index;
                    changed = true;
                }
            }
            if (typeof p.bypass === "boolean" && p.bypass !== S.bypass && H.fresh("bypass")) {
                S.bypass = p.bypass;
                changed = true;
            }
            if (o.take && o.take(p, d)) changed = true;
            if (changed) {
                sent = values();
                o.paint();
            }
        }

        return { push, save, onUi, onState };
    };

    window.QiroHost = H;
})();
