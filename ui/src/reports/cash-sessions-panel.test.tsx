import { describe, expect, it } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Toaster } from "../shared/toaster";
import { CashSessionsPanel } from "./cash-sessions-panel";
import { CashSessionDetailDialog } from "./cash-session-detail-dialog";
import { makeCut, makeCutSummary } from "./test-sales";

import { backend } from "../test/fake-backend";

function page(items: ReturnType<typeof makeCut>[], total = items.length) {
  return { items, total, page: 1, per_page: 50 };
}

function openCut(summary = makeCutSummary()) {
  backend.on("get_session_summary", () => summary);
  render(
    <>
      <CashSessionDetailDialog sessionId={summary.session.id} onClose={() => undefined} />
      <Toaster />
    </>,
  );
}

describe("the cash cuts", () => {
  it("lists the cuts with their signed differences", async () => {
    backend.on("list_cash_sessions", () =>
      page([
        makeCut(3, { difference: 20 }),
        makeCut(2, { difference: 0, cashier_name: "" }),
        makeCut(1, { difference: -12.5 }),
      ]),
    );
    render(<CashSessionsPanel />);
    await screen.findByText("3 cortes");
    expect(backend.argsOf("list_cash_sessions")).toEqual([{ page: 1, perPage: 50 }]);
    const diffs = [...document.querySelectorAll("[data-slot=difference]")];
    expect(diffs.map((d) => [d.textContent, d.className.match(/text-\w+-600/)?.[0]])).toEqual([
      ["+$20.00", "text-emerald-600"],
      ["$0.00", "text-blue-600"],
      ["-$12.50", "text-red-600"],
    ]);
    const second = document.querySelector("[data-session='2']") as HTMLElement;
    expect(within(second).getByText("—")).toBeInTheDocument();
  });

  it("one cut is 'corte', in the singular; none says so", async () => {
    backend.on("list_cash_sessions", () => page([makeCut(1)]));
    const view = render(<CashSessionsPanel />);
    expect(await screen.findByText("1 corte")).toBeInTheDocument();
    view.unmount();
    backend.on("list_cash_sessions", () => page([]));
    render(<CashSessionsPanel />);
    expect(await screen.findByText("No hay cortes de caja registrados")).toBeInTheDocument();
  });

  it("51 cuts: two pages", async () => {
    backend.on("list_cash_sessions", ({ page: p }) => ({
      ...page([makeCut(1)], 51),
      page: p as number,
    }));
    render(<CashSessionsPanel />);
    await userEvent.click(await screen.findByRole("button", { name: "Siguiente" }));
    await waitFor(() =>
      expect(backend.argsOf("list_cash_sessions").at(-1)).toEqual({ page: 2, perPage: 50 }),
    );
    expect(screen.getByTestId("pager-position")).toHaveTextContent("2 / 2");
    expect(screen.getByRole("button", { name: "Siguiente" })).toBeDisabled();
  });

  it("a failed read shows the failure, not 'no cuts'", async () => {
    backend.on("list_cash_sessions", () => {
      throw "database disk image is malformed";
    });
    render(
      <>
        <CashSessionsPanel />
        <Toaster />
      </>,
    );
    expect(await screen.findByTestId("load-error")).toHaveTextContent(
      "database disk image is malformed",
    );
    expect(
      await screen.findByText("Error al cargar cortes de caja", { selector: "[data-title]" }),
    ).toBeInTheDocument();
    expect(screen.queryByText("No hay cortes de caja registrados")).toBeNull();
  });

  it("a row opens its cut", async () => {
    backend.on("list_cash_sessions", () => page([makeCut(4)]));
    backend.on("get_session_summary", () => makeCutSummary());
    render(<CashSessionsPanel />);
    await userEvent.click(await screen.findByText("Rosa"));
    expect(await screen.findByText(/Corte de caja #4/)).toBeInTheDocument();
    expect(backend.argsOf("get_session_summary")).toEqual([{ sessionId: 4 }]);
  });
});

describe("one cut", () => {
  it("a shortfall of 12.50 in 45 minutes", async () => {
    openCut();
    expect(await screen.findByTestId("session-duration")).toHaveTextContent("45 min");
    expect(screen.getByText("Cerrado")).toBeInTheDocument();
    expect(screen.getByTestId("session-difference")).toHaveTextContent("Diferencia:-$12.50");
    expect(screen.getByTestId("session-difference")).toHaveClass("text-red-600");
    expect(screen.getByTestId("session-difference-note")).toHaveTextContent(
      "Hay menos efectivo del esperado en caja (faltante).",
    );
    expect(screen.queryByText("Entradas de efectivo:")).toBeNull();
    expect(screen.queryByText("Retiros de efectivo:")).toBeNull();
  });

  it("an even count: $0.00 and no note; movements and notes shown", async () => {
    openCut(
      makeCutSummary(
        { difference: 0, closed_at: "2026-12-17 17:05:00", notes: "Todo <b>bien</b>" },
        {
          total_entries: 30,
          total_withdrawals: 20,
          movements: [
            {
              id: 1,
              session_id: 4,
              movement_type: "entry",
              amount: 30,
              reason: "Cambio",
              created_at: "2026-12-17 09:10:00",
            },
            {
              id: 2,
              session_id: 4,
              movement_type: "withdrawal",
              amount: 20,
              reason: "",
              created_at: null,
            },
          ],
        },
      ),
    );
    expect(await screen.findByTestId("session-duration")).toHaveTextContent("9h 5min");
    expect(screen.getByTestId("session-difference")).toHaveTextContent("$0.00");
    expect(screen.getByTestId("session-difference")).toHaveClass("text-blue-600");
    expect(screen.queryByTestId("session-difference-note")).toBeNull();
    expect(
      screen.getByText("+$30.00", { selector: "[data-testid=session-amounts] *" }),
    ).toBeInTheDocument();
    expect(
      screen.getByText("-$20.00", { selector: "[data-testid=session-amounts] *" }),
    ).toBeInTheDocument();
    expect(screen.getByText("Todo <b>bien</b>")).toBeInTheDocument();
    expect(screen.getByText("Movimientos (2)")).toBeInTheDocument();
    // The rows are drawn once their box is measured.
    const entry = await waitFor(() => {
      const row = document.querySelector<HTMLElement>("[data-movement=entry]");
      expect(row).not.toBeNull();
      return row!;
    });
    expect(entry).toHaveTextContent("Entrada+$30.00Cambio09:10");
    const withdrawal = document.querySelector("[data-movement=withdrawal]") as HTMLElement;
    expect(withdrawal).toHaveTextContent("Retiro-$20.00——");
  });

  it("an open one: 'Abierto', 'En curso', and nothing counted yet", async () => {
    openCut(
      makeCutSummary({
        status: "open",
        closed_at: null,
        closing_amount: null,
        expected_amount: null,
        difference: null,
      }),
    );
    expect(await screen.findByTestId("session-duration")).toHaveTextContent("En curso");
    expect(screen.getByText("Abierto")).toBeInTheDocument();
    expect(screen.queryByText("Monto esperado:")).toBeNull();
    expect(screen.queryByTestId("session-difference")).toBeNull();
  });

  it("prints the cut again, or says why not", async () => {
    backend.on("print_cash_session_ticket", () => null);
    openCut();
    await userEvent.click(await screen.findByRole("button", { name: /Imprimir corte/ }));
    expect(await screen.findByText("Corte enviado a la impresora")).toBeInTheDocument();
    backend.on("print_cash_session_ticket", () => {
      throw "No hay una impresora elegida en Ajustes → Impresora.";
    });
    await userEvent.click(screen.getByRole("button", { name: /Imprimir corte/ }));
    expect(
      await screen.findByText(
        "No se pudo imprimir: No hay una impresora elegida en Ajustes → Impresora.",
      ),
    ).toBeInTheDocument();
    expect(backend.argsOf("print_cash_session_ticket")).toEqual([
      { sessionId: 4 },
      { sessionId: 4 },
    ]);
  });
});
