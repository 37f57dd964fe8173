// "Resumen": a period's figures, what each payment method brought in, the
// ten best-sellers and, for a single day, the sales hour by hour.
//
// The three reads are taken together or not at all: figures of one period
// beside a best-seller list of another would read as one report.
import * as React from "react";
import { Button } from "../shared/kit/button";
import { Input } from "../shared/kit/input";
import { Separator } from "../shared/kit/separator";
import { Skeleton } from "../shared/kit/skeleton";
import { TableBody, TableCell, TableHead, TableHeader, TableRow } from "../shared/kit/table";
import { ListTable } from "../shared/list-parts";
import { useRead } from "../shared/use-read";
import { formatMoney, plainNumber } from "../shared/format";
import { cn } from "../shared/utils";
import {
  getHourlySales,
  getSalesSummary,
  getTopProducts,
  type HourlySales,
  type SalesSummary,
  type TopProduct,
} from "./reports-api";
import { FigureCard, FigureCardsLoading, LoadError } from "./report-parts";
import { plural } from "./report-format";
import {
  SUMMARY_PERIODS,
  breakdownRows,
  cancelledLine,
  hourRows,
  periodRange,
  type PeriodKey,
} from "./summary-math";

export const TOP_LIMIT = 10;

// The hours belong to a one-day period only: for longer ones the list is empty.
type Report = { summary: SalesSummary; top: TopProduct[]; hourly: HourlySales[] };

async function readReport(from: string, to: string): Promise<Report> {
  const [summary, top, hourly] = await Promise.all([
    getSalesSummary(from, to),
    getTopProducts(from, to, TOP_LIMIT),
    from === to ? getHourlySales(from) : Promise.resolve([] as HourlySales[]),
  ]);
  return { summary, top, hourly };
}

export function SalesSummaryPanel({ now = () => new Date() }: { now?: () => Date }) {
  const [period, setPeriod] = React.useState<PeriodKey>("today");
  const [range, setRange] = React.useState(() => periodRange("today", now())!);

  const { from, to } = range;
  const {
    data: report,
    loading,
    error,
    reload,
  } = useRead(
    // A cleared custom date stops the reading until both hold a date again.
    () => (from === "" || to === "" ? null : readReport(from, to)),
    [from, to],
  );

  function choose(key: PeriodKey) {
    setPeriod(key);
    const next = periodRange(key, now());
    if (next && (next.from !== from || next.to !== to)) setRange(next);
  }

  return (
    <div className="h-full overflow-y-auto" data-testid="sales-summary">
      <div className="space-y-4 px-6 pt-4 pb-6">
        <div className="flex flex-wrap items-center gap-2">
          {SUMMARY_PERIODS.map((p) => (
            <Button
              key={p.key}
              size="sm"
              variant={p.key === period ? "default" : "outline"}
              aria-pressed={p.key === period}
              data-period={p.key}
              onClick={() => choose(p.key)}
            >
              {p.label}
            </Button>
          ))}
          {period === "custom" && (
            <div className="flex items-center gap-2">
              <Input
                type="date"
                aria-label="Desde"
                className="h-8 w-[9.5rem]"
                value={range.from}
                onChange={(e) => setRange((r) => ({ ...r, from: e.target.value }))}
              />
              <span className="text-sm text-muted-foreground">a</span>
              <Input
                type="date"
                aria-label="Hasta"
                className="h-8 w-[9.5rem]"
                value={range.to}
                onChange={(e) => setRange((r) => ({ ...r, to: e.target.value }))}
              />
            </div>
          )}
        </div>
        {loading ? (
          <>
            <FigureCardsLoading />
            <Skeleton className="h-64 rounded-xl" />
          </>
        ) : error !== null ? (
          // Figures of the period chosen before would stand under this
          // period's button: the failure is shown instead.
          <LoadError
            title="No se pudo cargar el resumen de este periodo."
            detail={error}
            onRetry={reload}
          />
        ) : (
          report && <ReportBody report={report} />
        )}
      </div>
    </div>
  );
}

