import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { toast } from "sonner";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ConfirmProvider } from "../shared/confirm";
import { Toaster } from "../shared/toaster";
import { ProductsScreen } from "./products-screen";
import { letPopupsOpen, listItem, pageOf } from "./test-catalog";
import type { ProductListItem } from "./catalog-api";

import { authorization } from "../test/fake-authorization";
import { backend, type Args } from "../test/fake-backend";

vi.mock("../users/access", () => import("../test/fake-authorization"));

beforeAll(letPopupsOpen);
afterEach(() => toast.dismiss());

const CATEGORIES = [
  { id: 3, name: "Bebidas" },
  { id: 8, name: "Lácteos" },
];

function serve(list: (args: Args) => unknown) {
  backend
    .on("list_products", list)
    .on("list_categories", () => CATEGORIES)
    .on("list_suppliers", () => [])
    .on("get_product_image", () => null);
}

function mount() {
  render(
    <ConfirmProvider>
      <ProductsScreen />
      <Toaster />
    </ConfirmProvider>,
  );
}

const listCalls = () => backend.argsOf("list_products");

async function shown(rows: ProductListItem[]) {
  await waitFor(() =>
    expect(document.querySelectorAll("[data-product]")).toHaveLength(rows.length),
  );
}

function row(id: number) {
  return document.querySelector<HTMLElement>(`tr[data-product="${id}"]`)!;
}

describe("the product list", () => {
  it("asks for the active products, then one search 200 ms after the last key, at page 1", async () => {
    const items = [listItem(1), listItem(2)];
    serve(() => pageOf(items, 120));
    mount();
    await shown(items);
    expect(listCalls()).toEqual([{ page: 1, perPage: 50, activeOnly: true }]);

    await userEvent.click(screen.getByRole("button", { name: "Siguiente" }));
    await waitFor(() => expect(listCalls()).toHaveLength(2));
    expect(listCalls()[1]).toMatchObject({ page: 2 });

    const box = screen.getByPlaceholderText("Buscar por nombre o codigo...");
    for (const typed of ["c", "co", "coc", "coca"])
      fireEvent.change(box, { target: { value: typed } });
    await waitFor(() => expect(listCalls()).toHaveLength(3));
    expect(listCalls()[2]).toEqual({ page: 1, perPage: 50, activeOnly: true, search: "coca" });
    await new Promise((r) => setTimeout(r, 300));
    expect(listCalls()).toHaveLength(3);
  });

  it.each([
    { choice: "Sin categoria", categoryId: -1 },
    { choice: "Lácteos", categoryId: 8 },
  ])("choosing $choice sends categoryId $categoryId", async ({ choice, categoryId }) => {
    serve(() => pageOf([listItem(1)], 70));
    mount();
    await shown([listItem(1)]);
    await userEvent.click(screen.getByRole("button", { name: "Siguiente" }));
    await waitFor(() => expect(listCalls()).toHaveLength(2));

    await userEvent.click(screen.getByTestId("category-filter"));
    await userEvent.click(await screen.findByRole("option", { name: choice }));
    await waitFor(() => expect(listCalls()).toHaveLength(3));
    expect(listCalls()[2]).toEqual({ page: 1, perPage: 50, activeOnly: true, categoryId });
    expect(screen.getByTestId("category-filter")).toHaveTextContent(choice);

    await userEvent.click(screen.getByTestId("category-filter"));
    await userEvent.click(await screen.findByRole("option", { name: "Todas las categorias" }));
    await waitFor(() => expect(listCalls()).toHaveLength(4));
    expect(listCalls()[3]).not.toHaveProperty("categoryId");
  });

  it("'Solo activos' becomes 'Mostrando inactivos', dimmed rows with their badge and 'Activar'", async () => {
    serve((args) =>
      args.activeOnly
        ? pageOf([listItem(1)])
        : pageOf([listItem(1), listItem(2, { is_active: false })]),
    );
    mount();
    await shown([listItem(1)]);
    await userEvent.click(screen.getByRole("button", { name: "Solo activos" }));
    await waitFor(() => expect(row(2)).not.toBeNull());
    expect(screen.getByRole("button", { name: "Mostrando inactivos" })).toBeInTheDocument();
    expect(row(2)).toHaveClass("opacity-50");
    expect(within(row(2)).getByText("Inactivo")).toBeInTheDocument();

    backend.on("activate_product", () => null);
    await userEvent.click(within(row(2)).getByRole("button", { name: "Acciones" }));
    await userEvent.click(await screen.findByRole("menuitem", { name: "Activar" }));
    expect(await screen.findByText("Producto activado")).toBeInTheDocument();
    expect(backend.argsOf("activate_product")).toEqual([{ id: 2 }]);
    expect(authorization.asked).toEqual([]);
  });

  it.each([
    { total: 50, footer: null },
    { total: 51, footer: "51 productos encontrados" },
  ])("with $total products the footer reads $footer", async ({ total, footer }) => {
    serve(() => pageOf([listItem(1)], total));
    mount();
    await shown([listItem(1)]);
    if (footer === null) expect(screen.queryByTestId("products-footer")).toBeNull();
    else {
      expect(screen.getByTestId("products-footer")).toHaveTextContent(footer);
      expect(screen.getByTestId("products-page")).toHaveTextContent("1 / 2");
      expect(screen.getByRole("button", { name: "Anterior" })).toBeDisabled();
    }
  });

  it("a first load that fails shows its error, not an empty catalogue, and can be tried again", async () => {
    let fail = true;
    serve(() => {
      if (fail) throw "database is locked";
      return pageOf([listItem(1)]);
    });
    mount();
    expect(await screen.findByTestId("products-load-error")).toHaveTextContent(
      "database is locked",
    );
    expect(screen.getByText("Error al cargar productos")).toBeInTheDocument();
    expect(screen.queryByText("No se encontraron productos")).toBeNull();
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "Reintentar" }));
    await shown([listItem(1)]);
    expect(screen.queryByTestId("products-load-error")).toBeNull();
  });

  it("a later load that fails keeps the rows and says they are not current", async () => {
    serve(({ search }) => {
      if (search) throw "disk I/O error";
      return pageOf([listItem(1)]);
    });
    mount();
    await shown([listItem(1)]);
    fireEvent.change(screen.getByTestId("product-search"), { target: { value: "x" } });
    expect(await screen.findByTestId("products-load-error")).toHaveTextContent(
      "La lista no se pudo actualizar: disk I/O error",
    );
    expect(row(1)).not.toBeNull();
  });

  it("an empty answer offers to create the first product, after the permission", async () => {
    serve(() => pageOf([]));
    authorization.answer = () => Promise.reject(new Error("Autorización cancelada"));
    mount();
    await userEvent.click(await screen.findByRole("button", { name: "Crear primer producto" }));
    expect(authorization.asked).toEqual(["can_edit_products"]);
    expect(screen.queryByTestId("product-form")).toBeNull();
  });
});

