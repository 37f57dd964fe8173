import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach, beforeEach } from "vitest";
import { authorization } from "./fake-authorization";
import { backend } from "./fake-backend";

// findBy* and waitFor wait for what a screen shows after the back end
// answers. On a loaded machine (the whole build and the end-to-end runs share
// it) the first render of a large screen can take over the default second;
// a longer wait changes nothing for a passing test and keeps a slow one
// from failing.
configure({ asyncUtilTimeout: 10_000 });

beforeEach(() => {
  backend.reset();
  authorization.reset();
});
afterEach(() => cleanup());
