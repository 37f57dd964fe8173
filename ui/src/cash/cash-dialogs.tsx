// The cash register's dialogs: opening with the counted cash, an entry or a
// withdrawal, and the closing count against the expected cash. The figures
// shown are the ones the close computes and stores.
import * as React from "react";
import { Check } from "lucide-react";
import { Button } from "../shared/kit/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "../shared/kit/dialog";
import { FormError } from "../shared/kit/form-error";
import { Input } from "../shared/kit/input";
import { Field } from "../shared/kit/field";
import { Separator } from "../shared/kit/separator";
import { FormDialog } from "../shared/form-dialog";
import { useFocusLater } from "../shared/focus-later";
import { formatMoney, roundMoney } from "../shared/format";
import { errorText } from "../shared/invoke";
import { useSettings } from "../shared/settings/settings-store";
import { useCommand } from "../shared/use-command";
import { cn } from "../shared/utils";
import {
  addCashMovement,
  closeCashSession,
  getSessionSummary,
  openCashSession,
  type CashMovement,
  type CashRegisterSession,
  type CloseSessionInput,
  type OpenSessionInput,
  type SessionSummary,
} from "./cash-api";

export function expectedCash(s: SessionSummary): number {
  return roundMoney(
    s.session.opening_amount +
      s.total_sales_cash +
      s.credit_down_payments +
      s.customer_payments_cash +
      s.total_entries -
      s.total_withdrawals,
  );
}

export function countDifference(countedText: string, expected: number): number {
  const counted = Number.parseFloat(countedText);
  return roundMoney(roundMoney(Number.isFinite(counted) ? counted : 0) - expected);
}

function differenceWord(d: number): string {
  return d > 0 ? "sobrante" : d < 0 ? "faltante" : "cuadra perfecto";
}

const amountField = "h-12 text-lg";

export function OpenCashDialog({
  open,
  onClose,
  onOpened,
  signedInName = null,
}: {
  open: boolean;
  onClose: () => void;
  onOpened: (session: CashRegisterSession) => void;
  signedInName?: string | null;
}) {
  const settings = useSettings();
  const fixedName = settings.security_enabled && signedInName !== null;
  const [amount, setAmount] = React.useState("");
  const [name, setName] = React.useState("");
  const amountRef = React.useRef<HTMLInputElement>(null);
  useFocusLater(amountRef, open);
  const opening = useCommand(async (input: OpenSessionInput) =>
    onOpened(await openCashSession(input)),
  );
  const { clear } = opening;

  React.useEffect(() => {
    if (!open) return;
    setAmount("");
    clear();
    setName(fixedName ? (signedInName ?? "") : "");
  }, [open, fixedName, signedInName, clear]);

  function submit() {
    const parsed = Number.parseFloat(amount);
    void opening.run({
      opening_amount: Number.isFinite(parsed) ? parsed : 0,
      cashier_name: name.trim(),
    });
  }

  return (
    <FormDialog
      open={open}
      onClose={onClose}
      title="Abrir caja"
      description="Registra el efectivo inicial para iniciar el turno"
      className="sm:max-w-sm"
      testId="open-cash-dialog"
      initialFocus={amountRef}
      browserChecks
      onSubmit={submit}
      error={opening.error}
      busy={opening.busy}
      cancelText="Despues"
      submitText="Abrir caja"
      busyText="Abriendo..."
    >
      <Field htmlFor="open-cashier" label="Nombre del cajero">
        <Input
          id="open-cashier"
          readOnly={fixedName}
          className={cn(fixedName && "bg-muted text-muted-foreground")}
          placeholder="Ej: Rosa"
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        {fixedName && (
          <p className="text-xs text-muted-foreground">Es el usuario con el que entraste.</p>
        )}
      </Field>
      <Field htmlFor="open-amount" label="Efectivo inicial en caja">
        <Input
          id="open-amount"
          ref={amountRef}
          type="number"
          step="0.01"
          min="0"
          placeholder="0.00"
          className={amountField}
          value={amount}
          onChange={(e) => setAmount(e.target.value)}
        />
        <p className="text-xs text-muted-foreground">
          Cuenta el dinero fisico que hay en la caja al iniciar
        </p>
      </Field>
    </FormDialog>
  );
}

const MOVEMENT_TEXTS = {
  entry: {
    title: "Entrada de efectivo",
    description: "Registra dinero que entra a la caja (cambio, prestamo, etc.)",
    placeholder: "Ej: Cambio de monedas, prestamo",
    button: "Registrar entrada",
  },
  withdrawal: {
    title: "Retiro de efectivo",
    description: "Registra dinero que sale de la caja (pago a proveedor, retiro de ganancia, etc.)",
    placeholder: "Ej: Pago a proveedor, retiro del dueno",
    button: "Registrar retiro",
  },
} as const;

