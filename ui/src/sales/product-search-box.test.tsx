import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { ProductSearchBox, SEARCH_PAUSE_MS } from "./product-search-box";
import type { ProductSearchItem } from "./sales-api";

import { backend } from "../test/fake-backend";

function product(id: number, barcode: string): ProductSearchItem {
  return {
    id,
    barcode,
    name: `P${id}`,
    sale_price: 10,
    cost_price: null,
    unit: "pz",
    is_bulk: false,
    stock_quantity: null,
  };
}

const SHORT = product(1, "7501");
const LONG = product(2, "75012345");
const CATALOGUE = [SHORT, LONG];

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((res) => (resolve = res));
  return { promise, resolve };
}

let onSelect: ReturnType<typeof vi.fn>;
let onNotFound: ReturnType<typeof vi.fn>;
let onEmptyEnter: ReturnType<typeof vi.fn>;

beforeEach(() => {
  vi.useFakeTimers();
  backend
    .otherwise(() => null)
    .on(
      "find_product_by_barcode",
      (args) => CATALOGUE.find((p) => p.barcode === args.barcode) ?? null,
    )
    .on("search_products", () => []);
  onSelect = vi.fn();
  onNotFound = vi.fn();
  onEmptyEnter = vi.fn();
  render(
    <ProductSearchBox onSelect={onSelect} onNotFound={onNotFound} onEmptyEnter={onEmptyEnter} />,
  );
});

afterEach(() => vi.useRealTimers());

const box = () => screen.getByPlaceholderText("Escanear codigo o buscar producto...");
const typeText = (text: string) => fireEvent.change(box(), { target: { value: text } });
const enter = () => fireEvent.keyDown(box(), { key: "Enter" });
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

describe("the scan box", () => {
  it.each([
    {
      why: "an exact code is added after the pause, without Enter",
      run: async () => {
        typeText("75012345");
        await act(() => vi.advanceTimersByTimeAsync(SEARCH_PAUSE_MS));
      },
      selected: [2],
      notFound: [],
    },
    {
      why: "Enter adds at once",
      run: async () => {
        typeText("7501");
        enter();
        await settle();
      },
      selected: [1],
      notFound: [],
    },
    {
      why: "Enter on a code nobody has asks for a new product",
      run: async () => {
        typeText("999");
        enter();
        await settle();
      },
      selected: [],
      notFound: ["999"],
    },
    {
      why: "a second Enter while the first runs adds nothing more",
      run: async () => {
        typeText("7501");
        enter();
        enter();
        await settle();
      },
      selected: [1],
      notFound: [],
    },
  ])("$why", async ({ run, selected, notFound }) => {
    await run();
    expect(onSelect.mock.calls.map(([p]) => (p as ProductSearchItem).id)).toEqual(selected);
    expect(onNotFound.mock.calls.map(([t]) => t)).toEqual(notFound);
  });

  it("Enter with an empty box hands over to the payment", async () => {
    enter();
    await settle();
    expect(onEmptyEnter).toHaveBeenCalledTimes(1);
    expect(backend.calls).toEqual([]);
  });

  // A pause lookup of the prefix is answered only after the scanner has sent
  // more keys: the shorter product must not be added.
  it("a pause lookup of a prefix is dropped when keys arrive meanwhile", async () => {
    const slow = deferred<ProductSearchItem | null>();
    backend
      .otherwise(() => [])
      .on("find_product_by_barcode", (args) =>
        args.barcode === "7501"
          ? slow.promise
          : (CATALOGUE.find((p) => p.barcode === args.barcode) ?? null),
      );
    typeText("7501");
    await act(() => vi.advanceTimersByTimeAsync(SEARCH_PAUSE_MS));
    expect(backend.calls).toEqual([["find_product_by_barcode", { barcode: "7501" }]]);
    typeText("75012345");
    enter();
    slow.resolve(SHORT);
    await settle();
    expect(onSelect.mock.calls.map(([p]) => (p as ProductSearchItem).id)).toEqual([2]);
    expect((box() as HTMLInputElement).value).toBe("");
  });

  it("a pause lookup answered after Enter took over adds nothing twice", async () => {
    const slow = deferred<ProductSearchItem | null>();
    let first = true;
    backend
      .otherwise(() => [])
      .on("find_product_by_barcode", () => {
        if (!first) return SHORT;
        first = false;
        return slow.promise;
      });
    typeText("7501");
    await act(() => vi.advanceTimersByTimeAsync(SEARCH_PAUSE_MS));
    enter();
    await settle();
    slow.resolve(SHORT);
    await settle();
    expect(onSelect).toHaveBeenCalledTimes(1);
  });
});
