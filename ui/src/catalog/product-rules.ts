// The catalogue screens' rules that do not depend on the screen: how a typed
// number is read, what the list is asked for, what the product form checks
// and sends, and how stock is written.
//
// Rule easy to break: a number field that cannot be read is never sent as a
// number. JSON has no NaN or Infinity; they would reach the back end as null.
import type { Product, ProductQuery } from "./catalog-api";

export const PAGE_SIZE = 50;
export const SEARCH_DEBOUNCE_MS = 200;

// A decimal number as typed: blanks around it, an optional sign, digits with
// a point (or the comma many keyboards here give), an optional exponent.
// Anything else, "12abc" included, is no number: it is refused, not cut short.
const DECIMAL = /^[+-]?(\d+([.,]\d*)?|[.,]\d+)(e[+-]?\d+)?$/i;

export function readDecimal(text: string): number | null {
  const t = text.trim();
  if (!DECIMAL.test(t)) return null;
  const n = Number(t.replace(",", "."));
  return Number.isFinite(n) ? n : null;
}

// The category filter of the list: every category, the products without
// one, or one category's id written as text.
export type CategoryFilter = "all" | "uncategorized" | `${number}`;

export function categoryIdArg(filter: CategoryFilter): number | undefined {
  if (filter === "all") return undefined;
  if (filter === "uncategorized") return -1;
  return Number(filter);
}

export function productQuery({
  page,
  search,
  category,
  showInactive,
}: {
  page: number;
  search: string;
  category: CategoryFilter;
  showInactive: boolean;
}): ProductQuery {
  const q: ProductQuery = { page, perPage: PAGE_SIZE, activeOnly: !showInactive };
  // The search goes as typed: a blank is a character names may contain.
  if (search !== "") q.search = search;
  const categoryId = categoryIdArg(category);
  if (categoryId !== undefined) q.categoryId = categoryId;
  return q;
}

export function pageCount(total: number): number {
  return Math.ceil(total / PAGE_SIZE);
}

// "57 productos encontrados", "1 producto encontrado".
export function foundText(total: number): string {
  const s = total === 1 ? "" : "s";
  return `${total} producto${s} encontrado${s}`;
}

// A price changed in place: only a number above 0 that differs from the
// price shown goes on; anything else closes the field without a change.
export function quickPrice(text: string, current: number): number | null {
  const price = readDecimal(text);
  if (price === null || !(price > 0)) return null;
  if (Math.round(price * 100) === Math.round(current * 100)) return null;
  return price;
}

// The reason a stock change is stored with: the typed one, trimmed, or the
// screen's own when nothing was typed.
export function stockReason(typed: string, fallback: string): string {
  const t = typed.trim();
  return t === "" ? fallback : t;
}

export const MANUAL_ADJUSTMENT = "Ajuste manual";
export const INVENTORY_CONCILIATION = "Conciliacion de inventario";

// Stock as the list writes it: two decimals for bulk products, none for the
// rest, and 0 for a product without a stock row.
export function formatStock(quantity: number | null, bulk: boolean): string {
  const q = quantity ?? 0;
  const text = q.toFixed(bulk ? 2 : 0);
  return /^-0(\.0+)?$/.test(text) ? text.slice(1) : text;
}

// A number written as the back end sent it, for the stock an adjustment
// starts from.
export function numberText(value: number | null): string {
  return String(value ?? 0);
}

export const UNITS: ReadonlyArray<{ code: string; label: string }> = [
  { code: "pz", label: "Pieza (pz)" },
  { code: "kg", label: "Kilogramo (kg)" },
  { code: "lt", label: "Litro (lt)" },
  { code: "m", label: "Metro (m)" },
];

export const EMPTY_PRODUCT: Readonly<Product> = Object.freeze({
  id: null,
  barcode: null,
  name: "",
  sale_price: 0,
  cost_price: null,
  brand: null,
  supplier_id: null,
  category_id: null,
  description: null,
  unit: "pz",
  min_stock: null,
  is_active: true,
  is_bulk: false,
  initial_stock: null,
});

// The form's values: the record, with its number fields kept as typed until
// the form is saved (a half-typed "1." must stay on screen).
export type ProductForm = {
  product: Product;
  price: string;
  initialStock: string;
  cost: string;
  minStock: string;
};

function shown(value: number | null): string {
  return value === null ? "" : String(value);
}

export function formFromProduct(product: Product): ProductForm {
  return {
    product: { ...product },
    price: product.sale_price === 0 ? "" : String(product.sale_price),
    initialStock: shown(product.initial_stock),
    cost: shown(product.cost_price),
    minStock: shown(product.min_stock),
  };
}

// Whether the form opens with its details shown: something beyond the
// basics is set (not null, not zero, not empty).
export function hasDetails(p: Product): boolean {
  const set = (v: string | number | null) => v !== null && v !== 0 && v !== "";
  return [p.cost_price, p.brand, p.description, p.min_stock, p.category_id, p.supplier_id].some(
    set,
  );
}

function trimmedOrNull(text: string | null): string | null {
  const t = (text ?? "").trim();
  return t === "" ? null : t;
}

function optionalNumber(text: string): number | null {
  return text.trim() === "" ? null : readDecimal(text);
}

// The form's checks, then the record it sends: the name trimmed, barcode,
// brand and description trimmed or null, the numbers read from their texts.
export function productToSave(form: ProductForm): { error: string } | { product: Product } {
  const name = form.product.name.trim();
  if (name === "") return { error: "El nombre es requerido" };
  const price = readDecimal(form.price) ?? 0;
  if (!(price > 0)) return { error: "El precio de venta debe ser mayor a 0" };
  return {
    product: {
      ...form.product,
      name,
      sale_price: price,
      barcode: trimmedOrNull(form.product.barcode),
      brand: trimmedOrNull(form.product.brand),
      description: trimmedOrNull(form.product.description),
      cost_price: optionalNumber(form.cost),
      min_stock: optionalNumber(form.minStock),
      initial_stock: form.product.id === null ? optionalNumber(form.initialStock) : null,
    },
  };
}
