// Records the catalogue's suites build their answers from.
import type { ProductListItem, ProductPage } from "./catalog-api";

export function listItem(id: number, patch: Partial<ProductListItem> = {}): ProductListItem {
  return {
    id,
    barcode: `750100000${String(id).padStart(4, "0")}`,
    name: `Producto ${String(id).padStart(3, "0")}`,
    sale_price: 10 + id,
    cost_price: null,
    unit: "pz",
    is_bulk: false,
    stock_quantity: 5,
    brand: null,
    category_name: null,
    category_id: null,
    supplier_id: null,
    supplier_name: null,
    is_active: true,
    min_stock: null,
    created_at: "2026-12-17 09:00:00",
    ...patch,
  };
}

export function pageOf(items: ProductListItem[], total = items.length, page = 1): ProductPage {
  return { items, total, page, per_page: 50 };
}

// Radix's select, menus and switch measure themselves and capture the
// pointer, which jsdom does not do; these stand-ins let them work in a test.
export function letPopupsOpen() {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
  const proto = window.HTMLElement.prototype as unknown as Record<string, unknown>;
  proto.scrollIntoView ??= () => undefined;
  proto.hasPointerCapture ??= () => false;
  proto.releasePointerCapture ??= () => undefined;
  proto.setPointerCapture ??= () => undefined;
}
