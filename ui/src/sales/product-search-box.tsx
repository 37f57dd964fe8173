// The scan and search box. A keyboard-wedge scanner types the code and
// usually ends it with Enter; some send no Enter, so a pause of 150 ms
// after the last key also looks the text up as a barcode.
//
// Rule easy to break: a pause lookup acts only when nothing was typed since
// it started and no Enter took over. Otherwise a code that is the prefix of
// a longer one still arriving would add the shorter product.
import * as React from "react";
import { Search } from "lucide-react";
import { Input } from "../shared/kit/input";
import { cn } from "../shared/utils";
import { formatMoney } from "../shared/format";
import { ProductThumb } from "../catalog/public";
import { findProductByBarcode, searchProducts, type ProductSearchItem } from "./sales-api";

export const SEARCH_PAUSE_MS = 150;

export type ProductSearchHandle = { append(text: string): void; focus(): void };

type Props = {
  onSelect: (product: ProductSearchItem) => void;
  onNotFound: (text: string) => void;
  onEmptyEnter: () => void;
};

export const ProductSearchBox = React.forwardRef<ProductSearchHandle, Props>(
  function ProductSearchBox({ onSelect, onNotFound, onEmptyEnter }, ref) {
    const [text, setText] = React.useState("");
    const [rows, setRows] = React.useState<ProductSearchItem[]>([]);
    const [open, setOpen] = React.useState(false);
    const [highlight, setHighlight] = React.useState(0);
    const latest = React.useRef("");
    // Rises with every change and every Enter; an answer whose number is
    // no longer current is dropped.
    const generation = React.useRef(0);
    const timer = React.useRef<number | undefined>(undefined);
    // Closing the list a moment after the box loses focus lets a click on a
    // row land first; the timer must not outlive the box.
    const blurTimer = React.useRef<number | undefined>(undefined);
    const committing = React.useRef(false);
    const inputRef = React.useRef<HTMLInputElement>(null);
    const rowsRef = React.useRef<{ rows: ProductSearchItem[]; open: boolean; highlight: number }>({
      rows: [],
      open: false,
      highlight: 0,
    });
    rowsRef.current = { rows, open, highlight };

    const reset = React.useCallback(() => {
      latest.current = "";
      generation.current += 1;
      window.clearTimeout(timer.current);
      setText("");
      setRows([]);
      setOpen(false);
      setHighlight(0);
    }, []);

    const pauseSearch = React.useCallback(
      async (mine: number) => {
        const query = latest.current.trim();
        if (!query) {
          setRows([]);
          setOpen(false);
          return;
        }
        try {
          const found = await findProductByBarcode(query);
          if (generation.current !== mine) return;
          if (found) {
            onSelect(found);
            reset();
            return;
          }
          const list = await searchProducts(query, 8);
          if (generation.current !== mine) return;
          setRows(list);
          setOpen(list.length > 0);
          setHighlight(0);
        } catch (error) {
          console.error(error);
        }
      },
      [onSelect, reset],
    );

    const change = React.useCallback(
      (next: string) => {
        latest.current = next;
        generation.current += 1;
        const mine = generation.current;
        setText(next);
        window.clearTimeout(timer.current);
        timer.current = window.setTimeout(() => void pauseSearch(mine), SEARCH_PAUSE_MS);
      },
      [pauseSearch],
    );

    React.useImperativeHandle(
      ref,
      () => ({
        append(chars: string) {
          change(latest.current + chars);
        },
        focus() {
          inputRef.current?.focus();
        },
      }),
      [change],
    );

    React.useEffect(
      () => () => {
        window.clearTimeout(timer.current);
        window.clearTimeout(blurTimer.current);
      },
      [],
    );

    async function commit() {
      window.clearTimeout(timer.current);
      if (committing.current) return;
      generation.current += 1;
      const query = latest.current.trim();
      if (!query) {
        onEmptyEnter();
        return;
      }
      committing.current = true;
      const listed = rowsRef.current;
      try {
        const found = await findProductByBarcode(query);
        if (found) {
          onSelect(found);
          reset();
          return;
        }
        if (listed.open && listed.rows.length > 0) {
          onSelect(listed.rows[Math.min(listed.highlight, listed.rows.length - 1)]!);
          reset();
          return;
        }
        const list = await searchProducts(query, 8);
        if (list.length > 0) onSelect(list[0]!);
        else onNotFound(query);
        reset();
      } catch (error) {
        console.error(error);
      } finally {
        committing.current = false;
      }
    }

    function onKeyDown(e: React.KeyboardEvent<HTMLInputElement>) {
      if (e.key === "Enter") {
        e.preventDefault();
        void commit();
      } else if (e.key === "ArrowDown") {
        e.preventDefault();
        setHighlight((h) => Math.min(h + 1, Math.max(rows.length - 1, 0)));
      } else if (e.key === "ArrowUp") {
        e.preventDefault();
        setHighlight((h) => Math.max(h - 1, 0));
      } else if (e.key === "Escape") {
        reset();
      }
    }

    return (
      <div className="relative">
        <Search className="pointer-events-none absolute left-3 top-1/2 size-5 -translate-y-1/2 text-muted-foreground" />
        <Input
          ref={inputRef}
          data-testid="pos-search"
          value={text}
          autoComplete="off"
          spellCheck={false}
          placeholder="Escanear codigo o buscar producto..."
          className="h-12 pl-10 text-base"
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
            data-testid="pos-search-results"
            className="absolute inset-x-0 top-full z-20 mt-1 overflow-hidden rounded-md border bg-white shadow-lg"
          >
            {rows.map((p, i) => (
              <button
                key={p.id}
                type="button"
                onMouseDown={(e) => {
                  e.preventDefault();
                  onSelect(p);
                  reset();
                }}
                className={cn(
                  "flex w-full items-center gap-3 px-3 py-2 text-left text-sm",
                  i === highlight ? "bg-accent" : "hover:bg-accent/60",
                )}
              >
                <ProductThumb productId={p.id} name={p.name} />
                <span className="min-w-0 flex-1">
                  <span className="block truncate font-medium">{p.name}</span>
                  {p.barcode && (
                    <span className="block text-xs text-muted-foreground">{p.barcode}</span>
                  )}
                </span>
                <span className="font-semibold tabular-nums">{formatMoney(p.sale_price)}</span>
              </button>
            ))}
          </div>
        )}
      </div>
    );
  },
);
