// The page's sources: ES modules for the browser (the page and its workers),
// Node.js scripts for the build and the tests.
import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["node_modules/"] },
  js.configs.recommended,
  {
    files: ["page/**/*.js"],
    languageOptions: { sourceType: "module", globals: { ...globals.browser } },
  },
  {
    files: ["page/*-worker.js"],
    languageOptions: { globals: { ...globals.worker } },
  },
  {
    files: ["*.mjs", "*.js"],
    languageOptions: { sourceType: "module", globals: { ...globals.node } },
  },
];
