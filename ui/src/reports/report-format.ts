// How the reports word what the back end answers: payment methods, a sale's
// name and status, the times of sales and cash cuts, a cut's difference and
// duration, and the counts with their plural.
//
// Times arrive as local "yyyy-mm-dd hh:mm:ss" texts. A text that does not
// read as one is shown as it came (or left out where a Part of the screen
// would only repeat it), never as "Invalid Date".
import {
  dateFormat,
  formatMoney,
  formatTime,
  parseLocalDateTime,
  roundMoney,
} from "../shared/format";
import type { Sale } from "./reports-api";

// The lists are narrow: "Transfer." there, the whole word in the sale's dialog.
const LIST_METHOD_LABELS: Record<string, string> = {
  cash: "Efectivo",
  card: "Tarjeta",
  transfer: "Transfer.",
  terminal: "Terminal",
  mixed: "Mixto",
  credit: "Fiado",
};

const DETAIL_METHOD_LABELS: Record<string, string> = {
  ...LIST_METHOD_LABELS,
  transfer: "Transferencia",
};

export function listMethodLabel(code: string): string {
  return LIST_METHOD_LABELS[code] ?? code;
}

export function detailMethodLabel(code: string): string {
  return DETAIL_METHOD_LABELS[code] ?? code;
}

export function isCompleted(sale: Pick<Sale, "status">): boolean {
  return sale.status === "completed";
}

// A sale without a folio is known by its id.
export function saleListName(sale: Pick<Sale, "id" | "folio">): string {
  return sale.folio ?? `#${sale.id}`;
}

export function saleDialogName(sale: Pick<Sale, "id" | "folio">): string {
  return sale.folio ?? `Venta #${sale.id}`;
}

function localDate(text: string | null): Date | null {
  if (text === null) return null;
  const date = parseLocalDateTime(text);
  return date && !Number.isNaN(date.getTime()) ? date : null;
}

function formatted(text: string | null, options: Intl.DateTimeFormatOptions): string | null {
  const date = localDate(text);
  // h23, not hour12: false, which some engines write as "24:05" after midnight.
  return date && dateFormat({ ...options, hourCycle: "h23" }).format(date);
}

const HOURS_MINUTES: Intl.DateTimeFormatOptions = { hour: "2-digit", minute: "2-digit" };

// "14:05" (the clock's own text), or the text itself when it is not a time.
export function timeOrRaw(text: string): string {
  const date = localDate(text);
  return date ? formatTime(date) : text;
}

// "14:05", or nothing: beside the date column the raw text would only repeat.
export function timeOrEmpty(text: string): string {
  const date = localDate(text);
  return date ? formatTime(date) : "";
}

// "17 dic 2026".
export function shortDateOrRaw(text: string): string {
  return formatted(text, { day: "2-digit", month: "short", year: "numeric" }) ?? text;
}

// "17 de diciembre de 2026, 14:05".
export function longDateTimeOrRaw(text: string): string {
  return (
    formatted(text, {
      day: "2-digit",
      month: "long",
      year: "numeric",
      ...HOURS_MINUTES,
    }) ?? text
  );
}

// "17 dic, 14:05": the cuts list leaves the year out.
export function shortDateTimeOrRaw(text: string): string {
  return formatted(text, { day: "2-digit", month: "short", ...HOURS_MINUTES }) ?? text;
}

// "1 venta", "3 ventas", "0 ventas".
export function plural(count: number, word: string): string {
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}

export type Tone = "positive" | "negative" | "even" | "none";

// A cash cut's difference: what was counted against what was expected.
// Judged on whole cents, as it is shown.
export function signedDifference(value: number | null): { text: string; tone: Tone } {
  if (value === null) return { text: "—", tone: "none" };
  const cents = roundMoney(value);
  if (cents > 0) return { text: `+${formatMoney(cents)}`, tone: "positive" };
  if (cents < 0) return { text: formatMoney(cents), tone: "negative" };
  return { text: "$0.00", tone: "even" };
}

export const TONE_CLASS: Record<Tone, string> = {
  positive: "text-emerald-600",
  negative: "text-red-600",
  even: "text-blue-600",
  none: "text-muted-foreground",
};

// How long a register stayed open: "45 min", "9h 5min"; "En curso" while
// it is open, "—" when the times make no sense.
export function sessionDuration(openedAt: string, closedAt: string | null): string {
  if (closedAt === null) return "En curso";
  const from = parseLocalDateTime(openedAt);
  const to = parseLocalDateTime(closedAt);
  if (!from || !to) return "—";
  const minutes = Math.floor((to.getTime() - from.getTime()) / 60_000);
  if (!Number.isFinite(minutes) || minutes < 0) return "—";
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return h === 0 ? `${m} min` : `${h}h ${m}min`;
}
