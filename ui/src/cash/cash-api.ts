// The cash register's calls to the back end, with the records they carry.
import { invoke, isUnavailable } from "../shared/invoke";
import type {
  CashMovement,
  CashRegisterSession,
  CloseSessionInput,
  OpenSessionInput,
} from "../shared/wire.gen";
export type {
  CashMovement,
  CashRegisterSession,
  CloseSessionInput,
  OpenSessionInput,
  SessionSummary,
} from "../shared/wire.gen";

export type OpenSessionRead = {
  session: CashRegisterSession | null;
  // False while this build has no cash commands at all.
  available: boolean;
};

// The open cash-register session. Any failure reads as no open session, as
// the frame wants; a missing command also tells that the register cannot be
// opened from this build yet.
export async function getOpenSession(): Promise<OpenSessionRead> {
  try {
    return {
      session: await invoke("get_open_session"),
      available: true,
    };
  } catch (error) {
    return { session: null, available: !isUnavailable(error) };
  }
}

export function openCashSession(input: OpenSessionInput) {
  return invoke("open_cash_session", { input });
}

export function addCashMovement(movement: CashMovement) {
  return invoke("add_cash_movement", { movement });
}

export function getSessionSummary(sessionId: number) {
  return invoke("get_session_summary", { sessionId });
}

export function closeCashSession(sessionId: number, input: CloseSessionInput) {
  return invoke("close_cash_session", { sessionId, input });
}
