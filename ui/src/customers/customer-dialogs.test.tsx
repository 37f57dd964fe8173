import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { CustomerPaymentDialog } from "./customer-account-dialog";
import { CustomerFormDialog } from "./customer-form-dialog";

import { authorization } from "../test/fake-authorization";
import { backend } from "../test/fake-backend";

vi.mock("../users/access", () => import("../test/fake-authorization"));

const carmen = {
  id: 7,
  name: "Doña Carmen",
  phone: null,
  notes: null,
  credit_limit: null,
  is_active: true,
  balance: 60,
};

function openPayment(onSaved: () => void = () => undefined) {
  render(
    <CustomerPaymentDialog open customer={carmen} onClose={() => undefined} onSaved={onSaved} />,
  );
}

function openForm(onSaved: (created: unknown) => void = () => undefined) {
  render(<CustomerFormDialog open customerId={null} onClose={() => undefined} onSaved={onSaved} />);
}

describe("customer payment", () => {
  it.each([
    { typed: "", remaining: "$60.00", warning: false, enabled: false },
    { typed: "60", remaining: "$0.00", warning: false, enabled: true },
    { typed: "25.5", remaining: "$34.50", warning: false, enabled: true },
    { typed: "100", remaining: "$0.00", warning: true, enabled: true },
  ])("typing '$typed' leaves $remaining", ({ typed, remaining, warning, enabled }) => {
    openPayment();
    fireEvent.change(screen.getByLabelText("Monto del abono"), { target: { value: typed } });
    expect(screen.getByTestId("payment-remaining")).toHaveTextContent(remaining);
    expect(
      screen.queryByText("Está abonando más de lo que debe. Le quedará saldo a favor.") !== null,
    ).toBe(warning);
    expect(screen.getByRole("button", { name: "Registrar abono" }).hasAttribute("disabled")).toBe(
      !enabled,
    );
  });

  it("'Abonar todo' fills the debt and the payment is sent after the permission", async () => {
    const saved = vi.fn();
    backend.on("record_customer_payment", () => null);
    openPayment(saved);
    await userEvent.click(screen.getByRole("button", { name: "Abonar todo ($60.00)" }));
    await userEvent.click(screen.getByRole("button", { name: "Tarjeta" }));
    fireEvent.change(screen.getByLabelText("Referencia"), { target: { value: " 123 " } });
    await userEvent.click(screen.getByRole("button", { name: "Registrar abono" }));
    await waitFor(() => expect(saved).toHaveBeenCalled());
    expect(backend.calls).toEqual([
      [
        "record_customer_payment",
        {
          input: {
            customer_id: 7,
            amount: 60,
            payment_method: "card",
            reference: "123",
            notes: null,
          },
        },
      ],
    ]);
  });

  it("a cancelled authorisation records nothing and says so", async () => {
    authorization.answer = () => Promise.reject(new Error("Autorización cancelada"));
    openPayment();
    fireEvent.change(screen.getByLabelText("Monto del abono"), { target: { value: "10" } });
    await userEvent.click(screen.getByRole("button", { name: "Registrar abono" }));
    expect(await screen.findByText("Error: Autorización cancelada")).toBeInTheDocument();
    expect(backend.calls).toEqual([]);
  });
});

describe("customer form", () => {
  it("a name of spaces is refused before any call", async () => {
    openForm();
    fireEvent.change(screen.getByLabelText("Nombre del cliente *"), { target: { value: "   " } });
    await userEvent.click(screen.getByRole("button", { name: "Crear cliente" }));
    expect(screen.getByText("El nombre es requerido")).toBeInTheDocument();
    expect(backend.calls).toEqual([]);
  });

  it("sends trimmed texts, empty ones as null, and the limit as a number", async () => {
    const created = { ...carmen, id: 9, credit_limit: 250, balance: 0 };
    backend.on("create_customer", () => created);
    const saved = vi.fn();
    openForm(saved);
    fireEvent.change(screen.getByLabelText("Nombre del cliente *"), {
      target: { value: "  Don Beto " },
    });
    fireEvent.change(screen.getByLabelText("Teléfono"), { target: { value: "   " } });
    fireEvent.change(screen.getByLabelText("Límite de crédito"), { target: { value: "250" } });
    await userEvent.click(screen.getByRole("button", { name: "Crear cliente" }));
    await waitFor(() => expect(saved).toHaveBeenCalledWith(created));
    expect(backend.calls[0]).toEqual([
      "create_customer",
      {
        customer: {
          id: null,
          name: "Don Beto",
          phone: null,
          notes: null,
          credit_limit: 250,
          is_active: true,
        },
      },
    ]);
  });
});
