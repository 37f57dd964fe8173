import { invoke } from "../shared/invoke";

export type CashRegisterSession = {
  id: number;
  cashier_name: string | null;
  status: string;
  opened_at: string;
};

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
