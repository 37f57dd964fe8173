import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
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

const bread = { ...soda, id: 6, barcode: "751", name: "Pan de caja", sale_price: 42 };

const finishedSale = {
  id: 1,
  folio: "V-20261217-0001",
  subtotal: 5,
  discount_total: 0,
  total: 5,
  change_given: 0,
  created_at: "2026-12-17 10:00:00",
};

describe("the next customer scanned while the finished sale shows", () => {
  beforeEach(() => {
    backend
      .on("create_sale", () => finishedSale)
      .on(
        "find_product_by_barcode",
        ({ barcode }) => [soda, bread].find((p) => p.barcode === barcode) ?? null,
      )
      .on("search_products", () => []);
  });

  // Sells the one refresco in cash, paid exact: "Venta completada" shows,
  // its "Nueva venta" holding the focus.
  async function sellOne() {
    const user = userEvent.setup();
    act(() => cartStore.add(soda));
    render(<SaleScreen sessionLoaded />);
    fireEvent.keyDown(window, { key: "F4" });
    await user.type(await screen.findByLabelText("Efectivo recibido"), "{Enter}");
    expect(await screen.findByText("Venta completada")).toBeInTheDocument();
    await waitFor(() => expect(screen.getByRole("button", { name: "Nueva venta" })).toHaveFocus());
    expect(cartStore.items).toEqual([]);
    return user;
  }

  it.each([
    { what: "a scan with its Enter", keys: "751{Enter}", lines: ["Pan de caja"], looked: ["751"] },
    { what: "a scan without Enter", keys: "751", lines: ["Pan de caja"], looked: ["751"] },
    { what: "a plain Enter", keys: "{Enter}", lines: [], looked: [] },
  ])("$what closes it and starts the new cart", async ({ keys, lines, looked }) => {
    const user = await sellOne();
    await user.keyboard(keys);
    await waitFor(() => expect(screen.queryByText("Venta completada")).toBeNull());
    await waitFor(() => expect(cartStore.items.map((i) => i.item_name)).toEqual(lines));
    // The whole code was looked up, never a part of it.
    expect(backend.argsOf("find_product_by_barcode").map((a) => a.barcode)).toEqual(looked);
    expect(box()).toHaveFocus();
    await waitFor(() => expect(box().value).toBe(""));
    expect(cartStore.items.every((i) => i.quantity === 1)).toBe(true);
    expect(backend.argsOf("create_sale")).toHaveLength(1);
  });

  it("a scan after the focus left the dialog starts the new cart too", async () => {
    const user = await sellOne();
    act(() => (document.activeElement as HTMLElement).blur());
    await user.keyboard("751{Enter}");
    await waitFor(() => expect(screen.queryByText("Venta completada")).toBeNull());
    await waitFor(() => expect(cartStore.items.map((i) => i.item_name)).toEqual(["Pan de caja"]));
    expect(backend.argsOf("find_product_by_barcode").map((a) => a.barcode)).toEqual(["751"]);
  });

  it("printing keeps the focus on its buttons: Enter then starts the next sale", async () => {
    let printed: () => void = () => undefined;
    backend.on("print_sale_ticket", () => new Promise<null>((r) => (printed = () => r(null))));
    const user = await sellOne();
    await user.tab();
    const print = screen.getByRole("button", { name: /Imprimir ticket/ });
    expect(print).toHaveFocus();
    await user.keyboard("{Enter}");
    // While it prints the button reads as busy but keeps the focus, and a
    // second Enter prints nothing more.
    await waitFor(() => expect(print).toHaveAttribute("aria-disabled", "true"));
    expect(print).toHaveFocus();
    await user.keyboard("{Enter}");
    expect(backend.argsOf("print_sale_ticket")).toHaveLength(1);
    act(() => printed());
    expect(await screen.findByText("Ticket impreso")).toBeInTheDocument();
    await waitFor(() => expect(screen.getByRole("button", { name: "Nueva venta" })).toHaveFocus());
    await user.keyboard("{Enter}");
    await waitFor(() => expect(screen.queryByText("Venta completada")).toBeNull());
    await waitFor(() => expect(box()).toHaveFocus());
  });

  it("Escape still just closes it, and a chord is left to the dialog", async () => {
    const user = await sellOne();
    await user.keyboard("{Control>}p{/Control}");
    expect(screen.getByText("Venta completada")).toBeInTheDocument();
    await user.keyboard("{Escape}");
    await waitFor(() => expect(screen.queryByText("Venta completada")).toBeNull());
    expect(box().value).toBe("");
    expect(cartStore.items).toEqual([]);
  });
});

