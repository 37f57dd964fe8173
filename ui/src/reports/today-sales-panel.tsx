// "Ventas del dia": the day's sales with four figures worked out from them.
import * as React from "react";
import { CreditCard, RefreshCw } from "lucide-react";
import { Button } from "../shared/kit/button";
import { errorText } from "../shared/invoke";
import { formatMoney } from "../shared/format";
import { EmptyList, RowsLoading } from "../shared/list-parts";
import { cn } from "../shared/utils";
import { getTodaySales, type Sale } from "./reports-api";
import { FigureCard, FigureCardsLoading, LoadError } from "./report-parts";
import { TodaySalesTable } from "./sales-table";
import { SaleDetailDialog } from "./sale-detail-dialog";
import { todayFigures } from "./summary-math";

export function TodaySalesPanel() {
  const [sales, setSales] = React.useState<Sale[] | null>(null);
  const [loading, setLoading] = React.useState(true);
  const [error, setError] = React.useState<string | null>(null);
  const [selected, setSelected] = React.useState<number | null>(null);
  // Only the latest read may change the screen; an earlier one answering
  // late would put back an older list.
  const latest = React.useRef(0);

  const load = React.useCallback(async () => {
    const ticket = ++latest.current;
    setLoading(true);
    try {
      const list = await getTodaySales();
      if (ticket !== latest.current) return;
      setSales(list);
      setError(null);
    } catch (err) {
      console.error(err);
      if (ticket === latest.current) setError(errorText(err));
    } finally {
      if (ticket === latest.current) setLoading(false);
    }
  }, []);

  React.useEffect(() => {
    void load();
    return () => {
      latest.current += 1;
    };
  }, [load]);

  const figures = todayFigures(sales ?? []);

  return (
    <div className="flex h-full flex-col" data-testid="today-sales">
      <div className="flex shrink-0 items-center justify-between gap-4 px-6 pt-4 pb-3">
        <h2 className="text-lg font-semibold">Ventas de hoy</h2>
        <Button variant="outline" size="sm" onClick={() => void load()} disabled={loading}>
          <RefreshCw className={cn(loading && "animate-spin")} /> Actualizar
        </Button>
      </div>
      <div className="min-h-0 flex-1 space-y-4 overflow-y-auto px-6 pb-6">
        {error !== null && sales !== null && !loading && (
          <LoadError
            title="No se pudieron actualizar las ventas de hoy; se muestran las de la lectura anterior."
            detail={error}
            onRetry={() => void load()}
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
            onRetry={() => void load()}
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
              <TodaySalesTable sales={sales} onOpen={setSelected} />
            )}
          </>
        )}
      </div>
      <SaleDetailDialog
        saleId={selected}
        onClose={() => setSelected(null)}
        onSaleUpdated={() => void load()}
      />
    </div>
  );
}
