// "Nueva Compra": what arrived, from whom, at what cost, and how it was paid.
// Saving restocks the catalogue lines and makes each line's cost the
// product's cost, all in one order.
import * as React from "react";
import { toast } from "sonner";
import { Package, Trash2 } from "lucide-react";
import { Badge } from "../shared/kit/badge";
import { Button } from "../shared/kit/button";
import { Label, Textarea } from "../shared/kit/input";
import { Separator } from "../shared/kit/separator";
import { ProductPicker } from "../shared/product-picker";
import { errorText } from "../shared/invoke";
import { focusUnlessTyping } from "../shared/focus-later";
import { formatMoney } from "../shared/format";
import { readAmount, unusable } from "../shared/amount-text";
import { NumberInput } from "../shared/number-input";
import { cn } from "../shared/utils";
import type { ProductSearchItem } from "../shared/wire.gen";
import { SupplierPicker } from "./supplier-picker";
import { GenericItemDialog } from "./generic-item-dialog";
import { createPurchaseOrder } from "./purchases-api";
import {
  PAYMENT_METHODS,
  PAYMENT_STATUSES,
  counted,
  restText,
  type PaymentMethodCode,
  type PaymentStatusCode,
} from "./purchase-labels";
import {
  NO_SUPPLIER,
  addProduct,
  checkPurchase,
  lineTotal,
  purchaseTotal,
  typeCost,
  typeQuantity,
  type LineField,
  type PurchaseLine,
  type PurchaseSupplier,
} from "./purchase-math";

// A figure the screen cannot show as money.
function moneyOrDash(n: number): string {
  return Number.isFinite(n) ? formatMoney(n) : "—";
}

function fieldInvalid(text: string, mustBePositive: boolean): boolean {
  const a = readAmount(text);
  if (a.kind !== "number") return true;
  return mustBePositive ? !(a.value > 0) : a.value < 0;
}

