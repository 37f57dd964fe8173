import { beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ReportsScreen } from "./reports-screen";
import { makeCut, makeSale, salePage } from "./test-sales";

import { backend } from "../test/fake-backend";

vi.mock("../users/access", () => import("../test/fake-authorization"));

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

beforeEach(() => {
  backend
    .on("get_today_sales", () => [makeSale(1)])
    .on("list_sales", () => salePage([makeSale(1)]))
    .on("get_sales_summary", () => ({
      total_sales: 0,
      total_revenue: 0,
      total_cancelled: 0,
      total_discount: 0,
      average_ticket: 0,
      payment_breakdown: { cash: 0, card: 0, transfer: 0, terminal: 0, mixed: 0, credit: 0 },
    }))
    .on("get_top_products", () => [])
    .on("get_hourly_sales", () => [])
    .on("list_cash_sessions", () => ({ items: [makeCut(1)], total: 1, page: 1, per_page: 50 }));
});

const tab = (name: string) => screen.getByRole("button", { name });

describe("the reports view", () => {
  it("opens on today's sales, with the four tabs in order", async () => {
    render(<ReportsScreen />);
    expect(screen.getByRole("heading", { name: "Reportes" })).toBeInTheDocument();
    const tabs = screen.getByRole("navigation", { name: "Apartados de la sección" });
    expect([...tabs.querySelectorAll("button")].map((b) => b.textContent)).toEqual([
      "Ventas del dia",
      "Historial",
      "Resumen",
      "Cortes de caja",
    ]);
    expect(tab("Ventas del dia")).toHaveAttribute("aria-current", "page");
    expect(await screen.findByTestId("today-sales")).toBeInTheDocument();
    expect(backend.commands()).toEqual(["get_today_sales"]);
  });

  it("only the chosen tab's panel exists, and it reads afresh each time", async () => {
    render(<ReportsScreen />);
    await screen.findByTestId("today-total");
    for (const [name, panel] of [
      ["Historial", "sales-history"],
      ["Resumen", "sales-summary"],
      ["Cortes de caja", "cash-sessions"],
    ] as const) {
      await userEvent.click(tab(name));
      expect(await screen.findByTestId(panel)).toBeInTheDocument();
      expect(screen.queryByTestId("today-sales")).toBeNull();
    }
    await userEvent.click(tab("Ventas del dia"));
    await screen.findByTestId("today-total");
    expect(backend.argsOf("get_today_sales")).toHaveLength(2);
  });

  it("'Exportar' opens the export dialog", async () => {
    render(<ReportsScreen />);
    await userEvent.click(screen.getByRole("button", { name: /Exportar/ }));
    expect(await screen.findByRole("heading", { name: "Exportar reportes" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    await waitFor(() => expect(screen.queryByTestId("export-dialog")).toBeNull());
  });
});
