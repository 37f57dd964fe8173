// The figures of a purchase being entered: its lines, their totals, what is
// paid, and whether it may be sent.
//
// Rules easy to break:
// - A line's total is quantity x cost unrounded, and the purchase's total the
//   sum of those; the back end rounds the order's total once, so rounding
//   each line here would show a total the order does not store.
// - Every line needs a cost above 0, catalogue lines too: the purchase sets a
//   product's stored cost from its line, and a line whose cost was never
//   typed must not wipe that cost to 0.
// - A typed figure that JavaScript reads as infinity is refused in words: it
//   would cross the wire as null.
import { readAmount, unusable } from "../shared/amount-text";
import type { CreatePurchaseOrderInput, PurchaseOrderItemInput } from "./purchases-api";
import type { PaymentMethodCode, PaymentStatusCode } from "./purchase-labels";

export type PurchaseLine = {
  // Never leaves the screen: "po-" for a catalogue line, "gen-" for another.
  key: string;
  product_id: number | null;
  product_name: string;
  // The last accepted figures; the texts are what the fields hold.
  quantity: number;
  cost_price: number;
  quantityText: string;
  costText: string;
};

export type PurchaseSupplier = { supplier_id: number | null; supplier_name: string | null };

export const NO_SUPPLIER: PurchaseSupplier = Object.freeze({
  supplier_id: null,
  supplier_name: null,
});

export function lineKey(prefix: "po" | "gen"): string {
  return `${prefix}-${Date.now()}-${Math.random().toString(36).slice(2, 6)}`;
}

// Shows a figure as it would be typed: no float noise such as 2.0000000000000004.
function figureText(n: number): string {
  return String(Number(n.toPrecision(12)));
}

export function newLine(
  product_id: number | null,
  product_name: string,
  quantity: number,
  cost_price: number,
): PurchaseLine {
  return {
    key: lineKey(product_id === null ? "gen" : "po"),
    product_id,
    product_name,
    quantity,
    cost_price,
    quantityText: figureText(quantity),
    costText: cost_price === 0 ? "" : figureText(cost_price),
  };
}

export function lineTotal(line: Pick<PurchaseLine, "quantity" | "cost_price">): number {
  return line.quantity * line.cost_price;
}

export function purchaseTotal(lines: readonly PurchaseLine[]): number {
  return lines.reduce((sum, l) => sum + lineTotal(l), 0);
}

// A catalogue product chosen: one more of its line, or a new line at its
// stored cost (none counts as 0 and must be typed before saving).
export function addProduct(
  lines: readonly PurchaseLine[],
  product: { id: number; name: string; cost_price: number | null },
): PurchaseLine[] {
  const at = lines.findIndex((l) => l.product_id === product.id);
  if (at < 0) return [...lines, newLine(product.id, product.name, 1, product.cost_price ?? 0)];
  return lines.map((l, i) => {
    if (i !== at) return l;
    const quantity = l.quantity + 1;
    return { ...l, quantity, quantityText: figureText(quantity) };
  });
}

// A figure typed in a line: the field keeps the text; the line takes it only
// when it is a number, finite and not negative (0 is accepted).
function accepted(text: string): number | null {
  const a = readAmount(text);
  return a.kind === "number" && a.value >= 0 ? a.value : null;
}

export function typeQuantity(line: PurchaseLine, text: string): PurchaseLine {
  const q = accepted(text);
  return { ...line, quantityText: text, quantity: q ?? line.quantity };
}

export function typeCost(line: PurchaseLine, text: string): PurchaseLine {
  const c = accepted(text);
  return { ...line, costText: text, cost_price: c ?? line.cost_price };
}

export type LineField = "quantity" | "cost";

export type LineProblem = { key: string; field: LineField; message: string };

function quoted(name: string): string {
  return `"${name}"`;
}

// The first thing wrong with a line, naming it; null when it may be sent.
export function lineProblem(line: PurchaseLine): LineProblem | null {
  const name = quoted(line.product_name);
  const q = readAmount(line.quantityText);
  if (q.kind === "out-of-range")
    return {
      key: line.key,
      field: "quantity",
      message: `La cantidad de ${name} está fuera de rango`,
    };
  if (q.kind !== "number" || q.value < 0)
    return { key: line.key, field: "quantity", message: `La cantidad de ${name} no es válida` };
  const c = readAmount(line.costText);
  if (c.kind === "out-of-range")
    return { key: line.key, field: "cost", message: `El costo de ${name} está fuera de rango` };
  if (c.kind === "unreadable")
    return { key: line.key, field: "cost", message: `El costo de ${name} no es válido` };
  if (c.kind !== "number" || !(c.value > 0))
    return { key: line.key, field: "cost", message: `El costo de ${name} debe ser mayor a 0` };
  if (!Number.isFinite(lineTotal(line)))
    return {
      key: line.key,
      field: "quantity",
      message: `El importe de ${name} está fuera de rango`,
    };
  return null;
}

// What the payment buttons and the amount field make of the amount paid:
// the whole total, nothing, or the typed amount (0 when empty; a figure the
// field could not read, or too large, gives null). The status itself is not sent: the
// back end derives it from the amount.
export function amountPaid(
  status: PaymentStatusCode,
  total: number,
  partialText: string,
): number | null {
  if (status === "paid") return total;
  if (status === "pending") return 0;
  const a = readAmount(partialText);
  if (unusable(a)) return null;
  return a.kind === "number" ? a.value : 0;
}

export type PurchaseForm = {
  supplier: PurchaseSupplier;
  lines: readonly PurchaseLine[];
  method: PaymentMethodCode;
  status: PaymentStatusCode;
  partialText: string;
  notes: string;
};

export type PurchaseCheck =
  | { ok: true; input: CreatePurchaseOrderInput }
  | { ok: false; message: string; line?: LineProblem };

// The purchase as it is sent, or the first reason it cannot be.
export function checkPurchase(form: PurchaseForm): PurchaseCheck {
  if (form.lines.length === 0) return { ok: false, message: "Agrega al menos un articulo" };
  for (const line of form.lines) {
    const problem = lineProblem(line);
    if (problem) return { ok: false, message: problem.message, line: problem };
  }
  const total = purchaseTotal(form.lines);
  if (!Number.isFinite(total))
    return { ok: false, message: "El importe de la compra está fuera de rango" };
  const paid = amountPaid(form.status, total, form.partialText);
  if (paid === null)
    return {
      ok: false,
      message:
        readAmount(form.partialText).kind === "out-of-range"
          ? "El monto pagado está fuera de rango"
          : "El monto pagado no es un número válido",
    };
  const items: PurchaseOrderItemInput[] = form.lines.map((l) => ({
    product_id: l.product_id,
    product_name: l.product_name,
    quantity: l.quantity,
    cost_price: l.cost_price,
  }));
  const notes = form.notes.trim();
  return {
    ok: true,
    input: {
      supplier_id: form.supplier.supplier_id,
      supplier_name: form.supplier.supplier_name,
      payment_method: form.method,
      amount_paid: paid,
      notes: notes === "" ? null : notes,
      items,
    },
  };
}