describe("the cart's last line", () => {
  let scrolled: Element[] = [];
  const original = Element.prototype.scrollIntoView;
  beforeEach(() => {
    scrolled = [];
    // jsdom lays nothing out; what matters is which line is brought into view.
    Element.prototype.scrollIntoView = function (this: Element) {
      scrolled.push(this);
    };
  });
  afterEach(() => {
    Element.prototype.scrollIntoView = original;
  });

  const lineOf = (productId: number) =>
    document.querySelector(`[data-line^="prod-${productId}-"]`) as HTMLElement;
  const marked = () =>
    [...document.querySelectorAll<HTMLElement>("[data-last=true]")].map((e) => e.dataset.line);

  it("brings the line just added or changed into view and marks it alone", async () => {
    const many = Array.from({ length: 30 }, (_, i) => ({
      ...soda,
      id: 100 + i,
      barcode: `9${i}`,
      name: `Producto ${i + 1}`,
    }));
    act(() => many.slice(0, 29).forEach((p) => cartStore.add(p)));
    render(<SaleScreen sessionLoaded={false} />);
    expect(marked()).toEqual([lineOf(128).dataset.line]);

    act(() => cartStore.add(many[29]!));
    expect(scrolled.at(-1)).toBe(lineOf(129));
    expect(marked()).toEqual([lineOf(129).dataset.line]);
    expect(lineOf(129)).toHaveAttribute("aria-current", "true");

    // The first product again: its line, at the top, comes back into view.
    act(() => cartStore.add(many[0]!));
    expect(scrolled.at(-1)).toBe(lineOf(100));
    expect(marked()).toEqual([lineOf(100).dataset.line]);

    // A change made on the line itself marks it too.
    await userEvent.click(lineOf(115).querySelector("[data-action=plus]")!);
    expect(marked()).toEqual([lineOf(115).dataset.line]);
    expect(lineOf(115)).toHaveTextContent("x 2");

    // Removing the marked line leaves no mark.
    act(() => cartStore.remove(lineOf(115).dataset.line!));
    expect(marked()).toEqual([]);
  });

  it("cuts a long name with an ellipsis and keeps it whole in the tooltip", () => {
    const name = `Detergente líquido para ropa de color ${"muy ".repeat(30)}concentrado 5 litros`;
    act(() => {
      cartStore.add({ ...soda, name });
      cartStore.addItem({
        item_name: "Bolsa de dulces surtidos de la tienda de la esquina",
        product_id: null,
        item_barcode: null,
        item_unit: "pz",
        quantity: 1,
        unit_price: 10,
        unit_cost: null,
        discount: 0,
        line_total: 10,
        is_generic: true,
        is_bulk: false,
      });
    });
    render(<SaleScreen sessionLoaded={false} />);
    const names = document.querySelectorAll("[data-slot=line-name]");
    expect([...names].map((n) => [n.textContent, n.getAttribute("title")])).toEqual([
      [name, name],
      [
        "Bolsa de dulces surtidos de la tienda de la esquina",
        "Bolsa de dulces surtidos de la tienda de la esquina",
      ],
    ]);
    for (const n of names) expect(n).toHaveClass("truncate", "min-w-0");
  });
});

describe("the cart's line buttons", () => {
  // Icons alone on screen: a screen reader and a tooltip need their names.
  it.each([
    { quantity: 2, bulk: false, names: ["Disminuir cantidad", "Aumentar cantidad"] },
    { quantity: 1, bulk: false, names: ["Quitar del carrito", "Aumentar cantidad"] },
    { quantity: 0.75, bulk: true, names: ["Quitar del carrito"] },
  ])("quantity $quantity, bulk $bulk: $names", ({ quantity, bulk, names }) => {
    act(() => {
      cartStore.add({ ...soda, is_bulk: bulk, unit: bulk ? "kg" : "pz" });
      cartStore.setQuantity(cartStore.items[0]!.id, quantity);
    });
    render(<SaleScreen sessionLoaded={false} />);
    const buttons = [...document.querySelectorAll<HTMLButtonElement>("[data-line] button")];
    expect(buttons.map((b) => [b.getAttribute("aria-label"), b.title])).toEqual(
      names.map((n) => [n, n]),
    );
    for (const name of names) expect(screen.getByRole("button", { name })).toBeInTheDocument();
  });
});
