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
        ".qiroWinHold { position: relative; }",
        ".qiroWinList { position: absolute; right: 0; top: calc(100% + 4px); z-index: 20; width: max-content;"
            + " margin: 0; padding: 4px; display: flex; flex-direction: column; gap: 1px; border-radius: 10px;"
            + " font-size: 10px; font-weight: 500; letter-spacing: 0.08em; white-space: nowrap;"
            + " color: var(--varn-ink, #ece6d6); border: 1px solid var(--varn-line, rgba(203,163,94,.26));"
            + " background: linear-gradient(180deg, var(--varn-slab2, #1d2119), var(--varn-slab, #151812));"
            + " box-shadow: 0 10px 24px rgba(0,0,0,.6); }",
        ".qiroWinList[hidden] { display: none; }",
        ".qiroWinList:focus { outline: none; }",
        ".qiroWinList [role=option] { padding: 4px 12px; border-radius: 999px; cursor: pointer; }",
        ".qiroWinList [role=option].active { box-shadow: inset 0 0 0 1px var(--varn-accent, #9fc48a);"
            + " background: rgba(255,255,255,.07); }",
        ".qiroWinList [role=option][aria-selected=true] { color: #120f08;"
            + " background: linear-gradient(180deg, var(--varn-metal2, #f1d9a0), var(--varn-metal, #cba35e)); }",
    ].join("\n");
    const OPEN_KEYS = [" ", "Enter", "F4"];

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

    // The menu's own pop-up list in the face's style: a select left to itself pops up the
    // toolkit's stock list, which in the plug-in's web view is a white menu over the dark face.
    // The select stays the control that holds the value and tells the bridge.
    function popUp(select) {
        const list = document.createElement("div");
        list.className = "qiroWinList";
        list.id = select.id + "List";
        list.setAttribute("role", "listbox");
        list.setAttribute("aria-label", select.getAttribute("aria-label") || "Window size");
        list.tabIndex = -1;
        list.hidden = true;
        select.parentElement.classList.add("qiroWinHold");
        select.after(list);
        select.setAttribute("aria-haspopup", "listbox");
        select.setAttribute("aria-controls", list.id);
        let active = 0;
        // The menu's tooltip would come up over the open list.
        let hint = "";

        function items() {
            return Array.from(list.children);
        }

        function show(i) {
            active = Math.max(0, Math.min(SIZES.length - 1, i));
            items().forEach((item, k) => item.classList.toggle("active", k === active));
            list.setAttribute("aria-activedescendant", items()[active].id);
        }

        function close(refocus) {
            if (list.hidden) return;
            list.hidden = true;
            select.setAttribute("aria-expanded", "false");
            select.title = hint;
            if (refocus) select.focus();
        }

        function choose(i) {
            const value = SIZES[i].value;
            close(true);
            if (select.value === value) return;
            select.value = value;
            select.dispatchEvent(new Event("change", { bubbles: true }));
        }

        function open() {
            list.replaceChildren(...SIZES.map((size, i) => {
                const item = document.createElement("div");
                item.id = list.id + i;
                item.setAttribute("role", "option");
                item.setAttribute("aria-selected", String(size.value === select.value));
                item.textContent = size.text;
                item.addEventListener("click", () => choose(i));
                item.addEventListener("pointermove", () => show(i));
                return item;
            }));
            list.hidden = false;
            hint = select.title;
            select.title = "";
            select.setAttribute("aria-expanded", "true");
            show(Math.max(0, SIZES.findIndex((size) => size.value === select.value)));
            list.focus();
        }

        select.addEventListener("mousedown", (e) => {
            if (e.button !== 0) return;
            e.preventDefault();
            if (list.hidden) open();
            else close(true);
        });
        select.addEventListener("keydown", (e) => {
            const alt = e.altKey && (e.key === "ArrowDown" || e.key === "ArrowUp");
            if (!alt && !OPEN_KEYS.includes(e.key)) return;
            e.preventDefault();
            open();
        });
        list.addEventListener("pointerdown", (e) => e.preventDefault());
        list.addEventListener("focusout", () => close(false));
        list.addEventListener("keydown", (e) => {
            const moves = { ArrowDown: active + 1, ArrowUp: active - 1, Home: 0, End: SIZES.length - 1 };
            if (e.key in moves) show(moves[e.key]);
            else if (e.key === "Enter" || e.key === " ") choose(active);
            else if (e.key === "Escape") close(true);
            else if (e.key === "Tab") close(false);
            else return;
            if (e.key !== "Tab") e.preventDefault();
        });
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
            popUp(select);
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
