import { describe, expect, it } from "vitest";
import {
  EMPTY_PRODUCT,
  formFromProduct,
  formatStock,
  foundText,
  hasDetails,
  productQuery,
  productToSave,
  quickPrice,
  readDecimal,
  stockReason,
  type CategoryFilter,
  type ProductForm,
} from "./product-rules";

describe("reading a typed quantity", () => {
  it.each([
    ["12", 12],
    [" 7 ", 7],
    ["2.5", 2.5],
    ["2,5", 2.5],
    [".5", 0.5],
    ["-3", -3],
    ["0", 0],
    ["-0.75", -0.75],
    ["1e3", 1000],
    ["", null],
    ["   ", null],
    ["abc", null],
    ["12abc", null],
    ["1.2.3", null],
    ["Infinity", null],
    ["1e400", null],
    ["NaN", null],
    ["--1", null],
  ])("'%s' reads as %s", (text, expected) => {
    expect(readDecimal(text)).toBe(expected);
  });
});

describe("what the list is asked for", () => {
  it.each<[CategoryFilter, number | undefined]>([
    ["all", undefined],
    ["uncategorized", -1],
    ["7", 7],
  ])("category filter %s sends categoryId %s", (category, categoryId) => {
    const q = productQuery({ page: 1, search: "", category, showInactive: false });
    expect(q.categoryId).toBe(categoryId);
    expect("categoryId" in q).toBe(categoryId !== undefined);
  });

  it.each([
    { search: "", showInactive: false, expected: { page: 1, perPage: 50, activeOnly: true } },
    {
      search: " coca ",
      showInactive: true,
      expected: { page: 1, perPage: 50, activeOnly: false, search: " coca " },
    },
  ])("search '$search' is sent as typed, or left out", ({ search, showInactive, expected }) => {
    expect(productQuery({ page: 1, search, category: "all", showInactive })).toEqual(expected);
  });

  it.each([
    [1, "1 producto encontrado"],
    [0, "0 productos encontrados"],
    [57, "57 productos encontrados"],
  ])("%s found reads %s", (total, text) => {
    expect(foundText(total)).toBe(text);
  });
});

describe("a price changed in place", () => {
  it.each([
    ["12.50", 10, 12.5],
    ["0.01", 10, 0.01],
    ["0", 10, null],
    ["-4", 10, null],
    ["abc", 10, null],
    ["", 10, null],
    // Unchanged: leaving the field is not a change to authorise.
    ["10.00", 10, null],
    ["18.5", 18.5, null],
  ])("'%s' over %s goes on as %s", (text, current, expected) => {
    expect(quickPrice(text, current)).toBe(expected);
  });
});

describe("stock as written and adjusted", () => {
  it.each([
    [12, false, "12"],
    [2.5, false, "3"],
    [2.5, true, "2.50"],
    [null, false, "0"],
    [null, true, "0.00"],
    [-3, false, "-3"],
    [-0.2, false, "0"],
  ])("%s (bulk %s) is shown as %s", (quantity, bulk, shown) => {
    expect(formatStock(quantity, bulk)).toBe(shown);
  });

  it.each([
    ["", "Ajuste manual"],
    ["   ", "Ajuste manual"],
    [" Merma ", "Merma"],
  ])("reason '%s' is stored as %s", (typed, stored) => {
    expect(stockReason(typed, "Ajuste manual")).toBe(stored);
  });
});

describe("the product form's checks and record", () => {
  type Patch = Partial<Omit<ProductForm, "product">> & {
    product?: Partial<ProductForm["product"]>;
  };
  function form(patch: Patch): ProductForm {
    const base = formFromProduct(EMPTY_PRODUCT);
    return { ...base, ...patch, product: { ...base.product, ...patch.product } };
  }

  it.each([
    { name: "   ", price: "10", error: "El nombre es requerido" },
    { name: "\u00a0\t", price: "10", error: "El nombre es requerido" },
    { name: "Chicle", price: "0", error: "El precio de venta debe ser mayor a 0" },
    { name: "Chicle", price: "", error: "El precio de venta debe ser mayor a 0" },
    { name: "Chicle", price: "-2", error: "El precio de venta debe ser mayor a 0" },
    { name: "Chicle", price: "abc", error: "El precio de venta debe ser mayor a 0" },
  ])("name '$name' at '$price' is refused: $error", ({ name, price, error }) => {
    expect(productToSave(form({ product: { name }, price }))).toEqual({ error });
  });

  it("trims the texts, empties become null, numbers are read from their fields", () => {
    const saved = productToSave(
      form({
        product: {
          name: "  Coca-Cola 600ml ",
          barcode: " 7501055300075 ",
          brand: "   ",
          description: " fría ",
          supplier_id: 3,
          category_id: 4,
        },
        price: "18.5",
        initialStock: "",
        cost: "12",
        minStock: "",
      }),
    );
    expect(saved).toEqual({
      product: {
        ...EMPTY_PRODUCT,
        name: "Coca-Cola 600ml",
        barcode: "7501055300075",
        brand: null,
        description: "fría",
        supplier_id: 3,
        category_id: 4,
        sale_price: 18.5,
        cost_price: 12,
        min_stock: null,
        initial_stock: null,
      },
    });
  });

  it("a new product's opening stock is sent; an edited one's never is", () => {
    const fresh = productToSave(form({ product: { name: "Pan" }, price: "3", initialStock: "12" }));
    expect("product" in fresh && fresh.product.initial_stock).toBe(12);
    const edited = productToSave(
      form({ product: { id: 9, name: "Pan" }, price: "3", initialStock: "12" }),
    );
    expect("product" in edited && edited.product.initial_stock).toBe(null);
  });

  it("the price field shows nothing for 0 and the stored price otherwise", () => {
    expect(formFromProduct(EMPTY_PRODUCT).price).toBe("");
    expect(formFromProduct({ ...EMPTY_PRODUCT, sale_price: 18.5, min_stock: 0 })).toMatchObject({
      price: "18.5",
      minStock: "0",
      cost: "",
    });
  });

  it.each([
    [{}, false],
    [{ cost_price: 0, brand: "", min_stock: 0 }, false],
    [{ cost_price: 4 }, true],
    [{ brand: "Bimbo" }, true],
    [{ description: "x" }, true],
    [{ min_stock: 2 }, true],
    [{ category_id: 1 }, true],
    [{ supplier_id: 1 }, true],
  ])("details open for %o: %s", (patch, open) => {
    expect(hasDetails({ ...EMPTY_PRODUCT, ...patch })).toBe(open);
  });
});
