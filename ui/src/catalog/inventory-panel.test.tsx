import { afterEach, describe, expect, it } from "vitest";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { toast } from "sonner";
import { Toaster } from "../shared/toaster";
import { InventoryPanel } from "./inventory-panel";
import type { LowStockItem, NegativeStockItem } from "./catalog-api";

import { backend } from "../test/fake-backend";

afterEach(() => toast.dismiss());

function negative(id: number, quantity: number): NegativeStockItem {
  return { product_id: id, product_name: `Producto ${id}`, barcode: `75${id}`, quantity };
}

function low(id: number, quantity: number, min: number): LowStockItem {
  return { product_id: id, product_name: `Bajo ${id}`, barcode: null, quantity, min_stock: min };
}

function serve(neg: NegativeStockItem[], lows: LowStockItem[] = []) {
  backend.on("get_negative_stock", () => neg).on("get_low_stock", () => lows);
}

function mount() {
  render(
    <>
      <InventoryPanel />
      <Toaster />
    </>,
  );
}

const card = (id: number) => document.querySelector<HTMLElement>(`[data-product="${id}"]`)!;

describe("the stock lists", () => {
  it.each([
    { rows: [negative(1, -2)], heading: "Stock Negativo (1 producto)" },
    { rows: [negative(1, -5), negative(2, -1)], heading: "Stock Negativo (2 productos)" },
  ])("$heading", async ({ rows, heading }) => {
    serve(rows, [low(7, 2, 5)]);
    mount();
    expect(await screen.findByText(heading)).toBeInTheDocument();
    expect(screen.getByText("Stock Bajo (1 producto)")).toBeInTheDocument();
    expect(within(card(7)).getByText("2 / 5 min")).toBeInTheDocument();
    expect(within(card(1)).getByText("751")).toHaveClass("font-mono");
  });

  it("empty lists read as nothing to do", async () => {
    serve([], []);
    mount();
    expect(await screen.findByText("Sin stock negativo")).toBeInTheDocument();
    expect(
      screen.getByText("Todos los productos tienen stock positivo o cero."),
    ).toBeInTheDocument();
    expect(screen.getByText("Todos los productos sobre el minimo")).toBeInTheDocument();
  });

  it("a list that cannot be read shows its error, never 'Sin stock negativo'", async () => {
    let fail = true;
    backend
      .on("get_negative_stock", () => {
        if (fail) throw "database is locked";
        return [negative(1, -2)];
      })
      .on("get_low_stock", () => []);
    mount();
    expect(await screen.findByTestId("inventory-load-error")).toHaveTextContent(
      "database is locked",
    );
    expect(screen.queryByText("Sin stock negativo")).toBeNull();
    expect(screen.queryByText("Todos los productos sobre el minimo")).toBeNull();
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "Reintentar" }));
    expect(await screen.findByText("Stock Negativo (1 producto)")).toBeInTheDocument();
  });
});

