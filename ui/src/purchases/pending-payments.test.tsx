import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { toast } from "sonner";
import { Toaster } from "../shared/toaster";
import { UNREADABLE } from "../shared/amount-text";
import { PendingPaymentsPanel } from "./pending-payments-panel";
import { partPaymentProblem } from "./supplier-payment-dialog";
import { heldAmountText } from "./purchase-order-dialog";
import { backend } from "../test/fake-backend";
import type { PendingPayment, PurchaseOrderListItem } from "./purchases-api";

afterEach(() => act(() => void toast.dismiss()));

const LALA: PendingPayment = {
  supplier_id: 4,
  supplier_name: "Lala",
  total_pending: 764.5,
  oldest_date: "2025-03-04 10:00:00",
  order_count: 1,
};

function order(more: Partial<PurchaseOrderListItem>): PurchaseOrderListItem {
  return {
    id: 1,
    supplier_name: "Lala",
    order_date: "2025-03-04 10:00:00",
    total_amount: 1264.5,
    payment_status: "partial",
    amount_paid: 500,
    item_count: 4,
    ...more,
  };
}

function mount(onShowOrders: (id: number) => void = () => undefined) {
  render(
    <>
      <PendingPaymentsPanel onShowOrders={onShowOrders} />
      <Toaster />
    </>,
  );
}

describe("pending payments", () => {
  it("a list that cannot be read says so, never that nothing is owed, and can be read again", async () => {
    let fail = true;
    backend.on("get_pending_payments", () => {
      if (fail) throw "database is locked";
      return [LALA];
    });
    mount();
    expect(await screen.findByText("database is locked")).toBeInTheDocument();
    expect(screen.getByText("No se pudieron cargar los pagos pendientes")).toBeInTheDocument();
    expect(screen.queryByText("Sin pagos pendientes")).toBeNull();
    expect(screen.queryByText("Todos los proveedores estan al corriente")).toBeNull();
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "Reintentar" }));
    expect(await screen.findByTestId("pending-total")).toHaveTextContent("$764.50");
  });

  it("with nothing owed, all suppliers are paid up", async () => {
    backend.on("get_pending_payments", () => []);
    mount();
    expect(await screen.findByText("Sin pagos pendientes")).toBeInTheDocument();
    expect(screen.getByText("Todos los proveedores estan al corriente")).toBeInTheDocument();
  });

  it("sums the rows, counts suppliers and orders, and shows a supplier's orders", async () => {
    const show = vi.fn();
    backend.on("get_pending_payments", () => [
      { ...LALA, total_pending: 0.1, order_count: 2 },
      {
        supplier_id: 0,
        supplier_name: "Compra directa",
        total_pending: 0.2,
        oldest_date: "2025-01-02 09:00:00",
        order_count: 1,
      },
    ]);
    mount(show);
    expect(await screen.findByTestId("pending-total")).toHaveTextContent("$0.30");
    expect(screen.getByText("2 proveedores")).toBeInTheDocument();
    expect(screen.getByText(/2 ordenes · Desde: 04 mar 2025/)).toBeInTheDocument();
    expect(screen.getByText(/1 orden · Desde: 02 ene 2025/)).toBeInTheDocument();
    await userEvent.click(screen.getAllByRole("button", { name: "Ver ordenes" })[0]!);
    expect(show).toHaveBeenCalledWith(4);
  });
});