function ReportBody({ report }: { report: Report }) {
  const { summary, top, hourly } = report;
  const methods = breakdownRows(summary.payment_breakdown, summary.total_revenue);
  const hours = hourRows(hourly);
  const empty = summary.total_sales === 0 && summary.total_cancelled === 0;
  return (
    <>
      <div className="grid grid-cols-4 gap-3">
        <FigureCard
          label="Ventas completadas"
          value={String(summary.total_sales)}
          testId="summary-sales"
        />
        <FigureCard
          label="Ingresos totales"
          value={formatMoney(summary.total_revenue)}
          valueClassName="text-emerald-600"
          testId="summary-revenue"
        />
        <FigureCard
          label="Ticket promedio"
          value={formatMoney(summary.average_ticket)}
          testId="summary-average"
        />
        <FigureCard
          label="Descuentos"
          value={formatMoney(summary.total_discount)}
          valueClassName={cn(summary.total_discount > 0 && "text-amber-600")}
          testId="summary-discount"
        />
      </div>
      {summary.total_cancelled > 0 && (
        <p className="text-sm text-red-600" data-testid="summary-cancelled">
          {cancelledLine(summary.total_cancelled)}
        </p>
      )}
      {empty ? (
        <p className="py-10 text-center text-muted-foreground">No hay ventas en este periodo</p>
      ) : (
        <>
          {methods.length > 0 && (
            <section className="rounded-xl border bg-white p-4" data-testid="summary-methods">
              <h3 className="mb-3 text-sm font-semibold">Desglose por metodo de pago</h3>
              <div className="grid gap-2">
                {methods.map((m) => (
                  <div key={m.key} data-method={m.key} className="flex items-center gap-3 text-sm">
                    <span className="w-28 shrink-0 truncate">{m.label}</span>
                    <div className="h-3 min-w-0 flex-1 overflow-hidden rounded-full bg-muted">
                      <div
                        data-slot="bar"
                        className={cn("h-full rounded-full", m.bar)}
                        style={{ width: `${m.width}%` }}
                      />
                    </div>
                    <span className="w-28 shrink-0 text-right font-medium tabular-nums">
                      {formatMoney(m.value)}
                    </span>
                    <span
                      data-slot="share"
                      className="w-12 shrink-0 text-right text-muted-foreground tabular-nums"
                    >
                      {m.share}%
                    </span>
                  </div>
                ))}
              </div>
            </section>
          )}
          <Separator />
          {top.length > 0 && (
            <section className="grid gap-2" data-testid="summary-top">
              <h3 className="text-sm font-semibold">Top 10 productos mas vendidos</h3>
              <ListTable className="table-fixed">
                <colgroup>
                  <col className="w-10" />
                  <col />
                  <col className="w-24" />
                  <col className="w-32" />
                  <col className="w-20" />
                </colgroup>
                <TableHeader>
                  <TableRow>
                    <TableHead>#</TableHead>
                    <TableHead>Producto</TableHead>
                    <TableHead className="text-right">Cantidad</TableHead>
                    <TableHead className="text-right">Ingresos</TableHead>
                    <TableHead className="text-right">Ventas</TableHead>
                  </TableRow>
                </TableHeader>
                <TableBody>
                  {top.map((p, i) => (
                    <TableRow key={`${i}-${p.product_name}`} data-rank={i + 1}>
                      <TableCell className="text-muted-foreground tabular-nums">{i + 1}</TableCell>
                      <TableCell
                        className="truncate font-medium"
                        title={p.product_name}
                        data-slot="product-name"
                      >
                        {p.product_name}
                      </TableCell>
                      <TableCell className="text-right tabular-nums">
                        {plainNumber(p.total_quantity_sold)}
                      </TableCell>
                      <TableCell className="text-right tabular-nums">
                        {formatMoney(p.total_revenue)}
                      </TableCell>
                      <TableCell className="text-right tabular-nums">{p.times_sold}</TableCell>
                    </TableRow>
                  ))}
                </TableBody>
              </ListTable>
            </section>
          )}
          {hours.length > 0 && (
            <>
              <Separator />
              <section className="grid gap-2" data-testid="summary-hours">
                <h3 className="text-sm font-semibold">Ventas por hora</h3>
                <div className="grid gap-1.5 rounded-xl border bg-white p-4">
                  {hours.map((h) => (
                    <div
                      key={h.hour}
                      data-hour={h.hour}
                      className="flex items-center gap-3 text-sm"
                    >
                      <span className="w-12 shrink-0 tabular-nums">{h.label}</span>
                      <div className="h-3 min-w-0 flex-1 overflow-hidden rounded-full bg-muted">
                        <div
                          data-slot="bar"
                          className="h-full rounded-full bg-primary"
                          style={{ width: `${h.width}%` }}
                        />
                      </div>
                      <span className="w-20 shrink-0 text-right text-muted-foreground tabular-nums">
                        {plural(h.sale_count, "venta")}
                      </span>
                      <span className="w-28 shrink-0 text-right font-medium tabular-nums">
                        {formatMoney(h.total)}
                      </span>
                    </div>
                  ))}
                </div>
              </section>
            </>
          )}
        </>
      )}
    </>
  );
}