export function NewPurchasePanel() {
  const [supplier, setSupplier] = React.useState<PurchaseSupplier>(NO_SUPPLIER);
  const [lines, setLines] = React.useState<PurchaseLine[]>([]);
  const [method, setMethod] = React.useState<PaymentMethodCode>("cash");
  const [status, setStatus] = React.useState<PaymentStatusCode>("paid");
  const [partialText, setPartialText] = React.useState("");
  const [notes, setNotes] = React.useState("");
  const [saving, setSaving] = React.useState(false);
  const [generic, setGeneric] = React.useState<{ open: boolean; name: string }>({
    open: false,
    name: "",
  });
  // Why the last save was refused, and the line field it points at; both go
  // once that line is edited. Said beside the button, not in a toast that
  // would cover it.
  const [refusal, setRefusal] = React.useState("");
  const [flagged, setFlagged] = React.useState<{ key: string; field: LineField } | null>(null);
  const searchRef = React.useRef<HTMLInputElement>(null);
  const timers = React.useRef<number[]>([]);

  // A refusal speaks of the purchase as it was; any change makes it old.
  React.useEffect(() => setRefusal(""), [lines, status, partialText]);

  React.useEffect(() => () => timers.current.forEach((t) => window.clearTimeout(t)), []);

  // Back to the search a moment later, unless the owner has meanwhile gone
  // to another field (a refused save puts the cursor on the line at fault).
  function focusSearchLater(ms: number) {
    timers.current.push(window.setTimeout(() => focusUnlessTyping(searchRef.current), ms));
  }

  function focusLineField(key: string, field: LineField) {
    const el = document.querySelector<HTMLInputElement>(
      `[data-line="${key}"] [data-field="${field}"]`,
    );
    el?.focus();
    el?.select();
  }

  const onProduct = React.useCallback((product: ProductSearchItem) => {
    setLines((current) => addProduct(current, product));
    focusSearchLater(50);
  }, []);

  function updateLine(key: string, change: (line: PurchaseLine) => PurchaseLine) {
    setLines((current) => current.map((l) => (l.key === key ? change(l) : l)));
    if (flagged?.key === key) setFlagged(null);
  }

  const total = purchaseTotal(lines);
  const partial = readAmount(partialText);
  const partialAmount = partial.kind === "number" ? partial.value : 0;

  async function save() {
    if (saving) return;
    const check = checkPurchase({ supplier, lines, method, status, partialText, notes });
    if (!check.ok) {
      if (lines.length === 0) toast.error(check.message);
      else setRefusal(check.message);
      if (check.line) {
        setFlagged({ key: check.line.key, field: check.line.field });
        focusLineField(check.line.key, check.line.field);
      }
      return;
    }
    setRefusal("");
    setSaving(true);
    try {
      await createPurchaseOrder(check.input);
      toast.success("Compra registrada correctamente");
      setSupplier(NO_SUPPLIER);
      setLines([]);
      setMethod("cash");
      setStatus("paid");
      setPartialText("");
      setNotes("");
      setFlagged(null);
      focusSearchLater(100);
    } catch (error) {
      toast.error(`Error al registrar compra: ${errorText(error)}`);
    } finally {
      setSaving(false);
    }
  }

  return (
    <div className="flex h-full min-h-0" data-testid="new-purchase">
      <div className="flex min-w-0 flex-1 flex-col gap-3 p-4">
        <div className="grid gap-2">
          <Label htmlFor="purchase-supplier">Proveedor</Label>
          <SupplierPicker value={supplier} onChange={setSupplier} />
        </div>
        <ProductPicker
          id="purchase-product-search"
          inputRef={searchRef}
          onSelect={onProduct}
          onNotFound={(text) => setGeneric({ open: true, name: text })}
        />
        <Separator />
        <div className="min-h-0 flex-1 overflow-y-auto" data-testid="purchase-lines">
          {lines.length === 0 ? (
            <div className="flex flex-col items-center gap-1 py-12 text-center text-muted-foreground">
              <Package className="mb-2 size-10 opacity-40" />
              <p className="text-sm">Busca productos para agregarlos</p>
              <p className="text-xs">
                o presiona Enter en la busqueda para agregar un articulo generico
              </p>
            </div>
          ) : (
            <div className="flex flex-col gap-1">
              <div
                className="flex items-center gap-2 px-3 text-xs text-muted-foreground"
                aria-hidden
              >
                <span className="min-w-0 flex-1">Articulo</span>
                <span className="w-20 shrink-0 text-right">Cantidad</span>
                <span className="w-24 shrink-0 text-right">Costo unitario</span>
                <span className="w-24 shrink-0 text-right">Importe</span>
                <span className="w-8 shrink-0" />
              </div>
              {lines.map((line) => (
                <LineRow
                  key={line.key}
                  line={line}
                  flagged={flagged?.key === line.key ? flagged.field : null}
                  onQuantity={(t) => updateLine(line.key, (l) => typeQuantity(l, t))}
                  onCost={(t) => updateLine(line.key, (l) => typeCost(l, t))}
                  onRemove={() => setLines((c) => c.filter((l) => l.key !== line.key))}
                />
              ))}
            </div>
          )}
        </div>
      </div>

      <aside className="flex w-80 shrink-0 flex-col border-l bg-white">
        <div className="grid min-h-0 flex-1 content-start gap-4 overflow-y-auto p-4">
          <div className="rounded-lg bg-muted/60 p-3">
            <div className="text-xs font-medium text-muted-foreground">Resumen</div>
            <div className="mt-1 flex items-baseline justify-between gap-2">
              <span className="text-sm" data-testid="purchase-count">
                {counted(lines.length, "articulo", "articulos")}
              </span>
              <span
                className="truncate text-2xl font-bold tabular-nums"
                data-testid="purchase-total"
              >
                {moneyOrDash(total)}
              </span>
            </div>
          </div>

          <div className="grid gap-2">
            <Label>Metodo de pago</Label>
            <div className="grid grid-cols-3 gap-1">
              {PAYMENT_METHODS.map((m) => (
                <Button
                  key={m.code}
                  type="button"
                  size="sm"
                  variant={m.code === method ? "default" : "outline"}
                  aria-pressed={m.code === method}
                  data-method={m.code}
                  onClick={() => setMethod(m.code)}
                >
                  {m.label}
                </Button>
              ))}
            </div>
          </div>

          <div className="grid gap-2">
            <Label>Estado de pago</Label>
            <div className="grid grid-cols-3 gap-1">
              {PAYMENT_STATUSES.map((s) => (
                <Button
                  key={s.code}
                  type="button"
                  size="sm"
                  variant="outline"
                  aria-pressed={s.code === status}
                  data-status={s.code}
                  className={cn(s.code === status && s.filled)}
                  onClick={() => setStatus(s.code)}
                >
                  {s.label}
                </Button>
              ))}
            </div>
          </div>

          {status === "partial" && (
            <div className="grid gap-2">
              <Label htmlFor="purchase-paid">Monto pagado</Label>
              <NumberInput
                id="purchase-paid"
                step="0.01"
                min="0"
                max={Number.isFinite(total) ? total : undefined}
                placeholder="0.00"
                value={partialText}
                aria-invalid={unusable(partial) || undefined}
                onText={setPartialText}
              />
              {unusable(partial) ? (
                <p className="text-xs text-destructive" role="alert">
                  {partial.kind === "out-of-range"
                    ? "El monto pagado está fuera de rango"
                    : "El monto pagado no es un número válido"}
                </p>
              ) : (
                partialAmount > 0 && (
                  <p className="text-sm text-muted-foreground" data-testid="purchase-rest">
                    Resta: {restText(total - partialAmount)}
                  </p>
                )
              )}
            </div>
          )}

          <div className="grid gap-2">
            <Label htmlFor="purchase-notes">Notas</Label>
            <Textarea
              id="purchase-notes"
              rows={2}
              placeholder="Observaciones (opcional)"
              value={notes}
              onChange={(e) => setNotes(e.target.value)}
            />
          </div>
        </div>
        <div className="grid gap-2 border-t p-4">
          {refusal && (
            <p
              role="alert"
              className="text-sm text-destructive [overflow-wrap:anywhere]"
              data-testid="purchase-refusal"
            >
              {refusal}
            </p>
          )}
          <Button
            className="w-full"
            size="lg"
            disabled={saving || lines.length === 0}
            onClick={() => void save()}
          >
            {saving ? "Registrando..." : "Registrar Compra"}
          </Button>
        </div>
      </aside>

      <GenericItemDialog
        open={generic.open}
        initialName={generic.name}
        onClose={() => setGeneric({ open: false, name: "" })}
        onAdd={(line) => {
          setLines((c) => [...c, line]);
          setGeneric({ open: false, name: "" });
          focusSearchLater(50);
        }}
      />
    </div>
  );
}

