// The interface's lint: TypeScript's and React's rules, and the one rule of
// the layout that the compiler cannot see, the direction of imports:
//
//   shared  <-  one folder per subsystem  <-  app
//
// `shared/` imports nothing of ours outside itself. A subsystem imports
// `shared/`, its own files, and of another subsystem only its `public.ts`,
// which names what that subsystem offers the others (so the rest of its files
// may change freely), and its `panels.ts`: the pages of it that views of
// others show, kept apart so that what the point of sale imports does not
// carry them into the start-up script. `app/` composes the subsystems and
// may import any of their files; nothing imports `app/`. `test/` is the
// suites' own support (the fake back end): only tests import it, and it
// imports only `shared/`.
import { defineConfig } from "eslint/config";
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import boundaries from "eslint-plugin-boundaries";
import globals from "globals";

export default defineConfig(
  { ignores: ["dist/", "node_modules/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ["src/**/*.{ts,tsx}"],
    languageOptions: { globals: globals.browser },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs["recommended-latest"].rules,
      // useRead takes its inputs as a dependency list, like an effect.
      "react-hooks/exhaustive-deps": ["error", { additionalHooks: "(useRead)" }],
      // Two of the React Compiler's rules are left out: this interface is not
      // compiled by it, and they forbid two patterns it uses on purpose. Its
      // dialogs stay mounted while closed and start each opening afresh in an
      // effect (set-state-in-effect); the PIN pad's key listener and the PIN
      // entry, both made once, read the latest props through a ref written
      // during render (refs).
      "react-hooks/set-state-in-effect": "off",
      "react-hooks/refs": "off",
    },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    plugins: { boundaries },
    settings: {
      "import/resolver": { node: { extensions: [".ts", ".tsx"] } },
      "boundaries/elements": [
        { type: "shared", pattern: "src/shared", exclusive: true },
        { type: "test-support", pattern: "src/test", exclusive: true },
        { type: "app", pattern: "src/app", exclusive: true },
        { type: "subsystem", pattern: "src/*", capture: ["name"] },
      ],
      "boundaries/files": [
        { category: "public", pattern: ["src/*/public.ts", "src/*/panels.ts"] },
        { category: "test", pattern: "src/**/*.test.{ts,tsx}" },
      ],
    },
    rules: {
      // Imports within one folder are not checked: a folder is free inside.
      "boundaries/dependencies": [
        "error",
        {
          default: "disallow",
          policies: [
            {
              from: { element: { type: "shared" } },
              allow: { to: { element: { type: "shared" } } },
            },
            {
              from: { element: { type: "subsystem" } },
              allow: [
                { to: { element: { type: "shared" } } },
                { to: { element: { type: "subsystem" }, file: { categories: "public" } } },
              ],
            },
            {
              from: { element: { type: "app" } },
              allow: { to: { element: { types: ["shared", "subsystem"] } } },
            },
            {
              from: { element: { type: "test-support" } },
              allow: { to: { element: { type: "shared" } } },
            },
            {
              from: { file: { categories: "test" } },
              allow: { to: { element: { type: "test-support" } } },
            },
          ],
        },
      ],
    },
  },
  {
    files: ["e2e/**/*.mjs", "*.{js,ts}"],
    languageOptions: { globals: globals.node },
  },
);
