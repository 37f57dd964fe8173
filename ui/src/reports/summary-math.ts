// The arithmetic of the reports that the interface does itself: the summary's
// periods, the payment-method bars, the hour bars and today's four figures.
// Kept apart from the panels so each rule is tested on its own, with the
// clock passed in.
import { localDay, monthEnd, monthStart } from "../shared/format";
import type { HourlySales, PaymentBreakdown, Sale } from "./reports-api";

export type PeriodKey = "today" | "week" | "month" | "lastmonth" | "custom";

export const SUMMARY_PERIODS: ReadonlyArray<{ key: PeriodKey; label: string }> = [
  { key: "today", label: "Hoy" },
  { key: "week", label: "Esta semana" },
  { key: "month", label: "Este mes" },
  { key: "lastmonth", label: "Mes anterior" },
  { key: "custom", label: "Personalizado" },
];

export type Period = { from: string; to: string };

// The dates a period button sets, from the local calendar of `now`. The
// custom period sets none: it keeps the dates already chosen.
export function periodRange(key: PeriodKey, now: Date): Period | null {
  const today = localDay(now);
  switch (key) {
    case "today":
      return { from: today, to: today };
    case "week": {
      // Weeks start on Monday: a Sunday belongs to the week begun six days before.
      const sinceMonday = (now.getDay() + 6) % 7;
      return { from: localDay(now, -sinceMonday), to: today };
    }
    case "month":
      return { from: monthStart(now), to: today };
    case "lastmonth":
      return { from: monthStart(now, -1), to: monthEnd(now, -1) };
    case "custom":
      return null;
  }
}

type MethodKey = keyof PaymentBreakdown;

export const PAYMENT_BAR_STYLES: Record<MethodKey, { label: string; bar: string }> = {
  cash: { label: "Efectivo", bar: "bg-emerald-500" },
  card: { label: "Tarjeta", bar: "bg-blue-500" },
  transfer: { label: "Transferencia", bar: "bg-purple-500" },
  terminal: { label: "Terminal", bar: "bg-cyan-500" },
  mixed: { label: "Mixto", bar: "bg-amber-500" },
  credit: { label: "Fiado", bar: "bg-rose-500" },
};

const OTHER_BAR = "bg-gray-400";

export type BreakdownRow = {
  key: string;
  label: string;
  bar: string;
  value: number;
  // The bar's width in percent: the method's share, never thinner than 2 %.
  width: number;
  // The share as shown: a whole percent.
  share: number;
};

// The methods that took money, largest first; equal amounts keep the order
// of the breakdown (cash, card, transfer, terminal, mixed, credit).
export function breakdownRows(breakdown: PaymentBreakdown, revenue: number): BreakdownRow[] {
  const rows = Object.entries(breakdown)
    .filter(([, value]) => typeof value === "number" && value > 0)
    .map(([key, value]): BreakdownRow => {
      const style = PAYMENT_BAR_STYLES[key as MethodKey];
      const share = revenue > 0 ? (value / revenue) * 100 : 0;
      return {
        key,
        label: style?.label ?? key,
        bar: style?.bar ?? OTHER_BAR,
        value,
        width: Math.min(100, Math.max(2, share)),
        share: Math.round(share),
      };
    });
  // Array.prototype.sort is stable, so ties stay in the breakdown's order.
  return rows.sort((a, b) => b.value - a.value);
}

export type HourRow = HourlySales & { label: string; width: number };

// Each hour against the day's busiest one, never thinner than 1 %.
export function hourRows(hours: HourlySales[]): HourRow[] {
  const top = Math.max(0, ...hours.map((h) => h.total));
  return hours.map((h) => ({
    ...h,
    label: `${String(h.hour).padStart(2, "0")}:00`,
    width: top > 0 ? Math.min(100, Math.max(1, (h.total / top) * 100)) : 1,
  }));
}

// "1 venta cancelada en este periodo", "3 ventas canceladas en este periodo".
export function cancelledLine(count: number): string {
  const s = count === 1 ? "" : "s";
  return `${count} venta${s} cancelada${s} en este periodo`;
}

export type TodayFigures = {
  total: number;
  count: number;
  average: number;
  cancelled: number;
};

// Today's cards, worked out from the day's list: only completed sales count
// toward the money; cancelled ones are counted apart.
export function todayFigures(sales: ReadonlyArray<Pick<Sale, "status" | "total">>): TodayFigures {
  let total = 0;
  let count = 0;
  let cancelled = 0;
  for (const sale of sales) {
    if (sale.status === "completed") {
      total += sale.total;
      count += 1;
    } else if (sale.status === "cancelled") {
      cancelled += 1;
    }
  }
  return { total, count, average: count > 0 ? total / count : 0, cancelled };
}
