// When a supplier comes to the shop. The schedule travels as compact JSON in
// the supplier's `visit_day`; the back end stores that text unread, so any
// text may come back, typed by hand or from an older program. What does not
// read as one of the four schedules counts as none.
//
// Weekdays are numbered as JavaScript's Date does: 0 is Sunday.

export type VisitSchedule =
  | { type: "weekly"; days: number[] }
  | { type: "biweekly"; day: number; start_date: string }
  | { type: "monthly"; day: number }
  | { type: "interval"; every_days: number; start_date: string };

export type VisitMode = "none" | VisitSchedule["type"];

export const DAY_NAMES = [
  "Domingo",
  "Lunes",
  "Martes",
  "Miércoles",
  "Jueves",
  "Viernes",
  "Sábado",
] as const;

export const DAY_SHORT_NAMES = ["Dom", "Lun", "Mar", "Mié", "Jue", "Vie", "Sáb"] as const;

// The week as the shop reads it: Monday first, Sunday last.
export const WEEK_ORDER = [1, 2, 3, 4, 5, 6, 0] as const;

export const VISIT_MODE_LABELS: ReadonlyArray<{ mode: VisitMode; label: string }> = [
  { mode: "none", label: "Sin horario fijo" },
  { mode: "weekly", label: "Días de la semana" },
  { mode: "biweekly", label: "Cada 2 semanas" },
  { mode: "monthly", label: "Dia del mes" },
  { mode: "interval", label: "Cada X días" },
];

// A parsed value with a type, whatever its other keys hold. The description
// and the editor read the keys they need defensively.
type Parsed = { type: string } & Record<string, unknown>;

export function parseVisitSchedule(text: string | null): Parsed | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const type = (value as Record<string, unknown>).type;
  if (typeof type !== "string" || type === "") return null;
  return value as Parsed;
}

function dayName(value: unknown): string {
  return typeof value === "number" && Number.isInteger(value) ? (DAY_NAMES[value] ?? "") : "";
}

function isCount(value: unknown): value is number {
  return typeof value === "number" && Number.isInteger(value);
}

export function weekdays(value: unknown): number[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((d): d is number => typeof d === "number" && Number.isInteger(d) && d >= 0 && d <= 6)
    .sort((a, b) => a - b);
}

export function describeVisitSchedule(text: string | null): string {
  const s = parseVisitSchedule(text);
  if (!s) return "";
  switch (s.type) {
    case "weekly": {
      const names = weekdays(s.days).map((d) => DAY_NAMES[d]!);
      if (names.length === 0) return "";
      if (names.length === 1) return `Cada ${names[0]}`;
      return `${names.slice(0, -1).join(", ")} y ${names[names.length - 1]}`;
    }
    case "biweekly": {
      const name = dayName(s.day);
      return name ? `Cada 2 semanas el ${name}` : "";
    }
    case "monthly":
      return isCount(s.day) ? `Día ${s.day} de cada mes` : "";
    case "interval":
      return isCount(s.every_days) ? `Cada ${s.every_days} días` : "";
    default:
      return "";
  }
}

// What a supplier row shows for its visits: a dash without a schedule, the
// description, or the stored text itself when it describes nothing.
export function visitDaysText(text: string | null): string {
  if (text === null) return "—";
  return describeVisitSchedule(text) || text;
}

export function serializeVisitSchedule(schedule: VisitSchedule | null): string | null {
  return schedule === null ? null : JSON.stringify(schedule);
}

// The editor's whole-number fields: a text that is empty or not above zero
// gives the field's default, a month day past 31 reads as 31.
export function wholeNumberOr(text: string, fallback: number, max?: number): number {
  const n = Number.parseInt(text, 10);
  if (!Number.isFinite(n) || n <= 0) return fallback;
  return max !== undefined ? Math.min(n, max) : n;
}

// Today's date as the editor proposes it for a start date: the UTC calendar
// day, year-month-day.
export function todayForSchedule(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}
