import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach } from "vitest";
import { authorization } from "./fake-authorization";
import { backend } from "./fake-backend";

beforeEach(() => {
  backend.reset();
  authorization.reset();
});
afterEach(() => cleanup());
