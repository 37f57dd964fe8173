// A product search field for the back-office screens: a scanned code picks
// its product at once; typed words list up to 8 matches to choose from.
//
// Rule easy to break: every answer carries the number of the text it was
// asked for, and an answer for a text that has since changed is dropped, so
// the list always belongs to what is in the field.
import * as React from "react";
import { Input } from "../shared/kit/input";
import { formatMoney } from "../shared/format";
import { cn } from "../shared/utils";
import { findProductByBarcode, searchProducts, type ProductSearchItem } from "./catalog-api";
import { formatStock } from "./product-rules";

const PAUSE_MS = 150;
const LIMIT = 8;

export function ProductPicker({
  onSelect,
  onNotFound,
  inputRef,
}: {
  onSelect: (product: ProductSearchItem) => void;
  onNotFound: (text: string) => void;
  inputRef?: React.Ref<HTMLInputElement>;
}) {
  const [text, setText] = React.useState("");
  const [rows, setRows] = React.useState<ProductSearchItem[]>([]);
  const [open, setOpen] = React.useState(false);
  const [highlight, setHighlight] = React.useState(0);
  const generation = React.useRef(0);
  const timer = React.useRef<number | undefined>(undefined);
  const blurTimer = React.useRef<number | undefined>(undefined);

  React.useEffect(
    () => () => {
      window.clearTimeout(timer.current);
      window.clearTimeout(blurTimer.current);
    },
    [],
  );

  function reset() {
    generation.current += 1;
    window.clearTimeout(timer.current);
    setText("");
    setRows([]);
    setOpen(false);
    setHighlight(0);
  }

  function pick(product: ProductSearchItem) {
    reset();
    onSelect(product);
  }

  // Looks the text up: its barcode first, then its words. Answers whether
  // anything was found (undefined when a newer text took over).
  async function look(query: string, mine: number): Promise<boolean | undefined> {
    const found = await findProductByBarcode(query);
    if (generation.current !== mine) return undefined;
    if (found) {
      pick(found);
      return true;
    }
    const list = await searchProducts(query, LIMIT);
    if (generation.current !== mine) return undefined;
    setRows(list);
    setOpen(list.length > 0);
    setHighlight(0);
    return list.length > 0;
  }

  function change(next: string) {
    setText(next);
    generation.current += 1;
    const mine = generation.current;
    window.clearTimeout(timer.current);
    const query = next.trim();
    if (query === "") {
      setRows([]);
      setOpen(false);
      return;
    }
    timer.current = window.setTimeout(() => {
      look(query, mine).catch((error) => console.error(error));
    }, PAUSE_MS);
  }

  async function enter() {
    if (open && rows.length > 0) {
      pick(rows[Math.min(highlight, rows.length - 1)]!);
      return;
    }
    const query = text.trim();
    if (query === "") return;
    window.clearTimeout(timer.current);
    generation.current += 1;
    try {
      const found = await look(query, generation.current);
      if (found === false) {
        reset();
        onNotFound(query);
      }
    } catch (error) {
      console.error(error);
    }
  }

  function onKeyDown(e: React.KeyboardEvent<HTMLInputElement>) {
    if (e.key === "ArrowDown") {
      e.preventDefault();
      setHighlight((h) => Math.min(h + 1, Math.max(rows.length - 1, 0)));
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      setHighlight((h) => Math.max(h - 1, 0));
    } else if (e.key === "Enter") {
      e.preventDefault();
      void enter();
    } else if (e.key === "Escape") {
      reset();
    }
  }

  return (
    <div className="relative" data-testid="product-picker">
      <Input
        ref={inputRef}
        value={text}
        autoComplete="off"
        spellCheck={false}
        placeholder="Buscar producto por nombre o codigo..."
        onChange={(e) => change(e.target.value)}
        onKeyDown={onKeyDown}
        onFocus={() => rows.length > 0 && setOpen(true)}
        onBlur={() => {
          window.clearTimeout(blurTimer.current);
          blurTimer.current = window.setTimeout(() => setOpen(false), 200);
        }}
      />
      {open && rows.length > 0 && (
        <div
          role="listbox"
          className="absolute inset-x-0 top-full z-20 mt-1 max-h-80 overflow-y-auto rounded-md border bg-white shadow-lg"
        >
          {rows.map((p, i) => (
            <button
              key={p.id}
              type="button"
              role="option"
              aria-selected={i === highlight}
              data-product={p.id}
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => pick(p)}
              className={cn(
                "flex w-full items-center gap-3 px-3 py-2 text-left text-sm",
                i === highlight ? "bg-accent" : "hover:bg-accent/60",
              )}
            >
              <span className="min-w-0 flex-1">
                <span className="block truncate font-medium" title={p.name}>
                  {p.name}
                </span>
                <span className="flex gap-3 text-xs text-muted-foreground">
                  {p.barcode && <span className="truncate font-mono">{p.barcode}</span>}
                  <span className="shrink-0">
                    Stock: {formatStock(p.stock_quantity, p.is_bulk)}
                  </span>
                </span>
              </span>
              <span className="shrink-0 text-right">
                <span className="block font-medium tabular-nums">
                  {p.cost_price ? formatMoney(p.cost_price) : "Sin costo"}
                </span>
                <span className="block text-xs text-muted-foreground">costo</span>
              </span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
