import { afterEach, describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { toast } from "sonner";
import { Toaster } from "../shared/toaster";
import { NewPurchasePanel } from "./new-purchase-panel";
import { backend } from "../test/fake-backend";
import type { ProductSearchItem } from "../shared/wire.gen";

afterEach(() => act(() => void toast.dismiss()));

function item(id: number, barcode: string, name: string, cost: number | null): ProductSearchItem {
  return {
    id,
    barcode,
    name,
    sale_price: 50,
    cost_price: cost,
    unit: "pz",
    is_bulk: false,
    stock_quantity: 3,
  };
}

const LECHE = item(11, "7501000000011", "Leche 1 L", 21.5);
const CAFE = item(12, "7501000000028", "Café 200 g", null);
const CATALOGUE = [LECHE, CAFE];

function mount() {
  backend
    .on("list_suppliers", () => [
      {
        id: 4,
        name: "Lala",
        contact_phone: null,
        visit_day: null,
        payment_terms: null,
        pending_amount: 12.5,
        is_active: true,
      },
    ])
    .on(
      "find_product_by_barcode",
      (args) => CATALOGUE.find((p) => p.barcode === args.barcode) ?? null,
    )
    .on("search_products", () => []);
  render(
    <>
      <NewPurchasePanel />
      <Toaster />
    </>,
  );
}

const search = () => screen.getByPlaceholderText("Buscar producto por nombre o codigo...");

// A scanner: the code and its Enter, faster than the search's pause.
async function scan(code: string) {
  fireEvent.change(search(), { target: { value: code } });
  fireEvent.keyDown(search(), { key: "Enter" });
}

// The browser's answer to a figure it cannot read: an empty value marked as
// bad input.
function typeUnreadable(field: HTMLElement) {
  Object.defineProperty(field, "validity", { value: { badInput: true }, configurable: true });
  fireEvent.input(field, { target: { value: "" } });
}

const line = (productId: number) =>
  document.querySelector(`[data-line][data-product="${productId}"]`) as HTMLElement;
const lineCount = () => document.querySelectorAll("[data-line]").length;
const total = () => screen.getByTestId("purchase-total").textContent;

describe("the new purchase", () => {
  it("scanned products make lines; the same one twice adds to its quantity", async () => {
    mount();
    await scan(LECHE.barcode!);
    await waitFor(() => expect(lineCount()).toBe(1));
    await scan(LECHE.barcode!);
    await waitFor(() =>
      expect(within(line(11)).getByLabelText("Cantidad de Leche 1 L")).toHaveValue(2),
    );
    await scan(CAFE.barcode!);
    await waitFor(() => expect(lineCount()).toBe(2));
    expect(within(line(12)).getByLabelText("Costo unitario de Café 200 g")).toHaveValue(null);
    expect(total()).toBe("$43.00");
    expect(screen.getByTestId("purchase-count")).toHaveTextContent("2 articulos");
  });

  it("refuses a catalogue line without a cost, and sends nothing, until one is typed", async () => {
    backend.on("create_purchase_order", (args) => ({ id: 1, ...(args.input as object) }));
    mount();
    await scan(CAFE.barcode!);
    await waitFor(() => expect(lineCount()).toBe(1));
    const save = screen.getByRole("button", { name: "Registrar Compra" });
    await userEvent.click(save);
    expect(screen.getByTestId("purchase-refusal")).toHaveTextContent(
      'El costo de "Café 200 g" debe ser mayor a 0',
    );
    const cost = within(line(12)).getByLabelText("Costo unitario de Café 200 g");
    expect(cost).toHaveFocus();
    expect(cost).toHaveAttribute("aria-invalid", "true");
    expect(backend.argsOf("create_purchase_order")).toEqual([]);

    fireEvent.change(cost, { target: { value: "38.5" } });
    expect(screen.queryByTestId("purchase-refusal")).toBeNull();
    fireEvent.change(within(line(12)).getByLabelText("Cantidad de Café 200 g"), {
      target: { value: "3" },
    });
    expect(total()).toBe("$115.50");
    await userEvent.click(save);
    expect(await screen.findByText("Compra registrada correctamente")).toBeInTheDocument();
    expect(backend.argsOf("create_purchase_order")).toEqual([
      {
        input: {
          supplier_id: null,
          supplier_name: null,
          payment_method: "cash",
          amount_paid: 115.5,
          notes: null,
          items: [{ product_id: 12, product_name: "Café 200 g", quantity: 3, cost_price: 38.5 }],
        },
      },
    ]);
    // The form starts again.
    expect(lineCount()).toBe(0);
    expect(total()).toBe("$0.00");
  });

  it("a partial payment shows what is left, negative when more than the total is typed", async () => {
    backend.on("create_purchase_order", () => {
      throw "database is locked";
    });
    mount();
    await scan(LECHE.barcode!);
    await waitFor(() => expect(lineCount()).toBe(1));
    await userEvent.click(screen.getByRole("button", { name: "Parcial" }));
    const paid = screen.getByLabelText("Monto pagado");
    fireEvent.change(paid, { target: { value: "10" } });
    expect(screen.getByTestId("purchase-rest")).toHaveTextContent("Resta: $11.50");
    fireEvent.change(paid, { target: { value: "26.5" } });
    expect(screen.getByTestId("purchase-rest")).toHaveTextContent("Resta: $-5.00");
    // A figure the field cannot read ("1e400" in the window) comes as bad input.
    typeUnreadable(paid);
    expect(screen.getByText("El monto pagado no es un número válido")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Registrar Compra" }));
    expect(backend.argsOf("create_purchase_order")).toEqual([]);

    // A failed save keeps everything typed.
    Object.defineProperty(paid, "validity", { value: { badInput: false }, configurable: true });
    fireEvent.input(paid, { target: { value: "10" } });
    await userEvent.click(screen.getByRole("button", { name: "Registrar Compra" }));
    expect(
      await screen.findByText("Error al registrar compra: database is locked"),
    ).toBeInTheDocument();
    expect(backend.argsOf("create_purchase_order")[0]).toMatchObject({
      input: { amount_paid: 10 },
    });
    expect(lineCount()).toBe(1);
    expect(paid).toHaveValue(10);
  });

  it("Enter on a text that finds nothing adds a generic line through its dialog", async () => {
    mount();
    await scan("Flete");
    expect(await screen.findByText("Articulo generico")).toBeInTheDocument();
    const name = screen.getByLabelText("Nombre del articulo *");
    expect(name).toHaveValue("Flete");
    await userEvent.click(screen.getByRole("button", { name: "Agregar" }));
    expect(screen.getByText("El costo debe ser mayor a 0")).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText("Cantidad *"), { target: { value: "0" } });
    await userEvent.click(screen.getByRole("button", { name: "Agregar" }));
    expect(screen.getByText("La cantidad debe ser mayor a 0")).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText("Cantidad *"), { target: { value: "2" } });
    fireEvent.change(screen.getByLabelText("Costo unitario *"), { target: { value: "75" } });
    await userEvent.click(screen.getByRole("button", { name: "Agregar" }));
    await waitFor(() => expect(screen.queryByText("Articulo generico")).toBeNull());
    expect(screen.getByText("GEN")).toBeInTheDocument();
    expect(total()).toBe("$150.00");
  });

  it("a supplier typed freely with Enter is 'No registrado'; a registered one is clicked", async () => {
    mount();
    const field = screen.getByPlaceholderText("Buscar proveedor o escribir nombre...");
    await userEvent.click(field);
    expect(await screen.findByText("Deuda: $12.50")).toBeInTheDocument();
    await userEvent.type(field, "La{Enter}");
    expect(screen.getByTestId("chosen-supplier")).toHaveTextContent("LaNo registrado");
    await userEvent.click(screen.getByRole("button", { name: "Quitar proveedor" }));
    const again = screen.getByPlaceholderText("Buscar proveedor o escribir nombre...");
    await userEvent.type(again, "la");
    fireEvent.mouseDown(screen.getByText("Lala"));
    expect(screen.getByTestId("chosen-supplier")).toHaveTextContent("Lala");
    expect(screen.getByTestId("chosen-supplier")).not.toHaveTextContent("No registrado");
  });
});
