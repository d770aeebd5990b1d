// Window size: every face is designed at one size and scaled as a whole; nothing reflows.
// In a browser the face is zoomed here; inside the plug-in the host bridge fits it to the window
// and turns a change of the menu into a request for a bigger or smaller window.
(function () {
    "use strict";

    const SIZES = [
        { value: "0.75", text: "75 %" },
        { value: "0.9", text: "90 %" },
        { value: "1", text: "100 %" },
        { value: "1.1", text: "110 %" },
        { value: "1.25", text: "125 %" },
        { value: "1.5", text: "150 %" },
        { value: "fit", text: "Fit" },
    ];
    const PREFIX = "qirowin2.";
    const SETTLE_MS = 80;

    const CSS = [
        "html:has(body.win), body.win { height: 100%; }",
        "body.win { margin: 0 !important; padding: 0 !important; overflow: hidden;"
            + " display: grid; place-items: center; }",
        ".app.win { width: var(--w) !important; height: var(--h) !important; max-width: none !important;"
            + " flex: none; overflow: hidden !important; margin: 0 !important; }",
        ".qiroWinSize { font: inherit; font-size: 11px; }",
    ].join("\n");

    function known(mode) {
        return SIZES.some((s) => s.value === mode);
    }

    function fitZoom(innerW, innerH, w, h) {
        const fit = Math.min(innerW / (w + 16), innerH / (h + 16));
        return Math.min(2, Math.max(0.5, fit));
    }

    // A fixed size never outgrows the window: a face pushed past its edges could not be reached
    // to choose a smaller one, and the page does not scroll.
    function zoomFor(mode, innerW, innerH, w, h) {
        const fit = fitZoom(innerW, innerH, w, h);
        if (mode === "fit") return fit;
        return Math.min(Number(mode), fit);
    }

    function readMode(key) {
        try {
            const stored = window.localStorage.getItem(PREFIX + key);
            return known(stored) ? stored : "1";
        } catch {
            return "1";
        }
    }

    function storeMode(key, mode) {
        try {
            window.localStorage.setItem(PREFIX + key, mode);
        } catch {
            // Storage switched off or full: the choice lasts for this page only.
        }
    }

    function injectStyle() {
        if (document.getElementById("qiroWinCss")) return;
        const style = document.createElement("style");
        style.id = "qiroWinCss";
        style.textContent = CSS;
        document.head.appendChild(style);
    }

    function fillSelect(select, mode, w, h) {
        select.textContent = "";
        select.classList.add("qiroWinSize");
        for (const size of SIZES) {
            const option = document.createElement("option");
            option.value = size.value;
            option.textContent = size.text;
            select.appendChild(option);
        }
        select.value = mode;
        select.title = "Window size \u2014 designed at " + w + " \u00d7 " + h;
    }

    function init(root, w, h, key, select) {
        select = select || document.getElementById("winSize");
        let mode = readMode(key);
        let applying = false;
        let settle = 0;

        function apply() {
            root.style.zoom = String(zoomFor(mode, window.innerWidth, window.innerHeight, w, h));
            applying = true;
            try {
                window.dispatchEvent(new Event("qirowindow"));
                window.dispatchEvent(new Event("resize"));
            } finally {
                applying = false;
            }
        }

        injectStyle();
        document.body.classList.add("win");
        root.classList.add("win");
        root.style.setProperty("--w", w + "px");
        root.style.setProperty("--h", h + "px");

        if (select) {
            fillSelect(select, mode, w, h);
            select.addEventListener("change", () => {
                mode = known(select.value) ? select.value : "1";
                storeMode(key, mode);
                apply();
            });
        }

        window.addEventListener("resize", () => {
            if (applying) return;
            clearTimeout(settle);
            settle = setTimeout(apply, SETTLE_MS);
        });

        apply();
    }

    function auto(key, w, h, palette) {
        function start() {
            const app = document.getElementById("app");
            if (!app || app.classList.contains("win")) return;
            if (palette && window.QiroFinish) {
                window.QiroFinish.init(key, palette, document.getElementById("finish"));
            }
            init(app, w, h, key);
        }
        if (document.readyState === "loading") {
            document.addEventListener("DOMContentLoaded", start, { once: true });
        } else {
            start();
        }
    }

    window.QiroWindow = { SIZES, init, auto, fitZoom, zoomFor };

    const script = typeof document !== "undefined" ? document.currentScript : null;
    if (script && script.dataset.auto !== undefined) {
        const d = script.dataset;
        auto(d.auto, Number(d.w) || 1180, Number(d.h) || 760, d.palette);
    }
})();
