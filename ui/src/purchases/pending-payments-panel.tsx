// "Pagos Pendientes": what is still owed, per supplier, largest first.
//
// A list that could not be read says so: showing "all suppliers are paid up"
// in its place would tell the owner nothing is owed when it may well be.
import * as React from "react";
import { AlertTriangle, CircleCheck } from "lucide-react";
import { Badge } from "../shared/kit/badge";
import { Button } from "../shared/kit/button";
import { Skeleton } from "../shared/kit/skeleton";
import { errorText } from "../shared/invoke";
import { formatMoney } from "../shared/format";
import { getPendingPayments, type PendingPayment } from "./purchases-api";
import { counted, shortDate } from "./purchase-labels";
import { SupplierPaymentDialog } from "./supplier-payment-dialog";

type Read =
  | { state: "loading" }
  | { state: "failed"; message: string }
  | { state: "ready"; rows: PendingPayment[] };

export function PendingPaymentsPanel({
  onShowOrders,
}: {
  // Shows a supplier's orders in the history.
  onShowOrders: (supplierId: number) => void;
}) {
  const [read, setRead] = React.useState<Read>({ state: "loading" });
  const [paying, setPaying] = React.useState<{ id: number; name: string } | null>(null);
  const live = React.useRef(true);

  const load = React.useCallback(async () => {
    try {
      const rows = await getPendingPayments();
      if (live.current) setRead({ state: "ready", rows });
    } catch (error) {
      console.error(error);
      if (live.current) setRead({ state: "failed", message: errorText(error) });
    }
  }, []);

  React.useEffect(() => {
    live.current = true;
    void load();
    return () => {
      live.current = false;
    };
  }, [load]);

  return (
    <div className="h-full overflow-y-auto p-4" data-testid="pending-payments">
      {read.state === "loading" ? (
        <div className="grid gap-3">
          {Array.from({ length: 4 }, (_, i) => (
            <Skeleton key={i} className="h-20" />
          ))}
        </div>
      ) : read.state === "failed" ? (
        <div
          className="flex flex-col items-center gap-2 py-16 text-center"
          data-testid="pending-error"
        >
          <AlertTriangle className="size-10 text-destructive" />
          <p className="font-medium">No se pudieron cargar los pagos pendientes</p>
          <p className="max-w-xl text-sm text-destructive [overflow-wrap:anywhere]" role="alert">
            {read.message}
          </p>
          <Button
            variant="outline"
            size="sm"
            onClick={() => {
              setRead({ state: "loading" });
              void load();
            }}
          >
            Reintentar
          </Button>
        </div>
      ) : read.rows.length === 0 ? (
        <div className="flex flex-col items-center gap-2 py-16 text-center">
          <CircleCheck className="size-12 text-emerald-600" />
          <p className="font-medium">Sin pagos pendientes</p>
          <p className="text-sm text-muted-foreground">Todos los proveedores estan al corriente</p>
        </div>
      ) : (
        <div className="flex flex-col gap-3">
          <div className="flex items-center justify-between gap-3 rounded-lg border bg-white p-4">
            <div>
              <div className="text-sm text-muted-foreground">Total pendiente de pago</div>
              <div
                className="text-3xl font-bold tabular-nums text-red-600"
                data-testid="pending-total"
              >
                {formatMoney(read.rows.reduce((sum, r) => sum + r.total_pending, 0))}
              </div>
            </div>
            <Badge variant="outline">{counted(read.rows.length, "proveedor", "proveedores")}</Badge>
          </div>
          {read.rows.map((r) => (
            <div
              key={`${r.supplier_id}-${r.supplier_name}`}
              className="flex items-center gap-4 rounded-lg border bg-white p-4"
              data-pending-supplier={r.supplier_id}
              data-pending-name={r.supplier_name}
            >
              <div className="min-w-0 flex-1">
                <div className="truncate font-medium" title={r.supplier_name}>
                  {r.supplier_name}
                </div>
                <div className="text-xs text-muted-foreground">
                  {counted(r.order_count, "orden", "ordenes")} · Desde: {shortDate(r.oldest_date)}
                </div>
              </div>
              <div
                className="shrink-0 text-lg font-bold tabular-nums text-red-600"
                data-slot="pending-amount"
              >
                {formatMoney(r.total_pending)}
              </div>
              <div className="flex shrink-0 gap-2">
                <Button variant="outline" size="sm" onClick={() => onShowOrders(r.supplier_id)}>
                  Ver ordenes
                </Button>
                <Button
                  size="sm"
                  onClick={() => setPaying({ id: r.supplier_id, name: r.supplier_name })}
                >
                  Registrar pago
                </Button>
              </div>
            </div>
          ))}
        </div>
      )}
      <SupplierPaymentDialog
        supplier={paying}
        onClose={() => setPaying(null)}
        onPaid={() => {
          setPaying(null);
          void load();
        }}
      />
    </div>
  );
}
