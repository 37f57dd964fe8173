/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The build is embedded in the program and served from memory, so it must be
// a handful of files: one page, one script, one style sheet and the fonts.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  base: "/",
  build: {
    outDir: process.env.KESTO_UI_OUT_DIR ?? "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
    reportCompressedSize: false,
    target: "safari16",
    rollupOptions: { output: { inlineDynamicImports: true } },
    // Vite's size warning is about downloads; this one script comes from
    // memory (about 200 KB brotli-compressed inside the program), and its
    // start is measured by the window benchmark instead.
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
