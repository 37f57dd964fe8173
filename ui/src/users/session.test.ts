import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { settingsStore } from "../shared/settings/settings-store";
import { askOwnerPin, requestAuthorization, withOwnerPin } from "./access";
import {
  cancelAuthorization,
  hasPermission,
  pendingAuthorizationKey,
  resolveAuthorization,
  sessionStore,
} from "./session";
import { CASHIER, OWNER, makeUser } from "./test-users";
import { OWNER_PIN_NEEDED, type AppUser, type Requirement } from "./users-api";

import { backend } from "../test/fake-backend";

async function securityOn(on: boolean) {
  backend.on("get_settings", () => ({ security_enabled: on }));
  await settingsStore.load();
}

beforeEach(() => securityOn(true));
afterEach(() => {
  cancelAuthorization();
  sessionStore.setUser(null);
});

describe("hasPermission", () => {
  const cases: Array<[string, AppUser | null, Requirement, boolean]> = [
    ["nobody", null, "can_discount", false],
    ["nobody, owner key", null, "owner", false],
    ["an owner, any flag", OWNER, "can_view_reports", true],
    ["an owner, the owner key", OWNER, "owner", true],
    ["a cashier with the flag", CASHIER, "can_discount", true],
    ["a cashier without the flag", CASHIER, "can_cancel_sale", false],
    [
      "a cashier, the owner key",
      makeUser(3, "Todo", "cashier", ["can_discount", "can_view_reports"]),
      "owner",
      false,
    ],
    [
      "another role reads as a cashier",
      makeUser(4, "X", "admin" as "cashier"),
      "can_discount",
      false,
    ],
  ];
  it.each(cases)("%s", (_case, user, key, expected) => {
    expect(hasPermission(user, key)).toBe(expected);
  });
});

describe("requestAuthorization", () => {
  const cases: Array<[string, boolean, AppUser | null, Requirement, "now" | "dialog"]> = [
    ["user control off, nobody signed in", false, null, "owner", "now"],
    ["user control off, a cashier", false, CASHIER, "can_close_register", "now"],
    ["an owner, the owner key", true, OWNER, "owner", "now"],
    ["an owner, a flag", true, OWNER, "can_cancel_sale", "now"],
    ["a cashier holding the flag", true, CASHIER, "can_discount", "now"],
    ["a cashier lacking the flag", true, CASHIER, "can_view_reports", "dialog"],
    ["a cashier, the owner key", true, CASHIER, "owner", "dialog"],
  ];
  it.each(cases)("%s", async (_case, on, user, key, outcome) => {
    await securityOn(on);
    sessionStore.setUser(user);
    const answer = requestAuthorization(key);
    if (outcome === "now") {
      await expect(answer).resolves.toBe(on ? user : null);
      expect(pendingAuthorizationKey()).toBeNull();
    } else {
      expect(pendingAuthorizationKey()).toBe(key);
      resolveAuthorization(OWNER);
      await expect(answer).resolves.toBe(OWNER);
      // The authoriser is not signed in.
      expect(sessionStore.user).toBe(user);
    }
  });

  it("refuses a second request while one waits, and the first still settles", async () => {
    sessionStore.setUser(CASHIER);
    const first = requestAuthorization("can_view_reports");
    await expect(requestAuthorization("can_cancel_sale")).rejects.toThrow(
      "Ya hay una autorización pendiente",
    );
    expect(pendingAuthorizationKey()).toBe("can_view_reports");
    cancelAuthorization();
    await expect(first).rejects.toThrow("Autorización cancelada");
  });

  it("locking cancels a waiting request and signs out", async () => {
    sessionStore.setUser(CASHIER);
    const waiting = requestAuthorization("can_close_register");
    sessionStore.lock();
    await expect(waiting).rejects.toThrow("Autorización cancelada");
    expect(sessionStore.user).toBeNull();
    expect(sessionStore.locked).toBe(true);
    expect(pendingAuthorizationKey()).toBeNull();
  });

  it("asks an owner who is signed in for the PIN when the PIN itself is needed", async () => {
    sessionStore.setUser(OWNER);
    const asked = askOwnerPin();
    expect(pendingAuthorizationKey()).toBe("owner");
    resolveAuthorization(OWNER);
    await expect(asked).resolves.toBe(OWNER);
  });
});

describe("sessionStore", () => {
  it("notifies on sign-in and lock, and a lock with nobody signed in does nothing", () => {
    const seen = vi.fn();
    const stop = sessionStore.subscribe(seen);
    sessionStore.lock();
    expect(seen).not.toHaveBeenCalled();
    sessionStore.setUser(OWNER);
    sessionStore.lock();
    expect(seen).toHaveBeenCalledTimes(2);
    stop();
  });

  it.each<[string, boolean, AppUser | null, Requirement, boolean, boolean]>([
    ["off: everything, not locked", false, null, "owner", true, false],
    ["on, nobody: locked", true, null, "can_discount", false, true],
    ["on, cashier with flag", true, CASHIER, "can_discount", true, false],
    ["on, cashier without", true, CASHIER, "can_give_credit", false, false],
  ])("can and locked: %s", async (_case, on, user, key, can, locked) => {
    await securityOn(on);
    sessionStore.setUser(user);
    expect(sessionStore.can(key)).toBe(can);
    expect(sessionStore.locked).toBe(locked);
  });
});

describe("withOwnerPin", () => {
  it("asks for an owner's PIN on the back end's refusal and tries once more", async () => {
    sessionStore.setUser(OWNER);
    const change = vi
      .fn<() => Promise<string>>()
      .mockRejectedValueOnce(OWNER_PIN_NEEDED)
      .mockResolvedValueOnce("hecho");
    const run = withOwnerPin(change);
    await vi.waitFor(() => expect(pendingAuthorizationKey()).toBe("owner"));
    resolveAuthorization(OWNER);
    await expect(run).resolves.toBe("hecho");
    expect(change).toHaveBeenCalledTimes(2);
  });

  it("leaves the refusal as the outcome when the PIN is not given", async () => {
    sessionStore.setUser(OWNER);
    const change = vi.fn<() => Promise<null>>().mockRejectedValue(OWNER_PIN_NEEDED);
    const run = withOwnerPin(change);
    await vi.waitFor(() => expect(pendingAuthorizationKey()).toBe("owner"));
    cancelAuthorization();
    await expect(run).rejects.toBe(OWNER_PIN_NEEDED);
    expect(change).toHaveBeenCalledTimes(1);
  });

  it("passes other failures through without asking", async () => {
    const run = withOwnerPin(() => Promise.reject("Debe quedar al menos un dueño activo"));
    await expect(run).rejects.toBe("Debe quedar al menos un dueño activo");
    expect(pendingAuthorizationKey()).toBeNull();
  });
});
