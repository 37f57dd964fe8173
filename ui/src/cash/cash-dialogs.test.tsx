import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { SessionSummary } from "./cash-api";
import {
  CashMovementDialog,
  CloseCashDialog,
  OpenCashDialog,
  countDifference,
  expectedCash,
} from "./cash-dialogs";

import { openSession } from "./test-sessions";
import { backend } from "../test/fake-backend";

const session = openSession(3, 500);

const summary: SessionSummary = {
  session,
  total_sales_cash: 220,
  total_entries: 30,
  total_withdrawals: 70,
  credit_down_payments: 40,
  customer_payments_cash: 60,
  movements: [],
};

describe("the closing count", () => {
  it("expects 780 from 500 + 220 + 40 + 60 + 30 − 70", () => {
    expect(expectedCash(summary)).toBe(780);
  });

  it.each([
    ["780", "$0.00 cuadra perfecto"],
    ["800", "+$20.00 sobrante"],
    ["775.5", "$-4.50 faltante"],
    ["abc", "$-780.00 faltante"],
  ])("a count of %s shows %s", async (count, shown) => {
    expect(countDifference(count, 780)).toBe(Number.parseFloat(shown.replace(/[^\d.-]/g, "")));
    backend.on("get_session_summary", () => summary);
    render(
      <CloseCashDialog open sessionId={3} onClose={() => undefined} onClosed={() => undefined} />,
    );
    expect(await screen.findByTestId("expected-cash")).toHaveTextContent("$780.00");
    expect(screen.queryByText("Entradas")).toBeInTheDocument();
    await userEvent.type(screen.getByLabelText("Conteo fisico de efectivo"), count);
    if (count !== "abc")
      expect(screen.getByTestId("count-difference").textContent?.replace("Diferencia", "")).toBe(
        shown,
      );
  });

  it("sends the count as typed and empty notes as null, then shows the stored result", async () => {
    backend
      .on("get_session_summary", () => summary)
      .on("close_cash_session", () => ({
        ...session,
        status: "closed",
        closing_amount: 775.5,
        expected_amount: 780,
        difference: -4.5,
      }));
    const closed = vi.fn();
    render(<CloseCashDialog open sessionId={3} onClose={() => undefined} onClosed={closed} />);
    const field = await screen.findByLabelText("Conteo fisico de efectivo");
    expect(screen.getByRole("button", { name: "Cerrar caja" })).toBeDisabled();
    await userEvent.type(field, "775.5");
    await userEvent.type(screen.getByLabelText("Notas (opcional)"), "   ");
    await userEvent.click(screen.getByRole("button", { name: "Cerrar caja" }));
    expect(await screen.findByText("Caja cerrada")).toBeInTheDocument();
    expect(backend.argsOf("close_cash_session")[0]).toEqual({
      sessionId: 3,
      input: { closing_amount: 775.5, notes: null },
    });
    expect(screen.getByTestId("closed-difference")).toHaveTextContent("$-4.50 faltante");
    // The pressed "Cerrar caja" is gone: "Aceptar" holds the focus, Enter ends it.
    await waitFor(() => expect(screen.getByRole("button", { name: "Aceptar" })).toHaveFocus());
    await userEvent.keyboard("{Enter}");
    expect(closed).toHaveBeenCalled();
  });
});

describe("entries and withdrawals", () => {
  it.each(["", "0"])("an amount of '%s' is refused before any call", async (amount) => {
    render(
      <CashMovementDialog
        open
        sessionId={3}
        type="withdrawal"
        onClose={() => undefined}
        onSaved={() => undefined}
      />,
    );
    if (amount) await userEvent.type(screen.getByLabelText("Monto"), amount);
    await userEvent.click(screen.getByRole("button", { name: "Registrar retiro" }));
    expect(await screen.findByText("Ingresa un monto valido")).toBeInTheDocument();
    expect(backend.calls).toEqual([]);
  });

  it("sends the reason trimmed", async () => {
    const saved = vi.fn();
    backend.on("add_cash_movement", () => null);
    render(
      <CashMovementDialog
        open
        sessionId={3}
        type="entry"
        onClose={() => undefined}
        onSaved={saved}
      />,
    );
    // Set directly: the amount field takes the focus a moment after opening.
    fireEvent.change(screen.getByLabelText("Monto"), { target: { value: "30" } });
    fireEvent.change(screen.getByLabelText("Motivo"), { target: { value: "  Cambio  " } });
    await userEvent.click(screen.getByRole("button", { name: "Registrar entrada" }));
    await waitFor(() => expect(saved).toHaveBeenCalled());
    expect(backend.calls[0]).toEqual([
      "add_cash_movement",
      {
        movement: {
          id: null,
          session_id: 3,
          movement_type: "entry",
          amount: 30,
          reason: "Cambio",
          created_at: null,
        },
      },
    ]);
  });
});

describe("opening the register", () => {
  it("an empty amount opens with 0 and an empty name is sent as is", async () => {
    const opened = vi.fn();
    backend.on("open_cash_session", () => session);
    render(<OpenCashDialog open onClose={() => undefined} onOpened={opened} />);
    await userEvent.click(screen.getByRole("button", { name: "Abrir caja" }));
    await waitFor(() => expect(opened).toHaveBeenCalledWith(session));
    expect(backend.calls[0]).toEqual([
      "open_cash_session",
      { input: { opening_amount: 0, cashier_name: "" } },
    ]);
  });
});
