// Sales and cash cuts for the tests of this folder, in the records the back
// end answers.
import type { CashSessionListItem, Sale, SaleItem, SessionSummary } from "./reports-api";

export function makeItem(id: number, extra: Partial<SaleItem> = {}): SaleItem {
  return {
    id,
    item_name: `Producto ${id}`,
    item_barcode: null,
    quantity: 1,
    unit_price: 10,
    discount: 0,
    line_total: 10,
    is_generic: false,
    ...extra,
  };
}

export function makeSale(id: number, extra: Partial<Sale> = {}): Sale {
  return {
    id,
    folio: `V-20261217-${String(id).padStart(4, "0")}`,
    subtotal: 10,
    discount_total: 0,
    total: 10,
    payment_method: "cash",
    amount_received: 10,
    change_given: 0,
    payment_reference: null,
    customer_info: null,
    customer_id: null,
    customer_name: null,
    status: "completed",
    cancelled_by: null,
    cashier_name: "Rosa",
    created_at: "2026-12-17 10:15:00",
    items: [makeItem(id * 10)],
    ...extra,
  };
}

export function salePage(sales: Sale[], total = sales.length, page = 1) {
  return { items: sales, total, page, per_page: 50 };
}

export function makeCut(id: number, extra: Partial<CashSessionListItem> = {}): CashSessionListItem {
  return {
    id,
    cashier_name: "Rosa",
    opened_at: "2026-12-17 08:00:00",
    closed_at: "2026-12-17 17:05:00",
    opening_amount: 500,
    closing_amount: 687.5,
    expected_amount: 700,
    difference: -12.5,
    total_sales: 200,
    status: "closed",
    ...extra,
  };
}

export function makeCutSummary(
  session: Partial<SessionSummary["session"]> = {},
  extra: Partial<SessionSummary> = {},
): SessionSummary {
  return {
    session: {
      id: 4,
      opened_at: "2026-12-17 08:00:00",
      closed_at: "2026-12-17 08:45:00",
      opening_amount: 500,
      closing_amount: 687.5,
      expected_amount: 700,
      difference: -12.5,
      cashier_name: "Rosa",
      notes: null,
      status: "closed",
      ...session,
    },
    total_sales_cash: 180,
    total_entries: 0,
    total_withdrawals: 0,
    credit_down_payments: 0,
    customer_payments_cash: 0,
    movements: [],
    ...extra,
  };
}
