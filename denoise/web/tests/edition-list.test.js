// The page's parameter list the build writes for each edition (denoise-edition.js), as the face
// and its preview use it: the twin must take every value the list can hold.
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const { denoiseMath } = require("../../../Shared/web/tests/support/worklet-scope.js");
const { BUILD_DIR, EDITION } = require("./support/reference.js");

const M = denoiseMath();

function editionList(id) {
    const win = {};
    new Function("window", fs.readFileSync(path.join(BUILD_DIR, "editions", id, "denoise-edition.js"), "utf8"))(win);
    return win.DenoiseEdition;
}

// The engine values with every host parameter at its default, as the face first sends them.
function defaults(list) {
    const values = Object.assign({}, list.held);
    for (const p of list.params) values[p.id] = p.def;
    return values;
}

test("the Varn face's preview state is the one the parity tests hold the twin to", () => {
    const state = Object.assign({}, M.stateOf(defaults(editionList("varn"))), { learn: false, listen: false });
    assert.deepStrictEqual(state, EDITION);
});

test("every choice of the full edition names one of the twin's options, in order", () => {
    const list = editionList("full");
    const options = { mode: M.MODES, quality: Object.keys(M.QUALITY) };
    const choices = list.params.filter((p) => p.choices);
    assert.deepStrictEqual(choices.map((p) => p.id), ["mode", "quality"]);
    for (const p of choices) {
        assert.strictEqual(p.choices.length, options[p.id].length, p.id);
        p.choices.forEach((name, i) => {
            assert.strictEqual(M.stateOf({ [p.id]: i })[p.id], options[p.id][i], `${p.id} ${name}`);
            assert.ok(options[p.id][i].startsWith(name.slice(0, 4).toLowerCase()), `${p.id} ${name}`);
        });
    }
    assert.deepStrictEqual(list.held, {});
    assert.strictEqual(M.stateOf({ bypass: 1 }).bypass, true);
    assert.strictEqual(M.stateOf({ bypass: 0 }).bypass, false);
});
