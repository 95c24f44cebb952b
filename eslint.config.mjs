// The linter of every script the program puts into pages or ships with them.
import js from "@eslint/js";
import globals from "globals";

const rules = {
  ...js.configs.recommended.rules,
  "no-unused-vars": ["error", { args: "none", caughtErrors: "none" }],
  "no-var": "off",
  eqeqeq: ["error", "always"],
  "no-implicit-globals": "error",
};

export default [
  { ignores: ["build*/**", "node_modules/**"] },
  // Run in a page, injected by the program (user scripts, helpers).
  {
    files: ["resources/scripts/*.js"],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: "script",
      globals: { ...globals.browser, orvixPost: "readonly", module: "readonly" },
    },
    rules,
  },
  // Function bodies the program calls with one `config` object
  // (platform/PageScripts.h): a top-level return is theirs.
  {
    files: [
      "resources/scripts/post.js",
      "resources/scripts/game-probe.js",
      "resources/scripts/game-declared.js",
      "resources/scripts/read-saves.js",
      "resources/scripts/player-saves.js",
      "resources/scripts/toolbar.js",
      "resources/scripts/hit-test.js",
    ],
    languageOptions: {
      sourceType: "commonjs",
      globals: { ...globals.browser, config: "readonly" },
    },
    rules: { ...rules, "no-implicit-globals": "off" },
  },
  // What a game page declares, which the probes read.
  {
    files: ["resources/scripts/game-probe.js", "resources/scripts/game-declared.js"],
    languageOptions: { globals: { n: "readonly", f: "readonly", movie: "readonly" } },
  },
  // The shipped pages' own scripts; a module of theirs is also Node's.
  {
    files: ["Data/**/*.js"],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: "script",
      globals: { ...globals.browser, module: "readonly" },
    },
    rules,
  },
  // The scripts' own tests, under Node's test runner.
  {
    files: ["tests/scripts/**/*.mjs"],
    languageOptions: { ecmaVersion: 2022, sourceType: "module", globals: globals.node },
    rules,
  },
];
