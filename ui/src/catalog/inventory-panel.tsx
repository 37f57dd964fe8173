// The stock page: what is below zero (each with a form to set the counted
// quantity), what is below its minimum, and a quick adjustment of any
// product found by name or code. The lists are read afresh on every visit
// and after every change.
//
// Rule easy to break: a list that could not be read is never drawn as an
// empty one. "Sin stock negativo" on a failed read would tell the owner
// that nothing needs counting.
import * as React from "react";
import { toast } from "sonner";
import { RotateCw } from "lucide-react";
import { Button } from "../shared/kit/button";
import { Input, Label } from "../shared/kit/input";
import { Separator } from "../shared/kit/separator";
import { toastError } from "../shared/toast-error";
import { useRead } from "../shared/use-read";
import { cn } from "../shared/utils";
import {
  conciliateStock,
  getLowStock,
  getNegativeStock,
  quickUpdateStock,
  type LowStockItem,
  type NegativeStockItem,
  type ProductSearchItem,
} from "./catalog-api";
import { ProductPicker } from "../shared/product-picker";
import {
  INVENTORY_CONCILIATION,
  MANUAL_ADJUSTMENT,
  readDecimal,
  stockReason,
} from "./product-rules";

const INVALID_QUANTITY = "Ingresa una cantidad valida";

// "(1 producto)", "(3 productos)".
function productCount(n: number): string {
  return `${n} producto${n === 1 ? "" : "s"}`;
}

type Lists = { negative: NegativeStockItem[]; low: LowStockItem[] };
type Chosen = { id: number; name: string; stock: number };

// Long names wrap anywhere rather than push the figures out of the box.
const NAME = "min-w-0 font-medium [overflow-wrap:anywhere]";

