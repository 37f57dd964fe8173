import { beforeEach, describe, expect, it } from "vitest";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { SalesSummaryPanel } from "./sales-summary-panel";
import type { SalesSummary } from "./reports-api";

import { backend } from "../test/fake-backend";

// Thursday 17 December 2026, in the afternoon.
const NOW = () => new Date(2026, 11, 17, 15, 0);

function summary(extra: Partial<SalesSummary> = {}): SalesSummary {
  return {
    total_sales: 3,
    total_revenue: 200,
    total_cancelled: 0,
    total_discount: 0,
    average_ticket: 66.666,
    payment_breakdown: { cash: 150, card: 48, transfer: 0, terminal: 0, mixed: 0, credit: 2 },
    ...extra,
  };
}

beforeEach(() => {
  backend
    .on("get_sales_summary", () => summary())
    .on("get_top_products", () => [
      {
        product_name: "Refresco 600ml",
        total_quantity_sold: 0.1 + 0.2,
        total_revenue: 120,
        times_sold: 3,
      },
      {
        product_name: "<script>alert(1)</script>",
        total_quantity_sold: 2,
        total_revenue: 80,
        times_sold: 1,
      },
    ])
    .on("get_hourly_sales", () => [
      { hour: 9, sale_count: 2, total: 150 },
      { hour: 13, sale_count: 1, total: 50 },
    ]);
});

const figure = (id: string) => screen.getByTestId(id).textContent;

describe("the period summary", () => {
  it("starts on today: the figures, the methods, the best-sellers and the hours", async () => {
    render(<SalesSummaryPanel now={NOW} />);
    await screen.findByTestId("summary-sales");
    expect(backend.calls).toEqual([
      ["get_sales_summary", { dateFrom: "2026-12-17", dateTo: "2026-12-17" }],
      ["get_top_products", { dateFrom: "2026-12-17", dateTo: "2026-12-17", limit: 10 }],
      ["get_hourly_sales", { date: "2026-12-17" }],
    ]);
    expect(
      ["summary-sales", "summary-revenue", "summary-average", "summary-discount"].map(figure),
    ).toEqual(["3", "$200.00", "$66.67", "$0.00"]);
    expect(screen.getByTestId("summary-discount")).not.toHaveClass("text-amber-600");
    expect(screen.getByRole("button", { name: "Hoy" })).toHaveAttribute("aria-pressed", "true");

    const methods = screen.getByTestId("summary-methods");
    expect(
      [...methods.querySelectorAll("[data-method]")].map((row) => [
        row.getAttribute("data-method"),
        row.querySelector("[data-slot=share]")!.textContent,
        (row.querySelector("[data-slot=bar]") as HTMLElement).style.width,
      ]),
    ).toEqual([
      ["cash", "75%", "75%"],
      ["card", "24%", "24%"],
      ["credit", "1%", "2%"],
    ]);

    const top = screen.getByTestId("summary-top");
    expect(within(top).getByText("0.3")).toBeInTheDocument();
    expect(within(top).getByText("<script>alert(1)</script>")).toBeInTheDocument();
    expect(document.querySelector("[data-testid=sales-summary] script")).toBeNull();

    const hours = screen.getByTestId("summary-hours");
    expect(within(hours).getByText("09:00")).toBeInTheDocument();
    expect(within(hours).getByText("2 ventas")).toBeInTheDocument();
    expect(within(hours).getByText("1 venta")).toBeInTheDocument();
  });

  it("a week: from Monday, and no hours", async () => {
    render(<SalesSummaryPanel now={NOW} />);
    await screen.findByTestId("summary-sales");
    backend.calls.length = 0;
    await userEvent.click(screen.getByRole("button", { name: "Esta semana" }));
    await waitFor(() => expect(backend.commands()).toHaveLength(2));
    expect(backend.calls).toEqual([
      ["get_sales_summary", { dateFrom: "2026-12-14", dateTo: "2026-12-17" }],
      ["get_top_products", { dateFrom: "2026-12-14", dateTo: "2026-12-17", limit: 10 }],
    ]);
    await screen.findByTestId("summary-sales");
    expect(screen.queryByTestId("summary-hours")).toBeNull();
    expect(screen.queryByText("Ventas por hora")).toBeNull();
  });

  it("a period of cancelled sales only: the red line, in the singular", async () => {
    backend
      .on("get_sales_summary", () =>
        summary({
          total_sales: 0,
          total_revenue: 0,
          average_ticket: 0,
          total_cancelled: 1,
          payment_breakdown: { cash: 0, card: 0, transfer: 0, terminal: 0, mixed: 0, credit: 0 },
        }),
      )
      .on("get_top_products", () => [])
      .on("get_hourly_sales", () => []);
    render(<SalesSummaryPanel now={NOW} />);
    expect(await screen.findByTestId("summary-cancelled")).toHaveTextContent(
      "1 venta cancelada en este periodo",
    );
    expect(screen.queryByText("No hay ventas en este periodo")).toBeNull();
    expect(screen.queryByTestId("summary-methods")).toBeNull();
    expect(screen.queryByTestId("summary-top")).toBeNull();
  });

  it("a custom period whose start is after its end loads zeros and says there were no sales", async () => {
    backend
      .on("get_sales_summary", ({ dateFrom, dateTo }) =>
        (dateFrom as string) > (dateTo as string)
          ? summary({
              total_sales: 0,
              total_revenue: 0,
              average_ticket: 0,
              payment_breakdown: {
                cash: 0,
                card: 0,
                transfer: 0,
                terminal: 0,
                mixed: 0,
                credit: 0,
              },
            })
          : summary(),
      )
      .on("get_top_products", () => []);
    render(<SalesSummaryPanel now={NOW} />);
    await screen.findByTestId("summary-sales");
    await userEvent.click(screen.getByRole("button", { name: "Personalizado" }));
    fireEvent.change(screen.getByLabelText("Desde"), { target: { value: "2026-12-20" } });
    expect(await screen.findByText("No hay ventas en este periodo")).toBeInTheDocument();
    expect(backend.argsOf("get_sales_summary").at(-1)).toEqual({
      dateFrom: "2026-12-20",
      dateTo: "2026-12-17",
    });
  });

  it("a cleared custom date stops the reading until both hold a date", async () => {
    render(<SalesSummaryPanel now={NOW} />);
    await screen.findByTestId("summary-sales");
    await userEvent.click(screen.getByRole("button", { name: "Personalizado" }));
    const reads = backend.argsOf("get_sales_summary").length;
    fireEvent.change(screen.getByLabelText("Hasta"), { target: { value: "" } });
    await new Promise((r) => setTimeout(r, 20));
    expect(backend.argsOf("get_sales_summary")).toHaveLength(reads);
    expect(screen.queryByTestId("rows-loading")).toBeNull();
    fireEvent.change(screen.getByLabelText("Hasta"), { target: { value: "2026-12-31" } });
    await waitFor(() =>
      expect(backend.argsOf("get_sales_summary").at(-1)).toEqual({
        dateFrom: "2026-12-17",
        dateTo: "2026-12-31",
      }),
    );
  });

  it("a failed read shows the failure, not the figures of the period before", async () => {
    render(<SalesSummaryPanel now={NOW} />);
    await screen.findByTestId("summary-sales");
    backend.on("get_top_products", () => {
      throw "database is locked";
    });
    await userEvent.click(screen.getByRole("button", { name: "Este mes" }));
    expect(await screen.findByTestId("load-error")).toHaveTextContent("database is locked");
    expect(screen.queryByTestId("summary-sales")).toBeNull();
  });
});
