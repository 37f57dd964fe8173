// The catalogue's rows: a price changed in place, a stock adjusted from a
// small popover, and each row's menu. A page holds 50 rows; each row is
// drawn again only when its product or its own edit changes, so typing a
// price does not redraw the page.
import * as React from "react";
import { MoreVertical } from "lucide-react";
import { Badge } from "../shared/kit/badge";
import { Button } from "../shared/kit/button";
import { Input, Label } from "../shared/kit/input";
import { Popover, PopoverContent, PopoverTrigger } from "../shared/kit/popover";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "../shared/kit/dropdown-menu";
import { formatMoney } from "../shared/format";
import { cn } from "../shared/utils";
import type { ProductListItem } from "./catalog-api";
import { ProductThumb } from "./product-thumb";
import {
  MANUAL_ADJUSTMENT,
  formatStock,
  numberText,
  quickPrice,
  readDecimal,
  stockReason,
} from "./product-rules";

export type ProductActions = {
  onEdit: (id: number) => void;
  onDeactivate: (id: number) => void;
  onActivate: (id: number) => void;
  onQuickPrice: (id: number, price: number) => void;
  onQuickStock: (id: number, quantity: number, reason: string) => void;
};

type PriceEdit = { id: number; value: string };
type StockEdit = { id: number; value: string; reason: string };

// The columns' widths; the product's name takes what the others leave (326
// px at 1024, 262 at 960), so the table fits the window without scrolling
// sideways. The columns that are mostly empty or hold a word (supplier,
// unit) are the narrowest that still show their heading; a longer text in
// them is cut, with the whole of it in its tooltip.
const COLUMNS: ReadonlyArray<{ heading: string; width?: number; align: string }> = [
  { heading: "Producto", align: "px-2" },
  { heading: "Codigo", width: 108, align: "px-2" },
  { heading: "Precio", width: 96, align: "px-2 text-right" },
  { heading: "Costo", width: 84, align: "px-2 text-right" },
  { heading: "Stock", width: 80, align: "px-2 text-right" },
  { heading: "Categoria", width: 96, align: "px-2" },
  { heading: "Proveedor", width: 92, align: "px-2" },
  { heading: "Unidad", width: 60, align: "px-1 text-center" },
  { heading: "", width: 48, align: "px-2" },
];

export function ProductTable({ rows, ...actions }: { rows: ProductListItem[] } & ProductActions) {
  const [priceEdit, setPriceEdit] = React.useState<PriceEdit | null>(null);
  const [stockEdit, setStockEdit] = React.useState<StockEdit | null>(null);
  const [menuOf, setMenuOf] = React.useState<number | null>(null);
  // The row handlers are made once: they reach the latest actions here.
  const latest = React.useRef(actions);
  latest.current = actions;
  const handlers = React.useMemo<RowHandlers>(
    () => ({
      edit: (id) => latest.current.onEdit(id),
      setActive: (id, active) =>
        active ? latest.current.onActivate(id) : latest.current.onDeactivate(id),
      price: setPriceEdit,
      savePrice: (p, text) => {
        setPriceEdit(null);
        const price = quickPrice(text, p.sale_price);
        if (price !== null) latest.current.onQuickPrice(p.id, price);
      },
      stock: setStockEdit,
      menu: setMenuOf,
      saveStock: (id, quantity, reason) => {
        setStockEdit(null);
        latest.current.onQuickStock(id, quantity, reason);
      },
    }),
    [],
  );

  return (
    <div data-slot="table-container" className="w-full">
      <table className="w-full table-fixed text-sm" data-testid="product-table">
        <colgroup>
          {COLUMNS.map((c, i) => (
            <col key={i} style={c.width ? { width: c.width } : undefined} />
          ))}
        </colgroup>
        <thead className="border-b">
          <tr>
            {COLUMNS.map((c, i) => (
              <th
                key={i}
                className={cn(
                  "h-10 truncate text-left align-middle font-medium text-muted-foreground",
                  c.align,
                )}
              >
                {c.heading}
              </th>
            ))}
          </tr>
        </thead>
        <tbody className="[&_tr:last-child]:border-0">
          {/* Rows are kept by position: a new page reuses the 50 rows on
              screen and changes their texts instead of building 50 new ones.
              Edits are held by product id, so none follows a row to another
              product; the picture is keyed by product and starts afresh. */}
          {rows.map((p, i) => (
            <ProductRow
              key={i}
              product={p}
              price={priceEdit?.id === p.id ? priceEdit.value : null}
              stock={stockEdit?.id === p.id ? stockEdit : null}
              menu={menuOf === p.id}
              handlers={handlers}
            />
          ))}
        </tbody>
      </table>
    </div>
  );
}

