import { beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { toLocalDateString } from "../shared/format";
import { SalesHistoryPanel } from "./sales-history-panel";
import { makeSale, salePage } from "./test-sales";

import { backend } from "../test/fake-backend";

vi.mock("../users/access", () => import("../test/fake-authorization"));

function sales(n: number) {
  return Array.from({ length: n }, (_, i) => makeSale(i + 1));
}

let total = 0;
beforeEach(() => {
  total = 3;
  backend.on("list_sales", ({ page }) =>
    salePage(sales(Math.min(50, total)), total, page as number),
  );
});

const lastCall = () => backend.argsOf("list_sales").at(-1)!;

describe("the sale history", () => {
  it("reads the last 30 days, every status, no search", async () => {
    render(<SalesHistoryPanel />);
    await screen.findByText("3 ventas");
    const today = new Date();
    const from = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 30);
    expect(backend.argsOf("list_sales")).toEqual([
      {
        page: 1,
        perPage: 50,
        dateFrom: toLocalDateString(from),
        dateTo: toLocalDateString(today),
        statusFilter: null,
        search: null,
      },
    ]);
  });

  it.each([
    { n: 1, count: "1 venta", pager: false },
    { n: 50, count: "50 ventas", pager: false },
    { n: 51, count: "51 ventas", pager: true },
  ])("$n matching sales: pager $pager", async ({ n, count, pager }) => {
    total = n;
    render(<SalesHistoryPanel />);
    await waitFor(() => expect(screen.getByTestId("history-count")).toHaveTextContent(count));
    expect(screen.queryByTestId("pager") !== null).toBe(pager);
    if (pager) {
      expect(screen.getByTestId("pager-position")).toHaveTextContent("1 / 2");
      expect(screen.getByRole("button", { name: "Anterior" })).toBeDisabled();
      expect(screen.getByRole("button", { name: "Siguiente" })).toBeEnabled();
    }
  });

  it("typing a search on page 3 goes back to page 1, with the trimmed text", async () => {
    total = 160;
    render(<SalesHistoryPanel />);
    await screen.findByTestId("pager");
    await userEvent.click(screen.getByRole("button", { name: "Siguiente" }));
    await waitFor(() => expect(lastCall().page).toBe(2));
    await userEvent.click(screen.getByRole("button", { name: "Siguiente" }));
    await waitFor(() => expect(lastCall().page).toBe(3));
    expect(screen.getByTestId("pager-position")).toHaveTextContent("3 / 4");
    fireEvent.change(screen.getByPlaceholderText("Buscar folio o cliente..."), {
      target: { value: " 0007 " },
    });
    await waitFor(() => expect(lastCall()).toMatchObject({ page: 1, search: "0007" }));
  });

  it("an emptied date is sent as null", async () => {
    render(<SalesHistoryPanel />);
    await screen.findByText("3 ventas");
    fireEvent.change(screen.getByLabelText("Hasta:"), { target: { value: "" } });
    await waitFor(() => expect(lastCall()).toMatchObject({ page: 1, dateTo: null }));
  });

  it("shows the buyer's text, not the account's name", async () => {
    backend.on("list_sales", () =>
      salePage([
        makeSale(1, { customer_id: 3, customer_name: "Doña Carmen", customer_info: null }),
        makeSale(2, { customer_info: "<b>Factura</b> RFC XAXX010101000" }),
      ]),
    );
    render(<SalesHistoryPanel />);
    await screen.findByText("2 ventas");
    const cells = screen.getAllByText(/./, { selector: "[data-slot=sale-customer]" });
    expect(cells.map((c) => c.textContent)).toEqual(["—", "<b>Factura</b> RFC XAXX010101000"]);
    expect(screen.queryByText("Doña Carmen")).toBeNull();
  });

  it("nothing found says so", async () => {
    total = 0;
    render(<SalesHistoryPanel />);
    expect(await screen.findByText("No se encontraron ventas")).toBeInTheDocument();
  });

  it("a failed read shows its failure, not 'No se encontraron ventas'", async () => {
    backend.on("list_sales", () => {
      throw "no such table: sale";
    });
    render(<SalesHistoryPanel />);
    const error = await screen.findByTestId("load-error");
    expect(within(error).getByText("Error al cargar ventas")).toBeInTheDocument();
    expect(error).toHaveTextContent("no such table: sale");
    expect(screen.queryByText("No se encontraron ventas")).toBeNull();
    expect(screen.getByTestId("history-count")).toBeEmptyDOMElement();
  });
});
