import { describe, expect, it } from "vitest";
import {
  EMPTY_PAYMENT_FIELDS,
  paymentFigures,
  quickAmounts,
  saleInput,
  type PaymentFields,
} from "./payment-math";
import type { CartItem } from "./cart-store";

const base: PaymentFields = EMPTY_PAYMENT_FIELDS;

const item: CartItem = {
  id: "prod-1-0",
  product_id: 1,
  item_name: "Queso",
  item_barcode: "750",
  item_unit: "kg",
  quantity: 0.5,
  unit_price: 125,
  unit_cost: 90,
  discount: 0,
  line_total: 62.5,
  is_generic: false,
  is_bulk: true,
};

describe("quick amounts", () => {
  it.each([
    [62.5, [63, 70, 100]],
    [100, [100]],
    [7, [7, 10, 50, 100]],
    [0.01, [1, 10, 50, 100]],
    [149.99, [150, 200]],
  ])("a total of %s offers %j", (total, amounts) => {
    expect(quickAmounts(total)).toEqual(amounts);
  });
});

describe("payment figures", () => {
  const customer = (balance: number, credit_limit: number | null) => ({
    id: 9,
    balance,
    credit_limit,
  });
  it.each([
    {
      f: {},
      total: 62.5,
      c: null,
      want: { paidExact: true, received: 62.5, change: 0, canCharge: true },
    },
    { f: { received: "50" }, total: 62.5, c: null, want: { canCharge: false, change: 0 } },
    { f: { received: "100" }, total: 62.5, c: null, want: { canCharge: true, change: 37.5 } },
    { f: { received: "abc" }, total: 10, c: null, want: { received: 0, canCharge: false } },
    // 0.1 + 0.2 style: the change is in cents, never 0.30000000000000004.
    { f: { received: "20.3" }, total: 20, c: null, want: { change: 0.3 } },
    {
      f: { method: "mixed", cashPart: "500" },
      total: 100,
      c: null,
      want: { cashPart: 100, rest: 0, canCharge: true },
    },
    { f: { method: "mixed", cashPart: "" }, total: 100, c: null, want: { canCharge: false } },
    { f: { method: "mixed", cashPart: "0" }, total: 100, c: null, want: { canCharge: false } },
    {
      f: { method: "mixed", cashPart: "33.33" },
      total: 100,
      c: null,
      want: { rest: 66.67, canCharge: true },
    },
    { f: { method: "credit" }, total: 100, c: null, want: { canCharge: false } },
    {
      f: { method: "credit", downPayment: "20" },
      total: 100,
      c: customer(15, null),
      want: { credited: 80, wouldOwe: 95, overLimit: false, canCharge: true },
    },
    {
      f: { method: "credit" },
      total: 10,
      c: customer(90, 100),
      want: { wouldOwe: 100, overLimit: false },
    },
    {
      f: { method: "credit" },
      total: 10.01,
      c: customer(90, 100),
      want: { wouldOwe: 100.01, overLimit: true, canCharge: true },
    },
    { f: { method: "credit" }, total: 5, c: customer(0, 0), want: { overLimit: true } },
    {
      f: { method: "credit", downPayment: "500" },
      total: 100,
      c: customer(0, null),
      want: { downPayment: 100, credited: 0 },
    },
    { f: { method: "card" }, total: 100, c: null, want: { canCharge: true, change: 0 } },
  ])("$f on $total", ({ f, total, c, want }) => {
    expect(paymentFigures({ ...base, ...(f as Partial<PaymentFields>) }, total, c)).toMatchObject(
      want,
    );
  });
});

describe("the sale sent", () => {
  it.each([
    { f: {}, total: 62.5, amount_received: 62.5, customer_id: null },
    { f: { received: "100" }, total: 62.5, amount_received: 100, customer_id: null },
    {
      f: { method: "mixed", cashPart: "500" },
      total: 100,
      amount_received: 100,
      customer_id: null,
    },
    {
      f: { method: "credit", downPayment: "0" },
      total: 100,
      amount_received: null,
      customer_id: 9,
    },
    { f: { method: "credit", downPayment: "20" }, total: 100, amount_received: 20, customer_id: 9 },
    {
      f: { method: "card", received: "100" },
      total: 100,
      amount_received: null,
      customer_id: null,
    },
  ])("$f sends $amount_received", ({ f, total, amount_received, customer_id }) => {
    const input = saleInput(
      { ...base, ...(f as Partial<PaymentFields>) },
      total,
      { id: 9, balance: 0, credit_limit: null },
      [item],
      null,
    );
    expect(input.amount_received).toBe(amount_received);
    expect(input.customer_id).toBe(customer_id);
    expect(input.notes).toBeNull();
  });

  it("sends the reference and buyer trimmed with any method, and the lines as they are", () => {
    const input = saleInput(
      { ...base, method: "card", reference: "  A-77 ", buyer: " Rosa  " },
      62.5,
      null,
      [item],
      4,
    );
    expect(input).toMatchObject({
      payment_method: "card",
      payment_reference: "A-77",
      customer_info: "Rosa",
      user_id: 4,
    });
    expect(input.items).toEqual([
      {
        product_id: 1,
        item_name: "Queso",
        item_barcode: "750",
        item_unit: "kg",
        quantity: 0.5,
        unit_price: 125,
        unit_cost: 90,
        discount: 0,
        is_generic: false,
      },
    ]);
  });
});
