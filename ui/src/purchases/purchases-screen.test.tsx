import { beforeAll, describe, expect, it } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { PurchasesScreen } from "./purchases-screen";
import { backend } from "../test/fake-backend";

beforeAll(() => {
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.scrollIntoView ??= () => undefined;
});

const tab = () => screen.getByTestId("purchases-tab").dataset.tab;

describe("the purchases view", () => {
  it("opens on a new purchase; 'Ver ordenes' shows that supplier's history, and another tab forgets it", async () => {
    backend
      .on("list_suppliers", () => [])
      .on("search_products", () => [])
      .on("get_pending_payments", () => [
        {
          supplier_id: 9,
          supplier_name: "Lala (inactivo)",
          total_pending: 50,
          oldest_date: "2025-03-04 10:00:00",
          order_count: 1,
        },
      ])
      .on("list_purchase_orders", () => ({ items: [], total: 0, page: 1, per_page: 50 }));
    const user = userEvent.setup();
    render(<PurchasesScreen />);
    expect(tab()).toBe("new");
    expect(screen.getByRole("heading", { name: "Compras" })).toBeInTheDocument();
    expect([...document.querySelectorAll("nav [data-key]")].map((b) => b.textContent)).toEqual([
      "Nueva Compra",
      "Historial",
      "Pagos Pendientes",
      "Inventario",
    ]);

    await user.click(screen.getByRole("button", { name: "Pagos Pendientes" }));
    await user.click(await screen.findByRole("button", { name: "Ver ordenes" }));
    expect(tab()).toBe("history");
    await waitFor(() =>
      expect(backend.argsOf("list_purchase_orders")).toEqual([
        { page: 1, perPage: 50, supplierId: 9 },
      ]),
    );
    // Not among the active suppliers of the filter: labelled "Proveedor".
    expect(screen.getByLabelText("Proveedor")).toHaveTextContent("Proveedor");
    expect(await screen.findByText("No hay ordenes de compra")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Inventario" }));
    expect(screen.getByTestId("inventory-tab")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Historial" }));
    await waitFor(() =>
      expect(backend.argsOf("list_purchase_orders").at(-1)).toEqual({
        page: 1,
        perPage: 50,
        supplierId: null,
      }),
    );
    expect(screen.getByLabelText("Proveedor")).toHaveTextContent("Todos los proveedores");
  });
});