export function CashMovementDialog({
  open,
  onClose,
  onSaved,
  sessionId,
  type,
}: {
  open: boolean;
  onClose: () => void;
  onSaved: () => void;
  sessionId: number;
  type: "entry" | "withdrawal";
}) {
  const texts = MOVEMENT_TEXTS[type];
  const [amount, setAmount] = React.useState("");
  const [reason, setReason] = React.useState("");
  const amountRef = React.useRef<HTMLInputElement>(null);
  useFocusLater(amountRef, open);
  const saving = useCommand(async (movement: CashMovement) => {
    await addCashMovement(movement);
    onSaved();
    onClose();
  });
  const { clear } = saving;

  React.useEffect(() => {
    if (!open) return;
    setAmount("");
    setReason("");
    clear();
  }, [open, clear]);

  function submit() {
    const value = Number.parseFloat(amount);
    if (!Number.isFinite(value) || value <= 0) {
      saving.fail("Ingresa un monto valido");
      return;
    }
    void saving.run({
      id: null,
      session_id: sessionId,
      movement_type: type,
      amount: value,
      reason: reason.trim(),
      created_at: null,
    });
  }

  return (
    <FormDialog
      open={open}
      onClose={onClose}
      title={texts.title}
      description={texts.description}
      className="sm:max-w-sm"
      testId="cash-movement-dialog"
      initialFocus={amountRef}
      browserChecks
      onSubmit={submit}
      error={saving.error}
      busy={saving.busy}
      submitText={texts.button}
      busyText="Registrando..."
      submitVariant={type === "withdrawal" ? "destructive" : "default"}
    >
      <Field htmlFor="movement-amount" label="Monto">
        <Input
          id="movement-amount"
          ref={amountRef}
          type="number"
          step="0.01"
          min="0"
          placeholder="0.00"
          className={amountField}
          value={amount}
          onChange={(e) => setAmount(e.target.value)}
        />
      </Field>
      <Field htmlFor="movement-reason" label="Motivo">
        <Input
          id="movement-reason"
          placeholder={texts.placeholder}
          value={reason}
          onChange={(e) => setReason(e.target.value)}
        />
      </Field>
    </FormDialog>
  );
}

function Row({ label, value, className }: { label: string; value: string; className?: string }) {
  return (
    <div className={cn("flex justify-between text-sm", className)}>
      <span>{label}</span>
      <span className="tabular-nums">{value}</span>
    </div>
  );
}

// The rows of the expected cash after the cash sales, in their order; a row
// with nothing in it is left out.
function summaryRows(s: SessionSummary): Array<[label: string, amount: number, sign: "+" | "-"]> {
  const rows: Array<[string, number, "+" | "-"]> = [
    ["Abonos al fiar", s.credit_down_payments, "+"],
    ["Abonos de clientes", s.customer_payments_cash, "+"],
    ["Entradas", s.total_entries, "+"],
    ["Retiros", s.total_withdrawals, "-"],
  ];
  return rows.filter(([, amount]) => amount > 0);
}

function signed(d: number): string {
  return `${d > 0 ? "+" : ""}$${d.toFixed(2)}`;
}

