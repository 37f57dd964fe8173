import { afterEach, describe, expect, it } from "vitest";
import { focusUnlessTyping } from "./focus-later";

afterEach(() => {
  document.body.innerHTML = "";
});

describe("the late focus", () => {
  it.each([
    { active: "button", moves: true, why: "from a button" },
    { active: "none", moves: true, why: "from nowhere" },
    { active: "target", moves: true, why: "already there" },
    { active: "input", moves: false, why: "not out of another field being typed in" },
    { active: "textarea", moves: false, why: "not out of a text area" },
  ])("$why: moves $moves", ({ active, moves }) => {
    document.body.innerHTML =
      '<input id="target"><input id="input"><textarea id="textarea"></textarea><button id="button">b</button>';
    const target = document.getElementById("target")!;
    if (active !== "none") document.getElementById(active)!.focus();
    focusUnlessTyping(target);
    expect(document.activeElement === target).toBe(moves || active === "target");
  });
});
