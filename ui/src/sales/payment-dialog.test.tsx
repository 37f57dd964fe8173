import { beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { PaymentDialog } from "./payment-dialog";
import type { CartItem } from "./cart-store";

import { authorization } from "../test/fake-authorization";
import { backend } from "../test/fake-backend";

vi.mock("../users/access", () => import("../test/fake-authorization"));

const carmen = {
  id: 7,
  name: "Doña Carmen",
  phone: "55 1234 5678",
  notes: null,
  credit_limit: 100,
  is_active: true,
  balance: 90,
};

function world(customers: (typeof carmen)[]) {
  backend
    .on("list_customers", () => ({
      items: customers,
      total: customers.length,
      page: 1,
      per_page: 8,
      total_debt: 0,
    }))
    .on("create_sale", () => ({
      id: 1,
      folio: "V-20261217-0001",
      subtotal: 10,
      discount_total: 0,
      total: 10,
      change_given: 0,
      created_at: "2026-12-17 10:00:00",
    }));
}

const item: CartItem = {
  id: "prod-1-0",
  product_id: 1,
  item_name: "Refresco",
  item_barcode: "750",
  item_unit: "pz",
  quantity: 1,
  unit_price: 62.5,
  unit_cost: null,
  discount: 0,
  line_total: 62.5,
  is_generic: false,
  is_bulk: false,
};

beforeEach(() => world([carmen]));

function open(total: number, onComplete = vi.fn()) {
  render(
    <PaymentDialog
      open
      onClose={() => undefined}
      onComplete={onComplete}
      items={[item]}
      total={total}
    />,
  );
  return onComplete;
}

const sales = () => backend.argsOf("create_sale").map((a) => a.input);

describe("payment dialog", () => {
  it.each([
    { received: "50", total: 62.5, enabled: false, label: "Cobrar $62.50" },
    { received: "100", total: 62.5, enabled: true, label: "Cobrar $62.50" },
    { received: "", total: 62.5, enabled: true, label: "Cobrar $62.50" },
  ])(
    "cash received '$received' of $total: enabled $enabled",
    async ({ received, total, enabled, label }) => {
      open(total);
      if (received) await userEvent.type(screen.getByLabelText("Efectivo recibido"), received);
      const button = screen.getByRole("button", { name: label });
      expect(button.hasAttribute("disabled")).toBe(!enabled);
    },
  );

  it("shows the change and sends the received amount; two Enters send one sale", async () => {
    const done = open(62.5);
    const field = screen.getByLabelText("Efectivo recibido");
    await userEvent.type(field, "100");
    expect(screen.getByTestId("payment-change").textContent).toContain("$37.50");
    await userEvent.type(field, "{Enter}{Enter}");
    await waitFor(() => expect(done).toHaveBeenCalledTimes(1));
    expect(sales()).toHaveLength(1);
    expect(sales()[0]).toMatchObject({ payment_method: "cash", amount_received: 100 });
  });

  it("quick amounts fill the received field", async () => {
    open(62.5);
    for (const label of ["$63", "$70", "$100"]) screen.getByRole("button", { name: label });
    await userEvent.click(screen.getByRole("button", { name: "$70" }));
    expect((screen.getByLabelText("Efectivo recibido") as HTMLInputElement).value).toBe("70");
  });

  it("a back-end refusal is shown unchanged and the dialog stays", async () => {
    backend.on("create_sale", () => {
      throw "No hay una caja abierta. Abre la caja antes de registrar ventas.";
    });
    const done = open(62.5);
    await userEvent.click(screen.getByRole("button", { name: "Cobrar $62.50" }));
    expect(await screen.findByTestId("payment-error")).toHaveTextContent(
      "No hay una caja abierta. Abre la caja antes de registrar ventas.",
    );
    expect(done).not.toHaveBeenCalled();
  });

  it.each([
    { total: 10, badge: false },
    { total: 10.01, badge: true },
  ])("credit of $total to a balance of 90 within 100: badge $badge", async ({ total, badge }) => {
    open(total);
    await userEvent.click(screen.getByRole("button", { name: /Fiado/ }));
    expect(authorization.asked).toEqual(["can_give_credit"]);
    await userEvent.click(await screen.findByRole("button", { name: /Doña Carmen/ }));
    expect(screen.getByTestId("credit-limit")).toHaveTextContent("$100.00");
    expect(screen.queryByText("Se pasa de su límite") !== null).toBe(badge);
    await userEvent.click(screen.getByRole("button", { name: "Registrar fiado" }));
    await waitFor(() => expect(sales()).toHaveLength(1));
    expect(sales()[0]).toMatchObject({
      payment_method: "credit",
      customer_id: 7,
      amount_received: null,
    });
  });

  // The customer's button (or the new-customer form) goes away with the
  // choice; the cursor must land where Enter charges, or the cashier reaches
  // for the mouse.
  it.each([
    {
      how: "chosen from the list with the keyboard",
      choose: async (user: ReturnType<typeof userEvent.setup>) => {
        await screen.findByRole("button", { name: /Doña Carmen/ });
        await user.tab();
        expect(screen.getByRole("button", { name: /Doña Carmen/ })).toHaveFocus();
        await user.keyboard("{Enter}");
        return 7;
      },
    },
    {
      how: "created in the customer form",
      choose: async (user: ReturnType<typeof userEvent.setup>) => {
        backend.on("create_customer", ({ customer }) => ({
          ...(customer as object),
          id: 9,
          balance: 0,
        }));
        await user.click(screen.getByRole("button", { name: "Dar de alta un cliente nuevo" }));
        await user.type(await screen.findByLabelText("Nombre del cliente *"), "Don Beto{Enter}");
        return 9;
      },
    },
  ])("a credit customer $how: Enter in the down payment charges", async ({ choose }) => {
    const user = userEvent.setup();
    const done = open(10);
    await user.click(screen.getByRole("button", { name: /Fiado/ }));
    await waitFor(() => expect(screen.getByLabelText("Cliente")).toHaveFocus());
    const id = await choose(user);
    await screen.findByTestId("credit-customer");
    await waitFor(() => expect(screen.getByLabelText("Abona ahora")).toHaveFocus());
    await user.keyboard("{Enter}");
    await waitFor(() => expect(done).toHaveBeenCalledTimes(1));
    expect(sales()[0]).toMatchObject({ payment_method: "credit", customer_id: id });
  });

  it("a refused authorisation keeps the method", async () => {
    authorization.answer = () => Promise.reject(new Error("Autorización cancelada"));
    open(62.5);
    await userEvent.click(screen.getByRole("button", { name: /Fiado/ }));
    await waitFor(() => expect(authorization.asked).toEqual(["can_give_credit"]));
    expect(screen.getByLabelText("Efectivo recibido")).toBeInTheDocument();
  });

  it("without customers credit is disabled and the note offers to add one", async () => {
    world([]);
    open(62.5);
    await screen.findByText("Dar de alta uno ahora");
    expect(screen.getByRole("button", { name: /Fiado/ })).toBeDisabled();
  });

  it("a card payment sends the reference and buyer trimmed", async () => {
    open(62.5);
    await userEvent.click(screen.getByRole("button", { name: /Tarjeta/ }));
    await userEvent.type(screen.getByLabelText("Referencia de tarjeta"), "  A-1 ");
    await userEvent.type(screen.getByLabelText("Dato del comprador"), " Rosa ");
    await userEvent.click(screen.getByRole("button", { name: "Confirmar pago con tarjeta" }));
    await waitFor(() => expect(sales()).toHaveLength(1));
    expect(sales()[0]).toMatchObject({
      payment_method: "card",
      payment_reference: "A-1",
      customer_info: "Rosa",
      amount_received: null,
      customer_id: null,
    });
  });
});
