// Paying a supplier: choose one of its unpaid orders and pay it whole or in
// part. The back end keeps only each order's total paid, so a part payment
// is sent as the order's new total paid (what was paid plus the part).
import * as React from "react";
import { toast } from "sonner";
import { Badge } from "../shared/kit/badge";
import { Button } from "../shared/kit/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "../shared/kit/dialog";
import { Label } from "../shared/kit/input";
import { NumberInput } from "../shared/number-input";
import { toastError } from "../shared/toast-error";
import { formatMoney, roundMoney } from "../shared/format";
import { readAmount } from "../shared/amount-text";
import { cn } from "../shared/utils";
import {
  listPurchaseOrders,
  updatePaymentStatus,
  type PurchaseOrderListItem,
} from "./purchases-api";
import { dayAndMonth } from "./purchase-labels";

// The payment dialog looks at the supplier's newest orders only.
const ORDERS_LOOKED_AT = 100;

type Mode = "all" | "partial";

// Why a part payment cannot be sent, or null. A negative part would lower
// what was paid, and nothing at all is no payment.
export function partPaymentProblem(text: string): string | null {
  const a = readAmount(text);
  if (a.kind === "out-of-range") return "El monto a abonar está fuera de rango";
  if (a.kind === "unreadable") return "El monto a abonar no es un número válido";
  if (a.kind !== "number" || !(a.value > 0)) return "El monto a abonar debe ser mayor a 0";
  return null;
}

// The order's new total paid: its total, or what was paid plus the part,
// never above the total.
export function newTotalPaid(
  order: Pick<PurchaseOrderListItem, "total_amount" | "amount_paid">,
  mode: Mode,
  part: number,
): number {
  if (mode === "all") return order.total_amount;
  return Math.min(order.amount_paid + part, order.total_amount);
}

// Within half a cent of the total counts as paid, as the back end rules.
function reachesTotal(paid: number, total: number): boolean {
  return roundMoney(paid) >= total - 0.005;
}

