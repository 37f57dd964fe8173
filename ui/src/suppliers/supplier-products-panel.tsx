// The products a supplier delivers, with the supplier's own price and code
// for each, inside the dialog of a saved supplier.
import * as React from "react";
import { toast } from "sonner";
import { X } from "lucide-react";
import { Button } from "../shared/kit/button";
import { Input, Label } from "../shared/kit/input";
import { ProductPicker } from "../shared/product-picker";
import { readAmount } from "../shared/amount-text";
import { NumberInput } from "../shared/number-input";
import { ROWS_SCROLLER, VirtualList } from "../shared/virtual-rows";
import { toastError } from "../shared/toast-error";
import { ReadFailed } from "../shared/list-parts";
import { useRead } from "../shared/use-read";
import { formatMoney } from "../shared/format";
import type { ProductSearchItem } from "../shared/wire.gen";
import { getSupplierProducts, linkSupplierProduct, unlinkSupplierProduct } from "./suppliers-api";

export function SupplierProductsPanel({ supplierId }: { supplierId: number }) {
  // The list stays as last read while it is read again or after a failed
  // read; a failure shows with its retry until a read goes through.
  const linked = useRead(() => getSupplierProducts(supplierId), [supplierId], {
    failText: "Error al cargar productos del proveedor",
  });
  const rows = linked.data ?? [];
  const [pending, setPending] = React.useState<ProductSearchItem | null>(null);
  const [cost, setCost] = React.useState("");
  const [sku, setSku] = React.useState("");
  const [linking, setLinking] = React.useState(false);
  const [costError, setCostError] = React.useState("");
  const live = React.useRef(true);
  React.useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);
  const load = linked.reload;

  function choose(product: ProductSearchItem) {
    // Linking again replaces a link's cost and code without a word, so a
    // product is checked against the links as read; with no list read, or
    // the last read failed, there is nothing to check it against.
    if (linked.data === null || linked.error !== null) {
      toast.error("No se pudo revisar si ya esta vinculado: carga la lista de nuevo");
      return;
    }
    if (rows.some((r) => r.product_id === product.id)) {
      toast.error("Ese producto ya esta vinculado a este proveedor");
      return;
    }
    setPending(product);
    setCost(product.cost_price === null ? "" : String(product.cost_price));
    setSku("");
    setCostError("");
  }

  async function link() {
    if (!pending) return;
    const typed = readAmount(cost);
    if (typed.kind === "out-of-range") {
      setCostError("El costo está fuera de rango");
      return;
    }
    if (typed.kind === "unreadable") {
      setCostError("El costo no es un número válido");
      return;
    }
    setCostError("");
    setLinking(true);
    try {
      await linkSupplierProduct({
        supplier_id: supplierId,
        product_id: pending.id,
        supplier_cost: typed.kind === "number" ? typed.value : null,
        supplier_sku: sku.trim() === "" ? null : sku.trim(),
      });
      if (!live.current) return;
      setPending(null);
      setCost("");
      setSku("");
      load();
      toast.success("Producto vinculado");
    } catch (error) {
      toastError(error);
    } finally {
      if (live.current) setLinking(false);
    }
  }

  // Enter in the link's fields links; it must not submit the supplier form.
  function enterLinks(e: React.KeyboardEvent<HTMLInputElement>) {
    if (e.key !== "Enter") return;
    e.preventDefault();
    void link();
  }

  async function unlink(productId: number) {
    try {
      await unlinkSupplierProduct(supplierId, productId);
      load();
      toast.success("Producto desvinculado");
    } catch (error) {
      console.error(error);
      toast.error("Error al desvincular producto");
    }
  }

  return (
    <div className="flex min-w-0 flex-col gap-2 border-l pl-6" data-testid="supplier-products">
      <div className="text-xs font-medium text-muted-foreground">Productos de este proveedor</div>
      <ProductPicker
        onSelect={choose}
        onNotFound={() => toast.error("Producto no encontrado. Agregalo primero en Productos.")}
      />
      {pending && (
        <div className="grid gap-2 rounded-md bg-muted/60 p-2" data-testid="pending-link">
          <div className="truncate text-sm font-medium" title={pending.name}>
            {pending.name}
          </div>
          <div className="flex items-end gap-2">
            <div className="grid w-28 shrink-0 gap-1">
              <Label htmlFor="link-cost" className="text-xs">
                Costo
              </Label>
              <NumberInput
                id="link-cost"
                step="0.01"
                min="0"
                className="h-8"
                value={cost}
                aria-invalid={costError !== "" || undefined}
                onText={setCost}
                onKeyDown={enterLinks}
              />
            </div>
            <div className="grid min-w-0 flex-1 gap-1">
              <Label htmlFor="link-sku" className="text-xs">
                SKU
              </Label>
              <Input
                id="link-sku"
                className="h-8"
                value={sku}
                onChange={(e) => setSku(e.target.value)}
                onKeyDown={enterLinks}
              />
            </div>
          </div>
          <div className="flex justify-end gap-2">
            <Button type="button" size="sm" variant="ghost" onClick={() => setPending(null)}>
              Cancelar
            </Button>
            <Button type="button" size="sm" disabled={linking} onClick={() => void link()}>
              Vincular
            </Button>
          </div>
          {costError && (
            <p role="alert" className="text-xs text-destructive">
              {costError}
            </p>
          )}
        </div>
      )}
      {linked.error !== null && (
        <ReadFailed
          title="No se pudieron cargar los productos vinculados"
          error={linked.error}
          onRetry={load}
          testId="linked-failed"
        />
      )}
      {/* A list never read has no box: the failure above stands alone. */}
      {(linked.data !== null || linked.error === null) && (
        <div
          {...ROWS_SCROLLER}
          className="max-h-80 min-h-24 flex-1 overflow-y-auto rounded-md border"
          data-testid="linked"
        >
          {linked.data === null ? (
            <p className="p-3 text-center text-sm text-muted-foreground">Cargando...</p>
          ) : rows.length === 0 ? (
            <p className="p-3 text-center text-sm text-muted-foreground">
              Sin productos vinculados
            </p>
          ) : (
            <VirtualList
              rows={rows}
              estimateSize={37}
              renderRow={(r, { index, ref }) => (
                <div
                  key={r.product_id}
                  ref={ref}
                  data-index={index}
                  data-linked={r.product_id}
                  className="flex items-center gap-2 border-b px-3 py-1.5 text-sm last:border-b-0"
                >
                  <span className="min-w-0 flex-1 truncate" title={r.product_name}>
                    {r.product_name}
                  </span>
                  {r.supplier_cost !== null && (
                    <span className="shrink-0 tabular-nums">{formatMoney(r.supplier_cost)}</span>
                  )}
                  {r.supplier_sku && (
                    <span
                      className="max-w-28 shrink-0 truncate font-mono text-xs text-muted-foreground"
                      title={r.supplier_sku}
                    >
                      {r.supplier_sku}
                    </span>
                  )}
                  <Button
                    type="button"
                    variant="ghost"
                    size="icon-xs"
                    aria-label={`Desvincular ${r.product_name}`}
                    onClick={() => void unlink(r.product_id)}
                  >
                    <X />
                  </Button>
                </div>
              )}
            />
          )}
        </div>
      )}
    </div>
  );
}
