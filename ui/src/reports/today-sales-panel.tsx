// "Ventas del dia": the day's sales with four figures worked out from them.
import * as React from "react";
import { CreditCard, RefreshCw } from "lucide-react";
import { Button } from "../shared/kit/button";
import { formatMoney } from "../shared/format";
import { EmptyList, RowsLoading } from "../shared/list-parts";
import { cn } from "../shared/utils";
import { useRead } from "../shared/use-read";
import { FigureCard, FigureCardsLoading, LoadError } from "./report-parts";
import { TodaySalesTable } from "./sales-table";
import { ROWS_SCROLLER } from "../shared/virtual-rows";
import { SaleDetailDialog } from "./sale-detail-dialog";
import { todayFigures } from "./summary-math";
import { takeTodaySales } from "./today-read";

export function TodaySalesPanel() {
  const { data: sales, loading, error, reload: load } = useRead(() => takeTodaySales(), []);
  const [selected, setSelected] = React.useState<number | null>(null);

  const figures = todayFigures(sales ?? []);

  return (
    <div className="flex h-full flex-col" data-testid="today-sales">
      <div className="flex shrink-0 items-center justify-between gap-4 px-6 pt-4 pb-3">
        <h2 className="text-lg font-semibold">Ventas de hoy</h2>
        <Button variant="outline" size="sm" onClick={load} disabled={loading}>
          <RefreshCw className={cn(loading && "animate-spin")} /> Actualizar
        </Button>
      </div>
      <div {...ROWS_SCROLLER} className="min-h-0 flex-1 space-y-4 overflow-y-auto px-6 pb-6">
        {error !== null && sales !== null && !loading && (
          <LoadError
            title="No se pudieron actualizar las ventas de hoy; se muestran las de la lectura anterior."
            detail={error}
            onRetry={load}
          />
        )}
        {loading ? (
          <>
            <FigureCardsLoading />
            <RowsLoading rows={6} />
          </>
        ) : sales === null ? (
          <LoadError
            title="No se pudieron cargar las ventas de hoy."
            detail={error ?? ""}
            onRetry={load}
          />
        ) : (
          <>
            <div className="grid grid-cols-4 gap-3">
              <FigureCard
                label="Total vendido"
                value={formatMoney(figures.total)}
                testId="today-total"
              />
              <FigureCard label="Ventas" value={String(figures.count)} testId="today-count" />
              <FigureCard
                label="Ticket promedio"
                value={formatMoney(figures.average)}
                testId="today-average"
              />
              <FigureCard
                label="Cancelaciones"
                value={String(figures.cancelled)}
                valueClassName={cn(figures.cancelled > 0 && "text-red-600")}
                testId="today-cancelled"
              />
            </div>
            {sales.length === 0 ? (
              <EmptyList>
                <CreditCard className="size-10 opacity-50" />
                <p>No hay ventas hoy</p>
              </EmptyList>
            ) : (
              <TodaySalesTable sales={sales} onOpen={setSelected} layoutKey={error !== null} />
            )}
          </>
        )}
      </div>
      <SaleDetailDialog saleId={selected} onClose={() => setSelected(null)} onSaleUpdated={load} />
    </div>
  );
}