describe("changes in place", () => {
  const coca = listItem(4, { name: "Coca-Cola 600ml", sale_price: 18.5, stock_quantity: null });

  it.each(["0", "-2", "abc", "18.50"])("a price of '%s' is not sent", async (typed) => {
    serve(() => pageOf([coca]));
    mount();
    await shown([coca]);
    await userEvent.click(within(row(4)).getByTitle("Click para editar precio"));
    const field = within(row(4)).getByLabelText("Precio");
    expect(field).toHaveValue(18.5);
    fireEvent.change(field, { target: { value: typed } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(within(row(4)).queryByLabelText("Precio")).toBeNull();
    expect(authorization.asked).toEqual([]);
    expect(backend.argsOf("quick_update_price")).toEqual([]);
  });

  it("a price above 0 is sent after the permission, once, and the list is read again", async () => {
    serve(() => pageOf([coca]));
    backend.on("quick_update_price", () => null);
    mount();
    await shown([coca]);
    await userEvent.click(within(row(4)).getByTitle("Click para editar precio"));
    const field = within(row(4)).getByLabelText("Precio");
    fireEvent.change(field, { target: { value: "19.90" } });
    fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.blur(field);
    expect(await screen.findByText("Precio actualizado")).toBeInTheDocument();
    expect(authorization.asked).toEqual(["can_edit_products"]);
    expect(backend.argsOf("quick_update_price")).toEqual([{ id: 4, salePrice: 19.9 }]);
    expect(listCalls()).toHaveLength(2);
  });

  it("Escape closes the price without saving; a refused permission sends nothing", async () => {
    serve(() => pageOf([coca]));
    mount();
    await shown([coca]);
    await userEvent.click(within(row(4)).getByTitle("Click para editar precio"));
    let field = within(row(4)).getByLabelText("Precio");
    fireEvent.change(field, { target: { value: "25" } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(within(row(4)).queryByLabelText("Precio")).toBeNull();

    authorization.answer = () => Promise.reject(new Error("Autorización cancelada"));
    await userEvent.click(within(row(4)).getByTitle("Click para editar precio"));
    field = within(row(4)).getByLabelText("Precio");
    fireEvent.change(field, { target: { value: "25" } });
    fireEvent.blur(field);
    await waitFor(() => expect(authorization.asked).toEqual(["can_edit_products"]));
    expect(backend.argsOf("quick_update_price")).toEqual([]);
    expect(screen.queryByText("Error al actualizar precio")).toBeNull();
  });

  it.each([
    { typed: "-3", reason: "", sent: { id: 4, newQuantity: -3, reason: "Ajuste manual" } },
    { typed: "0", reason: " Merma ", sent: { id: 4, newQuantity: 0, reason: "Merma" } },
    { typed: "12", reason: "  ", sent: { id: 4, newQuantity: 12, reason: "Ajuste manual" } },
  ])(
    "a stock of $typed with reason '$reason' is sent as $sent",
    async ({ typed, reason, sent }) => {
      serve(() => pageOf([coca]));
      backend.on("quick_update_stock", () => null);
      mount();
      await shown([coca]);
      expect(within(row(4)).getByTitle("Click para ajustar stock")).toHaveClass("text-amber-600");
      await userEvent.click(within(row(4)).getByTitle("Click para ajustar stock"));
      const popover = await screen.findByTestId("stock-popover");
      const quantity = within(popover).getByPlaceholderText("Nueva cantidad");
      expect(quantity).toHaveValue(0);
      fireEvent.change(quantity, { target: { value: typed } });
      const why = within(popover).getByPlaceholderText("Motivo (opcional)");
      fireEvent.change(why, { target: { value: reason } });
      await userEvent.type(why, "{Enter}");
      expect(await screen.findByText("Stock actualizado")).toBeInTheDocument();
      expect(authorization.asked).toEqual(["can_edit_products"]);
      expect(backend.argsOf("quick_update_stock")).toEqual([sent]);
    },
  );

  it("a stock that is not a number keeps the popover open and sends nothing", async () => {
    serve(() => pageOf([coca]));
    mount();
    await shown([coca]);
    await userEvent.click(within(row(4)).getByTitle("Click para ajustar stock"));
    const popover = await screen.findByTestId("stock-popover");
    fireEvent.change(within(popover).getByPlaceholderText("Nueva cantidad"), {
      target: { value: "" },
    });
    await userEvent.click(within(popover).getByRole("button", { name: "Guardar" }));
    expect(within(popover).getByText("Ingresa una cantidad valida")).toBeInTheDocument();
    expect(backend.argsOf("quick_update_stock")).toEqual([]);
  });

  it("a failed change says so in the screen's own words", async () => {
    serve(() => pageOf([coca]));
    backend.on("deactivate_product", () => {
      throw "database is locked";
    });
    mount();
    await shown([coca]);
    await userEvent.click(within(row(4)).getByRole("button", { name: "Acciones" }));
    await userEvent.click(await screen.findByRole("menuitem", { name: "Desactivar" }));
    expect(await screen.findByText("Error al desactivar producto")).toBeInTheDocument();
    expect(screen.queryByText(/database is locked/)).toBeNull();
  });

  it("clicking a row elsewhere edits it, after the permission", async () => {
    serve(() => pageOf([coca]));
    backend.on("get_product", () => null);
    mount();
    await shown([coca]);
    await userEvent.click(within(row(4)).getByText("Coca-Cola 600ml"));
    expect(await screen.findByTestId("product-form")).toHaveTextContent("Editar producto");
    expect(authorization.asked).toEqual(["can_edit_products"]);
    expect(backend.argsOf("get_product")).toEqual([{ id: 4 }]);
  });
});
