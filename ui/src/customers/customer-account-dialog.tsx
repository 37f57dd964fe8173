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
import { Input, Textarea } from "../shared/kit/input";
import { Field } from "../shared/kit/field";
import { Table, TableCell, TableHead, TableHeader, TableRow } from "../shared/kit/table";
import { ROWS_SCROLLER, VirtualTableBody } from "../shared/virtual-rows";
import { CountedSection } from "../shared/list-parts";
import { failureText } from "../shared/invoke";
import { dateFormat, formatMoney, parseLocalDateTime } from "../shared/format";
import { RowsLoading } from "../shared/list-parts";
import { cn } from "../shared/utils";
import { requestAuthorization } from "../users/public";
import { FormDialog } from "../shared/form-dialog";
import { useFocusLater } from "../shared/focus-later";
import { useCommand } from "../shared/use-command";
import { useRead } from "../shared/use-read";
import {
  getCustomerAccount,
  recordCustomerPayment,
  type CustomerPaymentInput,
  type CustomerWithBalance,
} from "./customers-api";

export const CUSTOMER_PAYMENT_METHODS = [
  { code: "cash", label: "Efectivo" },
  { code: "card", label: "Tarjeta" },
  { code: "transfer", label: "Transfer." },
  { code: "terminal", label: "Terminal" },
] as const;

export const ACCOUNT_METHOD_LABELS: Record<string, string> = {
  cash: "Efectivo",
  card: "Tarjeta",
  transfer: "Transferencia",
  terminal: "Terminal",
  mixed: "Mixto",
  credit: "Fiado",
};

function entryDate(text: string): string {
  const d = parseLocalDateTime(text);
  if (!d) return text;
  return dateFormat({
    day: "2-digit",
    month: "short",
    year: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
    hour12: false,
  }).format(d);
}

export function CustomerAccountDialog({
  customerId,
  onClose,
  onChanged,
}: {
  customerId: number | null;
  onClose: () => void;
  onChanged: () => void;
}) {
  const [paymentOpen, setPaymentOpen] = React.useState(false);
  // Each answer carries the customer it is about: one about the customer
  // shown before is not this one's, and a reopened account is read afresh
  // (read before painting, so the earlier answer never shows meanwhile).
  const { data, loading, refresh } = useRead(
    () =>
      customerId === null
        ? null
        : getCustomerAccount(customerId).then((account) => ({ id: customerId, account })),
    [customerId],
    { failText: "Error al cargar el estado de cuenta", layout: true },
  );
  const account = !loading && data?.id === customerId ? data.account : null;

  const c = account?.customer ?? null;
  return (
    <Dialog open={customerId !== null} onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-2xl" data-testid="customer-account">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            {c ? c.name : "Estado de cuenta"}
            {c &&
              (c.balance > 0 ? (
                <Badge variant="destructive">Debe {formatMoney(c.balance)}</Badge>
              ) : (
                <Badge className="bg-emerald-600">Al corriente</Badge>
              ))}
          </DialogTitle>
          <DialogDescription className="sr-only">Estado de cuenta del cliente</DialogDescription>
        </DialogHeader>
        {!c ? (
          loading ? (
            <RowsLoading rows={5} rowClassName="h-6" />
          ) : (
            <p className="text-sm text-muted-foreground">Cargando...</p>
          )
        ) : (
          <>
            <div className="grid grid-cols-2 gap-x-4 gap-y-1 text-sm">
              <div>
                <span className="text-muted-foreground">Teléfono:</span> {c.phone ?? "—"}
              </div>
              <div>
                <span className="text-muted-foreground">Límite de crédito:</span>{" "}
                {c.credit_limit === null ? "Sin límite" : formatMoney(c.credit_limit)}
              </div>
              {c.notes && (
                <div className="col-span-2">
                  <span className="text-muted-foreground">Notas:</span> {c.notes}
                </div>
              )}
            </div>
            {account!.entries.length === 0 ? (
              <p className="py-4 text-center text-sm text-muted-foreground">
                Este cliente no tiene movimientos todavía.
              </p>
            ) : (
              <CountedSection title="Movimientos" count={account!.entries.length}>
                <div {...ROWS_SCROLLER} className="max-h-72 overflow-y-auto rounded-md border">
                  {/* Fixed columns: a long note is cut (whole in its tooltip) and
                      never pushes the amounts out of the dialog. */}
                  <Table className="table-fixed">
                    <colgroup>
                      <col className="w-[8.5rem]" />
                      <col className="w-[5rem]" />
                      <col />
                      <col className="w-[6.5rem]" />
                      <col className="w-[6.5rem]" />
                    </colgroup>
                    <TableHeader>
                      <TableRow>
                        <TableHead>Fecha</TableHead>
                        <TableHead>Tipo</TableHead>
                        <TableHead>Referencia</TableHead>
                        <TableHead className="text-right">Monto</TableHead>
                        <TableHead className="text-right">Saldo</TableHead>
                      </TableRow>
                    </TableHeader>
                    <VirtualTableBody
                      rows={account!.entries}
                      columns={5}
                      renderRow={(e, { index, ref: measure }) => {
                        const ref =
                          (e.folio ??
                            (e.method ? (ACCOUNT_METHOD_LABELS[e.method] ?? e.method) : "—")) +
                          (e.note ? ` · ${e.note}` : "");
                        return (
                          <TableRow key={`${e.kind}-${e.id}`} ref={measure} data-index={index}>
                            <TableCell>{entryDate(e.date)}</TableCell>
                            <TableCell>
                              {e.kind === "sale" ? (
                                <Badge variant="destructive">Fiado</Badge>
                              ) : (
                                <Badge className="bg-emerald-600">Abono</Badge>
                              )}
                            </TableCell>
                            <TableCell className="truncate" title={ref}>
                              {ref}
                            </TableCell>
                            <TableCell
                              className={cn(
                                "text-right tabular-nums",
                                e.kind === "sale" ? "text-red-600" : "text-emerald-600",
                              )}
                            >
                              {e.kind === "sale" ? "+" : "-"}${e.amount.toFixed(2)}
                            </TableCell>
                            <TableCell className="text-right tabular-nums">
                              {formatMoney(e.balance_after)}
                            </TableCell>
                          </TableRow>
                        );
                      }}
                    />
                  </Table>
                </div>
              </CountedSection>
            )}
            <DialogFooter className="items-center sm:justify-between">
              <div className="text-sm">
                Saldo actual{" "}
                <span
                  data-testid="account-balance"
                  className={cn(
                    "text-lg font-bold tabular-nums",
                    c.balance > 0 ? "text-red-600" : "text-emerald-600",
                  )}
                >
                  {`$${c.balance.toFixed(2)}`}
                </span>
              </div>
              <Button onClick={() => setPaymentOpen(true)}>Registrar abono</Button>
            </DialogFooter>
          </>
        )}
        <CustomerPaymentDialog
          open={paymentOpen}
          customer={c}
          onClose={() => setPaymentOpen(false)}
          onSaved={() => {
            setPaymentOpen(false);
            void refresh();
            onChanged();
            toast.success("Abono registrado");
          }}
        />
      </DialogContent>
    </Dialog>
  );
}