describe("paying a supplier", () => {
  async function openPayment(orders: PurchaseOrderListItem[]) {
    backend
      .on("get_pending_payments", () => [LALA])
      .on("list_purchase_orders", () => ({
        items: orders,
        total: orders.length,
        page: 1,
        per_page: 100,
      }))
      .on("update_payment_status", () => null);
    mount();
    await userEvent.click(await screen.findByRole("button", { name: "Registrar pago" }));
    await screen.findByText("Ordenes pendientes de Lala");
  }

  it("asks for the supplier's hundred newest orders and offers only the unpaid ones", async () => {
    await openPayment([
      order({ id: 3, payment_status: "pending", amount_paid: 0, total_amount: 80 }),
      order({ id: 2, payment_status: "paid", amount_paid: 50, total_amount: 50 }),
      order({ id: 1 }),
    ]);
    expect(backend.argsOf("list_purchase_orders")).toEqual([
      { page: 1, perPage: 100, supplierId: 4 },
    ]);
    expect(await screen.findByText(/#3 —/)).toBeInTheDocument();
    expect(screen.getByText(/#1 —/)).toBeInTheDocument();
    expect(screen.queryByText(/#2 —/)).toBeNull();
    // Two to choose from: none is chosen yet, and there is nothing to pay.
    expect(screen.queryByTestId("order-balance")).toBeNull();
    expect(
      screen.getByTestId("supplier-payment-dialog").querySelector("button[type=submit]"),
    ).toBeDisabled();
    await userEvent.click(screen.getByText(/#3 —/));
    expect(screen.getByTestId("order-balance")).toHaveTextContent("$80.00");
  });

  it("refuses a part that is negative, nothing, or unreadable, and sends none", async () => {
    await openPayment([order({})]);
    expect(await screen.findByTestId("order-balance")).toHaveTextContent("$764.50");
    await userEvent.click(screen.getByRole("button", { name: "Pago parcial" }));
    const part = screen.getByLabelText("Monto a abonar");
    const submit = () =>
      screen.getByTestId("supplier-payment-dialog").querySelector("button[type=submit]")!;
    fireEvent.change(part, { target: { value: "-50" } });
    expect(screen.getByText("El monto a abonar debe ser mayor a 0")).toBeInTheDocument();
    expect(submit()).toBeDisabled();
    fireEvent.submit(part.closest("form")!);
    expect(backend.argsOf("update_payment_status")).toEqual([]);
    fireEvent.change(part, { target: { value: "" } });
    expect(submit()).toBeDisabled();
  });

  it.each([
    ["a part", "264.5", 764.5, "Pago parcial registrado"],
    ["a part that reaches the total", "764.5", 1264.5, "Orden pagada completamente"],
    ["a part beyond the total", "900", 1264.5, "Orden pagada completamente"],
  ])("%s sends the new total paid", async (_what, typed, sent, message) => {
    await openPayment([order({})]);
    await screen.findByTestId("order-balance");
    await userEvent.click(screen.getByRole("button", { name: "Pago parcial" }));
    fireEvent.change(screen.getByLabelText("Monto a abonar"), { target: { value: typed } });
    fireEvent.submit(screen.getByLabelText("Monto a abonar").closest("form")!);
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(backend.argsOf("update_payment_status")).toEqual([{ id: 1, amountPaid: sent }]);
    // The list is read again once the dialog closes.
    await waitFor(() => expect(backend.argsOf("get_pending_payments")).toHaveLength(2));
    expect(screen.queryByTestId("supplier-payment-dialog")).toBeNull();
  });

  it("'Pagar todo' sends the order's total; a refusal keeps the dialog open", async () => {
    await openPayment([order({})]);
    backend.on("update_payment_status", () => {
      throw "La orden de compra no existe";
    });
    await screen.findByTestId("order-balance");
    await userEvent.click(
      screen.getByTestId("supplier-payment-dialog").querySelector("button[type=submit]")!,
    );
    expect(await screen.findByText("Error: La orden de compra no existe")).toBeInTheDocument();
    expect(backend.argsOf("update_payment_status")).toEqual([{ id: 1, amountPaid: 1264.5 }]);
    expect(screen.getByTestId("supplier-payment-dialog")).toBeInTheDocument();
  });
});

describe("typed amounts of payments", () => {
  it.each([
    ["50", null],
    ["0.01", null],
    ["0", "El monto a abonar debe ser mayor a 0"],
    ["", "El monto a abonar debe ser mayor a 0"],
    ["-1", "El monto a abonar debe ser mayor a 0"],
    [UNREADABLE, "El monto a abonar no es un número válido"],
    ["1e400", "El monto a abonar está fuera de rango"],
  ])("a part of %j: %s", (typed, problem) => {
    expect(partPaymentProblem(typed)).toBe(problem);
  });

  it.each([
    ["40", "40"],
    ["0.0", "0.0"],
    ["-3", "0"],
    ["150", "100"],
    ["", ""],
    [UNREADABLE, UNREADABLE],
  ])("the order's paid field holds %j as %j against a total of 100", (typed, held) => {
    expect(heldAmountText(typed, 100)).toBe(held);
  });
});
