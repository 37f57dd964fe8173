// "Exportar reportes": a period, the report groups and a format in, files in
// the Downloads folder out, then what was written with a way to open it.
//
// The dialog stays mounted while the reports view is shown, so its choices
// last between openings; the result of the last export is forgotten at
// every opening. One export runs at a time. Closing the dialog does not stop
// a running one: its busy flag stays until the answer comes.
import * as React from "react";
import { toast } from "sonner";
import { CheckCircle2, FolderOpen, ExternalLink } from "lucide-react";
import { Button } from "../shared/kit/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "../shared/kit/dialog";
import { Input } from "../shared/kit/input";
import { errorText } from "../shared/invoke";
import { cn } from "../shared/utils";
import { exportReports, openExport, type ExportResult } from "./export-api";
import {
  EXPORT_FORMATS,
  EXPORT_GROUPS,
  EXPORT_PRESETS,
  INITIAL_PRESET,
  exportedName,
  formatCount,
  periodProblem,
  presetRange,
  toggleGroup,
  type ExportFormat,
  type ExportPeriod,
} from "./export-choices";

export function ExportDialog({
  open,
  onOpenChange,
  now = () => new Date(),
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  now?: () => Date;
}) {
  const [period, setPeriod] = React.useState<ExportPeriod>(() =>
    presetRange(INITIAL_PRESET, now()),
  );
  const [groups, setGroups] = React.useState<string[]>(() => EXPORT_GROUPS.map((g) => g.key));
  const [format, setFormat] = React.useState<ExportFormat>("xlsx");
  const [busy, setBusy] = React.useState(false);
  const [result, setResult] = React.useState<ExportResult | null>(null);
  const running = React.useRef(false);

  React.useEffect(() => {
    if (open) setResult(null);
  }, [open]);

  const problem = periodProblem(period);
  const canExport = problem === null && groups.length > 0 && !busy;

  async function runExport() {
    if (!canExport || running.current) return;
    running.current = true;
    setBusy(true);
    try {
      setResult(
        await exportReports({ date_from: period.from, date_to: period.to, groups, format }),
      );
    } catch (err) {
      toast.error(errorText(err));
    } finally {
      running.current = false;
      setBusy(false);
    }
  }

  async function openResult(reveal: boolean) {
    if (!result) return;
    try {
      await openExport(result.path, reveal);
    } catch (err) {
      toast.error(errorText(err));
    }
  }

  const today = now();

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="max-h-[calc(100vh-2rem)] overflow-y-auto sm:max-w-xl"
        data-testid="export-dialog"
      >
        <DialogHeader>
          <DialogTitle>Exportar reportes</DialogTitle>
          <DialogDescription>
            Para llevar tus números a Excel o a tu contador. Se guarda en tu carpeta de Descargas.
          </DialogDescription>
        </DialogHeader>
        {result ? (
          <>
            <ResultPanel result={result} />
            <DialogFooter>
              <Button variant="outline" onClick={() => setResult(null)}>
                Exportar otro
              </Button>
              <Button variant="outline" onClick={() => void openResult(true)}>
                <FolderOpen /> Mostrar en la carpeta
              </Button>
              <Button onClick={() => void openResult(false)}>
                <ExternalLink /> Abrir
              </Button>
            </DialogFooter>
          </>
        ) : (
          <form
            className="grid gap-5"
            onSubmit={(e) => {
              e.preventDefault();
              void runExport();
            }}
          >
            <section className="grid gap-2">
              <h3 className="text-sm font-semibold">Periodo</h3>
              <div className="flex flex-wrap gap-1.5">
                {EXPORT_PRESETS.map((preset) => {
                  const range = preset.range(today);
                  const chosen = range.from === period.from && range.to === period.to;
                  return (
                    <Button
                      key={preset.label}
                      type="button"
                      size="sm"
                      variant={chosen ? "default" : "outline"}
                      aria-pressed={chosen}
                      onClick={() => setPeriod(range)}
                    >
                      {preset.label}
                    </Button>
                  );
                })}
              </div>
              <div className="flex items-center gap-2">
                <Input
                  type="date"
                  aria-label="Desde"
                  className="w-[10rem]"
                  max={period.to || undefined}
                  value={period.from}
                  onChange={(e) => setPeriod((p) => ({ ...p, from: e.target.value }))}
                />
                <span className="text-sm text-muted-foreground">a</span>
                <Input
                  type="date"
                  aria-label="Hasta"
                  className="w-[10rem]"
                  min={period.from || undefined}
                  value={period.to}
                  onChange={(e) => setPeriod((p) => ({ ...p, to: e.target.value }))}
                />
              </div>
              {problem === "reversed" && (
                <p className="text-sm text-red-600" role="alert">
                  La fecha inicial va antes que la final.
                </p>
              )}
            </section>
            <section className="grid gap-2">
              <h3 className="text-sm font-semibold">Qué incluir</h3>
              <div className="grid gap-1">
                {EXPORT_GROUPS.map((group) => (
                  <label
                    key={group.key}
                    data-group={group.key}
                    className="flex cursor-pointer items-start gap-3 rounded-md px-2 py-1.5 hover:bg-accent"
                  >
                    <input
                      type="checkbox"
                      className="mt-0.5 size-4 shrink-0 accent-primary"
                      checked={groups.includes(group.key)}
                      onChange={() => setGroups((g) => toggleGroup(g, group.key))}
                    />
                    <span className="grid min-w-0 gap-0.5">
                      <span className="text-sm font-medium leading-none">{group.label}</span>
                      <span className="text-xs text-muted-foreground">{group.detail}</span>
                    </span>
                  </label>
                ))}
              </div>
            </section>
            <section className="grid gap-2">
              <h3 className="text-sm font-semibold">Formato</h3>
              <div role="radiogroup" aria-label="Formato" className="grid grid-cols-2 gap-2">
                {EXPORT_FORMATS.map((f) => (
                  <label
                    key={f.key}
                    data-format={f.key}
                    className={cn(
                      "grid cursor-pointer gap-1 rounded-lg border p-3 has-[:focus-visible]:ring-[3px] has-[:focus-visible]:ring-ring",
                      f.key === format ? "border-primary bg-primary/5 ring-1 ring-primary" : "",
                    )}
                  >
                    <input
                      type="radio"
                      name="export-format"
                      value={f.key}
                      className="sr-only"
                      checked={f.key === format}
                      onChange={() => setFormat(f.key)}
                    />
                    <span className="text-sm font-medium">{f.label}</span>
                    <span className="text-xs text-muted-foreground">{f.detail}</span>
                  </label>
                ))}
              </div>
            </section>
            <DialogFooter>
              <Button
                type="button"
                variant="outline"
                disabled={busy}
                onClick={() => onOpenChange(false)}
              >
                Cancelar
              </Button>
              <Button type="submit" disabled={!canExport}>
                {busy ? "Exportando…" : "Exportar"}
              </Button>
            </DialogFooter>
          </form>
        )}
      </DialogContent>
    </Dialog>
  );
}

function ResultPanel({ result }: { result: ExportResult }) {
  const total = result.sheets.reduce((sum, sheet) => sum + sheet.rows, 0);
  return (
    <div className="grid gap-3" data-testid="export-result">
      <div className="flex items-start gap-3 rounded-lg border border-emerald-200 bg-emerald-50 p-3 text-emerald-800">
        <CheckCircle2 className="mt-0.5 size-5 shrink-0" />
        <div className="min-w-0">
          <p className="font-medium" data-testid="export-total">
            Listo: {formatCount(total)} registros
          </p>
          <p className="text-sm [overflow-wrap:anywhere]" data-testid="export-name">
            Descargas › {exportedName(result.path)}
          </p>
        </div>
      </div>
      <ul className="divide-y rounded-lg border text-sm">
        {result.sheets.map((sheet, i) => (
          <li key={`${i}-${sheet.name}`} className="flex justify-between gap-4 px-3 py-2">
            <span className="min-w-0 truncate">{sheet.name}</span>
            <span className="tabular-nums">{formatCount(sheet.rows)}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}
