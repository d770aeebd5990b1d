// Lint for the page scripts (plain browser scripts, one global each) and their Node tests.
const js = require("@eslint/js");
const globals = require("globals");

module.exports = [
    { ignores: ["build/**", "node_modules/**"] },
    js.configs.recommended,
    {
        files: ["Shared/web/*.js", "denoise/web/*.js"],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: "script",
            globals: { ...globals.browser },
        },
    },
    {
        files: ["eslint.config.js", "**/tests/**/*.js", "bench/**/*.js"],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: "commonjs",
            globals: { ...globals.node },
        },
    },
    {
        files: ["**/tests/**/*.mjs"],
        languageOptions: { ecmaVersion: 2022, sourceType: "module", globals: { ...globals.node } },
    },
    {
        // Browser tests hand functions to the page; those run there.
        files: ["**/tests/**/*.browser.test.js", "**/tests/support/browser.js", "**/tests/support/bridge.js"],
        languageOptions: { globals: { ...globals.node, ...globals.browser } },
    },
    {
        // The tests' own pages load plain browser scripts.
        files: ["**/tests/page/*.js"],
        languageOptions: { sourceType: "script", globals: { ...globals.browser } },
    },
];
