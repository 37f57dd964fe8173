// The cash register's calls to the back end, with the records they carry.
import { invoke } from "../shared/invoke";

export type CashRegisterSession = {
  id: number;
  cashier_name: string | null;
  status: string;
  opened_at: string;
};

export type FullCashSession = CashRegisterSession & {
  closed_at: string | null;
  opening_amount: number;
  closing_amount: number | null;
  expected_amount: number | null;
  difference: number | null;
  notes: string | null;
};

export type CashMovementRecord = {
  id: number | null;
  session_id: number;
  movement_type: "entry" | "withdrawal";
  amount: number;
  reason: string;
  created_at: string | null;
};

export type SessionSummary = {
  session: FullCashSession;
  total_sales_cash: number;
  total_entries: number;
  total_withdrawals: number;
  credit_down_payments: number;
  customer_payments_cash: number;
  movements: CashMovementRecord[];
};

export type OpenCashInput = { opening_amount: number; cashier_name: string };
export type CloseCashInput = { closing_amount: number; notes: string | null };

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
      session: await invoke<CashRegisterSession | null>("get_open_session"),
      available: true,
    };
  } catch (error) {
    return { session: null, available: error !== "Command get_open_session not found" };
  }
}

export function openCashSession(input: OpenCashInput) {
  return invoke<CashRegisterSession>("open_cash_session", { input });
}

export function addCashMovement(movement: CashMovementRecord) {
  return invoke<CashMovementRecord>("add_cash_movement", { movement });
}

export function getSessionSummary(sessionId: number) {
  return invoke<SessionSummary>("get_session_summary", { sessionId });
}

export function closeCashSession(sessionId: number, input: CloseCashInput) {
  return invoke<FullCashSession>("close_cash_session", { sessionId, input });
}
