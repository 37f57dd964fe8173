import { describe, expect, it } from "vitest";
import { UNREADABLE } from "../shared/amount-text";
import {
  NO_SUPPLIER,
  addProduct,
  amountPaid,
  checkPurchase,
  lineTotal,
  newLine,
  purchaseTotal,
  typeCost,
  typeQuantity,
  type PurchaseForm,
  type PurchaseLine,
} from "./purchase-math";

const leche = { id: 11, name: "Leche 1 L", cost_price: 21.5 };
const cafe = { id: 12, name: "Café 200 g", cost_price: null };

function form(lines: PurchaseLine[], more: Partial<PurchaseForm> = {}): PurchaseForm {
  return {
    supplier: NO_SUPPLIER,
    lines,
    method: "cash",
    status: "paid",
    partialText: "",
    notes: "",
    ...more,
  };
}

describe("the lines of a purchase", () => {
  it("a product chosen twice is one line with quantity 2; generic lines never merge", () => {
    let lines = addProduct([], leche);
    lines = addProduct(lines, leche);
    expect(lines).toHaveLength(1);
    expect(lines[0]).toMatchObject({
      product_id: 11,
      quantity: 2,
      quantityText: "2",
      cost_price: 21.5,
    });
    expect(lines[0]!.key).toMatch(/^po-\d+-[a-z0-9]+$/);
    lines = [...lines, newLine(null, "Flete", 1, 150), newLine(null, "Flete", 1, 150)];
    expect(lines).toHaveLength(3);
    expect(lines[1]!.key).toMatch(/^gen-/);
  });

  it("a product without a cost enters at 0 with its cost field empty", () => {
    const [line] = addProduct([], cafe);
    expect(line).toMatchObject({ cost_price: 0, costText: "", quantity: 1 });
    expect(lineTotal(line!)).toBe(0);
  });

  it.each([
    // typed, kept quantity
    ["3", 3],
    ["0", 0],
    ["2.5", 2.5],
    ["-1", 1],
    ["", 1],
    ["1e400", 1],
  ])("a quantity typed %j leaves the line at %s", (typed, kept) => {
    const line = typeQuantity(newLine(11, "Leche", 1, 20), typed);
    expect(line.quantity).toBe(kept);
    expect(line.quantityText).toBe(typed);
  });

  it("line totals are not rounded, and the total adds them unrounded", () => {
    const lines = [newLine(1, "A", 1, 0.125), newLine(2, "B", 1, 0.125)];
    expect(lines.map(lineTotal)).toEqual([0.125, 0.125]);
    expect(purchaseTotal(lines)).toBe(0.25);
    const mixed = [
      typeCost(typeQuantity(newLine(1, "Queso", 1, 0), "3.25"), "90"),
      newLine(2, "Café", 12, 38.5),
      newLine(null, "Flete", 1, 150),
    ];
    expect(mixed.map(lineTotal)).toEqual([292.5, 462, 150]);
    expect(purchaseTotal(mixed)).toBe(904.5);
  });
});

describe("what is paid", () => {
  it.each([
    ["paid", "", 120.456],
    ["pending", "50", 0],
    ["partial", "", 0],
    // What the field could not read is no amount, not a payment of 0.
    ["partial", UNREADABLE, null],
    ["partial", "40.5", 40.5],
    // Typed beyond the total or below zero: sent as typed, the back end holds it.
    ["partial", "500", 500],
    ["partial", "-5", -5],
    ["partial", "1e400", null],
  ] as const)("%s with %j sends %s", (status, typed, sent) => {
    expect(amountPaid(status, 120.456, typed)).toBe(sent);
  });
});

