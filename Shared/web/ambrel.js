// Controls shared by the full products: a knob with a printed scale, a segmented switch,
// number formats and a number parser. The browser preview adds itself to the same object.
// The page's other scripts load after this one and build with its three small helpers:
//   Ambrel.clamp(v, lo, hi)          v limited to lo and hi
//   Ambrel.el(tag, className, text)  a new element; the class and the text only when given
//   Ambrel.svg(tag, attrs)           a new SVG element with these attributes
(function () {
    "use strict";

    const SVG = "http://www.w3.org/2000/svg";
    const SWEEP = 276;
    const START = -138;
    const GOLD = "#d6b66d";

    function clamp(v, a, b) {
        return Math.min(b, Math.max(a, v));
    }

    function el(tag, className, text) {
        const node = document.createElement(tag);
        if (className) node.className = className;
        if (text !== undefined) node.textContent = text;
        return node;
    }

    function fmtHz(f) {
        if (f >= 1000) return (f / 1000).toFixed(f < 10000 ? 2 : 1) + " kHz";
        return (f < 100 ? f.toFixed(1) : String(Math.round(f))) + " Hz";
    }

    function fmtDb(v, d) {
        return (v >= 0 ? "+" : "") + v.toFixed(d === undefined ? 1 : d) + " dB";
    }

    function parseNum(text) {
        const m = /^([+-]?\d+(?:\.\d+)?)(\s*k)?/.exec(String(text).trim().toLowerCase());
        if (!m) return NaN;
        return Number(m[1]) * (m[2] ? 1000 : 1);
    }

    function svg(tag, attrs) {
        const node = document.createElementNS(SVG, tag);
        for (const name of Object.keys(attrs)) node.setAttribute(name, attrs[name]);
        return node;
    }

    function polar(deg, r) {
        const a = deg * Math.PI / 180;
        return [61 + r * Math.sin(a), 61 - r * Math.cos(a)];
    }

    function arcPath(d0, d1, r) {
        const [x0, y0] = polar(d0, r);
        const [x1, y1] = polar(d1, r);
        const large = d1 - d0 > 180 ? 1 : 0;
        return "M " + x0.toFixed(2) + " " + y0.toFixed(2) + " A " + r + " " + r + " 0 " + large + " 1 "
            + x1.toFixed(2) + " " + y1.toFixed(2);
    }

    function scaleTicks(drawing) {
        for (let i = 0; i <= 20; i++) {
            const deg = START + i * SWEEP / 20;
            const [x0, y0] = polar(deg, i % 2 === 0 ? 54 : 56);
            const [x1, y1] = polar(deg, 60);
            drawing.appendChild(svg("line", { x1: x0.toFixed(2), y1: y0.toFixed(2), x2: x1.toFixed(2),
                y2: y1.toFixed(2), stroke: "#8e9499", "stroke-opacity": 0.75, "stroke-width": 1 }));
        }
    }

    function knob(o) {
        const lo = o.min;
        const hi = o.max;
        const log = o.skew === "log";
        const def = o.def !== undefined ? o.def : o.value;
        const format = o.format || ((x) => x.toFixed(1));
        let value = clamp(o.value, lo, hi);

        const travel = (x) => (log ? Math.log(x / lo) / Math.log(hi / lo) : (x - lo) / (hi - lo));
        const fromTravel = (t) => {
            t = clamp(t, 0, 1);
            return log ? lo * Math.pow(hi / lo, t) : lo + (hi - lo) * t;
        };

        const root = el("div", "ambrelKnob");
        root.tabIndex = 0;
        root.setAttribute("role", "slider");
        root.setAttribute("aria-label", o.label);
        const drawing = svg("svg", { viewBox: "0 0 122 122", width: 122, height: 122, "aria-hidden": "true" });
        scaleTicks(drawing);
        drawing.appendChild(svg("path", { d: arcPath(START, START + SWEEP, 50), fill: "none", stroke: GOLD + "30",
            "stroke-width": 1.5, "stroke-linecap": "round" }));
        const arc = svg("path", { fill: "none", stroke: GOLD, "stroke-width": 2.5, "stroke-linecap": "round" });
        const marker = svg("line", { x1: 61, y1: 20, x2: 61, y2: 34, stroke: GOLD, "stroke-width": 2.5,
            "stroke-linecap": "round" });
        drawing.append(arc, marker);
        const number = el("span", "ambrelNum");
        root.append(el("span", "ambrelLbl", o.label), drawing, number);

        function paint() {
            const at = START + travel(value) * SWEEP;
            const from = START + (o.origin !== undefined ? travel(clamp(o.origin, lo, hi)) : 0) * SWEEP;
            const a = Math.min(at, from);
            const b = Math.max(at, from);
            arc.setAttribute("d", b - a < 0.5 ? "" : arcPath(a, b, 50));
            marker.setAttribute("transform", "rotate(" + at.toFixed(2) + " 61 61)");
            number.textContent = format(value);
            root.setAttribute("aria-valuetext", format(value));
        }

        function set(x, quiet) {
            if (typeof x !== "number" || Number.isNaN(x)) return;
            x = clamp(x, lo, hi);
            if (x === value) return;
            value = x;
            paint();
            if (!quiet && o.onInput) o.onInput(value);
        }

        const byTravel = (dt) => set(fromTravel(travel(value) + dt));

        let lastY = null;
        root.addEventListener("pointerdown", (e) => {
            if (e.target === number || e.button !== 0) return;
            root.setPointerCapture(e.pointerId);
            lastY = e.clientY;
            root.focus();
        });
        root.addEventListener("pointermove", (e) => {
            if (lastY === null) return;
            byTravel((lastY - e.clientY) / 190 * (e.shiftKey ? 0.15 : 1));
            lastY = e.clientY;
        });
        const end = () => { lastY = null; };
        root.addEventListener("pointerup", end);
        root.addEventListener("pointercancel", end);
        root.addEventListener("wheel", (e) => {
            e.preventDefault();
            if (e.deltaY) byTravel((e.deltaY < 0 ? 1 : -1) * (e.shiftKey ? 0.002 : 0.012));
        }, { passive: false });
        root.addEventListener("keydown", (e) => {
            const dir = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1 }[e.key];
            if (!dir || e.target !== root) return;
            e.preventDefault();
            byTravel(dir * (e.shiftKey ? 0.001 : 0.01));
        });
        root.addEventListener("dblclick", (e) => {
            if (e.target !== number) set(def);
        });
        number.addEventListener("click", () => editNumber());

        function editNumber() {
            const field = el("input", "ambrelEdit");
            field.value = format(value);
            let done = false;
            const finish = (commit) => {
                if (done) return;
                done = true;
                const parsed = parseNum(field.value);
                field.replaceWith(number);
                if (commit && Number.isFinite(parsed)) set(parsed);
            };
            field.addEventListener("keydown", (e) => {
                e.stopPropagation();
                if (e.key === "Enter") finish(true);
                else if (e.key === "Escape") finish(false);
            });
            field.addEventListener("blur", () => finish(true));
            number.replaceWith(field);
            field.focus();
            field.select();
        }

        paint();
        return {
            el: root,
            set: (x) => set(x, true),
            get: () => value,
            setEnabled: (on) => root.classList.toggle("disabled", !on),
        };
    }

    function seg(o) {
        const root = el("div", "ambrelSeg");
        root.appendChild(el("span", "ambrelLbl", o.label));
        const row = el("div", "ambrelSegRow");
        root.appendChild(row);
        let value = o.value;
        const buttons = o.options.map(([v, text]) => {
            const button = el("button", "", text);
            button.type = "button";
            button.addEventListener("click", () => {
                if (v === value) return;
                set(v);
                if (o.onChange) o.onChange(v);
            });
            row.appendChild(button);
            return { v, button };
        });
        function set(v) {
            value = v;
            for (const b of buttons) b.button.classList.toggle("on", b.v === value);
        }
        set(value);
        return {
            el: root,
            set,
            get: () => value,
            setEnabled: (on) => root.classList.toggle("disabled", !on),
        };
    }

    window.Ambrel = Object.assign(window.Ambrel || {}, { clamp, el, svg, fmtHz, fmtDb, parseNum, knob, seg });
})();