export function SupplierPaymentDialog({
  supplier,
  onClose,
  onPaid,
}: {
  // The supplier whose orders to pay; null while closed (id 0 opens it too).
  supplier: { id: number; name: string } | null;
  onClose: () => void;
  onPaid: () => void;
}) {
  const [orders, setOrders] = React.useState<PurchaseOrderListItem[]>([]);
  const [loading, setLoading] = React.useState(false);
  const [chosenId, setChosenId] = React.useState<number | null>(null);
  const [mode, setMode] = React.useState<Mode>("all");
  const [partText, setPartText] = React.useState("");
  const [saving, setSaving] = React.useState(false);
  const supplierId = supplier?.id ?? null;

  React.useEffect(() => {
    setOrders([]);
    setChosenId(null);
    setMode("all");
    setPartText("");
    if (supplierId === null) return;
    let live = true;
    setLoading(true);
    listPurchaseOrders(1, ORDERS_LOOKED_AT, supplierId)
      .then(
        (page) => {
          if (!live) return;
          const unpaid = page.items.filter((o) => o.payment_status !== "paid");
          setOrders(unpaid);
          if (unpaid.length === 1) setChosenId(unpaid[0]!.id);
        },
        (error) => {
          console.error(error);
          if (live) toast.error("Error al cargar ordenes");
        },
      )
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [supplierId]);

  const chosen = orders.find((o) => o.id === chosenId) ?? null;
  const problem = mode === "partial" ? partPaymentProblem(partText) : null;
  const typedPart = readAmount(partText);

  async function save() {
    if (!chosen || problem || saving) return;
    const part = typedPart.kind === "number" ? typedPart.value : 0;
    const amount = newTotalPaid(chosen, mode, part);
    setSaving(true);
    try {
      await updatePaymentStatus(chosen.id, amount);
      toast.success(
        reachesTotal(amount, chosen.total_amount)
          ? "Orden pagada completamente"
          : "Pago parcial registrado",
      );
      onPaid();
    } catch (error) {
      toastError(error);
    } finally {
      setSaving(false);
    }
  }

  return (
    <Dialog open={supplier !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent
        className="flex max-h-[calc(100vh-2rem)] flex-col sm:max-w-lg"
        data-testid="supplier-payment-dialog"
      >
        <DialogHeader>
          <DialogTitle>Registrar pago</DialogTitle>
          <DialogDescription className="truncate" title={supplier?.name}>
            Ordenes pendientes de {supplier?.name}
          </DialogDescription>
        </DialogHeader>
        <form
          noValidate
          className="grid min-h-0 gap-4"
          onSubmit={(e) => {
            e.preventDefault();
            void save();
          }}
        >
          {loading ? (
            <p className="text-sm text-muted-foreground">Cargando...</p>
          ) : orders.length === 0 ? (
            <p className="text-sm text-muted-foreground">
              {supplierId === 0
                ? "No hay ordenes pendientes de un proveedor registrado; estas compras se pagan desde el Historial."
                : "No hay ordenes pendientes"}
            </p>
          ) : (
            <div className="grid min-h-0 gap-2">
              <Label>Seleccionar orden</Label>
              <div className="grid max-h-56 gap-1 overflow-y-auto pr-1" role="list">
                {orders.map((o) => {
                  const selected = o.id === chosenId;
                  return (
                    <button
                      key={o.id}
                      type="button"
                      data-order={o.id}
                      aria-pressed={selected}
                      onClick={() => setChosenId(o.id)}
                      className={cn(
                        "grid gap-0.5 rounded-md border px-3 py-2 text-left text-sm transition-colors hover:bg-accent",
                        selected && "border-primary ring-2 ring-primary/40",
                      )}
                    >
                      <span className="flex items-center justify-between gap-2">
                        <span className="font-medium">
                          #{o.id} — {dayAndMonth(o.order_date)}
                        </span>
                        {o.payment_status === "pending" ? (
                          <Badge variant="outline" className="bg-red-100 text-red-800">
                            Pendiente
                          </Badge>
                        ) : (
                          <Badge variant="outline" className="bg-amber-100 text-amber-800">
                            Parcial
                          </Badge>
                        )}
                      </span>
                      <span className="text-xs text-muted-foreground tabular-nums">
                        Total: {formatMoney(o.total_amount)} · Pagado: {formatMoney(o.amount_paid)}
                      </span>
                    </button>
                  );
                })}
              </div>
            </div>
          )}

          {chosen && (
            <div className="grid gap-3 rounded-lg bg-muted/60 p-3">
              <div className="flex items-baseline justify-between text-sm">
                <span>Pendiente:</span>
                <span
                  className="text-lg font-bold tabular-nums text-red-600"
                  data-testid="order-balance"
                >
                  {formatMoney(chosen.total_amount - chosen.amount_paid)}
                </span>
              </div>
              <div className="grid grid-cols-2 gap-2">
                <Button
                  type="button"
                  variant="outline"
                  aria-pressed={mode === "all"}
                  className={cn(
                    mode === "all" &&
                      "border-emerald-600 bg-emerald-600 text-white hover:bg-emerald-600/90 hover:text-white",
                  )}
                  onClick={() => setMode("all")}
                >
                  Pagar todo
                </Button>
                <Button
                  type="button"
                  variant="outline"
                  aria-pressed={mode === "partial"}
                  className={cn(
                    mode === "partial" &&
                      "border-amber-500 bg-amber-500 text-white hover:bg-amber-500/90 hover:text-white",
                  )}
                  onClick={() => setMode("partial")}
                >
                  Pago parcial
                </Button>
              </div>
              {mode === "partial" && (
                <div className="grid gap-2">
                  <Label htmlFor="part-amount">Monto a abonar</Label>
                  <NumberInput
                    id="part-amount"
                    step="0.01"
                    min="0"
                    max={roundMoney(chosen.total_amount - chosen.amount_paid)}
                    placeholder="0.00"
                    autoFocus
                    value={partText}
                    aria-invalid={(partText !== "" && problem !== null) || undefined}
                    onText={setPartText}
                  />
                  {partText !== "" && problem && (
                    <p className="text-xs text-destructive" role="alert">
                      {problem}
                    </p>
                  )}
                </div>
              )}
            </div>
          )}

          <DialogFooter>
            <Button type="button" variant="outline" onClick={onClose}>
              Cancelar
            </Button>
            <Button type="submit" disabled={saving || !chosen || problem !== null}>
              {saving ? "Guardando..." : "Registrar pago"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
