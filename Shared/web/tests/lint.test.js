// The page scripts and their tests are lint-clean.
const test = require("node:test");
const assert = require("node:assert");
const { SOURCE_DIR } = require("./support/page-scripts.js");

test("ESLint finds nothing in the page scripts", async () => {
    const { ESLint } = require(require.resolve("eslint", { paths: [SOURCE_DIR] }));
    const eslint = new ESLint({ cwd: SOURCE_DIR });
    const results = await eslint.lintFiles(["Shared/web", "denoise/web", "eslint.config.js"]);
    const formatter = await eslint.loadFormatter("stylish");
    const problems = results.reduce((n, r) => n + r.errorCount + r.warningCount, 0);
    assert.strictEqual(problems, 0, formatter.format(results));
});