type RowHandlers = {
  edit: (id: number) => void;
  setActive: (id: number, active: boolean) => void;
  price: (edit: PriceEdit | null) => void;
  savePrice: (product: ProductListItem, text: string) => void;
  stock: (edit: StockEdit | null) => void;
  menu: (id: number | null) => void;
  saveStock: (id: number, quantity: number, reason: string) => void;
};

// Clicks inside these cells are their own; elsewhere a click edits the row.
function stop(e: React.SyntheticEvent) {
  e.stopPropagation();
}

const ProductRow = React.memo(function ProductRow({
  product: p,
  price,
  stock,
  menu,
  handlers,
}: {
  product: ProductListItem;
  price: string | null;
  stock: StockEdit | null;
  menu: boolean;
  handlers: RowHandlers;
}) {
  const quantity = p.stock_quantity ?? 0;
  // The popover and the menu exist only for the row that has them open: a
  // page of 50 rows draws 50 plain buttons instead of 100 pop-up roots.
  const stockButton = (
    <button
      type="button"
      data-slot="stock"
      title="Click para ajustar stock"
      className={cn(
        "max-w-full truncate rounded px-1 font-medium tabular-nums hover:bg-accent",
        quantity < 0 && "text-red-600",
        quantity === 0 && "text-amber-600",
      )}
      onClick={() =>
        stock === null &&
        handlers.stock({ id: p.id, value: numberText(p.stock_quantity), reason: "" })
      }
    >
      {formatStock(p.stock_quantity, p.is_bulk)}
    </button>
  );
  const menuButton = (
    <Button
      variant="ghost"
      size="icon-sm"
      aria-label="Acciones"
      onClick={() => !menu && handlers.menu(p.id)}
    >
      <MoreVertical />
    </Button>
  );
  return (
    <tr
      data-product={p.id}
      className={cn(
        "cursor-pointer border-b transition-colors hover:bg-muted/50",
        !p.is_active && "opacity-50",
      )}
      onClick={() => handlers.edit(p.id)}
    >
      <td className="p-2 align-middle">
        <div className="flex min-w-0 items-center gap-2">
          <ProductThumb key={p.id} productId={p.id} name={p.name} />
          <div className="min-w-0 flex-1">
            <div className="flex min-w-0 items-center gap-1.5">
              <span className="truncate font-semibold" title={p.name} data-slot="product-name">
                {p.name}
              </span>
              {p.is_bulk && (
                <Badge variant="secondary" className="px-1.5">
                  Granel
                </Badge>
              )}
              {!p.is_active && (
                <Badge variant="outline" className="px-1.5">
                  Inactivo
                </Badge>
              )}
            </div>
            {p.brand && (
              <div className="truncate text-xs text-muted-foreground" title={p.brand}>
                {p.brand}
              </div>
            )}
          </div>
        </div>
      </td>
      <td className="truncate p-2 align-middle" title={p.barcode ?? undefined}>
        {p.barcode ? (
          <span className="font-mono text-xs">{p.barcode}</span>
        ) : (
          <span className="text-muted-foreground">—</span>
        )}
      </td>
      <td className="p-2 text-right align-middle" onClick={stop}>
        {price !== null ? (
          <PriceField product={p} value={price} handlers={handlers} />
        ) : (
          <button
            type="button"
            data-slot="price"
            title="Click para editar precio"
            className="rounded px-1 font-medium tabular-nums hover:bg-accent"
            onClick={() => handlers.price({ id: p.id, value: p.sale_price.toFixed(2) })}
          >
            {formatMoney(p.sale_price)}
          </button>
        )}
      </td>
      <td
        className="truncate p-2 text-right align-middle tabular-nums text-muted-foreground"
        title={p.cost_price ? formatMoney(p.cost_price) : undefined}
      >
        {p.cost_price ? formatMoney(p.cost_price) : "—"}
      </td>
      <td className="p-2 text-right align-middle" onClick={stop}>
        {stock ? (
          <Popover open onOpenChange={(open) => !open && handlers.stock(null)}>
            <PopoverTrigger asChild>{stockButton}</PopoverTrigger>
            <PopoverContent align="end" className="w-64" data-testid="stock-popover">
              <StockForm product={p} edit={stock} handlers={handlers} />
            </PopoverContent>
          </Popover>
        ) : (
          stockButton
        )}
      </td>
      <td className="p-2 align-middle">
        {p.category_name ? (
          <Badge
            variant="outline"
            className="block max-w-full truncate font-normal"
            title={p.category_name}
          >
            {p.category_name}
          </Badge>
        ) : (
          <span className="text-muted-foreground">—</span>
        )}
      </td>
      <td className="truncate p-2 align-middle" title={p.supplier_name ?? undefined}>
        {p.supplier_name ?? <span className="text-muted-foreground">—</span>}
      </td>
      <td
        className="truncate px-1 py-2 text-center align-middle text-muted-foreground"
        title={p.unit}
      >
        {p.unit}
      </td>
      <td className="p-2 align-middle" onClick={stop}>
        {menu ? (
          <DropdownMenu open onOpenChange={(open) => !open && handlers.menu(null)}>
            <DropdownMenuTrigger asChild>{menuButton}</DropdownMenuTrigger>
            <DropdownMenuContent align="end">
              <DropdownMenuItem onSelect={() => handlers.edit(p.id)}>Editar</DropdownMenuItem>
              {p.is_active ? (
                <DropdownMenuItem
                  className="text-red-600"
                  onSelect={() => handlers.setActive(p.id, false)}
                >
                  Desactivar
                </DropdownMenuItem>
              ) : (
                <DropdownMenuItem onSelect={() => handlers.setActive(p.id, true)}>
                  Activar
                </DropdownMenuItem>
              )}
            </DropdownMenuContent>
          </DropdownMenu>
        ) : (
          menuButton
        )}
      </td>
    </tr>
  );
});

