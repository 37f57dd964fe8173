import { describe, expect, it } from "vitest";
import { createIdleLock, storedCartHasLines } from "./auto-lock";

describe("the idle lock's check", () => {
  // Each step: ["move"] = activity, ["tick", cart has lines] = a 15 s check;
  // the clock moves by the step's milliseconds first.
  type Step = [number, "move"] | [number, "tick", boolean];
  it.each<[string, Step[], number]>([
    [
      "locks at the first check past the limit",
      [
        [45_000, "tick", false],
        [15_000, "tick", false],
      ],
      1,
    ],
    ["does not lock just before the limit", [[59_999, "tick", false]], 0],
    [
      "activity starts the limit again",
      [
        [50_000, "move"],
        [15_000, "tick", false],
        [45_000, "tick", false],
      ],
      1,
    ],
    [
      "a cart with lines never locks",
      [
        [60_000, "tick", true],
        [600_000, "tick", true],
      ],
      0,
    ],
    [
      "after the cart is emptied the full limit runs again",
      [
        [120_000, "tick", true],
        [30_000, "tick", false],
        [30_000, "tick", false],
      ],
      1,
    ],
    [
      "…and not sooner",
      [
        [120_000, "tick", true],
        [45_000, "tick", false],
      ],
      0,
    ],
  ])("%s", (_case, steps, locks) => {
    let now = 1_000_000;
    let cart = false;
    let locked = 0;
    const idle = createIdleLock({
      limitMs: 60_000,
      now: () => now,
      cartHasLines: () => cart,
      lock: () => (locked += 1),
    });
    for (const step of steps) {
      now += step[0];
      if (step[1] === "move") idle.activity();
      else {
        cart = step[2];
        idle.tick();
      }
    }
    expect(locked).toBe(locks);
  });
});

describe("the stored cart", () => {
  it.each<[string, string | null, boolean]>([
    ["nothing stored", null, false],
    ["an empty list", "[]", false],
    ["a list of lines", '[{"product_id":1}]', true],
    ["lines under `lines`", '{"lines":[{}],"savedAt":1}', true],
    ["lines under `items`", '{"items":[{}]}', true],
    ["an empty cart record", '{"lines":[]}', false],
    ["unreadable text", "{", false],
  ])("%s", (_case, stored, hasLines) => {
    expect(storedCartHasLines({ getItem: () => stored })).toBe(hasLines);
  });
});
