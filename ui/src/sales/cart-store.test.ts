import { beforeEach, describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { CART_KEY, cartTotals, createCartStore, restoreCart, type CartItem } from "./cart-store";
import type { ProductSearchItem } from "./sales-api";

// The table of money rounding that the back end's tests read too.
const rounding = JSON.parse(
  readFileSync(resolve(__dirname, "../../../tests/fixtures/rounding_cases.json"), "utf8"),
) as { cases: { amount: number; cents: number; why: string }[] };

function product(id: number, price: number, extra: Partial<ProductSearchItem> = {}) {
  return {
    id,
    barcode: `75000${id}`,
    name: `Producto ${id}`,
    sale_price: price,
    cost_price: null,
    unit: "pz",
    is_bulk: false,
    stock_quantity: 10,
    ...extra,
  } satisfies ProductSearchItem;
}

function line(quantity: number, unit_price: number, discount = 0): CartItem {
  return {
    id: `l-${quantity}-${unit_price}-${discount}`,
    product_id: 1,
    item_name: "x",
    item_barcode: null,
    item_unit: "kg",
    quantity,
    unit_price,
    unit_cost: null,
    discount,
    line_total: 0,
    is_generic: false,
    is_bulk: true,
  };
}

const empty = { items: [], counter: 0 };

beforeEach(() => localStorage.clear());

describe("cart totals are formed as the stored sale forms them", () => {
  it.each([
    // Bulk lines whose unrounded sum ends in a half cent: 1.335 + 1.335 would
    // show 2.67 unrounded while the stored total is 1.34 + 1.34 = 2.68.
    {
      lines: [line(0.445, 3), line(0.445, 3)],
      subtotal: 2.68,
      discounts: 0,
      total: 2.68,
      why: "each line is rounded before the sum",
    },
    {
      lines: [line(0.333, 10), line(0.333, 10), line(0.333, 10)],
      subtotal: 9.99,
      discounts: 0,
      total: 9.99,
      why: "thirds of a kilo do not add up to a whole",
    },
    {
      lines: [line(3, 5, 10)],
      subtotal: 15,
      discounts: 10,
      total: 5,
      why: "a discount of 10 on 3 x 5",
    },
    {
      lines: [line(1.255, 1, 0.005), line(2, 0.1)],
      subtotal: 1.45,
      discounts: 0.01,
      total: 1.44,
      why: "discounts are rounded line by line too",
    },
    { lines: [], subtotal: 0, discounts: 0, total: 0, why: "an empty cart" },
  ])("$why", ({ lines, subtotal, discounts, total }) => {
    const t = cartTotals(lines);
    expect(t.subtotal).toBe(subtotal);
    expect(t.discounts).toBe(discounts);
    expect(t.total).toBe(total);
  });

  it.each(rounding.cases.filter((c) => c.amount >= 0))(
    "one line of $amount totals $cents ($why)",
    ({ amount, cents }) => {
      expect(cartTotals([line(1, amount)]).total).toBe(cents);
    },
  );
});

describe("cart operations", () => {
  it.each([
    {
      what: "the same product twice is one line of 2",
      run: (s: ReturnType<typeof createCartStore>) => {
        s.add(product(1, 12.5));
        s.add(product(1, 12.5));
      },
      lines: [{ quantity: 2, line_total: 25 }],
    },
    {
      what: "generic lines are never merged",
      run: (s: ReturnType<typeof createCartStore>) => {
        const g = { ...line(1, 25), id: undefined, product_id: null, is_generic: true };
        s.addItem(g);
        s.addItem(g);
      },
      lines: [
        { quantity: 1, line_total: 0 },
        { quantity: 1, line_total: 0 },
      ],
    },
    {
      what: "a discount above the line amount is held to it",
      run: (s: ReturnType<typeof createCartStore>) => {
        s.add(product(2, 5));
        s.setQuantity(s.items[0]!.id, 3);
        s.setDiscount(s.items[0]!.id, 16);
      },
      lines: [{ quantity: 3, line_total: 0, discount: 15 }],
    },
    {
      what: "lowering the quantity keeps the discount",
      run: (s: ReturnType<typeof createCartStore>) => {
        s.add(product(2, 5));
        s.setQuantity(s.items[0]!.id, 3);
        s.setDiscount(s.items[0]!.id, 10);
        s.setQuantity(s.items[0]!.id, 1);
      },
      lines: [{ quantity: 1, line_total: -5, discount: 10 }],
    },
    {
      what: "a bulk weight gives the line in cents",
      run: (s: ReturnType<typeof createCartStore>) => {
        s.add(product(3, 89.9, { is_bulk: true, unit: "kg" }));
        s.setQuantity(s.items[0]!.id, 0.755);
      },
      lines: [{ quantity: 0.755, line_total: 67.87 }],
    },
  ])("$what", ({ run, lines }) => {
    const s = createCartStore(empty);
    run(s);
    expect(s.items.map((it) => ({ ...it }))).toMatchObject(lines);
  });

  it("every change replaces the list and an empty cart removes the stored key", () => {
    const s = createCartStore(empty, () => 1000);
    s.add(product(1, 10));
    const first = s.items;
    s.add(product(1, 10));
    expect(s.items).not.toBe(first);
    expect(JSON.parse(localStorage.getItem(CART_KEY)!)).toMatchObject({ saved_at: 1000 });
    s.remove(s.items[0]!.id);
    expect(localStorage.getItem(CART_KEY)).toBeNull();
  });
});

describe("the line last added or changed", () => {
  type Store = ReturnType<typeof createCartStore>;
  // Three lines: products 1 and 2, then a generic one.
  function three(): Store {
    const s = createCartStore(empty);
    s.add(product(1, 10));
    s.add(product(2, 20));
    s.addItem({ ...line(1, 5), id: undefined, product_id: null, is_generic: true });
    return s;
  }
  const idOf = (s: Store, index: number) => s.items[index]!.id;

  // `last`: the position, before the change, of the line marked after it.
  it.each([
    { what: "a new line", run: () => undefined, last: 2 },
    { what: "the same product scanned again", run: (s: Store) => s.add(product(1, 10)), last: 0 },
    {
      what: "a quantity changed",
      run: (s: Store) => s.setQuantity(idOf(s, 1), 4),
      last: 1,
    },
    {
      what: "a discount changed",
      run: (s: Store) => s.setDiscount(idOf(s, 0), 1),
      last: 0,
    },
    {
      what: "another line removed",
      run: (s: Store) => s.remove(idOf(s, 0)),
      last: 2,
    },
    { what: "that line removed", run: (s: Store) => s.remove(idOf(s, 2)), last: null },
    { what: "an unknown line changed", run: (s: Store) => s.setQuantity("nope", 2), last: 2 },
    { what: "the cart emptied", run: (s: Store) => s.clear(), last: null },
  ])("$what", ({ run, last }) => {
    const s = three();
    const expected = last === null ? null : s.items[last]!;
    run(s);
    expect(s.lastTouched).toBe(expected === null ? null : expected.id);
  });

  it("is nobody's in a restored cart: it is not stored", () => {
    const s = three();
    expect(JSON.parse(localStorage.getItem(CART_KEY)!)).not.toHaveProperty("lastTouched");
    expect(createCartStore(restoreCart()).lastTouched).toBeNull();
    expect(s.lastTouched).not.toBeNull();
  });
});

describe("restoring the stored cart", () => {
  const now = 1_000_000_000_000;
  const minutes = (m: number) => m * 60 * 1000;
  const stored = (savedAt: unknown, items: unknown = [{ ...line(1, 5), id: "prod-4-7" }]) =>
    JSON.stringify({ saved_at: savedAt, items });

  it.each([
    { text: null, lines: 0, counter: 0, kept: null, why: "nothing stored" },
    { text: stored(now - minutes(719)), lines: 1, counter: 8, kept: true, why: "719 minutes old" },
    { text: stored(now - minutes(721)), lines: 0, counter: 0, kept: false, why: "721 minutes old" },
    { text: "{no json", lines: 0, counter: 0, kept: false, why: "not JSON" },
    { text: "[1]", lines: 0, counter: 0, kept: false, why: "not an object" },
    { text: stored("ayer"), lines: 0, counter: 0, kept: false, why: "saved_at not a number" },
    { text: stored(now, {}), lines: 0, counter: 0, kept: false, why: "items not a list" },
    {
      text: stored(now, [{ id: "generic-1700000000000" }, { id: "prod-3-x" }, { id: "prod-3-12" }]),
      lines: 3,
      counter: 1700000000001,
      kept: true,
      why: "the counter follows the greatest id number",
    },
  ])("$why", ({ text, lines, counter, kept }) => {
    if (text !== null) localStorage.setItem(CART_KEY, text);
    const r = restoreCart(now);
    expect(r.items).toHaveLength(lines);
    expect(r.counter).toBe(counter);
    if (kept !== null) expect(localStorage.getItem(CART_KEY) !== null).toBe(kept);
  });
});
