// How the interface writes money and dates. Money: "$", two decimals, a point
// and no thousands separator, rounded to cents like the back end rounds.

// Rounds to whole cents exactly as the back end does (std::round of the
// amount times 100): the same product in the same double, halves away from
// zero. Math.round on the magnitude gives that; on a negative it would not.
export function roundMoney(amount: number): number {
  if (!Number.isFinite(amount)) return amount;
  const result = (Math.sign(amount) * Math.round(Math.abs(amount) * 100)) / 100;
  return result === 0 ? 0 : result;
}

export function formatMoney(amount: number): string {
  const rounded = roundMoney(amount);
  const text = Math.abs(rounded).toFixed(2);
  return rounded < 0 ? `-$${text}` : `$${text}`;
}

// A discount is shown as a subtraction whatever its sign.
export function formatDiscount(amount: number): string {
  return `-$${Math.abs(roundMoney(amount)).toFixed(2)}`;
}

function twoDigits(n: number): string {
  return String(n).padStart(2, "0");
}

// The local calendar date (never the UTC one) as yyyy-mm-dd, for the date
// filters and report periods sent to commands.
export function toLocalDateString(date: Date): string {
  const y = String(date.getFullYear()).padStart(4, "0");
  return `${y}-${twoDigits(date.getMonth() + 1)}-${twoDigits(date.getDate())}`;
}

// The calendar arithmetic of the period choices, in those same texts. The
// day `days` after `now`'s local date (before it, when negative): the Date
// constructor carries over month and year ends.
export function localDay(now: Date, days = 0): string {
  return toLocalDateString(new Date(now.getFullYear(), now.getMonth(), now.getDate() + days));
}

// The first and the last day of the month `months` after `now`'s (0: its own).
export function monthStart(now: Date, months = 0): string {
  return toLocalDateString(new Date(now.getFullYear(), now.getMonth() + months, 1));
}

export function monthEnd(now: Date, months = 0): string {
  return toLocalDateString(new Date(now.getFullYear(), now.getMonth() + months + 1, 0));
}

const LOCALE = "es-MX";

// The back end writes times as local "yyyy-mm-dd hh:mm:ss" texts.
export function parseLocalDateTime(text: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?$/.exec(text.trim());
  if (!m) return null;
  const [, y, mo, d, h = "0", mi = "0", s = "0"] = m;
  return new Date(Number(y), Number(mo) - 1, Number(d), Number(h), Number(mi), Number(s));
}

// The date formatters, each made once, when first asked for: making one is
// costly (the first loads the locale's data), and a table formats on every
// row it draws.
const FORMATS = new Map<string, Intl.DateTimeFormat>();
export function dateFormat(options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = JSON.stringify(options);
  let format = FORMATS.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(LOCALE, options);
    FORMATS.set(key, format);
  }
  return format;
}
const DATE: Intl.DateTimeFormatOptions = { day: "2-digit", month: "short", year: "numeric" };

// The times and the header's date are written here, not by Intl: they are
// on the first screen, and the page's first date formatter (the locale's
// calendar data loaded) took some 15 ms of every start before it could be
// drawn. The texts are the ones the window's Intl gave for Mexico: a 24-hour
// clock with two-digit hours ("09:03", "00:03", never "24:03") and the short
// names, "Sept" for September.
const WEEKDAYS = ["Dom", "Lun", "Mar", "Mié", "Jue", "Vie", "Sáb"];
const MONTHS = [
  "Ene",
  "Feb",
  "Mar",
  "Abr",
  "May",
  "Jun",
  "Jul",
  "Ago",
  "Sept",
  "Oct",
  "Nov",
  "Dic",
];

// "14:03".
export function formatTime(date: Date): string {
  return `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
}

// "14:03:05".
export function formatTimeWithSeconds(date: Date): string {
  return `${formatTime(date)}:${twoDigits(date.getSeconds())}`;
}

export function formatDate(date: Date): string {
  return dateFormat(DATE).format(date);
}

export function formatDateTime(date: Date): string {
  return `${formatDate(date)} ${formatTime(date)}`;
}

// "Jue 17 Dic": short weekday, day and short month.
export function formatClockDate(date: Date): string {
  return `${WEEKDAYS[date.getDay()]} ${date.getDate()} ${MONTHS[date.getMonth()]}`;
}

// Quantities as plain numbers, to the six decimals every quantity is kept
// to (0.7551 kg reads 0.7551), none when whole: the noise of adding up
// binary fractions goes, so 0.1 kg and 0.2 kg read 0.3.
export function plainNumber(value: number): string {
  if (!Number.isFinite(value)) return String(value);
  const rounded = Number(value.toFixed(6));
  return String(rounded === 0 ? 0 : rounded);
}
