// The cash register's calls to the back end, with the records they carry.
import { invoke } from "../shared/invoke";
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

export type OpenSessionRead = { session: CashRegisterSession | null };

// The open cash-register session. Any failure reads as no open session, as
// the frame wants: it offers to open one.
export async function getOpenSession(): Promise<OpenSessionRead> {
  try {
    return { session: await invoke("get_open_session") };
  } catch {
    return { session: null };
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
