// What the export dialog offers: its period presets, the report groups and
// the two formats, and the few rules of the form that are worth testing on
// their own (the presets from the clock, ticking groups, the result's count).
import { localDay, monthEnd, monthStart } from "../shared/format";

export type ExportPeriod = { from: string; to: string };

export const EXPORT_PRESETS: ReadonlyArray<{
  label: string;
  range: (now: Date) => ExportPeriod;
}> = [
  {
    label: "Hoy",
    range: (now) => ({ from: localDay(now), to: localDay(now) }),
  },
  {
    label: "Últimos 7 días",
    range: (now) => ({ from: localDay(now, -6), to: localDay(now) }),
  },
  {
    label: "Este mes",
    range: (now) => ({ from: monthStart(now), to: localDay(now) }),
  },
  {
    label: "Mes pasado",
    range: (now) => ({ from: monthStart(now, -1), to: monthEnd(now, -1) }),
  },
  {
    label: "Últimos 3 meses",
    range: (now) => ({ from: localDay(now, -89), to: localDay(now) }),
  },
];

export const INITIAL_PRESET = "Este mes";

export function presetRange(label: string, now: Date): ExportPeriod {
  const preset = EXPORT_PRESETS.find((p) => p.label === label);
  if (!preset) throw new Error(`Periodo desconocido: ${label}`);
  return preset.range(now);
}

export const EXPORT_GROUPS: ReadonlyArray<{ key: string; label: string; detail: string }> = [
  { key: "ventas", label: "Ventas", detail: "Cada venta y cada producto vendido, con su utilidad" },
  { key: "caja", label: "Caja", detail: "Cortes de caja, entradas y retiros" },
  {
    key: "compras",
    label: "Compras",
    detail: "Compras a proveedores y lo que se compró en cada una",
  },
  {
    key: "clientes",
    label: "Clientes",
    detail: "Abonos del periodo y el saldo de hoy de cada cliente",
  },
  {
    key: "inventario",
    label: "Inventario",
    detail: "Existencias de hoy y movimientos del periodo",
  },
];

export type ExportFormat = "xlsx" | "csv";

export const EXPORT_FORMATS: ReadonlyArray<{ key: ExportFormat; label: string; detail: string }> = [
  {
    key: "xlsx",
    label: "Excel (.xlsx)",
    detail: "Un archivo con una hoja por tema, fechas y pesos con formato.",
  },
  {
    key: "csv",
    label: "CSV",
    detail: "Un archivo por tema, en una carpeta. Para otros programas.",
  },
];

// Unticking takes the key out; ticking puts it at the end, so the list
// keeps the order in which the groups were chosen.
export function toggleGroup(groups: readonly string[], key: string): string[] {
  return groups.includes(key) ? groups.filter((g) => g !== key) : [...groups, key];
}

// Dates compare as their yyyy-mm-dd texts.
export function periodProblem(period: ExportPeriod): "empty" | "reversed" | null {
  if (period.from === "" || period.to === "") return "empty";
  return period.from > period.to ? "reversed" : null;
}

const COUNT = new Intl.NumberFormat("es-MX");

export function formatCount(n: number): string {
  return COUNT.format(n);
}

// The name of what was written: the text after the last slash or backslash.
export function exportedName(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return path.slice(cut + 1);
}
