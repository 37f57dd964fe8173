// Trying a PIN while it is typed, shared by the lock screen and the
// authorisation dialog. From the fourth digit on every change is sent; a
// wrong PIN says nothing until all eight digits are typed, so a shorter PIN
// can be finished.
//
// The rule that is easy to break: answers arrive out of order when digits
// come faster than the back end answers, so only the latest attempt counts,
// and only while the typed PIN is still the one it sent.
import { useRef, useState } from "react";
import { errorText } from "../shared/invoke";
import { PIN_LOCKED_OUT, PIN_MAX_LENGTH, PIN_MIN_LENGTH, type AppUser } from "./users-api";

export type PinEntryState = { pin: string; error: string; checking: boolean };

export type PinEntryOptions = {
  // The user the PIN stands for, or null; a failure counts as no user.
  check: (pin: string) => Promise<AppUser | null>;
  onFound: (user: AppUser) => void;
  // Shown once eight wrong digits were typed.
  wrongMessage: string;
};

export const EMPTY_PIN_ENTRY: PinEntryState = { pin: "", error: "", checking: false };

// Keeps the digits only, and at most eight of them.
export function cleanPin(text: string): string {
  return text.replace(/[^0-9]/g, "").slice(0, PIN_MAX_LENGTH);
}

export function createPinEntry(options: PinEntryOptions, onState: (state: PinEntryState) => void) {
  let state: PinEntryState = EMPTY_PIN_ENTRY;
  let attempt = 0;
  const set = (next: Partial<PinEntryState>) => {
    state = { ...state, ...next };
    onState(state);
  };

  function settle(sent: number, pin: string, found: AppUser | null, failure: string | null) {
    if (sent !== attempt || state.pin !== pin) return;
    if (found) {
      set({ checking: false });
      options.onFound(found);
      return;
    }
    // The lock-out is said at once: typing on would only prolong it.
    if (failure === PIN_LOCKED_OUT) {
      set({ pin: "", error: PIN_LOCKED_OUT, checking: false });
    } else if (pin.length === PIN_MAX_LENGTH) {
      set({ pin: "", error: options.wrongMessage, checking: false });
    } else {
      set({ checking: false });
    }
  }

  return {
    get state() {
      return state;
    },
    type(text: string) {
      const pin = cleanPin(text);
      if (pin === state.pin) return;
      attempt += 1;
      if (pin.length < PIN_MIN_LENGTH) {
        set({ pin, checking: false });
        return;
      }
      const sent = attempt;
      set({ pin, error: "", checking: true });
      options.check(pin).then(
        (found) => settle(sent, pin, found, null),
        (error) => settle(sent, pin, null, errorText(error)),
      );
    },
    reset() {
      attempt += 1;
      set(EMPTY_PIN_ENTRY);
    },
  };
}

export function usePinEntry(options: PinEntryOptions) {
  const [state, setState] = useState<PinEntryState>(EMPTY_PIN_ENTRY);
  // The latest callbacks, so the entry object lives as long as the screen.
  const latest = useRef(options);
  latest.current = options;
  const entry = useRef<ReturnType<typeof createPinEntry> | null>(null);
  if (!entry.current) {
    entry.current = createPinEntry(
      {
        check: (pin) => latest.current.check(pin),
        onFound: (user) => latest.current.onFound(user),
        get wrongMessage() {
          return latest.current.wrongMessage;
        },
      },
      setState,
    );
  }
  return { ...state, type: entry.current.type, reset: entry.current.reset };
}

// Whether the pad takes no keys: only while an eight-digit PIN is checked.
export function padBusy(state: PinEntryState): boolean {
  return state.checking && state.pin.length === PIN_MAX_LENGTH;
}
