import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { QuickProductDialog } from "./quick-product-dialog";
import { ProductThumb } from "./product-thumb";
import { invalidateProductImage } from "./product-image-cache";

import { authorization } from "../test/fake-authorization";
import { backend } from "../test/fake-backend";

vi.mock("../users/access", () => import("../test/fake-authorization"));

function mount(initialBarcode = "", onCreated: (product: unknown) => void = () => undefined) {
  render(
    <QuickProductDialog
      open
      initialBarcode={initialBarcode}
      onClose={() => undefined}
      onCreated={onCreated}
    />,
  );
}

function fill(barcode: string, name: string, price: string) {
  fireEvent.change(screen.getByLabelText("Codigo de barras"), { target: { value: barcode } });
  fireEvent.change(screen.getByLabelText("Nombre *"), { target: { value: name } });
  fireEvent.change(screen.getByLabelText("Precio de venta *"), { target: { value: price } });
}

describe("quick product", () => {
  it.each([
    { name: " ", price: "10", error: "El nombre es obligatorio" },
    { name: "Chicle", price: "0", error: "Ingresa un precio valido" },
    { name: "Chicle", price: "-3", error: "Ingresa un precio valido" },
    { name: "Chicle", price: "", error: "Ingresa un precio valido" },
  ])("'$name' at '$price' shows $error", async ({ name, price, error }) => {
    mount();
    fill("", name, price);
    await userEvent.click(screen.getByRole("button", { name: "Crear y agregar" }));
    expect(screen.getByText(error)).toBeInTheDocument();
    expect(backend.calls).toEqual([]);
  });

  it("opens with the scanned code and sends it trimmed after the permission", async () => {
    const made = { id: 3, barcode: "7509", name: "Chicle", sale_price: 2.5 };
    backend.on("quick_create_product", () => made);
    const created = vi.fn();
    mount("7509", created);
    expect((screen.getByLabelText("Codigo de barras") as HTMLInputElement).value).toBe("7509");
    fill(" 7509 ", " Chicle ", "2.5");
    await userEvent.click(screen.getByRole("button", { name: "Crear y agregar" }));
    await waitFor(() => expect(created).toHaveBeenCalledWith(made));
    expect(authorization.asked).toEqual(["can_edit_products"]);
    expect(backend.calls).toEqual([
      ["quick_create_product", { product: { barcode: "7509", name: "Chicle", sale_price: 2.5 } }],
    ]);
  });

  it.each([
    {
      authorize: () => Promise.reject(new Error("Autorización cancelada")),
      shown: "Error: Autorización cancelada",
    },
  ])("a refusal is shown as $shown and nothing is stored", async ({ authorize, shown }) => {
    authorization.answer = authorize;
    mount();
    fill("", "Chicle", "2");
    await userEvent.click(screen.getByRole("button", { name: "Crear y agregar" }));
    expect(await screen.findByText(shown)).toBeInTheDocument();
    expect(backend.calls).toEqual([]);
  });

  it("an empty barcode is sent as null and the database's refusal is shown", async () => {
    backend.on("quick_create_product", () => {
      throw "Ya existe un producto con ese codigo de barras";
    });
    mount();
    fill("   ", "Chicle", "2");
    await userEvent.click(screen.getByRole("button", { name: "Crear y agregar" }));
    expect(
      await screen.findByText("Ya existe un producto con ese codigo de barras"),
    ).toBeInTheDocument();
    expect(backend.calls[0]?.[1]).toEqual({
      product: { barcode: null, name: "Chicle", sale_price: 2 },
    });
  });
});

describe("product thumbnail", () => {
  it.each([
    { name: "  queso", shown: "Q" },
    { name: "   ", shown: "?" },
  ])("without a picture '$name' shows $shown", ({ name, shown }) => {
    render(<ProductThumb productId={null} name={name} />);
    expect(screen.getByText(shown)).toBeInTheDocument();
  });

  it("reads a picture once for every thumbnail and again when it changes", async () => {
    let picture = "data:image/jpeg;base64,AAA";
    backend.on("get_product_image", () => picture);
    const { container } = render(
      <>
        <ProductThumb productId={41} name="Pan" />
        <ProductThumb productId={41} name="Pan" />
      </>,
    );
    await waitFor(() => expect(container.querySelectorAll("img")).toHaveLength(2));
    const reads = () => backend.argsOf("get_product_image").length;
    expect(reads()).toBeLessThanOrEqual(2);
    const before = reads();
    render(<ProductThumb productId={41} name="Pan" />);
    expect(reads()).toBe(before);
    picture = "data:image/jpeg;base64,BBB";
    act(() => invalidateProductImage(41));
    await waitFor(() =>
      expect([...document.querySelectorAll("img")].every((i) => i.src.endsWith("BBB"))).toBe(true),
    );
  });

  it("a failed read is not kept, so the next thumbnail asks again", async () => {
    backend.on("get_product_image", () => {
      throw "disco lleno";
    });
    render(<ProductThumb productId={77} name="Sal" />);
    await waitFor(() => expect(backend.calls).toHaveLength(1));
    render(<ProductThumb productId={77} name="Sal" />);
    await waitFor(() => expect(backend.calls).toHaveLength(2));
    expect(screen.getAllByText("S")).toHaveLength(2);
  });
});
