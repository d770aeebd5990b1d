// The Varn face kit: a fixed 900 by 560 chassis, its texts, and the knobs, switches, choices,
// power button and meters of a face's parameters, connected to the plug-in when there is one.
// A taller chassis (the root's class varnTall, its size given to init) holds a second row of
// controls on the plate: a spec with row 2 goes into the plate's second controls box.
(function () {
    "use strict";

    const WIDTH = 900;
    const HEIGHT = 560;
    const A = 2.36;
    const DRAG_PX = 180;
    const FINE_DRAG_PX = 700;
    const WHEEL = 0.01;
    const FINE_WHEEL = 0.0025;
    const KEY_STEP = 0.02;
    const FINE_KEY_STEP = 0.005;
    const PAGE_STEP = 0.1;
    const KEY_STEPS = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1, PageUp: 1, PageDown: -1 };
    const KEY_JUMPS = { Home: 0, End: 1 };
    const WAIT_MS = 1000;
    const { clamp, el, svg } = window.Ambrel;

    function travelOf(spec, x) {
        if (spec.log) return Math.log(x / spec.min) / Math.log(spec.max / spec.min);
        return (x - spec.min) / (spec.max - spec.min);
    }

    function valueAt(spec, t) {
        t = clamp(t, 0, 1);
        let x = spec.log ? spec.min * Math.pow(spec.max / spec.min, t) : spec.min + (spec.max - spec.min) * t;
        if (spec.step) x = Math.round(x / spec.step) * spec.step;
        return x;
    }

    function display(spec, x) {
        if (spec.fmt) return spec.fmt(x);
        return x.toFixed(1) + (spec.unit ? " " + spec.unit : "");
    }

    // Screen readers read the number as written; twelve digits keep float dust out of it.
    function ariaNumber(x) {
        return String(Number(x.toPrecision(12)));
    }

    function point(a, r) {
        return (r * Math.sin(a)).toFixed(2) + " " + (-r * Math.cos(a)).toFixed(2);
    }

    function arc(a0, a1, r) {
        const large = a1 - a0 > Math.PI ? 1 : 0;
        return "M " + point(a0, r) + " A " + r + " " + r + " 0 " + large + " 1 " + point(a1, r);
    }

    let gradients = 0;

    function knobDrawing() {
        const id = "varnCap" + gradients++;
        const drawing = svg("svg", { viewBox: "-40 -40 80 80", width: 74, height: 74, "aria-hidden": "true" });
        const gradient = svg("radialGradient", { id, cx: "35%", cy: "28%", r: "85%" });
        gradient.append(
            svg("stop", { offset: 0, style: "stop-color: var(--varn-metal2)" }),
            svg("stop", { offset: 0.5, style: "stop-color: var(--varn-metal)" }),
            svg("stop", { offset: 1, "stop-color": "#3b2a12" }));
        const defs = svg("defs", {});
        defs.appendChild(gradient);
        const value = svg("path", { fill: "none", "stroke-width": 3.5, "stroke-linecap": "round",
            style: "stroke: var(--varn-accent)" });
        const pointer = svg("line", { x1: 0, y1: -8, x2: 0, y2: -20, stroke: "#140f07", "stroke-width": 3,
            "stroke-linecap": "round" });
        drawing.append(defs,
            svg("circle", { r: 35, fill: "rgba(0,0,0,.55)", style: "stroke: var(--varn-line)", class: "varnDisc" }),
            svg("path", { d: arc(-A, A, 30), fill: "none", "stroke-width": 3.5, "stroke-linecap": "round",
                style: "stroke: var(--varn-line)" }),
            value,
            svg("circle", { r: 23, fill: "url(#" + id + ")", stroke: "#140f07" }),
            svg("circle", { r: 18, fill: "none", stroke: "rgba(255,255,255,.12)" }),
            pointer);
        return { drawing, value, pointer };
    }

    function paintKnob(parts, spec, x) {
        const angle = -A + clamp(travelOf(spec, x), 0, 1) * 2 * A;
        const start = spec.bipolar ? 0 : -A;
        const lo = Math.min(start, angle);
        const hi = Math.max(start, angle);
        parts.value.setAttribute("d", hi - lo < 0.01 ? "" : arc(lo, hi, 30));
        parts.pointer.setAttribute("transform", "rotate(" + (angle * 180 / Math.PI).toFixed(2) + ")");
    }

    // Besides the face's texts, parameters and handlers, a face may give its design size (width,
    // height; 900 by 560 when absent), the seal's text (seal) and the text in place of "Get the
    // full version" (aside).
    function init(o) {
        const root = document.getElementById("app");
        const specs = {};
        const v = {};
        const painters = [];
        const HOST = !!(window.QiroHost && window.QiroHost.active);
        let lastSnapshot = performance.now();

        for (const spec of o.params) {
            specs[spec.id] = spec;
            v[spec.id] = spec.def || 0;
        }
        v.bypass = 0;

        function isSwitch(id) {
            return id === "bypass" || !!(specs[id] && specs[id].toggle);
        }

        function paint() {
            for (const p of painters) p();
        }

        function set(id, x, fromHost) {
            if (!(id in v) || typeof x !== "number" || !Number.isFinite(x)) return;
            const spec = specs[id];
            if (spec && !spec.toggle && !spec.choices) x = clamp(x, spec.min, spec.max);
            if (x === v[id]) return;
            v[id] = x;
            if (HOST && !fromHost) window.QiroHost.set(id, isSwitch(id) ? x >= 0.5 : x);
            paint();
            if (o.onChange) o.onChange(id, x);
        }

        function zoom() {
            return parseFloat(window.getComputedStyle(root).zoom) || 1;
        }

        function nudge(id, dt) {
            set(id, valueAt(specs[id], travelOf(specs[id], v[id]) + dt));
        }

        function makeKnob(spec) {
            const id = spec.id;
            const knob = el("div", "varnKnob");
            knob.tabIndex = 0;
            knob.setAttribute("role", "slider");
            knob.setAttribute("aria-label", spec.label);
            knob.setAttribute("aria-valuemin", ariaNumber(spec.min));
            knob.setAttribute("aria-valuemax", ariaNumber(spec.max));
            knob.dataset.id = id;
            const parts = knobDrawing();
            const text = el("span", "varnVal");
            knob.append(parts.drawing, el("i", "varnLbl", spec.label), text);

            let drag = null;
            knob.addEventListener("pointerdown", (e) => {
                if (e.button !== 0) return;
                knob.setPointerCapture(e.pointerId);
                drag = { y: e.clientY, t: travelOf(spec, v[id]) };
                if (HOST) window.QiroHost.grab(id, true);
                knob.focus();
                e.preventDefault();
            });
            // The travel grows from the last move, so pressing or letting go of Shift mid-drag
            // changes the rate from there on instead of making the knob jump.
            knob.addEventListener("pointermove", (e) => {
                if (!drag) return;
                const span = e.shiftKey ? FINE_DRAG_PX : DRAG_PX;
                drag.t += (drag.y - e.clientY) / zoom() / span;
                drag.y = e.clientY;
                set(id, valueAt(spec, drag.t));
            });
            const release = (e) => {
                if (!drag) return;
                drag = null;
                if (knob.hasPointerCapture(e.pointerId)) knob.releasePointerCapture(e.pointerId);
                if (HOST) window.QiroHost.grab(id, false);
            };
            knob.addEventListener("pointerup", release);
            knob.addEventListener("pointercancel", release);
            knob.addEventListener("dblclick", () => set(id, spec.def || 0));
            knob.addEventListener("wheel", (e) => {
                e.preventDefault();
                // Browsers turn a Shift-held wheel sideways, so its notch may arrive as deltaX.
                const delta = e.deltaY || (e.shiftKey ? e.deltaX : 0);
                if (delta) nudge(id, (delta < 0 ? 1 : -1) * (e.shiftKey ? FINE_WHEEL : WHEEL));
            }, { passive: false });
            knob.addEventListener("keydown", (e) => {
                const jump = KEY_JUMPS[e.key];
                if (jump !== undefined) {
                    e.preventDefault();
                    set(id, valueAt(spec, jump));
                    return;
                }
                const dir = KEY_STEPS[e.key];
                if (!dir) return;
                e.preventDefault();
                const step = e.key.startsWith("Page") ? PAGE_STEP : e.shiftKey ? FINE_KEY_STEP : KEY_STEP;
                nudge(id, dir * step);
            });

            painters.push(() => {
                const shown = display(spec, v[id]);
                paintKnob(parts, spec, v[id]);
                if (text.textContent !== shown) text.textContent = shown;
                knob.setAttribute("aria-valuenow", ariaNumber(v[id]));
                knob.setAttribute("aria-valuetext", shown);
                knob.title = spec.label + ": " + shown;
            });
            return knob;
        }

        function makeToggle(spec) {
            const box = el("div", "varnSwitch");
            const button = el("button", "varnBtn", spec.on || "On");
            button.type = "button";
            button.addEventListener("click", () => set(spec.id, v[spec.id] ? 0 : 1));
            box.append(button, el("i", "varnLbl", spec.label));
            painters.push(() => button.setAttribute("aria-pressed", String(!!v[spec.id])));
            return box;
        }

        function makeChoice(spec) {
            const box = el("div", "varnSwitch");
            const select = el("select", "varnBtn");
            select.setAttribute("aria-label", spec.label);
            spec.choices.forEach((text, i) => {
                const option = el("option", "", text);
                option.value = String(i);
                select.appendChild(option);
            });
            select.addEventListener("change", () => set(spec.id, Number(select.value)));
            box.append(select, el("i", "varnLbl", spec.label));
            painters.push(() => {
                if (document.activeElement !== select) select.value = String(v[spec.id]);
            });
            return box;
        }

        function writeTexts() {
            const name = root.querySelector(".varnName");
            if (name) name.replaceChildren(el("b", "", o.name), el("span", "varnTag", o.tagline || "Varn"));
            const foot = root.querySelector(".varnFoot");
            if (foot) {
                const get = el("span", "varnGet", o.aside || "Get the full version");
                if (o.full) get.title = o.full;
                const status = el("span", "", o.preview || "Preview: a sound to hear it with, in the browser");
                status.id = "varnStatus";
                foot.replaceChildren(status, get);
            }
            const seal = root.querySelector(".varnSeal");
            if (seal) seal.textContent = o.seal || "Varn \u00b7 Free";
        }

        function buildControls() {
            const plate = root.querySelector(".varnPlate");
            const boxes = root.querySelectorAll(".varnPlate .varnControls");
            for (const spec of o.params) {
                const box = boxes[(spec.row || 1) - 1] || boxes[0] || plate;
                if (spec.toggle) box.appendChild(makeToggle(spec));
                else if (spec.choices) box.appendChild(makeChoice(spec));
                else box.appendChild(makeKnob(spec));
            }
        }

        function wirePower() {
            const power = document.getElementById("varnPower");
            if (!power) return;
            power.addEventListener("click", () => set("bypass", v.bypass ? 0 : 1));
            painters.push(() => {
                power.setAttribute("aria-pressed", String(!v.bypass));
                power.textContent = v.bypass ? "Off" : "On";
            });
        }

        function takeSnapshot(d) {
            lastSnapshot = performance.now();
            const p = d.p && typeof d.p === "object" ? d.p : {};
            for (const id of Object.keys(v)) {
                const raw = p[id];
                if (typeof raw !== "number" && typeof raw !== "boolean") continue;
                if (!window.QiroHost.fresh(id)) continue;
                set(id, typeof raw === "boolean" ? Number(raw) : raw, true);
            }
            if (o.onState) o.onState(d);
        }

        function meter(element, share) {
            let bar = element.firstElementChild;
            if (!bar) {
                bar = el("div", "varnBar");
                element.appendChild(bar);
            }
            const h = (clamp(share, 0, 1) * 100).toFixed(2) + "%";
            if (bar.style.height !== h) bar.style.height = h;
        }

        writeTexts();
        buildControls();
        wirePower();
        const width = o.width || WIDTH;
        const height = o.height || HEIGHT;
        if (HOST) window.QiroHost.attach({ app: root, width, height, onState: takeSnapshot });
        if (window.QiroWindow) window.QiroWindow.init(root, width, height, "qiro-" + o.id);
        paint();

        return {
            v,
            set,
            meter,
            HOST,
            waiting: () => HOST && performance.now() - lastSnapshot > WAIT_MS,
            specs,
        };
    }

    window.QiroVarn = { init, travelOf, valueAt, display, arc };
})();