describe("conciliating a negative stock", () => {
  it.each([
    {
      typed: "0",
      reason: "",
      sent: { product_id: 1, new_quantity: 0, reason: "Conciliacion de inventario" },
    },
    {
      typed: "4.5",
      reason: " Conteo ",
      sent: { product_id: 1, new_quantity: 4.5, reason: "Conteo" },
    },
    {
      typed: "-1",
      reason: "   ",
      sent: { product_id: 1, new_quantity: -1, reason: "Conciliacion de inventario" },
    },
  ])("$typed with reason '$reason' sends $sent", async ({ typed, reason, sent }) => {
    serve([negative(1, -3)]);
    backend.on("conciliate_stock", () => null);
    mount();
    await userEvent.click(await screen.findByRole("button", { name: "Conciliar" }));
    const quantity = screen.getByLabelText("Nueva cant.");
    // Starts at 0, not at the negative stock.
    expect(quantity).toHaveValue(0);
    expect(quantity).toHaveFocus();
    expect(screen.queryByRole("button", { name: "Conciliar" })).toBeNull();
    fireEvent.change(quantity, { target: { value: typed } });
    const why = screen.getByLabelText("Razon");
    fireEvent.change(why, { target: { value: reason } });
    await userEvent.type(why, "{Enter}");
    expect(await screen.findByText("Stock conciliado")).toBeInTheDocument();
    expect(backend.argsOf("conciliate_stock")).toEqual([{ input: sent }]);
    // Read again after the change.
    await waitFor(() => expect(backend.argsOf("get_negative_stock")).toHaveLength(2));
  });

  it.each(["", "abc", "2,5,1"])("a quantity of '%s' is refused and nothing sent", async (typed) => {
    serve([negative(1, -3)]);
    mount();
    await userEvent.click(await screen.findByRole("button", { name: "Conciliar" }));
    fireEvent.change(screen.getByLabelText("Nueva cant."), { target: { value: typed } });
    await userEvent.click(screen.getByRole("button", { name: "Guardar" }));
    expect(await screen.findByText("Ingresa una cantidad valida")).toBeInTheDocument();
    expect(backend.argsOf("conciliate_stock")).toEqual([]);
  });

  it("a failure says 'Error: ' and the text, and the form stays with what was typed", async () => {
    serve([negative(1, -3)]);
    backend.on("conciliate_stock", () => {
      throw "FOREIGN KEY constraint failed";
    });
    mount();
    await userEvent.click(await screen.findByRole("button", { name: "Conciliar" }));
    fireEvent.change(screen.getByLabelText("Nueva cant."), { target: { value: "7" } });
    await userEvent.click(screen.getByRole("button", { name: "Guardar" }));
    expect(await screen.findByText("Error: FOREIGN KEY constraint failed")).toBeInTheDocument();
    expect(screen.getByLabelText("Nueva cant.")).toHaveValue(7);
  });
});

describe("the quick adjustment", () => {
  const sinFila = {
    id: 30,
    barcode: null,
    name: "Sal de mar",
    sale_price: 12,
    cost_price: null,
    unit: "pz",
    is_bulk: false,
    stock_quantity: null,
  };

  it("a product without stock starts at 0; blanks as reason send 'Ajuste manual'", async () => {
    serve([]);
    backend
      .on("find_product_by_barcode", () => null)
      .on("search_products", () => [sinFila])
      .on("quick_update_stock", () => null);
    mount();
    const picker = await screen.findByPlaceholderText("Buscar producto por nombre o codigo...");
    fireEvent.change(picker, { target: { value: " sal " } });
    await userEvent.click(await screen.findByRole("option", { name: /Sal de mar/ }));
    expect(backend.argsOf("search_products")).toEqual([{ query: "sal", limit: 8 }]);
    expect(screen.getByTestId("adjustment-box")).toHaveTextContent("Stock actual: 0");
    expect(screen.getByLabelText("Nueva cantidad")).toHaveValue(0);
    fireEvent.change(screen.getByLabelText("Nueva cantidad"), { target: { value: "24" } });
    const why = screen.getByLabelText("Razon");
    fireEvent.change(why, { target: { value: "   " } });
    await userEvent.type(why, "{Enter}");
    expect(await screen.findByText("Stock actualizado")).toBeInTheDocument();
    expect(backend.argsOf("quick_update_stock")).toEqual([
      { id: 30, newQuantity: 24, reason: "Ajuste manual" },
    ]);
  });

  it("a scanned code picks its product at once, with its stock in the field", async () => {
    serve([]);
    backend.on("find_product_by_barcode", ({ barcode }) =>
      barcode === "7501" ? { ...sinFila, barcode: "7501", stock_quantity: 6.5 } : null,
    );
    mount();
    const picker = await screen.findByPlaceholderText("Buscar producto por nombre o codigo...");
    fireEvent.change(picker, { target: { value: "7501" } });
    expect(await screen.findByTestId("adjustment-box")).toHaveTextContent("Stock actual: 6.5");
    expect(screen.getByLabelText("Nueva cantidad")).toHaveValue(6.5);
    expect(picker).toHaveValue("");
    await userEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    expect(screen.queryByTestId("adjustment-box")).toBeNull();
  });
});
