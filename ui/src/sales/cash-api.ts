import { invoke } from "../shared/invoke";

export type CashRegisterSession = {
  id: number;
  cashier_name: string | null;
  status: string;
  opened_at: string;
};

// The open cash-register session, or null. Any failure (the cash commands
// may not exist in this build) reads as no open session, as the frame wants.
export async function getOpenSession(): Promise<CashRegisterSession | null> {
  try {
    return await invoke<CashRegisterSession | null>("get_open_session");
  } catch {
    return null;
  }
}