// The price field in place. Enter or leaving it saves; Escape does not. It
// saves once: the blur that follows Enter or Escape is not a second save.
function PriceField({
  product,
  value,
  handlers,
}: {
  product: ProductListItem;
  value: string;
  handlers: RowHandlers;
}) {
  const done = React.useRef(false);
  function save(text: string) {
    if (done.current) return;
    done.current = true;
    handlers.savePrice(product, text);
  }
  return (
    <Input
      autoFocus
      type="number"
      step="0.01"
      min="0"
      data-slot="price-input"
      aria-label="Precio"
      className="h-8 px-1.5 text-right tabular-nums"
      value={value}
      onChange={(e) => handlers.price({ id: product.id, value: e.target.value })}
      onFocus={(e) => e.target.select()}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          save(e.currentTarget.value);
        } else if (e.key === "Escape") {
          e.preventDefault();
          done.current = true;
          handlers.price(null);
        }
      }}
      onBlur={(e) => save(e.currentTarget.value)}
    />
  );
}

function StockForm({
  product,
  edit,
  handlers,
}: {
  product: ProductListItem;
  edit: StockEdit;
  handlers: RowHandlers;
}) {
  const [invalid, setInvalid] = React.useState(false);
  function save() {
    const quantity = readDecimal(edit.value);
    if (quantity === null) {
      setInvalid(true);
      return;
    }
    handlers.saveStock(product.id, quantity, stockReason(edit.reason, MANUAL_ADJUSTMENT));
  }
  return (
    <form
      className="grid gap-2"
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        save();
      }}
    >
      <Label className="font-semibold">Ajustar stock</Label>
      <Input
        autoFocus
        type="number"
        step={product.is_bulk ? "0.01" : "1"}
        placeholder="Nueva cantidad"
        aria-label="Nueva cantidad"
        data-slot="stock-input"
        value={edit.value}
        onChange={(e) => {
          setInvalid(false);
          handlers.stock({ ...edit, value: e.target.value });
        }}
        onFocus={(e) => e.target.select()}
      />
      <Input
        placeholder="Motivo (opcional)"
        aria-label="Motivo"
        data-slot="stock-reason"
        value={edit.reason}
        onChange={(e) => handlers.stock({ ...edit, reason: e.target.value })}
      />
      {invalid && <p className="text-xs text-destructive">Ingresa una cantidad valida</p>}
      <Button type="submit" size="sm">
        Guardar
      </Button>
    </form>
  );
}
