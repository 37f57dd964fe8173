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
import { useProductSearch } from "../shared/use-product-search";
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
    const search = useProductSearch({ pauseMs: SEARCH_PAUSE_MS, limit: 8, onFound: onSelect });
    const { change, latest } = search;
    const committing = React.useRef(false);
    const inputRef = React.useRef<HTMLInputElement>(null);

    React.useImperativeHandle(
      ref,
      () => ({
        append(chars: string) {
          change(latest() + chars);
        },
        focus() {
          inputRef.current?.focus();
        },
      }),
      [change, latest],
    );

    async function commit() {
      search.takeOver();
      if (committing.current) return;
      const query = search.latest().trim();
      if (!query) {
        onEmptyEnter();
        return;
      }
      committing.current = true;
      const highlighted = search.choice(false);
      try {
        const found = await findProductByBarcode(query);
        if (found) {
          onSelect(found);
          search.reset();
          return;
        }
        if (highlighted) {
          onSelect(highlighted);
          search.reset();
          return;
        }
        const list = await searchProducts(query, 8);
        if (list.length > 0) onSelect(list[0]!);
        else onNotFound(query);
        search.reset();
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
      } else {
        search.listKey(e);
      }
    }

    return (
      <div className="relative">
        <Search className="pointer-events-none absolute left-3 top-1/2 size-5 -translate-y-1/2 text-muted-foreground" />
        <Input
          ref={inputRef}
          data-testid="pos-search"
          value={search.text}
          autoComplete="off"
          spellCheck={false}
          placeholder="Escanear codigo o buscar producto..."
          className="h-12 pl-10 text-base"
          onChange={(e) => search.change(e.target.value)}
          onKeyDown={onKeyDown}
          onFocus={search.reopen}
          onBlur={search.closeSoon}
        />
        {search.listed.length > 0 && (
          <div
            data-testid="pos-search-results"
            className="absolute inset-x-0 top-full z-20 mt-1 overflow-hidden rounded-md border bg-white shadow-lg"
          >
            {search.listed.map((p, i) => (
              <button
                key={p.id}
                type="button"
                onMouseDown={(e) => {
                  e.preventDefault();
                  onSelect(p);
                  search.reset();
                }}
                className={cn(
                  "flex w-full items-center gap-3 px-3 py-2 text-left text-sm",
                  i === search.highlight ? "bg-accent" : "hover:bg-accent/60",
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
