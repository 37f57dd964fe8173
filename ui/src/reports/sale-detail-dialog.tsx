// One sale: its lines and totals, printed again, or cancelled with a reason
// once somebody allowed to cancel has said so. The dialog stays open after a
// cancellation and shows the sale as it now is.
//
// The rule that is easy to break: every answer is for the sale it was asked
// about. The dialog may have moved to another sale (or closed) by the time
// an answer comes, and a late one must not show or change that other sale.
import * as React from "react";
import { toast } from "sonner";
import { Printer, XCircle } from "lucide-react";
import { Badge } from "../shared/kit/badge";
import { Button } from "../shared/kit/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "../shared/kit/dialog";
import { Label, Textarea } from "../shared/kit/input";
import { Separator } from "../shared/kit/separator";
import { CountedSection } from "../shared/list-parts";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../shared/kit/table";
import { toastError } from "../shared/toast-error";
import { formatDiscount, formatMoney, plainNumber } from "../shared/format";
import { useSettings } from "../shared/settings/settings-store";
import { requestAuthorization, useCurrentUser } from "../users/public";
import { cancelSale, getSaleDetail, printSaleTicket, type Sale } from "./reports-api";
import { SaleStatusBadge } from "./report-parts";
import { DetailBody, useDetail, usePrintAgain } from "./detail-loading";
import { detailMethodLabel, isCompleted, longDateTimeOrRaw, saleDialogName } from "./report-format";

const REASON_MISSING = "Escribe la razon de cancelacion";