export function CustomerPaymentDialog({
  open,
  onClose,
  onSaved,
  customer,
}: {
  open: boolean;
  onClose: () => void;
  onSaved: () => void;
  customer: CustomerWithBalance | null;
}) {
  const [amount, setAmount] = React.useState("");
  const [method, setMethod] = React.useState<string>("cash");
  const [reference, setReference] = React.useState("");
  const [notes, setNotes] = React.useState("");
  const amountRef = React.useRef<HTMLInputElement>(null);
  useFocusLater(amountRef, open);
  const saving = useCommand(async (payment: CustomerPaymentInput) => {
    await requestAuthorization("can_give_credit");
    await recordCustomerPayment(payment);
    onSaved();
  }, failureText);
  const { clear } = saving;

  React.useEffect(() => {
    if (!open) return;
    setAmount("");
    setMethod("cash");
    setReference("");
    setNotes("");
    clear();
  }, [open, clear]);

  const owed = customer?.balance ?? 0;
  const parsed = Number.parseFloat(amount);
  const entered = Number.isFinite(parsed) ? parsed : 0;
  const remaining = Math.max(0, owed - entered);
  const valid = entered > 0;

  function save() {
    if (!valid || !customer) return;
    void saving.run({
      customer_id: customer.id,
      amount: entered,
      payment_method: method,
      reference: reference.trim() || null,
      notes: notes.trim() || null,
    });
  }

  return (
    <FormDialog
      open={open}
      onClose={onClose}
      title="Registrar abono"
      description={customer ? `Pago de ${customer.name}` : "Pago del cliente"}
      className="sm:max-w-sm"
      testId="customer-payment"
      initialFocus={amountRef}
      onSubmit={save}
      error={saving.error}
      busy={saving.busy}
      submitText="Registrar abono"
      submitDisabled={!valid}
    >
      <div className="grid grid-cols-2 gap-2 rounded-lg bg-muted/60 p-3 text-sm">
        <span>Debe hoy</span>
        <span className="text-right font-semibold tabular-nums text-red-600">
          {formatMoney(owed)}
        </span>
        <span>Le quedaría</span>
        <span
          className={cn(
            "text-right font-semibold tabular-nums",
            remaining === 0 && "text-emerald-600",
          )}
          data-testid="payment-remaining"
        >
          {formatMoney(remaining)}
        </span>
      </div>
      <Field htmlFor="cp-amount" label="Monto del abono">
        <Input
          id="cp-amount"
          ref={amountRef}
          type="number"
          step="0.01"
          min="0"
          placeholder="0.00"
          className="h-12 text-center text-lg"
          value={amount}
          onChange={(e) => setAmount(e.target.value)}
        />
        {owed > 0 && (
          <Button
            type="button"
            variant="outline"
            size="sm"
            onClick={() => setAmount(owed.toFixed(2))}
          >
            Abonar todo ({formatMoney(owed)})
          </Button>
        )}
        {owed > 0 && entered > owed && (
          <p className="text-xs text-amber-700">
            Está abonando más de lo que debe. Le quedará saldo a favor.
          </p>
        )}
      </Field>
      <Field label="Con qué pagó">
        <div className="grid grid-cols-4 gap-1">
          {CUSTOMER_PAYMENT_METHODS.map((m) => (
            <Button
              key={m.code}
              type="button"
              size="sm"
              variant={m.code === method ? "default" : "outline"}
              aria-pressed={m.code === method}
              onClick={() => setMethod(m.code)}
            >
              {m.label}
            </Button>
          ))}
        </div>
      </Field>
      <Field htmlFor="cp-reference" label="Referencia">
        <Input
          id="cp-reference"
          placeholder="No. de operacion o autorizacion (opcional)"
          value={reference}
          onChange={(e) => setReference(e.target.value)}
        />
      </Field>
      <Field htmlFor="cp-notes" label="Notas">
        <Textarea
          id="cp-notes"
          rows={2}
          placeholder="Opcional"
          value={notes}
          onChange={(e) => setNotes(e.target.value)}
        />
      </Field>
    </FormDialog>
  );
}
