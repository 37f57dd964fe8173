// An open register for the tests, as the back end answers it.
import type { CashRegisterSession } from "./cash-api";

export function openSession(id: number, openingAmount: number): CashRegisterSession {
  return {
    id,
    opened_at: "2026-12-17 08:00:00",
    closed_at: null,
    opening_amount: openingAmount,
    closing_amount: null,
    expected_amount: null,
    difference: null,
    cashier_name: "Rosa",
    notes: null,
    status: "open",
  };
}
