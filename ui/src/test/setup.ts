import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { CompressionStream, DecompressionStream } from "node:stream/web";
import { afterEach, beforeEach } from "vitest";
import { authorization } from "./fake-authorization";
import { backend } from "./fake-backend";

// findBy* and waitFor wait for what a screen shows after the back end
// answers. On a loaded machine (the whole build and the end-to-end runs share
// it) the first render of a large screen can take over the default second;
// a longer wait changes nothing for a passing test and keeps a slow one
// from failing.
configure({ asyncUtilTimeout: 10_000 });

// jsdom lays nothing out, so every box measures 0 and the long lists, which
// draw only the rows in view of their box, would draw none. Boxes measure
// as the window does instead, and a table row as one line of the program's
// tables (a list then draws its first thirty rows or so).
for (const [name, size] of [
  ["clientHeight", 768],
  ["clientWidth", 1024],
] as const) {
  Object.defineProperty(HTMLElement.prototype, name, { configurable: true, get: () => size });
}
Object.defineProperty(HTMLTableRowElement.prototype, "offsetHeight", {
  configurable: true,
  get: () => 41,
});

// The window's engine has the (de)compression streams long answers are
// read with; jsdom's document does not, so Node's own stand in.
Object.assign(globalThis, { CompressionStream, DecompressionStream });

beforeEach(() => {
  backend.reset();
  authorization.reset();
});
afterEach(() => cleanup());