export function InventoryPanel() {
  const {
    data: lists,
    loading,
    error: loadError,
    reload,
  } = useRead(
    () =>
      Promise.all([getNegativeStock(), getLowStock()]).then(([negative, low]) => ({
        negative,
        low,
      })),
    [],
    { initial: { negative: [], low: [] } as Lists },
  );
  const [conciliating, setConciliating] = React.useState<number | null>(null);
  const [countText, setCountText] = React.useState("");
  const [countReason, setCountReason] = React.useState("");
  const [chosen, setChosen] = React.useState<Chosen | null>(null);
  const [adjustText, setAdjustText] = React.useState("");
  const [adjustReason, setAdjustReason] = React.useState("");
  const [saving, setSaving] = React.useState(false);

  // One stock change at a time; what the user typed stays on a failure.
  async function change(send: () => Promise<unknown>, done: string, after: () => void) {
    if (saving) return;
    setSaving(true);
    try {
      await send();
      toast.success(done);
      after();
      reload();
    } catch (error) {
      toastError(error);
    } finally {
      setSaving(false);
    }
  }

  function conciliate(item: NegativeStockItem) {
    const quantity = readDecimal(countText);
    if (quantity === null) {
      toast.error(INVALID_QUANTITY);
      return;
    }
    const reason = stockReason(countReason, INVENTORY_CONCILIATION);
    void change(
      () => conciliateStock(item.product_id, quantity, reason),
      "Stock conciliado",
      () => {
        setConciliating(null);
        setCountText("");
        setCountReason("");
      },
    );
  }

  function adjust() {
    if (!chosen) return;
    const quantity = readDecimal(adjustText);
    if (quantity === null) {
      toast.error(INVALID_QUANTITY);
      return;
    }
    const reason = stockReason(adjustReason, MANUAL_ADJUSTMENT);
    void change(
      () => quickUpdateStock(chosen.id, quantity, reason),
      "Stock actualizado",
      () => {
        setChosen(null);
        setAdjustText("");
        setAdjustReason("");
      },
    );
  }

  function choose(p: ProductSearchItem) {
    const stock = p.stock_quantity ?? 0;
    setChosen({ id: p.id, name: p.name, stock });
    setAdjustText(String(stock));
    setAdjustReason("");
  }

  if (loading) {
    return (
      <p className="py-16 text-center text-sm text-muted-foreground" data-testid="inventory-panel">
        Cargando inventario...
      </p>
    );
  }

  const { negative, low } = lists;
  return (
    <div className="h-full overflow-y-auto p-4" data-testid="inventory-panel">
      <div className="grid gap-4">
        {loadError ? (
          <section
            role="alert"
            data-testid="inventory-load-error"
            className="grid justify-items-start gap-2 rounded-lg border border-red-200 bg-red-50 p-4"
          >
            <h2 className="font-semibold text-red-700">No se pudo leer el inventario</h2>
            <p className="text-sm text-red-700 [overflow-wrap:anywhere]">{loadError}</p>
            <p className="text-sm text-muted-foreground">
              No se sabe qué productos tienen stock negativo o bajo hasta que se pueda leer.
            </p>
            <Button variant="outline" size="sm" onClick={reload}>
              <RotateCw /> Reintentar
            </Button>
          </section>
        ) : (
          <>
            <StockSection
              testId="negative-stock"
              tone="red"
              found={negative.length}
              title="Stock Negativo"
              okTitle="Sin stock negativo"
              okText="Todos los productos tienen stock positivo o cero."
            >
              <div className="mt-3 grid gap-2">
                {negative.map((item) => (
                  <div
                    key={item.product_id}
                    data-product={item.product_id}
                    className="rounded-md border bg-white p-3"
                  >
                    <div className="flex items-center gap-3">
                      <ProductLabel name={item.product_name} barcode={item.barcode} />
                      <span
                        className="shrink-0 font-bold text-destructive tabular-nums"
                        data-slot="quantity"
                      >
                        {item.quantity}
                      </span>
                      {conciliating !== item.product_id && (
                        <Button
                          variant="outline"
                          size="sm"
                          onClick={() => {
                            setConciliating(item.product_id);
                            setCountText("0");
                            setCountReason("");
                          }}
                        >
                          Conciliar
                        </Button>
                      )}
                    </div>
                    {conciliating === item.product_id && (
                      <form
                        noValidate
                        className="mt-3 flex flex-wrap items-end gap-2"
                        data-testid="conciliation-form"
                        onSubmit={(e) => {
                          e.preventDefault();
                          conciliate(item);
                        }}
                      >
                        <div className="grid w-28 gap-1">
                          <Label htmlFor={`count-${item.product_id}`} className="text-xs">
                            Nueva cant.
                          </Label>
                          <Input
                            id={`count-${item.product_id}`}
                            autoFocus
                            type="number"
                            step="0.01"
                            className="h-8"
                            value={countText}
                            onChange={(e) => setCountText(e.target.value)}
                          />
                        </div>
                        <div className="grid min-w-40 flex-1 gap-1">
                          <Label htmlFor={`count-reason-${item.product_id}`} className="text-xs">
                            Razon
                          </Label>
                          <Input
                            id={`count-reason-${item.product_id}`}
                            placeholder="Conciliacion"
                            className="h-8"
                            value={countReason}
                            onChange={(e) => setCountReason(e.target.value)}
                          />
                        </div>
                        <Button type="submit" size="sm" disabled={saving}>
                          Guardar
                        </Button>
                        <Button
                          type="button"
                          variant="ghost"
                          size="sm"
                          onClick={() => setConciliating(null)}
                        >
                          Cancelar
                        </Button>
                      </form>
                    )}
                  </div>
                ))}
              </div>
            </StockSection>
            <StockSection
              testId="low-stock"
              tone="amber"
              found={low.length}
              title="Stock Bajo"
              okTitle="Todos los productos sobre el minimo"
              okText="Ningun producto esta por debajo de su stock minimo."
            >
              <div className="mt-3 grid gap-1.5">
                {low.map((item) => (
                  <div
                    key={item.product_id}
                    data-product={item.product_id}
                    className="flex items-center gap-3 rounded-md border bg-white px-3 py-2"
                  >
                    <ProductLabel name={item.product_name} barcode={item.barcode} />
                    <span className="shrink-0 text-sm font-medium text-amber-700 tabular-nums">
                      {item.quantity} / {item.min_stock} min
                    </span>
                  </div>
                ))}
              </div>
            </StockSection>
          </>
        )}
        <Separator />
        <section className="grid max-w-lg gap-3" data-testid="quick-adjustment">
          <h2 className="font-semibold">Ajuste rapido de stock</h2>
          <ProductPicker onSelect={choose} onNotFound={() => undefined} />
          {chosen && (
            <form
              noValidate
              className="grid gap-3 rounded-lg border bg-white p-4"
              data-testid="adjustment-box"
              onSubmit={(e) => {
                e.preventDefault();
                adjust();
              }}
            >
              <div className="flex items-start gap-3">
                <span className={cn(NAME, "flex-1")}>{chosen.name}</span>
                <span className="shrink-0 text-sm text-muted-foreground">
                  Stock actual: {chosen.stock}
                </span>
              </div>
              <div className="grid grid-cols-2 gap-3">
                <div className="grid gap-1">
                  <Label htmlFor="adjust-quantity">Nueva cantidad</Label>
                  <Input
                    id="adjust-quantity"
                    autoFocus
                    type="number"
                    step="0.01"
                    value={adjustText}
                    onChange={(e) => setAdjustText(e.target.value)}
                  />
                </div>
                <div className="grid gap-1">
                  <Label htmlFor="adjust-reason">Razon</Label>
                  <Input
                    id="adjust-reason"
                    placeholder="Ej: Conteo fisico, Merma"
                    value={adjustReason}
                    onChange={(e) => setAdjustReason(e.target.value)}
                  />
                </div>
              </div>
              <div className="flex gap-2">
                <Button type="submit" disabled={saving}>
                  Ajustar
                </Button>
                <Button type="button" variant="ghost" onClick={() => setChosen(null)}>
                  Cancelar
                </Button>
              </div>
            </form>
          )}
        </section>
      </div>
    </div>
  );
}

