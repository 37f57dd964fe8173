// Charges the cart: the method, what the method needs, and the sale sent
// to the back end, which has the last word (limits, open register).
import * as React from "react";
import { Banknote, CreditCard, Landmark, Layers, Smartphone, UserRound } from "lucide-react";
import { Button } from "../shared/kit/button";
import { Badge } from "../shared/kit/badge";
import {
  Dialog,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "../shared/kit/dialog";
import { Input } from "../shared/kit/input";
import { Field } from "../shared/kit/field";
import { Separator } from "../shared/kit/separator";
import { formatMoney } from "../shared/format";
import { cn } from "../shared/utils";
import { requestAuthorization } from "../users/public";
import { CustomerFormDialog, listCustomers, type CustomerWithBalance } from "../customers/public";
import type { CartItem } from "./cart-store";
import {
  EMPTY_PAYMENT_FIELDS,
  paymentFigures,
  quickAmounts,
  saleInput,
  type PaymentFields,
} from "./payment-math";
import {
  createSale,
  type CreateSaleInput,
  type CreateSaleResult,
  type PaymentMethod,
} from "./sales-api";
import { focusOnOpen, focusUnlessTyping, useFocusLater } from "../shared/focus-later";
import { useCommand } from "../shared/use-command";

export const PAYMENT_METHODS: ReadonlyArray<{
  key: PaymentMethod;
  label: string;
  icon: React.ComponentType<{ className?: string }>;
}> = [
  { key: "cash", label: "Efectivo", icon: Banknote },
  { key: "card", label: "Tarjeta", icon: CreditCard },
  { key: "transfer", label: "Transfer.", icon: Landmark },
  { key: "terminal", label: "Terminal", icon: Smartphone },
  { key: "mixed", label: "Mixto", icon: Layers },
  { key: "credit", label: "Fiado", icon: UserRound },
];

const METHOD_WORDS: Record<PaymentMethod, string> = {
  cash: "efectivo",
  card: "tarjeta",
  transfer: "transferencia",
  terminal: "terminal",
  mixed: "pago mixto",
  credit: "fiado",
};

export function PaymentDialog({
  open,
  onClose,
  onComplete,
  items,
  total,
  userId = null,
}: {
  open: boolean;
  onClose: () => void;
  onComplete: (result: CreateSaleResult) => void;
  items: ReadonlyArray<CartItem>;
  total: number;
  userId?: number | null;
}) {
  const [fields, setFields] = React.useState<PaymentFields>(EMPTY_PAYMENT_FIELDS);
  const [search, setSearch] = React.useState("");
  const [found, setFound] = React.useState<CustomerWithBalance[]>([]);
  const [customer, setCustomer] = React.useState<CustomerWithBalance | null>(null);
  const [activeCount, setActiveCount] = React.useState<number | null>(null);
  const [formOpen, setFormOpen] = React.useState(false);
  // One opening charges one sale: an Enter that arrives after the answer,
  // before the screen has closed the dialog, must not charge the cart again.
  const charged = React.useRef(false);
  const receivedRef = React.useRef<HTMLInputElement>(null);
  const cashPartRef = React.useRef<HTMLInputElement>(null);
  const searchRef = React.useRef<HTMLInputElement>(null);
  const referenceRef = React.useRef<HTMLInputElement>(null);
  const downRef = React.useRef<HTMLInputElement>(null);
  useFocusLater(receivedRef, open);
  const sale = useCommand(async (input: CreateSaleInput) => {
    const result = await createSale(input);
    charged.current = true;
    onComplete(result);
  });
  const { clear } = sale;

  React.useEffect(() => {
    if (!open) return;
    charged.current = false;
    setFields(EMPTY_PAYMENT_FIELDS);
    clear();
    setSearch("");
    setFound([]);
    setCustomer(null);
    setActiveCount(null);
    setFormOpen(false);
    let live = true;
    listCustomers({
      page: 1,
      perPage: 1,
      search: null,
      onlyDebtors: false,
      includeInactive: false,
    }).then(
      (p) => live && setActiveCount(p.total),
      () => live && setActiveCount(0),
    );
    return () => {
      live = false;
    };
  }, [open, clear]);

  // The customer list of a credit sale follows the search text.
  React.useEffect(() => {
    if (!open || fields.method !== "credit" || customer) return;
    let live = true;
    const t = window.setTimeout(() => {
      const q = search.trim();
      listCustomers({
        page: 1,
        perPage: 8,
        search: q === "" ? null : q,
        onlyDebtors: false,
        includeInactive: false,
      }).then(
        (p) => live && setFound(p.items),
        () => live && setFound([]),
      );
    }, 200);
    return () => {
      live = false;
      window.clearTimeout(t);
    };
  }, [open, fields.method, customer, search]);

  const figures = paymentFigures(fields, total, customer);

  function focusFor(method: PaymentMethod) {
    window.setTimeout(() => {
      const target =
        method === "cash"
          ? receivedRef
          : method === "mixed"
            ? cashPartRef
            : method === "credit"
              ? searchRef
              : referenceRef;
      focusUnlessTyping(target.current);
    }, 50);
  }

  // With the customer chosen (or just created) the list and its buttons are
  // gone, the focus with them: it goes to the down payment, whose Enter
  // charges.
  function focusDownPayment() {
    window.setTimeout(() => focusUnlessTyping(downRef.current), 50);
  }

  async function choose(method: PaymentMethod): Promise<boolean> {
    if (method === fields.method) return true;
    if (method === "credit") {
      if (activeCount === 0) return false;
      try {
        await requestAuthorization("can_give_credit");
      } catch {
        return false;
      }
    }
    setFields((f) => ({ ...f, method }));
    sale.clear();
    focusFor(method);
    return true;
  }

  function charge() {
    if (charged.current || !figures.canCharge) return;
    void sale.run(saleInput(fields, total, customer, items, userId));
  }

  function enterCharges(e: React.KeyboardEvent) {
    if (e.key === "Enter") {
      e.preventDefault();
      charge();
    }
  }

  const set = (key: keyof PaymentFields) => (e: React.ChangeEvent<HTMLInputElement>) =>
    setFields((f) => ({ ...f, [key]: e.target.value }));

  const mainLabel = sale.busy
    ? "Procesando..."
    : fields.method === "cash"
      ? `Cobrar ${formatMoney(total)}`
      : fields.method === "credit"
        ? "Registrar fiado"
        : `Confirmar pago con ${METHOD_WORDS[fields.method]}`;

  return (
    <>
      <Dialog open={open} onOpenChange={(o) => !o && onClose()}>
        <DialogContent
          className="sm:max-w-md"
          data-testid="payment-dialog"
          onOpenAutoFocus={(event) => focusOnOpen(event, receivedRef)}
        >
          <DialogHeader>
            <DialogTitle>Cobrar venta</DialogTitle>
          </DialogHeader>
          <div className="rounded-lg bg-primary/5 px-4 py-3 text-center">
            <div className="text-xs uppercase tracking-wide text-muted-foreground">
              Total a cobrar
            </div>
            <div className="text-3xl font-bold tabular-nums" data-testid="payment-total">
              {formatMoney(total)}
            </div>
            <div className="text-xs text-muted-foreground">
              {items.length} articulo{items.length === 1 ? "" : "s"}
            </div>
          </div>
          <Separator />
          <Field label="Metodo de pago">
            <div className="grid grid-cols-3 gap-2">
              {PAYMENT_METHODS.map((m) => {
                const Icon = m.icon;
                const chosen = m.key === fields.method;
                return (
                  <Button
                    key={m.key}
                    type="button"
                    data-method={m.key}
                    variant={chosen ? "default" : "outline"}
                    disabled={m.key === "credit" && activeCount === 0}
                    onClick={() => void choose(m.key)}
                    aria-pressed={chosen}
                  >
                    <Icon /> {m.label}
                  </Button>
                );
              })}
            </div>
            {activeCount === 0 && (
              <p className="text-xs text-muted-foreground">
                Para fiar necesitas al menos un cliente dado de alta.{" "}
                <button
                  type="button"
                  className="text-primary underline"
                  onClick={() => setFormOpen(true)}
                >
                  Dar de alta uno ahora
                </button>
              </p>
            )}
          </Field>

          {fields.method === "cash" && (
            <Field htmlFor="pay-received" label="Efectivo recibido">
              <Input
                id="pay-received"
                ref={receivedRef}
                type="number"
                step="0.01"
                placeholder="Pagó justo"
                className="h-11 text-lg"
                value={fields.received}
                onChange={set("received")}
                onKeyDown={enterCharges}
              />
              <p className="text-xs text-muted-foreground">
                Déjalo vacío si pagó justo · ⏎ para cobrar
              </p>
              <div className="flex flex-wrap gap-2">
                {quickAmounts(total).map((a) => (
                  <Button
                    key={a}
                    type="button"
                    size="sm"
                    variant="outline"
                    onClick={() => setFields((f) => ({ ...f, received: String(a) }))}
                  >
                    ${a}
                  </Button>
                ))}
              </div>
              {fields.received.trim() !== "" && figures.received >= total && (
                <div
                  className="flex items-center justify-between rounded-md bg-emerald-50 px-3 py-2 text-emerald-700"
                  data-testid="payment-change"
                >
                  <span className="font-medium">Cambio</span>
                  <span className="text-xl font-bold tabular-nums">
                    {formatMoney(figures.change)}
                  </span>
                </div>
              )}
            </Field>
          )}

          {fields.method === "mixed" && (
            <Field htmlFor="pay-cash-part" label="Parte en efectivo">
              <Input
                id="pay-cash-part"
                ref={cashPartRef}
                type="number"
                step="0.01"
                min="0"
                max={total}
                placeholder="0.00"
                value={fields.cashPart}
                onChange={set("cashPart")}
                onKeyDown={enterCharges}
              />
              <p className="text-sm text-muted-foreground">
                Resto (tarjeta u otro):{" "}
                <span className="font-semibold text-foreground">{formatMoney(figures.rest)}</span>
              </p>
            </Field>
          )}

          {fields.method === "credit" && (
            <div className="grid gap-3">
              {customer ? (
                <div className="rounded-md border p-3 text-sm" data-testid="credit-customer">
                  <div className="flex items-start justify-between gap-2">
                    <div>
                      <div className="font-semibold">{customer.name}</div>
                      {customer.phone && (
                        <div className="text-xs text-muted-foreground">{customer.phone}</div>
                      )}
                    </div>
                    <Button
                      type="button"
                      size="xs"
                      variant="outline"
                      onClick={() => {
                        setCustomer(null);
                        setSearch("");
                        window.setTimeout(() => searchRef.current?.focus(), 50);
                      }}
                    >
                      Cambiar
                    </Button>
                  </div>
                  <div className="mt-2 grid grid-cols-2 gap-1">
                    <span className="text-muted-foreground">Debe hoy</span>
                    <span
                      className={cn(
                        "text-right tabular-nums",
                        customer.balance > 0 && "text-red-600",
                      )}
                    >
                      {formatMoney(customer.balance)}
                    </span>
                    <span className="text-muted-foreground">Límite</span>
                    <span className="text-right tabular-nums" data-testid="credit-limit">
                      {customer.credit_limit === null
                        ? "Sin límite"
                        : formatMoney(customer.credit_limit)}
                    </span>
                  </div>
                  <Separator className="my-2" />
                  <div className="flex items-center justify-between">
                    <span>Quedaría debiendo</span>
                    <span className="font-semibold tabular-nums" data-testid="credit-would-owe">
                      {formatMoney(figures.wouldOwe)}
                    </span>
                  </div>
                  {figures.overLimit && (
                    <Badge variant="destructive" className="mt-2">
                      Se pasa de su límite
                    </Badge>
                  )}
                </div>
              ) : (
                <Field htmlFor="pay-customer-search" label="Cliente">
                  <Input
                    id="pay-customer-search"
                    ref={searchRef}
                    placeholder="Buscar por nombre o telefono..."
                    value={search}
                    onChange={(e) => setSearch(e.target.value)}
                  />
                  <div className="max-h-40 overflow-y-auto rounded-md border">
                    {found.length === 0 ? (
                      <p className="p-3 text-sm text-muted-foreground">Nadie con ese nombre.</p>
                    ) : (
                      found.slice(0, 8).map((c) => (
                        <button
                          key={c.id}
                          type="button"
                          data-customer={c.id}
                          onClick={() => {
                            setCustomer(c);
                            focusDownPayment();
                          }}
                          className="flex w-full items-center justify-between px-3 py-2 text-left text-sm hover:bg-accent"
                        >
                          <span>{c.name}</span>
                          <span className={cn("tabular-nums", c.balance > 0 && "text-red-600")}>
                            {formatMoney(c.balance)}
                          </span>
                        </button>
                      ))
                    )}
                  </div>
                  <button
                    type="button"
                    className="w-fit text-xs text-primary underline"
                    onClick={() => setFormOpen(true)}
                  >
                    Dar de alta un cliente nuevo
                  </button>
                </Field>
              )}
              <Field htmlFor="pay-down" label="Abona ahora">
                <Input
                  id="pay-down"
                  ref={downRef}
                  type="number"
                  step="0.01"
                  min="0"
                  max={total}
                  placeholder="0.00 (opcional)"
                  value={fields.downPayment}
                  onChange={set("downPayment")}
                  onKeyDown={enterCharges}
                />
                <p className="text-xs text-muted-foreground">
                  Si deja algo a cuenta, se descuenta de lo que se lleva fiado.
                </p>
              </Field>
            </div>
          )}

          {(fields.method === "card" ||
            fields.method === "transfer" ||
            fields.method === "terminal") && (
            <Field htmlFor="pay-reference" label={<>Referencia de {METHOD_WORDS[fields.method]}</>}>
              <Input
                id="pay-reference"
                ref={referenceRef}
                placeholder="No. de operacion, autorizacion, etc. (opcional)"
                value={fields.reference}
                onChange={set("reference")}
                onKeyDown={enterCharges}
              />
            </Field>
          )}

          {fields.method !== "cash" && fields.method !== "credit" && (
            <Field htmlFor="pay-buyer" label="Dato del comprador">
              <Input
                id="pay-buyer"
                placeholder="Nombre o telefono (opcional)"
                value={fields.buyer}
                onChange={set("buyer")}
                onKeyDown={enterCharges}
              />
            </Field>
          )}

          {/* The refusal and the charge button stay in view at the foot
              while a tall credit section scrolls. */}
          <DialogFooter className="flex-col sm:flex-col">
            {sale.error && (
              <p role="alert" className="text-sm text-red-600" data-testid="payment-error">
                {sale.error}
              </p>
            )}
            <Button
              type="button"
              size="lg"
              data-testid="payment-submit"
              disabled={sale.busy || !figures.canCharge}
              onClick={charge}
            >
              {mainLabel}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
      <CustomerFormDialog
        open={formOpen}
        customerId={null}
        onClose={() => setFormOpen(false)}
        onSaved={(created) => {
          setFormOpen(false);
          if (!created) return;
          setActiveCount((n) => (n ?? 0) + 1);
          setCustomer(created);
          if (fields.method !== "credit") {
            // The permission is asked as for a chosen "Fiado"; the count is
            // already above zero here.
            void (async () => {
              try {
                await requestAuthorization("can_give_credit");
              } catch {
                return;
              }
              setFields((f) => ({ ...f, method: "credit" }));
              sale.clear();
              focusDownPayment();
            })();
          } else {
            focusDownPayment();
          }
        }}
      />
    </>
  );
}