export function SaleDetailDialog({
  saleId,
  onClose,
  onSaleUpdated,
}: {
  saleId: number | null;
  onClose: () => void;
  onSaleUpdated?: () => void;
}) {
  const settings = useSettings();
  const signedIn = useCurrentUser();
  const detail = useDetail(saleId, getSaleDetail, "Error al cargar venta");
  const { shown, refresh } = detail;
  const [cancelOpen, setCancelOpen] = React.useState(false);
  const [reason, setReason] = React.useState("");
  const [cancelling, setCancelling] = React.useState(false);
  const { printing, print } = usePrintAgain("Ticket reimpreso");
  const cancelRunning = React.useRef(false);

  React.useEffect(() => {
    setCancelOpen(false);
    setReason("");
  }, [saleId]);

  async function confirmCancel(sale: Sale) {
    const trimmed = reason.trim();
    if (trimmed === "") {
      toast.error(REASON_MISSING);
      return;
    }
    // One cancellation at a time: a second press would only be refused as
    // "already cancelled" after the first went through.
    if (cancelRunning.current) return;
    cancelRunning.current = true;
    setCancelling(true);
    try {
      const authoriser = await requestAuthorization("can_cancel_sale");
      await cancelSale(sale.id, trimmed, authoriser?.name ?? signedIn?.name ?? null);
      toast.success("Venta cancelada");
      onSaleUpdated?.();
      if (shown.current === sale.id) {
        setCancelOpen(false);
        setReason("");
        await refresh();
      }
    } catch (err) {
      toastError(err);
    } finally {
      cancelRunning.current = false;
      setCancelling(false);
    }
  }

  const sale = detail.value;

  return (
    <Dialog open={saleId !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent
        className="max-h-[calc(100vh-2rem)] overflow-y-auto sm:max-w-2xl"
        data-testid="sale-detail"
        data-sale={sale?.id}
      >
        <DialogHeader>
          <DialogTitle className={sale ? "flex min-w-0 items-center gap-2 pr-6" : "sr-only"}>
            {sale ? (
              <>
                <span className="truncate tabular-nums" data-testid="sale-detail-name">
                  {saleDialogName(sale)}
                </span>
                <SaleStatusBadge status={sale.status} />
              </>
            ) : (
              "Venta"
            )}
          </DialogTitle>
          <DialogDescription className="sr-only">Detalle de la venta</DialogDescription>
        </DialogHeader>
        <DetailBody
          detail={detail}
          failTitle="Error al cargar venta"
          missingText="La venta no existe"
        >
          {(sale) => (
            <SaleBody
              sale={sale}
              cancelOpen={cancelOpen}
              reason={reason}
              cancelling={cancelling}
              printing={printing}
              onReason={setReason}
              onOpenCancel={() => setCancelOpen(true)}
              onCloseCancel={() => setCancelOpen(false)}
              onConfirmCancel={() => void confirmCancel(sale)}
              onReprint={() => void print(() => printSaleTicket(sale.id, settings.printer_copies))}
            />
          )}
        </DetailBody>
      </DialogContent>
    </Dialog>
  );
}

function InfoLine({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="min-w-0 [overflow-wrap:anywhere]">
      <span className="text-muted-foreground">{label}</span> {children}
    </div>
  );
}

function TotalLine({
  label,
  value,
  className,
}: {
  label: string;
  value: string;
  className?: string;
}) {
  return (
    <div className={className ? `flex justify-between ${className}` : "flex justify-between"}>
      <span>{label}</span>
      <span className="tabular-nums">{value}</span>
    </div>
  );
}

function SaleBody({
  sale,
  cancelOpen,
  reason,
  cancelling,
  printing,
  onReason,
  onOpenCancel,
  onCloseCancel,
  onConfirmCancel,
  onReprint,
}: {
  sale: Sale;
  cancelOpen: boolean;
  reason: string;
  cancelling: boolean;
  printing: boolean;
  onReason: (text: string) => void;
  onOpenCancel: () => void;
  onCloseCancel: () => void;
  onConfirmCancel: () => void;
  onReprint: () => void;
}) {
  const buyer = sale.customer_name ?? sale.customer_info;
  return (
    <>
      <div className="grid grid-cols-2 gap-x-6 gap-y-1 text-sm">
        <InfoLine label="Cajero:">{sale.cashier_name || "—"}</InfoLine>
        <InfoLine label="Fecha:">{longDateTimeOrRaw(sale.created_at)}</InfoLine>
        <InfoLine label="Metodo de pago:">{detailMethodLabel(sale.payment_method)}</InfoLine>
        {buyer && (
          <InfoLine label="Cliente:">
            <span data-testid="sale-detail-customer">{buyer}</span>
          </InfoLine>
        )}
      </div>
      <CountedSection title="Articulos" count={sale.items.length}>
        <div className="rounded-md border">
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Producto</TableHead>
                <TableHead className="text-right">Cant.</TableHead>
                <TableHead className="text-right">Precio</TableHead>
                <TableHead className="text-right">Desc.</TableHead>
                <TableHead className="text-right">Total</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {sale.items.map((item) => (
                <TableRow key={item.id} data-item={item.id}>
                  <TableCell className="whitespace-normal [overflow-wrap:anywhere]">
                    <span data-slot="item-name">{item.item_name}</span>
                    {item.is_generic && (
                      <Badge variant="outline" className="ml-2 px-1 py-0 text-[10px]">
                        GEN
                      </Badge>
                    )}
                  </TableCell>
                  <TableCell className="text-right tabular-nums">
                    {plainNumber(item.quantity)}
                  </TableCell>
                  <TableCell className="text-right tabular-nums">
                    {formatMoney(item.unit_price)}
                  </TableCell>
                  <TableCell className="text-right tabular-nums">
                    {item.discount > 0 ? formatDiscount(item.discount) : "—"}
                  </TableCell>
                  <TableCell className="text-right tabular-nums">
                    {formatMoney(item.line_total)}
                  </TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        </div>
      </CountedSection>
      <div className="ml-auto grid w-64 gap-1 text-sm" data-testid="sale-detail-totals">
        <TotalLine label="Subtotal:" value={formatMoney(sale.subtotal)} />
        {sale.discount_total > 0 && (
          <TotalLine label="Descuentos:" value={formatDiscount(sale.discount_total)} />
        )}
        <TotalLine label="Total:" value={formatMoney(sale.total)} className="font-bold" />
        {sale.amount_received !== null && sale.amount_received !== 0 && (
          <TotalLine label="Recibido:" value={formatMoney(sale.amount_received)} />
        )}
        {sale.change_given !== null && sale.change_given > 0 && (
          <TotalLine
            label="Cambio:"
            value={formatMoney(sale.change_given)}
            className="text-emerald-600"
          />
        )}
      </div>
      {!isCompleted(sale) && (
        <div
          className="rounded-lg border border-red-200 bg-red-50 p-3 text-sm text-red-800"
          data-testid="sale-cancelled"
        >
          <p className="font-medium">Venta cancelada</p>
          <p className="[overflow-wrap:anywhere]">
            El inventario fue revertido automaticamente.
            {sale.cancelled_by && ` Autorizó ${sale.cancelled_by}.`}
          </p>
        </div>
      )}
      <Separator />
      {cancelOpen ? (
        <CancelForm
          reason={reason}
          cancelling={cancelling}
          onReason={onReason}
          onBack={onCloseCancel}
          onConfirm={onConfirmCancel}
        />
      ) : (
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={onReprint} disabled={printing}>
            <Printer /> {printing ? "Imprimiendo..." : "Reimprimir"}
          </Button>
          {isCompleted(sale) && (
            <Button variant="destructive" onClick={onOpenCancel}>
              <XCircle /> Cancelar venta
            </Button>
          )}
        </div>
      )}
    </>
  );
}

function CancelForm({
  reason,
  cancelling,
  onReason,
  onBack,
  onConfirm,
}: {
  reason: string;
  cancelling: boolean;
  onReason: (text: string) => void;
  onBack: () => void;
  onConfirm: () => void;
}) {
  return (
    <div
      className="grid gap-3 rounded-lg border border-red-200 bg-red-50 p-4"
      data-testid="cancel-form"
    >
      <div>
        <p className="font-medium text-red-800">Cancelar esta venta</p>
        <p className="text-sm text-red-700">
          Se revertira el inventario de los productos vendidos.
        </p>
      </div>
      <div className="grid gap-2">
        <Label htmlFor="cancel-reason">Razon de cancelacion *</Label>
        <Textarea
          id="cancel-reason"
          rows={2}
          autoFocus
          className="min-h-0 resize-none"
          placeholder="Ej: Error en cobro, devolucion del cliente..."
          value={reason}
          onChange={(e) => onReason(e.target.value)}
        />
      </div>
      <div className="flex justify-end gap-2">
        <Button variant="outline" onClick={onBack} disabled={cancelling}>
          No cancelar
        </Button>
        <Button
          variant="destructive"
          onClick={onConfirm}
          disabled={reason.trim() === "" || cancelling}
        >
          {cancelling ? "Cancelando..." : "Confirmar cancelacion"}
        </Button>
      </div>
    </div>
  );
}