describe("checking a purchase before it is sent", () => {
  it("sends the lines in order, notes trimmed, the supplier as chosen", () => {
    const lines = [newLine(11, "Leche 1 L", 2, 21.5), newLine(null, "Flete", 1, 150)];
    const check = checkPurchase(
      form(lines, {
        supplier: { supplier_id: null, supplier_name: "Don Pepe" },
        method: "transfer",
        status: "partial",
        partialText: "100",
        notes: "  llegó tarde ",
      }),
    );
    expect(check).toEqual({
      ok: true,
      input: {
        supplier_id: null,
        supplier_name: "Don Pepe",
        payment_method: "transfer",
        amount_paid: 100,
        notes: "llegó tarde",
        items: [
          { product_id: 11, product_name: "Leche 1 L", quantity: 2, cost_price: 21.5 },
          { product_id: null, product_name: "Flete", quantity: 1, cost_price: 150 },
        ],
      },
    });
  });

  it("a quantity of 0 may be sent; blank notes are null", () => {
    const check = checkPurchase(
      form([typeQuantity(newLine(11, "Leche", 1, 20), "0")], { notes: "  " }),
    );
    expect(check.ok && check.input.items[0]!.quantity).toBe(0);
    expect(check.ok && check.input.notes).toBeNull();
    expect(check.ok && check.input.amount_paid).toBe(0);
  });

  it.each([
    ["no lines", [], {}, "Agrega al menos un articulo", undefined],
    [
      "a catalogue product whose cost was never typed",
      addProduct([], cafe),
      {},
      'El costo de "Café 200 g" debe ser mayor a 0',
      "cost",
    ],
    [
      "a cost typed as 0",
      [typeCost(newLine(11, "Leche", 1, 20), "0")],
      {},
      'El costo de "Leche" debe ser mayor a 0',
      "cost",
    ],
    [
      "a negative quantity left in the field",
      [typeQuantity(newLine(11, "Leche", 1, 20), "-2")],
      {},
      'La cantidad de "Leche" no es válida',
      "quantity",
    ],
    [
      "an emptied quantity",
      [typeQuantity(newLine(11, "Leche", 1, 20), "")],
      {},
      'La cantidad de "Leche" no es válida',
      "quantity",
    ],
    [
      "a quantity too large to be a number",
      [typeQuantity(newLine(11, "Leche", 1, 20), "1e400")],
      {},
      'La cantidad de "Leche" está fuera de rango',
      "quantity",
    ],
    [
      "a cost too large to be a number",
      [typeCost(newLine(11, "Leche", 1, 20), "9e999")],
      {},
      'El costo de "Leche" está fuera de rango',
      "cost",
    ],
    [
      "a line whose total overflows",
      [typeCost(typeQuantity(newLine(11, "Leche", 1, 20), "1e200"), "1e200")],
      {},
      'El importe de "Leche" está fuera de rango',
      "quantity",
    ],
    [
      "lines whose sum overflows",
      [
        typeCost(typeQuantity(newLine(11, "A", 1, 20), "1e300"), "1e8"),
        typeCost(typeQuantity(newLine(12, "B", 1, 20), "1e300"), "1e8"),
      ],
      {},
      "El importe de la compra está fuera de rango",
      undefined,
    ],
    [
      "a cost the field could not read",
      [typeCost(newLine(11, "Leche", 1, 20), UNREADABLE)],
      {},
      'El costo de "Leche" no es válido',
      "cost",
    ],
    [
      "a partial amount the field could not read",
      [newLine(11, "Leche", 1, 20)],
      { status: "partial" as const, partialText: UNREADABLE },
      "El monto pagado no es un número válido",
      undefined,
    ],
    [
      "a partial amount too large to be a number",
      [newLine(11, "Leche", 1, 20)],
      { status: "partial" as const, partialText: "1e400" },
      "El monto pagado está fuera de rango",
      undefined,
    ],
  ])("refuses %s", (_what, lines, more, message, field) => {
    const check = checkPurchase(form(lines as PurchaseLine[], more));
    expect(check.ok).toBe(false);
    if (check.ok) return;
    expect(check.message).toBe(message);
    expect(check.line?.field).toBe(field);
  });
});