function LineRow({
  line,
  flagged,
  onQuantity,
  onCost,
  onRemove,
}: {
  line: PurchaseLine;
  flagged: LineField | null;
  onQuantity: (text: string) => void;
  onCost: (text: string) => void;
  onRemove: () => void;
}) {
  const quantityBad = fieldInvalid(line.quantityText, false);
  // An empty cost is only pointed out once a save was refused for it.
  const costBad = flagged === "cost" || (line.costText !== "" && fieldInvalid(line.costText, true));
  return (
    <div
      className="flex items-center gap-2 rounded-md border bg-white px-3 py-2"
      data-line={line.key}
      data-product={line.product_id ?? undefined}
    >
      <div className="flex min-w-0 flex-1 items-center gap-2">
        <span className="truncate text-sm font-medium" title={line.product_name}>
          {line.product_name}
        </span>
        {line.product_id === null && (
          <Badge variant="secondary" className="text-[10px]">
            GEN
          </Badge>
        )}
      </div>
      <NumberInput
        step="0.01"
        min="0"
        title="Cantidad"
        aria-label={`Cantidad de ${line.product_name}`}
        data-field="quantity"
        className="h-8 w-24 shrink-0 text-right tabular-nums"
        value={line.quantityText}
        aria-invalid={quantityBad || flagged === "quantity" || undefined}
        onText={onQuantity}
      />
      <NumberInput
        step="0.01"
        min="0"
        title="Costo unitario"
        aria-label={`Costo unitario de ${line.product_name}`}
        placeholder="Costo"
        data-field="cost"
        className="h-8 w-24 shrink-0 text-right tabular-nums"
        value={line.costText}
        aria-invalid={costBad || undefined}
        onText={onCost}
      />
      <span
        className="w-24 shrink-0 truncate text-right text-sm font-semibold tabular-nums"
        data-slot="line-total"
        title={moneyOrDash(lineTotal(line))}
      >
        {moneyOrDash(lineTotal(line))}
      </span>
      <Button
        type="button"
        variant="ghost"
        size="icon-sm"
        aria-label={`Quitar ${line.product_name}`}
        onClick={onRemove}
      >
        <Trash2 />
      </Button>
    </div>
  );
}
