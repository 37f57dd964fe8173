import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { SaleScreen } from "./sale-screen";
import { cartStore } from "./cart-store";

import { authorization } from "../test/fake-authorization";
import { backend } from "../test/fake-backend";

vi.mock("../users/access", () => import("../test/fake-authorization"));

const soda = {
  id: 5,
  barcode: "750",
  name: "Refresco",
  sale_price: 5,
  cost_price: null,
  unit: "pz",
  is_bulk: false,
  stock_quantity: null,
};

beforeEach(() => {
  cartStore.clear();
  backend
    .otherwise(() => null)
    .on("list_customers", () => ({ items: [], total: 0, page: 1, per_page: 1, total_debt: 0 }));
});

const box = () =>
  screen.getByPlaceholderText("Escanear codigo o buscar producto...") as HTMLInputElement;

describe("the sale screen", () => {
  it("a key typed on a button of the screen goes into the search box", () => {
    render(<SaleScreen sessionLoaded={false} />);
    const button = screen.getByRole("button", { name: /Nuevo producto/ });
    button.focus();
    fireEvent.keyDown(button, { key: "7" });
    fireEvent.keyDown(box(), { key: "5" });
    expect(box().value).toBe("7");
    expect(box()).toHaveFocus();
  });

  it.each([
    { key: "a", ctrlKey: true, why: "with Ctrl" },
    { key: " ", ctrlKey: false, why: "a space" },
    { key: "Shift", ctrlKey: false, why: "not a character" },
  ])("a key is left alone: $why", ({ key, ctrlKey }) => {
    render(<SaleScreen sessionLoaded={false} />);
    fireEvent.keyDown(document.body, { key, ctrlKey });
    expect(box().value).toBe("");
  });

  it("keys typed while a dialog is open are left alone", async () => {
    render(<SaleScreen sessionLoaded={false} />);
    fireEvent.keyDown(window, { key: "F2" });
    expect(await screen.findByText("Venta rapida", { selector: "h2" })).toBeInTheDocument();
    fireEvent.keyDown(document.body, { key: "9" });
    expect(box().value).toBe("");
  });

  it("the function keys are left alone while a dialog of the frame is open", () => {
    act(() => cartStore.add(soda));
    render(<SaleScreen sessionLoaded={false} />);
    const frameDialog = document.createElement("div");
    frameDialog.setAttribute("role", "dialog");
    document.body.appendChild(frameDialog);
    try {
      fireEvent.keyDown(window, { key: "F4" });
      fireEvent.keyDown(window, { key: "Delete", ctrlKey: true });
      expect(screen.queryByText("Cobrar venta")).toBeNull();
      expect(cartStore.items).toHaveLength(1);
    } finally {
      frameDialog.remove();
    }
  });

  it("Ctrl+Delete empties the cart and F4 does nothing with an empty cart", () => {
    act(() => cartStore.add(soda));
    render(<SaleScreen sessionLoaded={false} />);
    expect(screen.getByTestId("cart-total")).toHaveTextContent("$5.00");
    fireEvent.keyDown(window, { key: "Delete", ctrlKey: true });
    expect(cartStore.items).toHaveLength(0);
    fireEvent.keyDown(window, { key: "F4" });
    expect(screen.queryByText("Cobrar venta")).toBeNull();
  });

  it.each([
    { typed: "10", granted: true, discount: 10, total: "$5.00" },
    { typed: "16", granted: true, discount: 0, total: "$15.00" },
    { typed: "10", granted: false, discount: 0, total: "$15.00" },
  ])(
    "a discount of $typed on 3 x 5 (authorised: $granted) leaves $discount",
    async ({ typed, granted, discount, total }) => {
      if (!granted)
        authorization.answer = () => Promise.reject(new Error("Autorización cancelada"));
      act(() => {
        cartStore.add(soda);
        cartStore.setQuantity(cartStore.items[0]!.id, 3);
      });
      render(<SaleScreen sessionLoaded={false} />);
      const field = screen.getByTitle("Descuento de este renglon, en pesos");
      await userEvent.type(field, `${typed}{Enter}`);
      await waitFor(() => expect(cartStore.items[0]!.discount).toBe(discount));
      expect(authorization.asked).toEqual(typed === "16" ? [] : ["can_discount"]);
      await waitFor(() => expect(screen.getByTestId("cart-total")).toHaveTextContent(total));
      if (discount === 0) await waitFor(() => expect((field as HTMLInputElement).value).toBe(""));
    },
  );

  it.each([
    { amount: "", description: "", line: null },
    { amount: "0", description: "", line: null },
    { amount: "25", description: "", line: "Venta general" },
    { amount: "12.5", description: "  Dulces ", line: "Dulces" },
  ])("quick sale of '$amount' adds $line", async ({ amount, description, line }) => {
    render(<SaleScreen sessionLoaded={false} />);
    fireEvent.keyDown(window, { key: "F2" });
    const amountField = await screen.findByLabelText("Monto *");
    fireEvent.change(amountField, { target: { value: amount } });
    fireEvent.change(screen.getByLabelText("Descripcion"), { target: { value: description } });
    await userEvent.click(screen.getByRole("button", { name: "Agregar" }));
    if (line === null) {
      expect(screen.getByText("Ingresa un monto valido")).toBeInTheDocument();
      expect(cartStore.items).toHaveLength(0);
    } else {
      expect(cartStore.items.map((i) => [i.item_name, i.unit_price, i.is_generic])).toEqual([
        [line, Number(amount), true],
      ]);
    }
  });
});
