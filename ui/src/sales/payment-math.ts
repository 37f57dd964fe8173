// What the payment dialog derives from what the cashier typed. The total it
// receives is the cart's total in cents as the back end will store it, so a
// cash payment of the exact amount stores no change and never a negative
// cent.
import { roundMoney } from "../shared/format";
import type { CreateSaleInput, PaymentMethod } from "./sales-api";
import type { CartItem } from "./cart-store";

export type ChosenCustomer = { id: number; balance: number; credit_limit: number | null };

export type PaymentFields = {
  method: PaymentMethod;
  received: string;
  cashPart: string;
  downPayment: string;
  reference: string;
  buyer: string;
};

// The fields as the dialog opens: cash, nothing typed.
export const EMPTY_PAYMENT_FIELDS: Readonly<PaymentFields> = Object.freeze({
  method: "cash",
  received: "",
  cashPart: "",
  downPayment: "",
  reference: "",
  buyer: "",
});

export type PaymentFigures = {
  paidExact: boolean;
  received: number;
  change: number;
  cashPart: number;
  rest: number;
  downPayment: number;
  credited: number;
  wouldOwe: number;
  overLimit: boolean;
  canCharge: boolean;
};

function readNumber(text: string): number {
  const n = Number.parseFloat(text);
  return Number.isFinite(n) ? n : 0;
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), high);
}

export function paymentFigures(
  fields: PaymentFields,
  total: number,
  customer: ChosenCustomer | null,
): PaymentFigures {
  const paidExact = fields.method === "cash" && fields.received.trim() === "";
  const received = paidExact ? total : readNumber(fields.received);
  const change =
    fields.method === "cash" && !paidExact ? Math.max(0, roundMoney(received - total)) : 0;
  const cashPart = clamp(readNumber(fields.cashPart), 0, total);
  const rest = roundMoney(total - cashPart);
  const downPayment = clamp(readNumber(fields.downPayment), 0, total);
  const credited = roundMoney(total - downPayment);
  const wouldOwe = customer ? roundMoney(customer.balance + credited) : credited;
  const overLimit =
    customer !== null && customer.credit_limit !== null && wouldOwe > customer.credit_limit + 0.001;
  let canCharge: boolean;
  switch (fields.method) {
    case "cash":
      canCharge = paidExact || received >= total;
      break;
    case "mixed":
      canCharge = cashPart > 0 && cashPart <= total;
      break;
    case "credit":
      canCharge = customer !== null;
      break;
    default:
      canCharge = true;
  }
  return {
    paidExact,
    received,
    change,
    cashPart,
    rest,
    downPayment,
    credited,
    wouldOwe,
    overLimit,
    canCharge,
  };
}

// Whole-peso amounts a customer is likely to hand over.
export function quickAmounts(total: number): number[] {
  const candidates = [
    Math.ceil(total),
    Math.ceil(total / 10) * 10,
    Math.ceil(total / 50) * 50,
    Math.ceil(total / 100) * 100,
  ];
  const out: number[] = [];
  for (const c of candidates) {
    if (c >= total && !out.includes(c) && out.length < 4) out.push(c);
  }
  return out;
}

function trimmedOrNull(text: string): string | null {
  const t = text.trim();
  return t === "" ? null : t;
}

export function saleInput(
  fields: PaymentFields,
  total: number,
  customer: ChosenCustomer | null,
  items: ReadonlyArray<CartItem>,
  userId: number | null,
): CreateSaleInput {
  const f = paymentFigures(fields, total, customer);
  let amountReceived: number | null = null;
  if (fields.method === "cash") amountReceived = f.received;
  else if (fields.method === "mixed") amountReceived = f.cashPart;
  else if (fields.method === "credit") amountReceived = f.downPayment > 0 ? f.downPayment : null;
  return {
    payment_method: fields.method,
    amount_received: amountReceived,
    payment_reference: trimmedOrNull(fields.reference),
    customer_info: trimmedOrNull(fields.buyer),
    customer_id: fields.method === "credit" && customer ? customer.id : null,
    user_id: userId,
    items: items.map((it) => ({
      product_id: it.product_id,
      item_name: it.item_name,
      item_barcode: it.item_barcode,
      item_unit: it.item_unit,
      quantity: it.quantity,
      unit_price: it.unit_price,
      unit_cost: it.unit_cost,
      discount: it.discount,
      is_generic: it.is_generic,
    })),
    notes: null,
  };
}
