import { beforeEach, describe, expect, it } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ConfirmProvider } from "../shared/confirm";
import { MainLayout } from "./main-layout";

// The frame owns the cash dialogs: it opens the register's dialog by itself
// when none is open, and again right after a close.
import type { CashRegisterSession } from "../cash/cash-api";
import { openSession } from "../cash/test-sessions";
import { backend } from "../test/fake-backend";

const open = openSession(4, 100);

function world(session: CashRegisterSession | null, fail = false) {
  backend
    .otherwise(() => null)
    .on("get_open_session", () => {
      if (fail) throw "database is locked";
      return session;
    })
    .on("get_session_summary", () => ({
      session: open,
      total_sales_cash: 0,
      total_entries: 0,
      total_withdrawals: 0,
      credit_down_payments: 0,
      customer_payments_cash: 0,
      movements: [],
    }))
    .on("close_cash_session", () => ({
      ...open,
      status: "closed",
      closing_amount: 100,
      expected_amount: 100,
      difference: 0,
    }));
}

function mount() {
  render(
    <ConfirmProvider>
      <MainLayout storeName="Abarrotes Lupita" onStoreUpdated={() => undefined} />
    </ConfirmProvider>,
  );
}

beforeEach(() => world(null));

describe("the register in the frame", () => {
  it.each([
    { session: null, fail: false, shown: true, why: "no open register" },
    { session: null, fail: true, shown: true, why: "a failed read" },
    { session: open, fail: false, shown: false, why: "an open register" },
  ])("the opening dialog after $why: $shown", async ({ session, fail, shown }) => {
    world(session, fail);
    mount();
    await screen.findByTestId("cash-state");
    await waitFor(() => expect(screen.queryByTestId("open-cash-dialog") !== null).toBe(shown));
    if (!shown) expect(screen.getByText("Caja abierta · Rosa")).toBeInTheDocument();
  });

  it("after a close acknowledged, the opening dialog shows again", async () => {
    world(open);
    mount();
    await userEvent.click(await screen.findByRole("button", { name: /Corte/ }));
    await userEvent.type(await screen.findByLabelText("Conteo fisico de efectivo"), "100");
    expect(screen.getByTestId("count-difference")).toHaveTextContent("cuadra perfecto");
    await userEvent.click(screen.getByRole("button", { name: "Cerrar caja" }));
    await userEvent.click(await screen.findByRole("button", { name: "Aceptar" }));
    expect(await screen.findByTestId("open-cash-dialog")).toBeInTheDocument();
    expect(screen.getByText("Sin caja")).toBeInTheDocument();
  });
});