export function CloseCashDialog({
  open,
  onClose,
  onClosed,
  sessionId,
}: {
  open: boolean;
  onClose: () => void;
  onClosed: () => void;
  sessionId: number | null;
}) {
  const [summary, setSummary] = React.useState<SessionSummary | null>(null);
  const [counted, setCounted] = React.useState("");
  const [notes, setNotes] = React.useState("");
  const [closed, setClosed] = React.useState<CashRegisterSession | null>(null);
  const countRef = React.useRef<HTMLInputElement>(null);
  useFocusLater(countRef, open && summary !== null && closed === null);
  const closing = useCommand(async (id: number, input: CloseSessionInput) =>
    setClosed(await closeCashSession(id, input)),
  );
  const { clear, fail } = closing;

  React.useEffect(() => {
    if (!open || sessionId === null) return;
    setSummary(null);
    setCounted("");
    setNotes("");
    clear();
    setClosed(null);
    let live = true;
    getSessionSummary(sessionId).then(
      (s) => live && setSummary(s),
      (err) => live && fail(errorText(err)),
    );
    return () => {
      live = false;
    };
  }, [open, sessionId, clear, fail]);

  function close() {
    if (sessionId === null || counted === "") return;
    const parsed = Number.parseFloat(counted);
    const trimmed = notes.trim();
    void closing.run(sessionId, {
      closing_amount: Number.isFinite(parsed) ? parsed : 0,
      notes: trimmed || null,
    });
  }

  const expected = summary ? expectedCash(summary) : 0;
  const difference = countDifference(counted, expected);

  return (
    <Dialog open={open} onOpenChange={(o) => !o && (closed ? onClosed() : onClose())}>
      <DialogContent className="sm:max-w-md" data-testid="close-cash-dialog">
        {closed ? (
          <div className="flex flex-col items-center gap-3 text-center">
            <div className="flex size-14 items-center justify-center rounded-full bg-emerald-100">
              <Check className="size-8 text-emerald-600" />
            </div>
            <DialogTitle>Caja cerrada</DialogTitle>
            <DialogDescription>Turno de {closed.cashier_name || "cajero"}</DialogDescription>
            <div className="grid w-full gap-1 rounded-lg bg-muted/60 p-4 text-left">
              <Row label="Efectivo inicial" value={formatMoney(closed.opening_amount)} />
              <Row label="Esperado en caja" value={formatMoney(closed.expected_amount ?? 0)} />
              <Row
                label="Conteo fisico"
                value={formatMoney(closed.closing_amount ?? 0)}
                className="font-medium"
              />
              <Separator className="my-1" />
              <div className="flex justify-between text-sm" data-testid="closed-difference">
                <span>Diferencia</span>
                <span
                  className={cn(
                    "font-semibold tabular-nums",
                    (closed.difference ?? 0) > 0 && "text-emerald-600",
                    (closed.difference ?? 0) < 0 && "text-red-600",
                  )}
                >
                  {signed(closed.difference ?? 0)}
                  {(closed.difference ?? 0) > 0
                    ? " sobrante"
                    : (closed.difference ?? 0) < 0
                      ? " faltante"
                      : " (cuadra)"}
                </span>
              </div>
            </div>
            {/* The button pressed to close is gone with the form: Enter
                must still end the close. */}
            <Button className="w-full" onClick={onClosed} autoFocus>
              Aceptar
            </Button>
          </div>
        ) : !summary ? (
          <>
            <DialogTitle className="sr-only">Corte de caja</DialogTitle>
            <p className="py-6 text-center text-sm text-muted-foreground">Cargando...</p>
            <FormError>{closing.error}</FormError>
          </>
        ) : (
          <>
            <DialogHeader>
              <DialogTitle>Corte de caja</DialogTitle>
              <DialogDescription>
                Cuenta el efectivo fisico y registra el cierre del turno
              </DialogDescription>
            </DialogHeader>
            <div className="grid gap-1.5 rounded-lg border p-3">
              <Row label="Efectivo inicial" value={formatMoney(summary.session.opening_amount)} />
              <Row
                label="Ventas en efectivo"
                value={`+${formatMoney(summary.total_sales_cash)}`}
                className="text-emerald-700"
              />
              {/* Counted in the expected cash too; without these rows the
                  figures above it would not add up to it. */}
              {summaryRows(summary).map(([label, amount, sign]) => (
                <Row
                  key={label}
                  label={label}
                  value={`${sign}${formatMoney(amount)}`}
                  className={sign === "+" ? "text-emerald-700" : "text-red-600"}
                />
              ))}
              <Separator className="my-1" />
              <div className="flex justify-between text-sm font-medium">
                <span>Esperado en caja</span>
                <span className="tabular-nums text-primary" data-testid="expected-cash">
                  {formatMoney(expected)}
                </span>
              </div>
            </div>
            {summary.movements.length > 0 && (
              <div className="grid gap-1">
                <span className="text-xs text-muted-foreground">Movimientos del turno</span>
                <div className="max-h-28 overflow-y-auto rounded-md border text-sm">
                  {summary.movements.map((m, i) => (
                    <div key={m.id ?? i} className="flex justify-between gap-2 px-3 py-1">
                      <span className="min-w-0 break-words">
                        {m.movement_type === "entry" ? (
                          <span className="text-emerald-700">Entrada</span>
                        ) : (
                          <span className="text-red-600">Retiro</span>
                        )}
                        {m.reason && <span className="text-muted-foreground"> - {m.reason}</span>}
                      </span>
                      <span className="shrink-0 whitespace-nowrap tabular-nums">
                        {m.movement_type === "entry" ? "+" : "-"}
                        {formatMoney(m.amount)}
                      </span>
                    </div>
                  ))}
                </div>
              </div>
            )}
            <Field htmlFor="close-counted" label="Conteo fisico de efectivo">
              <Input
                id="close-counted"
                ref={countRef}
                type="number"
                step="0.01"
                min="0"
                placeholder="0.00"
                className={cn(amountField, "text-center")}
                value={counted}
                onChange={(e) => setCounted(e.target.value)}
              />
            </Field>
            {counted !== "" && (
              <div
                data-testid="count-difference"
                className={cn(
                  "flex items-center justify-between rounded-md px-3 py-2",
                  difference > 0 && "bg-emerald-50 text-emerald-700",
                  difference < 0 && "bg-red-50 text-red-600",
                  difference === 0 && "bg-blue-50 text-blue-700",
                )}
              >
                <span className="text-sm">Diferencia</span>
                <span className="font-semibold tabular-nums">
                  {signed(difference)} {differenceWord(difference)}
                </span>
              </div>
            )}
            <Field htmlFor="close-notes" label="Notas (opcional)">
              <Input
                id="close-notes"
                placeholder="Observaciones del turno"
                value={notes}
                onChange={(e) => setNotes(e.target.value)}
              />
            </Field>
            <FormError>{closing.error}</FormError>
            <DialogFooter>
              <Button variant="outline" onClick={onClose}>
                Cancelar
              </Button>
              <Button disabled={closing.busy || counted === ""} onClick={close}>
                {closing.busy ? "Cerrando..." : "Cerrar caja"}
              </Button>
            </DialogFooter>
          </>
        )}
      </DialogContent>
    </Dialog>
  );
}