const SECTION_TONE = {
  red: { box: "border-red-200 bg-red-50", title: "text-red-700" },
  amber: { box: "border-amber-200 bg-amber-50", title: "text-amber-700" },
};

// One of the two lists of products to look at: green with its all-clear
// line while it is empty, in its own colour with a count and its rows when not.
function StockSection({
  testId,
  tone,
  found,
  title,
  okTitle,
  okText,
  children,
}: {
  testId: string;
  tone: keyof typeof SECTION_TONE;
  found: number;
  title: string;
  okTitle: string;
  okText: string;
  children: React.ReactNode;
}) {
  return (
    <section
      data-testid={testId}
      className={cn(
        "rounded-lg border p-4",
        found > 0 ? SECTION_TONE[tone].box : "border-emerald-200 bg-emerald-50",
      )}
    >
      {found === 0 ? (
        <>
          <h2 className="font-semibold text-emerald-700">{okTitle}</h2>
          <p className="mt-1 text-sm text-emerald-700">{okText}</p>
        </>
      ) : (
        <>
          <h2 className={cn("font-semibold", SECTION_TONE[tone].title)}>
            {title} ({productCount(found)})
          </h2>
          {children}
        </>
      )}
    </section>
  );
}

function ProductLabel({ name, barcode }: { name: string; barcode: string | null }) {
  return (
    <div className="min-w-0 flex-1">
      <div className={NAME}>{name}</div>
      {barcode && (
        <div className="font-mono text-xs text-muted-foreground [overflow-wrap:anywhere]">
          {barcode}
        </div>
      )}
    </div>
  );
}
