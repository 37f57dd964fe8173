import { describe, expect, it } from "vitest";
import { cleanPin, createPinEntry, padBusy, type PinEntryState } from "./pin-entry";
import { OWNER } from "./test-users";
import { PIN_LOCKED_OUT, type AppUser } from "./users-api";

type Answer = AppUser | null | { error: string };

// Runs an entry whose back end answers each PIN from a table, at once.
function run(answers: Record<string, Answer>) {
  const sent: string[] = [];
  const found: AppUser[] = [];
  let last: PinEntryState | null = null;
  const entry = createPinEntry(
    {
      check: (pin) => {
        sent.push(pin);
        const a = answers[pin] ?? null;
        return a && "error" in a ? Promise.reject(a.error) : Promise.resolve(a);
      },
      onFound: (u) => found.push(u),
      wrongMessage: "PIN incorrecto",
    },
    (s) => (last = s),
  );
  return { entry, sent, found, state: () => last ?? entry.state };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe("cleanPin", () => {
  it.each([
    ["12a3", "123"],
    ["1 2 3 4", "1234"],
    ["123456789", "12345678"],
    ["٣٤٥٦", ""],
    ["", ""],
  ])("%j keeps %j", (text, kept) => expect(cleanPin(text)).toBe(kept));
});

describe("trying a PIN as it is typed", () => {
  it.each<[string, Record<string, Answer>, string, string[], boolean, string, string]>([
    // case, answers, typed PIN, PINs sent, signed in, pin after, error after
    ["three digits send nothing", {}, "123", [], false, "123", ""],
    [
      "a 4-digit PIN is accepted at the fourth digit",
      { "1234": OWNER },
      "1234",
      ["1234"],
      true,
      "1234",
      "",
    ],
    [
      "a 6-digit PIN at the sixth, the shorter beginnings silent",
      { "123456": OWNER },
      "123456",
      ["1234", "12345", "123456"],
      true,
      "123456",
      "",
    ],
    [
      "eight wrong digits clear the pad and say so",
      {},
      "87654321",
      ["8765", "87654", "876543", "8765432", "87654321"],
      false,
      "",
      "PIN incorrecto",
    ],
    [
      "an error is silent before eight digits",
      { "5555": { error: "database is locked" } },
      "5555",
      ["5555"],
      false,
      "5555",
      "",
    ],
    [
      "a failure at eight digits shows the screen's own message",
      { "11112222": { error: "Rosa no tiene permiso para esto" } },
      "11112222",
      ["1111", "11112", "111122", "1111222", "11112222"],
      false,
      "",
      "PIN incorrecto",
    ],
    [
      "the lock-out is said at once and clears the pad",
      { "4321": { error: PIN_LOCKED_OUT } },
      "4321",
      ["4321"],
      false,
      "",
      PIN_LOCKED_OUT,
    ],
  ])("%s", async (_case, answers, pin, sent, signedIn, pinAfter, errorAfter) => {
    const t = run(answers);
    for (let i = 1; i <= pin.length; i += 1) {
      t.entry.type(pin.slice(0, i));
      await settle();
      if (t.found.length) break;
    }
    expect(t.sent).toEqual(sent);
    expect(t.found.length > 0).toBe(signedIn);
    expect(t.state().pin).toBe(pinAfter);
    expect(t.state().error).toBe(errorAfter);
    expect(t.state().checking).toBe(false);
  });

  it("typing again clears the message at the fourth digit, not before", async () => {
    const t = run({});
    t.entry.type("87654321");
    await settle();
    expect(t.state().error).toBe("PIN incorrecto");
    t.entry.type("123");
    expect(t.state().error).toBe("PIN incorrecto");
    t.entry.type("1234");
    expect(t.state().error).toBe("");
  });

  it("only the latest attempt counts, and only while the PIN is unchanged", async () => {
    const waits: Array<(u: AppUser | null) => void> = [];
    const found: AppUser[] = [];
    const entry = createPinEntry(
      {
        check: () => new Promise((resolve) => waits.push(resolve)),
        onFound: (u) => found.push(u),
        wrongMessage: "PIN incorrecto",
      },
      () => undefined,
    );
    entry.type("1234");
    entry.type("12345");
    waits[0]!(OWNER); // an earlier attempt's answer arrives late
    await settle();
    expect(found).toEqual([]);
    expect(entry.state.checking).toBe(true);
    entry.type("1234"); // back to a PIN sent before: a new attempt
    waits[1]!(OWNER); // the attempt for 12345, no longer typed
    await settle();
    expect(found).toEqual([]);
    waits[2]!(OWNER);
    await settle();
    expect(found).toEqual([OWNER]);
  });

  it.each<[string, PinEntryState, boolean]>([
    ["eight digits being checked", { pin: "12345678", error: "", checking: true }, true],
    ["fewer digits being checked", { pin: "1234567", error: "", checking: true }, false],
    ["eight digits, not checking", { pin: "12345678", error: "", checking: false }, false],
  ])("the pad is disabled only for %s", (_case, state, busy) => {
    expect(padBusy(state)).toBe(busy);
  });

  it("a reset drops the answer of the attempt in flight", async () => {
    let answer: (u: AppUser | null) => void = () => undefined;
    const found: AppUser[] = [];
    const entry = createPinEntry(
      {
        check: () => new Promise((resolve) => (answer = resolve)),
        onFound: (u) => found.push(u),
        wrongMessage: "x",
      },
      () => undefined,
    );
    entry.type("9999");
    entry.reset();
    answer(OWNER);
    await settle();
    expect(found).toEqual([]);
    expect(entry.state).toEqual({ pin: "", error: "", checking: false });
  });
});
