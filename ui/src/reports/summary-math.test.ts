import { describe, expect, it } from "vitest";
import {
  breakdownRows,
  cancelledLine,
  hourRows,
  periodRange,
  todayFigures,
  type PeriodKey,
} from "./summary-math";

const noMethods = { cash: 0, card: 0, transfer: 0, terminal: 0, mixed: 0, credit: 0 };

describe("the summary's periods", () => {
  // Local dates, months from 0: new Date(2026, 11, 20) is Sunday 20 December 2026.
  it.each([
    { key: "today", now: [2026, 11, 17], from: "2026-12-17", to: "2026-12-17" },
    { key: "week", now: [2026, 11, 20], from: "2026-12-14", to: "2026-12-20", why: "a Sunday" },
    { key: "week", now: [2026, 11, 14], from: "2026-12-14", to: "2026-12-14", why: "a Monday" },
    { key: "week", now: [2027, 0, 2], from: "2026-12-28", to: "2027-01-02", why: "across a year" },
    { key: "month", now: [2026, 11, 17], from: "2026-12-01", to: "2026-12-17" },
    { key: "lastmonth", now: [2024, 2, 10], from: "2024-02-01", to: "2024-02-29", why: "leap" },
    { key: "lastmonth", now: [2025, 2, 31], from: "2025-02-01", to: "2025-02-28" },
    { key: "lastmonth", now: [2027, 0, 15], from: "2026-12-01", to: "2026-12-31" },
  ])("$key on $now $why", ({ key, now, from, to }) => {
    const [y, m, d] = now as [number, number, number];
    expect(periodRange(key as PeriodKey, new Date(y, m, d, 23, 30))).toEqual({ from, to });
  });

  it("the custom period keeps the dates already chosen", () => {
    expect(periodRange("custom", new Date(2026, 11, 17))).toBeNull();
  });
});

describe("the payment breakdown", () => {
  it("a method of 1 % still shows a bar 2 % wide, labelled 1 %", () => {
    const rows = breakdownRows({ ...noMethods, cash: 99, card: 1 }, 100);
    expect(rows.map((r) => [r.key, r.label, r.width, r.share])).toEqual([
      ["cash", "Efectivo", 99, 99],
      ["card", "Tarjeta", 2, 1],
    ]);
  });

  it("lists only methods that took money, largest first, ties in the breakdown's order", () => {
    const rows = breakdownRows(
      { cash: 10, card: 0, transfer: 30, terminal: 10, mixed: 0, credit: 50 },
      100,
    );
    expect(rows.map((r) => r.key)).toEqual(["credit", "transfer", "cash", "terminal"]);
    expect(rows.map((r) => r.bar)).toEqual([
      "bg-rose-500",
      "bg-purple-500",
      "bg-emerald-500",
      "bg-cyan-500",
    ]);
  });

  it("a method it does not know shows its own name with a grey bar", () => {
    const rows = breakdownRows({ ...noMethods, vales: 5 } as never, 5);
    expect(rows).toEqual([
      { key: "vales", label: "vales", bar: "bg-gray-400", value: 5, width: 100, share: 100 },
    ]);
  });

  it("without revenue the shares are 0 and the bars at their least", () => {
    expect(breakdownRows({ ...noMethods, mixed: 3 }, 0)).toMatchObject([{ width: 2, share: 0 }]);
    expect(breakdownRows(noMethods, 0)).toEqual([]);
  });
});

describe("the hours", () => {
  it("are measured against the busiest hour, never thinner than 1 %", () => {
    const rows = hourRows([
      { hour: 9, sale_count: 2, total: 200 },
      { hour: 13, sale_count: 1, total: 1 },
      { hour: 18, sale_count: 3, total: 50 },
    ]);
    expect(rows.map((r) => [r.label, r.width])).toEqual([
      ["09:00", 100],
      ["13:00", 1],
      ["18:00", 25],
    ]);
  });
});

describe("the words of the counts", () => {
  it.each([
    [1, "1 venta cancelada en este periodo"],
    [2, "2 ventas canceladas en este periodo"],
  ])("%i cancelled", (n, text) => {
    expect(cancelledLine(n)).toBe(text);
  });
});

describe("today's figures", () => {
  it("a day without sales is all zeros", () => {
    expect(todayFigures([])).toEqual({ total: 0, count: 0, average: 0, cancelled: 0 });
  });

  it("a cancelled sale counts apart and not in the money", () => {
    expect(
      todayFigures([
        { status: "completed", total: 100 },
        { status: "cancelled", total: 50 },
      ]),
    ).toEqual({ total: 100, count: 1, average: 100, cancelled: 1 });
  });

  it("the average is the completed total over their count", () => {
    expect(
      todayFigures([
        { status: "completed", total: 10 },
        { status: "completed", total: 20 },
        { status: "completed", total: 25.5 },
      ]).average,
    ).toBe(18.5);
  });
});
