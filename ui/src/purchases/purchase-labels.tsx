// How purchases read on screen: payment methods, payment states and their
// colours, dates and counted words.
import { Badge } from "../shared/kit/badge";
import { dateFormat, parseLocalDateTime, roundMoney } from "../shared/format";
import { cn } from "../shared/utils";

export type PaymentMethodCode = "cash" | "card" | "transfer";
export type PaymentStatusCode = "paid" | "pending" | "partial";

export const PAYMENT_METHODS: ReadonlyArray<{ code: PaymentMethodCode; label: string }> = [
  { code: "cash", label: "Efectivo" },
  { code: "card", label: "Tarjeta" },
  { code: "transfer", label: "Transfer." },
];

// Each state's label, its badge and its filled toggle.
export const PAYMENT_STATUSES: ReadonlyArray<{
  code: PaymentStatusCode;
  label: string;
  badge: string;
  filled: string;
}> = [
  {
    code: "paid",
    label: "Pagado",
    badge: "border-transparent bg-emerald-100 text-emerald-800",
    filled: "border-emerald-600 bg-emerald-600 text-white hover:bg-emerald-600/90",
  },
  {
    code: "pending",
    label: "Pendiente",
    badge: "border-transparent bg-red-100 text-red-800",
    filled: "border-red-600 bg-red-600 text-white hover:bg-red-600/90",
  },
  {
    code: "partial",
    label: "Parcial",
    badge: "border-transparent bg-amber-100 text-amber-800",
    filled: "border-amber-500 bg-amber-500 text-white hover:bg-amber-500/90",
  },
];

export function StatusBadge({ status }: { status: string }) {
  const known = PAYMENT_STATUSES.find((s) => s.code === status);
  return (
    <Badge
      variant={known ? "outline" : "secondary"}
      data-status={status}
      className={cn(known?.badge)}
    >
      {known ? known.label : status}
    </Badge>
  );
}

// "3 articulos", "1 orden", "2 proveedores".
export function counted(n: number, word: string, plural: string): string {
  return `${n} ${n === 1 ? word : plural}`;
}

const LOCALE = "es-MX";

function dated(text: string, options: Intl.DateTimeFormatOptions): string {
  const d = parseLocalDateTime(text);
  return d ? dateFormat(options).format(d) : text;
}

// 05 mar 2025
export function shortDate(text: string): string {
  return dated(text, { day: "2-digit", month: "short", year: "numeric" });
}

// 05 de marzo de 2025
export function longDate(text: string): string {
  return dated(text, { day: "2-digit", month: "long", year: "numeric" });
}

// 05 mar
export function dayAndMonth(text: string): string {
  return dated(text, { day: "2-digit", month: "short" });
}

const METHOD_NAMES: Record<string, string> = {
  cash: "Efectivo",
  card: "Tarjeta",
  transfer: "Transferencia",
};

// How an order was paid: the method's Spanish name, any other stored text
// with its first letter in capitals, "—" without one.
export function methodText(code: string | null): string {
  if (!code) return "—";
  return METHOD_NAMES[code] ?? code.charAt(0).toLocaleUpperCase(LOCALE) + code.slice(1);
}

// An order's supplier as the history shows it.
export function supplierText(name: string | null): string {
  return name ? name : "Sin proveedor";
}

// What is left to pay, after "Resta: ": "$" and two decimals, with the minus
// sign after the "$" when more than the total was typed ($-5.00).
export function restText(rest: number): string {
  return Number.isFinite(rest) ? `$${roundMoney(rest).toFixed(2)}` : "—";
}
