// The unfinished cart, one for the whole interface. It survives a restart
// of the program through the view's local storage for 720 minutes after
// its last change.
//
// The store also knows the line last added or changed (`lastTouched`), so
// the cart can bring it into view and mark it; that mark is the screen's
// only, never stored.
//
// Rules easy to break: every change replaces the list (views compare by
// identity), and the amounts shown are formed as the back end forms them
// when it stores the sale: each line rounded to cents first, then the
// totals, so that what the cashier reads is what gets stored.
import { useSyncExternalStore } from "react";
import { roundMoney } from "../shared/format";
import type { ProductSearchItem, SaleItemInput } from "./sales-api";

// A line of the sale to be, with what the screen needs beside it: its own
// key, its amount, and whether its quantity is weighed.
export type CartItem = SaleItemInput & { id: string; line_total: number; is_bulk: boolean };

export const CART_KEY = "kesto.cart";
export const CART_MAX_AGE_MS = 720 * 60 * 1000;

// The line's amount as the back end stores it.
export function lineTotal(quantity: number, unitPrice: number, discount: number): number {
  return roundMoney(quantity * unitPrice - discount);
}

export type CartTotals = { count: number; subtotal: number; discounts: number; total: number };

export function cartTotals(items: ReadonlyArray<CartItem>): CartTotals {
  let count = 0;
  let gross = 0;
  let discounts = 0;
  for (const it of items) {
    count += it.quantity;
    gross += roundMoney(it.quantity * it.unit_price);
    discounts += roundMoney(it.discount);
  }
  const subtotal = roundMoney(gross);
  const discountTotal = roundMoney(discounts);
  return {
    count,
    subtotal,
    discounts: discountTotal,
    total: roundMoney(subtotal - discountTotal),
  };
}

type Listener = () => void;

export type CartStore = {
  readonly items: ReadonlyArray<CartItem>;
  // The id of the line last added or changed; null when it was removed or
  // the cart was emptied or restored.
  readonly lastTouched: string | null;
  add(product: ProductSearchItem): void;
  addItem(line: Omit<CartItem, "id"> & { id?: string }): void;
  setQuantity(id: string, quantity: number): void;
  setDiscount(id: string, amount: number): void;
  remove(id: string): void;
  clear(): void;
  subscribe(listener: Listener): () => void;
};

function storage(): Storage | null {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

// Reads the stored cart; anything unreadable or too old is removed.
export function restoreCart(now: number = Date.now()): { items: CartItem[]; counter: number } {
  const empty = { items: [], counter: 0 };
  const store = storage();
  if (!store) return empty;
  let text: string | null;
  try {
    text = store.getItem(CART_KEY);
  } catch {
    return empty;
  }
  if (text === null) return empty;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    parsed = undefined;
  }
  const record = parsed as { saved_at?: unknown; items?: unknown } | undefined;
  if (
    typeof record !== "object" ||
    record === null ||
    Array.isArray(record) ||
    !Array.isArray(record.items) ||
    typeof record.saved_at !== "number" ||
    now - record.saved_at > CART_MAX_AGE_MS
  ) {
    try {
      store.removeItem(CART_KEY);
    } catch {
      // nothing more to do
    }
    return empty;
  }
  const items = record.items as CartItem[];
  let highest = 0;
  for (const it of items) {
    const id = typeof it?.id === "string" ? it.id : "";
    const tail = id.slice(id.lastIndexOf("-") + 1);
    if (/^\d+$/.test(tail)) highest = Math.max(highest, Number(tail));
  }
  return { items, counter: highest + 1 };
}

export function createCartStore(
  initial: { items: CartItem[]; counter: number } = restoreCart(),
  clock: () => number = Date.now,
): CartStore {
  let items: ReadonlyArray<CartItem> = initial.items;
  let lastTouched: string | null = null;
  let counter = initial.counter;
  const listeners = new Set<Listener>();

  function persist() {
    const store = storage();
    if (!store) return;
    try {
      if (items.length === 0) store.removeItem(CART_KEY);
      else store.setItem(CART_KEY, JSON.stringify({ saved_at: clock(), items }));
    } catch {
      // a full or missing storage only costs the restart copy
    }
  }

  function commit(next: ReadonlyArray<CartItem>, touched: string | null) {
    items = next;
    lastTouched = touched;
    persist();
    for (const l of [...listeners]) l();
  }

  function update(id: string, change: (line: CartItem) => CartItem) {
    if (!items.some((it) => it.id === id)) return;
    commit(
      items.map((it) => (it.id === id ? change(it) : it)),
      id,
    );
  }

  return {
    get items() {
      return items;
    },
    get lastTouched() {
      return lastTouched;
    },
    add(product) {
      const existing = items.find((it) => it.product_id === product.id && !it.is_generic);
      if (existing) {
        update(existing.id, (it) => {
          const quantity = it.quantity + 1;
          return { ...it, quantity, line_total: lineTotal(quantity, it.unit_price, it.discount) };
        });
        return;
      }
      const id = `prod-${product.id}-${counter}`;
      counter += 1;
      commit(
        [
          ...items,
          {
            id,
            product_id: product.id,
            item_name: product.name,
            item_barcode: product.barcode,
            item_unit: product.unit,
            quantity: 1,
            unit_price: product.sale_price,
            unit_cost: product.cost_price,
            discount: 0,
            line_total: lineTotal(1, product.sale_price, 0),
            is_generic: false,
            is_bulk: product.is_bulk,
          },
        ],
        id,
      );
    },
    addItem(line) {
      let id = line.id;
      if (!id) {
        id = `generic-${counter}`;
        counter += 1;
      }
      commit([...items, { ...line, id }], id);
    },
    setQuantity(id, quantity) {
      update(id, (it) => ({
        ...it,
        quantity,
        line_total: lineTotal(quantity, it.unit_price, it.discount),
      }));
    },
    setDiscount(id, amount) {
      update(id, (it) => {
        const discount = Math.min(Math.max(amount, 0), it.quantity * it.unit_price);
        return { ...it, discount, line_total: lineTotal(it.quantity, it.unit_price, discount) };
      });
    },
    remove(id) {
      if (!items.some((it) => it.id === id)) return;
      commit(
        items.filter((it) => it.id !== id),
        lastTouched === id ? null : lastTouched,
      );
    },
    clear() {
      commit([], null);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export const cartStore: CartStore = createCartStore();

export function useCart(): ReadonlyArray<CartItem> {
  return useSyncExternalStore(cartStore.subscribe, () => cartStore.items);
}

export function useLastTouched(): string | null {
  return useSyncExternalStore(cartStore.subscribe, () => cartStore.lastTouched);
}
