// One purchase order with its lines, and a new total paid for it.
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
import { Table, TableCell, TableHead, TableHeader, TableRow } from "../shared/kit/table";
import { ROWS_SCROLLER, VirtualTableBody } from "../shared/virtual-rows";
import { CountedSection } from "../shared/list-parts";
import { toastError } from "../shared/toast-error";
import { formatMoney } from "../shared/format";
import { readAmount } from "../shared/amount-text";
import { useRead } from "../shared/use-read";
import { getPurchaseOrder, updatePaymentStatus } from "./purchases-api";
import { StatusBadge, longDate, methodText, restText, supplierText } from "./purchase-labels";

// The amount field holds what is typed between 0 and the order's total: a
// figure outside is brought to the nearer end, an emptied field stays empty.
// A figure the field cannot read, or too large to be a number, stays as
// typed, to be refused.
export function heldAmountText(typed: string, total: number): string {
  const a = readAmount(typed);
  if (a.kind !== "number") return typed;
  if (a.value < 0) return "0";
  if (a.value > total) return String(total);
  return typed;
}

export function PurchaseOrderDialog({
  orderId,
  onClose,
  onPaid,
}: {
  orderId: number | null;
  onClose: () => void;
  onPaid: () => void;
}) {
  const [editing, setEditing] = React.useState(false);
  const [amount, setAmount] = React.useState("");
  const [saving, setSaving] = React.useState(false);
  // Each answer carries the order it is about: one about the order shown
  // before is not this order's, and a reopened order is read afresh (read
  // before painting, so the earlier answer never shows meanwhile).
  const { data, loading, refresh } = useRead(
    () => (orderId === null ? null : getPurchaseOrder(orderId).then((o) => ({ id: orderId, o }))),
    [orderId],
    { failText: "Error al cargar orden", layout: true },
  );
  const order = !loading && data?.id === orderId ? data.o : null;

  React.useEffect(() => {
    setEditing(false);
    setAmount("");
  }, [orderId]);

  // Every answer puts what the order has paid in the field.
  React.useEffect(() => {
    if (order) setAmount(String(order.amount_paid));
  }, [order]);

  const typed = readAmount(amount);
  const refused =
    typed.kind === "out-of-range"
      ? "El monto pagado está fuera de rango"
      : typed.kind === "unreadable"
        ? "El monto pagado no es un número válido"
        : null;

  async function save() {
    if (!order || refused) return;
    const value =
      typed.kind === "number" ? Math.min(Math.max(typed.value, 0), order.total_amount) : 0;
    setSaving(true);
    try {
      await updatePaymentStatus(order.id, value);
      toast.success("Pago actualizado");
      setEditing(false);
      onPaid();
      await refresh();
    } catch (error) {
      toastError(error);
    } finally {
      setSaving(false);
    }
  }

  const o = order;
  return (
    <Dialog open={orderId !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent
        className="flex max-h-[calc(100vh-2rem)] flex-col sm:max-w-2xl"
        data-testid="purchase-order-dialog"
      >
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            Orden #{orderId}
            {o && <StatusBadge status={o.payment_status} />}
          </DialogTitle>
          <DialogDescription className="sr-only">Detalle de la orden de compra</DialogDescription>
        </DialogHeader>
        {!o ? (
          <p className="text-sm text-muted-foreground">Cargando...</p>
        ) : (
          <div className="grid min-h-0 gap-4 overflow-y-auto">
            <div className="grid grid-cols-2 gap-x-4 gap-y-1 text-sm">
              <div className="flex min-w-0 gap-1">
                <span className="shrink-0 text-muted-foreground">Proveedor:</span>
                <span className="truncate" title={supplierText(o.supplier_name)}>
                  {supplierText(o.supplier_name)}
                </span>
              </div>
              <div>
                <span className="text-muted-foreground">Fecha:</span> {longDate(o.order_date)}
              </div>
              <div>
                <span className="text-muted-foreground">Metodo de pago:</span>{" "}
                {methodText(o.payment_method)}
              </div>
              <div>
                <span className="text-muted-foreground">Total:</span>{" "}
                <span className="font-bold tabular-nums">{formatMoney(o.total_amount)}</span>
              </div>
              {o.notes && (
                <div className="col-span-2 [overflow-wrap:anywhere]">
                  <span className="text-muted-foreground">Notas:</span> {o.notes}
                </div>
              )}
            </div>

            <CountedSection title="Articulos" count={o.items.length}>
              <div {...ROWS_SCROLLER} className="max-h-56 overflow-y-auto rounded-md border">
                <Table className="table-fixed">
                  <TableHeader>
                    <TableRow>
                      <TableHead>Producto</TableHead>
                      <TableHead className="w-20 text-right">Cant.</TableHead>
                      <TableHead className="w-24 text-right">Costo</TableHead>
                      <TableHead className="w-28 text-right">Total</TableHead>
                    </TableRow>
                  </TableHeader>
                  <VirtualTableBody
                    rows={o.items}
                    columns={4}
                    renderRow={(item, { index, ref }) => (
                      <TableRow key={item.id} ref={ref} data-index={index} data-item={item.id}>
                        <TableCell>
                          <div className="flex min-w-0 items-center gap-2">
                            <span className="truncate" title={item.product_name}>
                              {item.product_name}
                            </span>
                            {item.product_id === null && (
                              <Badge variant="secondary" className="text-[10px]">
                                GEN
                              </Badge>
                            )}
                          </div>
                        </TableCell>
                        <TableCell className="truncate text-right tabular-nums">
                          {item.quantity}
                        </TableCell>
                        <TableCell className="truncate text-right tabular-nums">
                          {formatMoney(item.cost_price)}
                        </TableCell>
                        <TableCell className="truncate text-right tabular-nums">
                          {formatMoney(item.line_total)}
                        </TableCell>
                      </TableRow>
                    )}
                  />
                </Table>
              </div>
            </CountedSection>

            <div className="grid gap-2 rounded-lg border p-3" data-testid="order-payment">
              <h3 className="text-sm font-medium">Pago</h3>
              {!editing ? (
                <div className="flex flex-wrap items-center justify-between gap-2 text-sm">
                  <div>
                    <div>
                      Pagado: {formatMoney(o.amount_paid)} / {formatMoney(o.total_amount)}
                    </div>
                    {o.payment_status !== "paid" && (
                      <div className="font-medium text-red-600" data-testid="order-rest">
                        Resta: {restText(o.total_amount - o.amount_paid)}
                      </div>
                    )}
                  </div>
                  {o.payment_status !== "paid" && (
                    <Button size="sm" variant="outline" onClick={() => setEditing(true)}>
                      Actualizar pago
                    </Button>
                  )}
                </div>
              ) : (
                <form
                  noValidate
                  className="grid gap-2"
                  onSubmit={(e) => {
                    e.preventDefault();
                    if (!saving) void save();
                  }}
                >
                  <div className="flex items-center justify-between">
                    <Label htmlFor="order-paid">Monto pagado</Label>
                    <Button
                      type="button"
                      variant="link"
                      size="xs"
                      onClick={() => setAmount(String(o.total_amount))}
                    >
                      Marcar como pagado
                    </Button>
                  </div>
                  {/* In the place of the button that opened it, which took
                      the focus away with it. */}
                  <NumberInput
                    id="order-paid"
                    autoFocus
                    step="0.01"
                    min="0"
                    max={o.total_amount}
                    value={amount}
                    aria-invalid={refused !== null || undefined}
                    onText={(t) => setAmount(heldAmountText(t, o.total_amount))}
                  />
                  {refused && (
                    <p className="text-xs text-destructive" role="alert">
                      {refused}
                    </p>
                  )}
                  <p className="text-xs text-muted-foreground">
                    El estado (pagado / parcial / pendiente) se calcula automaticamente segun el
                    monto.
                  </p>
                  <DialogFooter>
                    <Button
                      type="button"
                      variant="outline"
                      onClick={() => {
                        setEditing(false);
                        setAmount(String(o.amount_paid));
                      }}
                    >
                      Cancelar
                    </Button>
                    <Button type="submit" disabled={saving || refused !== null}>
                      {saving ? "Guardando..." : "Guardar"}
                    </Button>
                  </DialogFooter>
                </form>
              )}
            </div>
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}
