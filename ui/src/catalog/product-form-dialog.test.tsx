import { beforeAll, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ProductFormDialog } from "./product-form-dialog";
import { EMPTY_PRODUCT } from "./product-rules";
import { letPopupsOpen } from "./test-catalog";
import type { Category, Product, SupplierListItem } from "./catalog-api";

import { backend } from "../test/fake-backend";

vi.mock("../users/access", () => import("../test/fake-authorization"));

beforeAll(letPopupsOpen);

const CATEGORIES: Category[] = [{ id: 3, name: "Bebidas" }];
const SUPPLIERS: SupplierListItem[] = [
  {
    id: 5,
    name: "Distribuidora Norte",
    contact_phone: null,
    visit_day: null,
    payment_terms: null,
    pending_amount: 0,
    is_active: true,
  },
];

function mount(
  productId: number | null,
  { onSaved = vi.fn(), onCategoriesChanged = vi.fn(), categories = CATEGORIES } = {},
) {
  const props = {
    open: true,
    onClose: () => undefined,
    onSaved,
    productId,
    suppliers: SUPPLIERS,
    onCategoriesChanged,
  };
  const view = render(<ProductFormDialog {...props} categories={categories} />);
  return {
    onSaved,
    onCategoriesChanged,
    rerender: (next: Category[]) =>
      view.rerender(<ProductFormDialog {...props} categories={next} />),
  };
}

const field = (label: string) => screen.getByLabelText(label);
const type = (label: string, value: string) =>
  fireEvent.change(field(label), { target: { value } });

