// The visit days of the supplier form. Every change is handed up at once as
// the schedule's JSON text (null for no fixed schedule).
//
// It shows the value it is given when it appears and whenever the value is
// replaced from outside (the dialog loading a supplier); the value it sent
// itself coming back must not reset what is being typed.
import * as React from "react";
import { Input, Label } from "../shared/kit/input";
import { NumberInput } from "../shared/number-input";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "../shared/kit/select";
import { cn } from "../shared/utils";
import {
  DAY_SHORT_NAMES,
  VISIT_MODE_LABELS,
  WEEK_ORDER,
  describeVisitSchedule,
  parseVisitSchedule,
  serializeVisitSchedule,
  todayForSchedule,
  weekdays,
  wholeNumberOr,
  type VisitMode,
  type VisitSchedule,
} from "./visit-schedule";

type EditorState = {
  mode: VisitMode;
  days: number[];
  biweeklyDay: number;
  biweeklyDate: string;
  monthlyText: string;
  intervalText: string;
  intervalDate: string;
};

const START: EditorState = {
  mode: "none",
  days: [],
  biweeklyDay: 1,
  biweeklyDate: "",
  monthlyText: "1",
  intervalText: "7",
  intervalDate: "",
};

function text(value: unknown, fallback: string): string {
  return typeof value === "string" ? value : fallback;
}

function count(value: unknown, fallback: number): string {
  return typeof value === "number" && Number.isInteger(value) && value > 0
    ? String(value)
    : String(fallback);
}

function stateOf(value: string | null): EditorState {
  const s = parseVisitSchedule(value);
  if (!s) return START;
  switch (s.type) {
    case "weekly":
      return { ...START, mode: "weekly", days: weekdays(s.days) };
    case "biweekly":
      return {
        ...START,
        mode: "biweekly",
        biweeklyDay:
          typeof s.day === "number" && Number.isInteger(s.day) && s.day >= 0 && s.day <= 6
            ? s.day
            : 1,
        biweeklyDate: text(s.start_date, ""),
      };
    case "monthly":
      return { ...START, mode: "monthly", monthlyText: count(s.day, 1) };
    case "interval":
      return {
        ...START,
        mode: "interval",
        intervalText: count(s.every_days, 7),
        intervalDate: text(s.start_date, ""),
      };
    default:
      return START;
  }
}

function scheduleOf(s: EditorState): VisitSchedule | null {
  switch (s.mode) {
    case "none":
      return null;
    case "weekly":
      return s.days.length === 0 ? null : { type: "weekly", days: s.days };
    case "biweekly":
      return { type: "biweekly", day: s.biweeklyDay, start_date: s.biweeklyDate };
    case "monthly":
      return { type: "monthly", day: wholeNumberOr(s.monthlyText, 1, 31) };
    case "interval":
      return {
        type: "interval",
        every_days: wholeNumberOr(s.intervalText, 7),
        start_date: s.intervalDate,
      };
  }
}

export function VisitScheduleEditor({
  value,
  onChange,
}: {
  value: string | null;
  onChange: (next: string | null) => void;
}) {
  const [state, setState] = React.useState<EditorState>(() => stateOf(value));
  const sent = React.useRef<string | null>(value);

  React.useEffect(() => {
    if (value === sent.current) return;
    sent.current = value;
    setState(stateOf(value));
  }, [value]);

  function update(next: EditorState) {
    setState(next);
    const out = serializeVisitSchedule(scheduleOf(next));
    sent.current = out;
    onChange(out);
  }

  function chooseMode(mode: VisitMode) {
    const today = todayForSchedule();
    update({
      ...state,
      mode,
      biweeklyDate: mode === "biweekly" && state.biweeklyDate === "" ? today : state.biweeklyDate,
      intervalDate: mode === "interval" && state.intervalDate === "" ? today : state.intervalDate,
    });
  }

  function toggleDay(day: number) {
    const days = state.days.includes(day)
      ? state.days.filter((d) => d !== day)
      : [...state.days, day].sort((a, b) => a - b);
    update({ ...state, days });
  }

  const modeLabel = VISIT_MODE_LABELS.find((m) => m.mode === state.mode)?.label ?? "";
  const description = state.mode !== "none" && value !== null ? describeVisitSchedule(value) : "";

  return (
    <div className="grid gap-2" data-testid="visit-schedule">
      <Label htmlFor="visit-mode">Días de visita</Label>
      <Select value={state.mode} onValueChange={(m) => chooseMode(m as VisitMode)}>
        <SelectTrigger id="visit-mode" className="w-full">
          <SelectValue>{modeLabel}</SelectValue>
        </SelectTrigger>
        <SelectContent>
          {VISIT_MODE_LABELS.map((m) => (
            <SelectItem key={m.mode} value={m.mode}>
              {m.label}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>

      {state.mode === "weekly" && (
        <div className="grid grid-cols-7 gap-1" role="group" aria-label="Días de la semana">
          {WEEK_ORDER.map((day) => {
            const chosen = state.days.includes(day);
            return (
              <button
                key={day}
                type="button"
                aria-pressed={chosen}
                data-day={day}
                onClick={() => toggleDay(day)}
                // Never wider than its seventh of the row, however narrow the
                // form's column gets: the name is cut instead of running
                // into the next day or past the field's edge.
                className={cn(
                  "h-8 min-w-0 truncate rounded-md border px-0.5 text-xs font-medium transition-colors",
                  chosen
                    ? "border-primary bg-primary text-primary-foreground"
                    : "bg-white hover:bg-accent",
                )}
              >
                {DAY_SHORT_NAMES[day]}
              </button>
            );
          })}
        </div>
      )}

      {state.mode === "biweekly" && (
        <div className="grid grid-cols-2 gap-2">
          <Select
            value={String(state.biweeklyDay)}
            onValueChange={(d) => update({ ...state, biweeklyDay: Number(d) })}
          >
            <SelectTrigger className="w-full" aria-label="Día de la semana">
              <SelectValue>{DAY_SHORT_NAMES[state.biweeklyDay]}</SelectValue>
            </SelectTrigger>
            <SelectContent>
              {WEEK_ORDER.map((day) => (
                <SelectItem key={day} value={String(day)}>
                  {DAY_SHORT_NAMES[day]}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
          <Input
            type="date"
            aria-label="Desde"
            value={state.biweeklyDate}
            onChange={(e) => update({ ...state, biweeklyDate: e.target.value })}
          />
        </div>
      )}

      {state.mode === "monthly" && (
        <div className="flex items-center gap-2 text-sm">
          <span>Dia</span>
          <NumberInput
            min={1}
            max={31}
            aria-label="Día del mes"
            className="w-20"
            value={state.monthlyText}
            onText={(monthlyText) => update({ ...state, monthlyText })}
          />
          <span>de cada mes</span>
        </div>
      )}

      {state.mode === "interval" && (
        <div className="flex items-center gap-2 text-sm">
          <span className="shrink-0">Cada</span>
          <NumberInput
            min={1}
            aria-label="Cada cuántos días"
            className="w-20 shrink-0"
            value={state.intervalText}
            onText={(intervalText) => update({ ...state, intervalText })}
          />
          <span className="shrink-0">días desde</span>
          <Input
            type="date"
            aria-label="Desde"
            className="min-w-0"
            value={state.intervalDate}
            onChange={(e) => update({ ...state, intervalDate: e.target.value })}
          />
        </div>
      )}

      {description && (
        <p className="text-xs text-muted-foreground" data-testid="visit-description">
          {description}
        </p>
      )}
    </div>
  );
}
