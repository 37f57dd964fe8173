// The automatic lock: after `auto_lock_minutes` without a mouse or key, the
// screen locks, checked every 15 s, so it comes between the limit and the
// limit plus 15 s. A sale in the cart counts as activity: a cashier who
// steps away mid-sale never finds the cart behind the lock screen.
import { useEffect } from "react";
import { useSettings } from "../shared/settings/settings-store";
import { sessionStore, useCurrentUser } from "./session";

export const AUTO_LOCK_CHECK_MS = 15_000;
const ACTIVITY_EVENTS = ["mousedown", "mousemove", "keydown", "wheel", "touchstart"] as const;

export type IdleLock = { activity(): void; tick(): void };

export function createIdleLock(options: {
  limitMs: number;
  now: () => number;
  cartHasLines: () => boolean;
  lock: () => void;
}): IdleLock {
  let last = options.now();
  return {
    activity() {
      last = options.now();
    },
    tick() {
      if (options.cartHasLines()) {
        last = options.now();
        return;
      }
      if (options.now() - last >= options.limitMs) options.lock();
    },
  };
}

// Whether the unfinished sale kept in the browser storage has lines. The
// point of sale keeps it under "kesto.cart"; any stored list of lines, bare
// or under `lines` or `items`, counts.
export function storedCartHasLines(storage: Pick<Storage, "getItem"> = localStorage): boolean {
  try {
    const raw = storage.getItem("kesto.cart");
    if (!raw) return false;
    const cart: unknown = JSON.parse(raw);
    if (Array.isArray(cart)) return cart.length > 0;
    if (cart && typeof cart === "object") {
      const { lines, items } = cart as { lines?: unknown; items?: unknown };
      return (
        (Array.isArray(lines) && lines.length > 0) || (Array.isArray(items) && items.length > 0)
      );
    }
    return false;
  } catch {
    return false;
  }
}

// Runs while user control is on, a limit is set and somebody is signed in;
// any change of the three starts it again with a fresh last activity.
export function useAutoLock(cartHasLines: () => boolean = storedCartHasLines) {
  const { security_enabled, auto_lock_minutes } = useSettings();
  const user = useCurrentUser();
  const signedIn = user !== null;
  useEffect(() => {
    if (!security_enabled || !(auto_lock_minutes > 0) || !signedIn) return;
    const idle = createIdleLock({
      limitMs: auto_lock_minutes * 60_000,
      now: Date.now,
      cartHasLines,
      lock: () => sessionStore.lock(),
    });
    const onActivity = () => idle.activity();
    for (const name of ACTIVITY_EVENTS)
      window.addEventListener(name, onActivity, { passive: true });
    const timer = window.setInterval(() => idle.tick(), AUTO_LOCK_CHECK_MS);
    return () => {
      window.clearInterval(timer);
      for (const name of ACTIVITY_EVENTS) window.removeEventListener(name, onActivity);
    };
  }, [security_enabled, auto_lock_minutes, signedIn, cartHasLines]);
}
