import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TodaySalesPanel } from "./today-sales-panel";
import { readTodaySalesAhead } from "./today-read";
import { makeItem, makeSale } from "./test-sales";

import { backend } from "../test/fake-backend";

vi.mock("../users/access", () => import("../test/fake-authorization"));

const figure = (id: string) => screen.getByTestId(id).textContent;

describe("today's sales", () => {
  it("a day without sales: four zeros and no list", async () => {
    backend.on("get_today_sales", () => []);
    render(<TodaySalesPanel />);
    expect(await screen.findByText("No hay ventas hoy")).toBeInTheDocument();
    expect(["today-total", "today-count", "today-average", "today-cancelled"].map(figure)).toEqual([
      "$0.00",
      "0",
      "$0.00",
      "0",
    ]);
  });

  it("one completed sale of 100 and one cancelled of 50", async () => {
    backend.on("get_today_sales", () => [
      makeSale(2, { total: 50, status: "cancelled", created_at: "2026-12-17 12:30:00" }),
      makeSale(1, {
        total: 100,
        payment_method: "transfer",
        items: [makeItem(1), makeItem(2), makeItem(3, { quantity: 4 })],
      }),
    ]);
    render(<TodaySalesPanel />);
    await screen.findByTestId("today-total");
    expect(["today-total", "today-count", "today-average", "today-cancelled"].map(figure)).toEqual([
      "$100.00",
      "1",
      "$100.00",
      "1",
    ]);
    expect(screen.getByTestId("today-cancelled")).toHaveClass("text-red-600");
    const cancelled = document.querySelector("[data-sale='2']") as HTMLElement;
    expect(within(cancelled).getByText("$50.00")).toHaveClass("line-through");
    expect(within(cancelled).getByText("12:30")).toBeInTheDocument();
    expect(within(cancelled).getByText("Cancelada")).toBeInTheDocument();
    const completed = document.querySelector("[data-sale='1']") as HTMLElement;
    // Lines, not the sum of quantities.
    expect(within(completed).getByText("3")).toBeInTheDocument();
    expect(within(completed).getByText("Transfer.")).toBeInTheDocument();
    expect(within(completed).getByText("$100.00")).not.toHaveClass("line-through");
  });

  it("a day of 5 000 sales draws the rows in view, counts them all, and draws more on scrolling", async () => {
    const day = Array.from({ length: 5000 }, (_, i) => makeSale(5000 - i));
    backend.on("get_today_sales", () => day);
    render(<TodaySalesPanel />);
    await screen.findByTestId("today-total");
    expect(figure("today-count")).toBe("5000");
    expect(figure("today-total")).toBe("$50000.00");
    const drawn = () => document.querySelectorAll("[data-sale]").length;
    expect(drawn()).toBeGreaterThan(10);
    expect(drawn()).toBeLessThan(100);
    expect(document.querySelector("[data-sale='5000']")).not.toBeNull();
    expect(document.querySelector("[data-sale='1']")).toBeNull();
    // Scrolled to the end: the last sale of the list is drawn, the first not.
    // (The table moves up as its box scrolls, as a browser lays it out.)
    const scroller = screen.getByTestId("today-sales").querySelector(".overflow-y-auto")!;
    const body = scroller.querySelector("tbody")!;
    vi.spyOn(body, "getBoundingClientRect").mockImplementation(
      () => new DOMRect(0, -scroller.scrollTop, 0, 0),
    );
    scroller.scrollTop = 5000 * 41;
    fireEvent.scroll(scroller);
    await waitFor(() => expect(document.querySelector("[data-sale='1']")).not.toBeNull());
    expect(document.querySelector("[data-sale='5000']")).toBeNull();
    expect(drawn()).toBeLessThan(100);
  });

  it("a failed first read shows the failure, not an empty day", async () => {
    backend.on("get_today_sales", () => {
      throw "unable to open database file";
    });
    render(<TodaySalesPanel />);
    expect(await screen.findByTestId("load-error")).toHaveTextContent(
      "unable to open database file",
    );
    expect(screen.queryByText("No hay ventas hoy")).toBeNull();
    expect(screen.queryByTestId("today-total")).toBeNull();
  });

  it("a failed refresh keeps the list and says it is the earlier one", async () => {
    let fail = false;
    backend.on("get_today_sales", () => {
      if (fail) throw "database is locked";
      return [makeSale(1)];
    });
    render(<TodaySalesPanel />);
    await screen.findByTestId("today-total");
    fail = true;
    await userEvent.click(screen.getByRole("button", { name: /Actualizar/ }));
    expect(await screen.findByTestId("load-error")).toHaveTextContent("database is locked");
    expect(document.querySelector("[data-sale='1']")).not.toBeNull();
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: /Reintentar/ }));
    await screen.findByTestId("today-total");
    expect(screen.queryByTestId("load-error")).toBeNull();
    expect(backend.argsOf("get_today_sales")).toHaveLength(3);
  });

  it("a cancellation from the sale's dialog reads the day again", async () => {
    let sale = makeSale(1);
    backend.on("get_today_sales", () => [sale]);
    backend.on("get_sale_detail", () => sale);
    backend.on("cancel_sale", () => {
      sale = { ...sale, status: "cancelled" };
      return null;
    });
    render(<TodaySalesPanel />);
    await userEvent.click(await screen.findByText("V-20261217-0001"));
    await userEvent.click(await screen.findByRole("button", { name: /Cancelar venta/ }));
    await userEvent.type(screen.getByLabelText("Razon de cancelacion *"), "Prueba");
    await userEvent.click(screen.getByRole("button", { name: "Confirmar cancelacion" }));
    await screen.findByTestId("sale-cancelled");
    expect(
      await screen.findByText("1", { selector: "[data-testid=today-cancelled]" }),
    ).toBeInTheDocument();
    expect(backend.argsOf("get_today_sales")).toHaveLength(2);
  });

  it("a read asked for ahead is shown by the panel that mounts next, and only by it", async () => {
    // Each read of the day answers one sale more than the one before.
    let reads = 0;
    backend.on("get_today_sales", () => {
      reads += 1;
      return Array.from({ length: reads }, (_, i) => makeSale(i + 1));
    });
    readTodaySalesAhead();
    const first = render(<TodaySalesPanel />);
    await screen.findByTestId("today-total");
    expect(figure("today-count")).toBe("1");
    expect(reads).toBe(1);
    // "Actualizar" reads anew, never the read ahead again.
    await userEvent.click(screen.getByRole("button", { name: /Actualizar/ }));
    await waitFor(() => expect(figure("today-count")).toBe("2"));
    first.unmount();
    // Nor does a panel mounted later.
    render(<TodaySalesPanel />);
    await waitFor(() => expect(figure("today-count")).toBe("3"));
    expect(reads).toBe(3);
  });

  it("a read ahead that no panel took for seconds is left for a new one", async () => {
    let reads = 0;
    backend.on("get_today_sales", () => {
      reads += 1;
      return Array.from({ length: reads }, (_, i) => makeSale(i + 1));
    });
    const now = vi.spyOn(performance, "now").mockReturnValue(1000);
    readTodaySalesAhead();
    now.mockReturnValue(1000 + 60_000);
    render(<TodaySalesPanel />);
    await waitFor(() => expect(figure("today-count")).toBe("2"));
    now.mockRestore();
  });
});
