import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ProductPicker } from "./product-picker";
import { backend } from "../test/fake-backend";
import type { ProductSearchItem } from "./wire.gen";

function item(more: Partial<ProductSearchItem>): ProductSearchItem {
  return {
    id: 1,
    barcode: null,
    name: "Producto",
    sale_price: 10,
    cost_price: null,
    unit: "pz",
    is_bulk: false,
    stock_quantity: null,
    ...more,
  };
}

const LECHE = item({
  id: 11,
  barcode: "7501000000011",
  name: "Leche 1 L",
  cost_price: 21.5,
  stock_quantity: 6,
});
const QUESO = item({
  id: 12,
  barcode: "2000000000015",
  name: "Queso Oaxaca",
  is_bulk: true,
  stock_quantity: 2.5,
});
const LECHERA = item({ id: 13, name: "Lechera 397 g", cost_price: 0 });

function mount() {
  const picked: ProductSearchItem[] = [];
  const notFound: string[] = [];
  backend
    .on(
      "find_product_by_barcode",
      (args) => [LECHE, QUESO].find((p) => p.barcode === args.barcode) ?? null,
    )
    .on("search_products", (args) =>
      [LECHE, QUESO, LECHERA].filter((p) =>
        p.name.toLowerCase().includes(String(args.query).toLowerCase()),
      ),
    );
  render(<ProductPicker onSelect={(p) => picked.push(p)} onNotFound={(t) => notFound.push(t)} />);
  const field = screen.getByPlaceholderText(
    "Buscar producto por nombre o codigo...",
  ) as HTMLInputElement;
  return { picked, notFound, field };
}

describe("the product picker", () => {
  it("a scanned code with its Enter, faster than the pause, picks its product", async () => {
    const { picked, notFound, field } = mount();
    fireEvent.change(field, { target: { value: "7501000000011" } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(picked).toEqual([LECHE]));
    expect(field.value).toBe("");
    expect(notFound).toEqual([]);
    expect(backend.argsOf("find_product_by_barcode")).toEqual([{ barcode: "7501000000011" }]);
    // The pause search of the scanned text never runs after Enter took over.
    await new Promise((r) => setTimeout(r, 250));
    expect(backend.commands()).toEqual(["find_product_by_barcode"]);
    expect(picked).toHaveLength(1);
  });

  it("a code found at the pause is picked without Enter", async () => {
    const { picked, field } = mount();
    fireEvent.change(field, { target: { value: " 2000000000015 " } });
    await waitFor(() => expect(picked).toEqual([QUESO]));
    expect(backend.argsOf("find_product_by_barcode")).toEqual([{ barcode: "2000000000015" }]);
  });

  it("lists names at the pause; arrows and Enter pick a row", async () => {
    const { picked, field } = mount();
    await userEvent.type(field, "lech");
    const rows = await screen.findAllByRole("option");
    expect(backend.argsOf("search_products")).toEqual([{ query: "lech", limit: 8 }]);
    expect(rows.map((r) => r.textContent)).toEqual([
      "Leche 1 L7501000000011Stock: 6$21.50costo",
      "Lechera 397 gStock: 0Sin costocosto",
    ]);
    expect(rows[0]).toHaveAttribute("aria-selected", "true");
    fireEvent.keyDown(field, { key: "ArrowDown" });
    fireEvent.keyDown(field, { key: "ArrowDown" });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(picked).toEqual([LECHERA]));
    expect(screen.queryByRole("option")).toBeNull();
  });

  it("a bulk product's stock has two decimals", async () => {
    const { field } = mount();
    await userEvent.type(field, "queso");
    expect(await screen.findByRole("option")).toHaveTextContent("Stock: 2.50");
  });

  it("Enter on a text that finds nothing hands it over trimmed and empties the field", async () => {
    const { picked, notFound, field } = mount();
    fireEvent.change(field, { target: { value: "  Flete " } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(notFound).toEqual(["Flete"]));
    expect(picked).toEqual([]);
    expect(field.value).toBe("");
  });

  it("Escape empties the field and goes no further; a failed search changes nothing", async () => {
    const { field } = mount();
    const outside = vi.fn();
    document.addEventListener("keydown", outside, { capture: true });
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    backend.on("find_product_by_barcode", () => {
      throw "database is locked";
    });
    try {
      await userEvent.type(field, "abc");
      await waitFor(() => expect(errors).toHaveBeenCalledWith("database is locked"));
      expect(field.value).toBe("abc");
      fireEvent.keyDown(field, { key: "Escape" });
      expect(field.value).toBe("");
      expect(outside).not.toHaveBeenCalledWith(expect.objectContaining({ key: "Escape" }));
      // With the field empty, Escape goes on to whatever holds the picker.
      fireEvent.keyDown(field, { key: "Escape" });
      expect(outside).toHaveBeenCalledWith(expect.objectContaining({ key: "Escape" }));
    } finally {
      document.removeEventListener("keydown", outside, { capture: true });
      errors.mockRestore();
    }
  });
});
