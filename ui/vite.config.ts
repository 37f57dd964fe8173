/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import type { ModuleInfo } from "rollup";

// The build is embedded in the program and served from memory (every file
// of the output folder): one page, the start-up script, one script per
// view loaded when the view is first opened and one per dialog of the point
// of sale loaded once its first frame is painted (with the pieces they
// share), one style sheet and the fonts.
// Everything the start-up script imports, directly or not, goes in one
// file with it: each file is one more request to the window and, as a
// module, one more fetch and link before anything runs. The views loaded
// later take from it what they share with it.
function startupChunk(
  id: string,
  meta: {
    getModuleIds: () => IterableIterator<string>;
    getModuleInfo: (id: string) => ModuleInfo | null;
  },
): string | undefined {
  if (!startup) {
    startup = new Set();
    const queue = [...meta.getModuleIds()].filter((m) => meta.getModuleInfo(m)?.isEntry);
    while (queue.length) {
      const next = queue.pop() as string;
      if (startup.has(next)) continue;
      startup.add(next);
      queue.push(...(meta.getModuleInfo(next)?.importedIds ?? []));
    }
  }
  return startup.has(id) ? "index" : undefined;
}
let startup: Set<string> | undefined;

export default defineConfig({
  plugins: [react(), tailwindcss()],
  // The scripts are written in ASCII alone (other characters escaped): a
  // script with a single character past Latin-1 ("…", "→") is held and
  // parsed by the window's engine as 16-bit text, twice the memory and
  // some 10 ms more of the start-up script's parsing.
  esbuild: { charset: "ascii" },
  base: "/",
  build: {
    outDir: process.env.KESTO_UI_OUT_DIR ?? "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
    reportCompressedSize: false,
    target: "safari16",
    rollupOptions: { output: { manualChunks: startupChunk } },
    // Vite's size warning is about downloads; these scripts come from
    // memory, and the start is measured by the window benchmark instead.
    chunkSizeWarningLimit: 1024,
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    css: false,
    // A bound on a hung test, not a measure: on a busy machine a suite that
    // types into several dialogs can pass the default of five seconds.
    testTimeout: 30_000,
    pool: "vmThreads",
  },
});