describe("a new product", () => {
  it.each([
    { name: "   ", price: "12", error: "El nombre es requerido" },
    { name: "Chicle", price: "0", error: "El precio de venta debe ser mayor a 0" },
    { name: "Chicle", price: "", error: "El precio de venta debe ser mayor a 0" },
  ])("'$name' at '$price' shows $error and sends nothing", async ({ name, price, error }) => {
    mount(null);
    type("Nombre *", name);
    type("Precio de venta *", price);
    await userEvent.click(screen.getByRole("button", { name: "Crear producto" }));
    expect(screen.getByRole("alert")).toHaveTextContent(error);
    expect(backend.calls).toEqual([]);
  });

  it("is sent trimmed, with empty texts as null and an empty opening stock as null", async () => {
    backend.on("create_product", ({ product }) => ({ ...(product as Product), id: 40 }));
    const { onSaved } = mount(null);
    expect(
      screen.getByText("Solo nombre y precio son requeridos. Lo demas se puede llenar despues."),
    ).toBeInTheDocument();
    type("Nombre *", "  Coca-Cola 600ml  ");
    type("Precio de venta *", "18.5");
    type("Codigo de barras", "  7501055300075 ");
    await userEvent.click(screen.getByTestId("product-details-toggle"));
    expect(screen.getByTestId("product-details-toggle")).toHaveTextContent("Ocultar detalles");
    type("Marca", "   ");
    type("Precio de costo", "12");
    await userEvent.click(screen.getByRole("button", { name: "Crear producto" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(backend.argsOf("create_product")).toEqual([
      {
        product: {
          ...EMPTY_PRODUCT,
          name: "Coca-Cola 600ml",
          barcode: "7501055300075",
          sale_price: 18.5,
          cost_price: 12,
        },
      },
    ]);
  });

  it("a duplicate barcode is shown in the form, which stays open with what was typed", async () => {
    backend.on("create_product", () => {
      throw "Ya existe un producto con ese codigo de barras";
    });
    const { onSaved } = mount(null);
    type("Nombre *", "Chicle");
    type("Precio de venta *", "2");
    type("Codigo de barras", "123");
    await userEvent.click(screen.getByRole("button", { name: "Crear producto" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "Ya existe un producto con ese codigo de barras",
    );
    expect(field("Nombre *")).toHaveValue("Chicle");
    expect(onSaved).not.toHaveBeenCalled();
  });

  it("a category made from the form is chosen for the product", async () => {
    backend.on("create_category", ({ name }) => ({ id: 12, name }));
    const { onCategoriesChanged, rerender } = mount(null);
    await userEvent.click(screen.getByTestId("product-details-toggle"));
    const crear = screen.getByRole("button", { name: "Crear" });
    fireEvent.change(screen.getByPlaceholderText("Nueva categoria..."), {
      target: { value: "   " },
    });
    expect(crear).toBeDisabled();
    fireEvent.change(screen.getByPlaceholderText("Nueva categoria..."), {
      target: { value: "  Dulces " },
    });
    fireEvent.keyDown(screen.getByPlaceholderText("Nueva categoria..."), { key: "Enter" });
    await waitFor(() => expect(onCategoriesChanged).toHaveBeenCalled());
    expect(backend.argsOf("create_category")).toEqual([{ name: "Dulces" }]);
    expect(backend.argsOf("create_product")).toEqual([]);
    rerender([...CATEGORIES, { id: 12, name: "Dulces" }]);
    expect(field("Categoria")).toHaveTextContent("Dulces");
    expect(screen.getByPlaceholderText("Nueva categoria...")).toHaveValue("");
  });
});

describe("editing a product", () => {
  const stored: Product = {
    ...EMPTY_PRODUCT,
    id: 9,
    name: "Queso Oaxaca",
    sale_price: 129.9,
    supplier_id: 77,
    category_id: 3,
    unit: "kg",
    is_bulk: true,
  };

  it("an inactive supplier shows as none and is kept when the select is not touched", async () => {
    backend.on("get_product", () => stored).on("update_product", () => null);
    const { onSaved } = mount(9);
    await waitFor(() => expect(field("Nombre *")).toHaveValue("Queso Oaxaca"));
    expect(screen.getByText("Modifica los datos del producto")).toBeInTheDocument();
    expect(screen.queryByLabelText("Stock inicial")).toBeNull();
    // Details open by themselves: the product has a supplier and a category.
    expect(field("Proveedor")).toHaveTextContent("Sin proveedor");
    expect(field("Categoria")).toHaveTextContent("Bebidas");
    expect(field("Unidad")).toHaveTextContent("Kilogramo (kg)");
    await userEvent.click(screen.getByRole("button", { name: "Guardar cambios" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(backend.argsOf("update_product")).toEqual([{ product: stored }]);
  });

  it("takes the cursor to the name once the product is read, not to the close button", async () => {
    let answer: (p: Product) => void = () => undefined;
    backend.on("get_product", () => new Promise<Product>((r) => (answer = r)));
    mount(9);
    await screen.findByText("Cargando...");
    answer(stored);
    await waitFor(() => expect(field("Nombre *")).toHaveValue("Queso Oaxaca"));
    await waitFor(() => expect(field("Nombre *")).toHaveFocus());
  });

  it("picking none clears a supplier the list does not hold", async () => {
    backend.on("get_product", () => stored).on("update_product", () => null);
    const { onSaved } = mount(9);
    await waitFor(() => expect(field("Nombre *")).toHaveValue("Queso Oaxaca"));
    await userEvent.click(field("Proveedor"));
    await userEvent.click(await screen.findByRole("option", { name: "Sin proveedor" }));
    await userEvent.click(screen.getByRole("button", { name: "Guardar cambios" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(backend.argsOf("update_product")[0]).toMatchObject({ product: { supplier_id: null } });
  });

  it.each([
    {
      answer: () => null,
      shown: "Este producto ya no existe.",
    },
    {
      answer: () => {
        throw "database is locked";
      },
      shown: "No se pudo abrir el producto: database is locked",
    },
  ])("a read that gives nothing shows '$shown' and cannot be saved", async ({ answer, shown }) => {
    backend.on("get_product", answer);
    mount(9);
    expect(await screen.findByRole("alert")).toHaveTextContent(shown);
    expect(screen.queryByLabelText("Nombre *")).toBeNull();
    expect(screen.getByRole("button", { name: "Guardar cambios" })).toBeDisabled();
    expect(backend.commands()).toEqual(["get_product"]);
  });
});
