// The register as the frame holds it: the open session (null: none), whether
// the first read is in, and which of its dialogs is open (one at a time).
//
// A shift starts by counting the cash: without an open register the opening
// dialog shows by itself, after the first read and again right after a close.
import * as React from "react";
import { requestAuthorization } from "../users/public";
import { getOpenSession, type CashRegisterSession, type OpenSessionRead } from "./cash-api";

export type MovementKind = "entry" | "withdrawal";
export type CashDialog = "open" | "movement" | "close" | null;

// The read begun at start-up: its answer if it is already in, else the
// promise of it.
export type FirstSessionRead = { known?: OpenSessionRead; pending?: Promise<OpenSessionRead> };

type RegisterState = {
  session: CashRegisterSession | null;
  read: boolean;
  dialog: CashDialog;
  // The kind of the last movement asked for; it stays while its dialog closes.
  movement: MovementKind;
};

function afterRead(state: RegisterState, read: OpenSessionRead): RegisterState {
  return {
    ...state,
    session: read.session,
    read: true,
    dialog: !read.session ? "open" : state.dialog,
  };
}

const UNREAD: RegisterState = {
  session: null,
  read: false,
  dialog: null,
  movement: "entry",
};

export function useCashRegister(first?: FirstSessionRead) {
  const [start] = React.useState(first);
  // An answer already in is the first render's state; there is no read to wait for.
  const [state, setState] = React.useState(() =>
    start?.known ? afterRead(UNREAD, start.known) : UNREAD,
  );

  React.useEffect(() => {
    if (start?.known) return;
    let live = true;
    (start?.pending ?? getOpenSession()).then((read) => {
      if (live) setState((s) => afterRead(s, read));
    });
    return () => {
      live = false;
    };
  }, [start]);

  const startMovement = React.useCallback(async (kind: MovementKind) => {
    try {
      await requestAuthorization("can_cash_movement");
    } catch {
      return;
    }
    setState((s) => ({ ...s, dialog: "movement", movement: kind }));
  }, []);

  const startClose = React.useCallback(async () => {
    try {
      await requestAuthorization("can_close_register");
    } catch {
      return;
    }
    setState((s) => ({ ...s, dialog: "close" }));
  }, []);

  return {
    ...state,
    startMovement,
    startClose,
    showOpening: () => setState((s) => ({ ...s, dialog: "open" })),
    dismiss: () => setState((s) => ({ ...s, dialog: null })),
    opened: (session: CashRegisterSession) => setState((s) => ({ ...s, session, dialog: null })),
    closed: () => setState((s) => ({ ...s, session: null, dialog: "open" })),
  };
}

export type CashRegister = ReturnType<typeof useCashRegister>;

// F5 an entry, F6 a withdrawal, F8 the close: only where the frame says
// (`active`), while a register is open and none of its dialogs is.
export function useCashKeys(register: CashRegister, active: boolean) {
  const { session, dialog, startMovement, startClose } = register;
  React.useEffect(() => {
    if (!active || dialog !== null || !session) return;
    function onKey(e: KeyboardEvent) {
      if (e.key === "F5") {
        e.preventDefault();
        void startMovement("entry");
      } else if (e.key === "F6") {
        e.preventDefault();
        void startMovement("withdrawal");
      } else if (e.key === "F8") {
        e.preventDefault();
        void startClose();
      }
    }
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, dialog, session, startMovement, startClose]);
}
