import { afterEach, describe, expect, it } from "vitest";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { toast } from "sonner";
import { Toaster } from "../shared/toaster";
import { SupplierProductsPanel } from "./supplier-products-panel";
import type { SupplierProduct } from "./suppliers-api";
import type { ProductSearchItem } from "../shared/wire.gen";
import { backend } from "../test/fake-backend";

afterEach(() => toast.dismiss());

function product(id: number, barcode: string, name: string): ProductSearchItem {
  return {
    id,
    barcode,
    name,
    sale_price: 30,
    cost_price: 21.5,
    unit: "pz",
    is_bulk: false,
    stock_quantity: 4,
  };
}

const LECHE = product(11, "7501000000011", "Leche 1 L");
const QUESO = product(12, "2000000000015", "Queso Oaxaca");

function link(p: ProductSearchItem): SupplierProduct {
  return {
    supplier_id: 3,
    product_id: p.id,
    product_name: p.name,
    supplier_cost: 20,
    supplier_sku: "L-1",
  };
}

// The panel of supplier 3, whose links are read by `read` each time.
function mount(read: () => SupplierProduct[]) {
  backend
    .on("get_supplier_products", () => read())
    .on(
      "find_product_by_barcode",
      (args) => [LECHE, QUESO].find((p) => p.barcode === args.barcode) ?? null,
    )
    .on("search_products", () => [])
    .on("link_supplier_product", () => null)
    .on("unlink_supplier_product", () => null);
  render(
    <>
      <SupplierProductsPanel supplierId={3} />
      <Toaster />
    </>,
  );
}

// A code scanned into the panel's picker, with its Enter.
function scan(code: string) {
  const field = within(screen.getByTestId("supplier-products")).getByPlaceholderText(
    "Buscar producto por nombre o codigo...",
  );
  fireEvent.change(field, { target: { value: code } });
  fireEvent.keyDown(field, { key: "Enter" });
}

const failure = () => screen.queryByTestId("linked-failed");

describe("a failed read of the supplier's products", () => {
  it("shows its error and a retry, never 'Sin productos vinculados', and the retry reads again", async () => {
    let answer: () => SupplierProduct[] = () => {
      throw "database is locked";
    };
    mount(() => answer());
    expect(await screen.findByText("Error al cargar productos del proveedor")).toBeInTheDocument();
    expect(failure()).toHaveTextContent("No se pudieron cargar los productos vinculados");
    expect(failure()).toHaveTextContent("database is locked");
    expect(screen.queryByText("Sin productos vinculados")).toBeNull();
    expect(screen.queryByText("Cargando...")).toBeNull();

    answer = () => [link(LECHE)];
    fireEvent.click(within(failure()!).getByRole("button", { name: "Reintentar" }));
    await waitFor(() => expect(failure()).toBeNull());
    expect(document.querySelector(`[data-linked="${LECHE.id}"]`)).not.toBeNull();
    expect(backend.argsOf("get_supplier_products")).toEqual([{ supplierId: 3 }, { supplierId: 3 }]);
  });

  it("a list never read checks no link: choosing a product is refused until it is read", async () => {
    let answer: () => SupplierProduct[] = () => {
      throw "database is locked";
    };
    mount(() => answer());
    await screen.findByTestId("linked-failed");
    // Linked already, though the panel could not tell: linking it again
    // would replace its cost and code.
    scan(LECHE.barcode!);
    expect(
      await screen.findByText("No se pudo revisar si ya esta vinculado: carga la lista de nuevo"),
    ).toBeInTheDocument();
    expect(screen.queryByTestId("pending-link")).toBeNull();

    answer = () => [link(LECHE)];
    fireEvent.click(screen.getByRole("button", { name: "Reintentar" }));
    await waitFor(() => expect(failure()).toBeNull());
    scan(LECHE.barcode!);
    expect(
      await screen.findByText("Ese producto ya esta vinculado a este proveedor"),
    ).toBeInTheDocument();
    expect(screen.queryByTestId("pending-link")).toBeNull();
    scan(QUESO.barcode!);
    expect(await screen.findByTestId("pending-link")).toHaveTextContent("Queso Oaxaca");
    expect(backend.argsOf("link_supplier_product")).toEqual([]);
  });

  it("a read failing after a good one keeps the rows shown, says so, and checks nothing against them", async () => {
    let answer: () => SupplierProduct[] = () => [link(LECHE), link(QUESO)];
    mount(() => answer());
    await waitFor(() =>
      expect(document.querySelector(`[data-linked="${QUESO.id}"]`)).not.toBeNull(),
    );
    // Unlinking reads the list again, and that read fails.
    answer = () => {
      throw "disk I/O error";
    };
    fireEvent.click(screen.getByRole("button", { name: "Desvincular Queso Oaxaca" }));
    expect(await screen.findByTestId("linked-failed")).toHaveTextContent("disk I/O error");
    expect(document.querySelector(`[data-linked="${LECHE.id}"]`)).not.toBeNull();
    scan(QUESO.barcode!);
    expect(
      await screen.findByText("No se pudo revisar si ya esta vinculado: carga la lista de nuevo"),
    ).toBeInTheDocument();
    expect(screen.queryByTestId("pending-link")).toBeNull();
  });
});
