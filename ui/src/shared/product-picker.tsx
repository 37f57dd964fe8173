// The product search field of the owner's screens (a supplier's products, a
// purchase, the stock panel): typing searches by name or code, a scanned code
// picks its product.
//
// Rules easy to break: a keyboard-wedge scanner types the whole code and its
// Enter faster than the 150 ms pause, so Enter looks the text up at once
// instead of trusting a list that has not been searched yet; and an answer
// that arrives after the text changed again (or after Enter took over) is
// dropped, so a slow search never picks or shows a stale product.
import * as React from "react";
import { Search } from "lucide-react";
import * as PopoverPrimitive from "@radix-ui/react-popover";
import { Input } from "./kit/input";
import { invoke } from "./invoke";
import { useProductSearch } from "./use-product-search";
import { formatMoney } from "./format";
import { cn } from "./utils";
import type { ProductSearchItem } from "./wire.gen";

export const PICKER_PAUSE_MS = 150;
const LIST_LIMIT = 8;

function stockText(p: ProductSearchItem): string {
  const q = p.stock_quantity ?? 0;
  return q.toFixed(p.is_bulk ? 2 : 0);
}

export function ProductPicker({
  onSelect,
  onNotFound,
  inputRef,
  id,
  className,
}: {
  onSelect: (product: ProductSearchItem) => void;
  // Enter on a text that found nothing, with that text trimmed.
  onNotFound?: (text: string) => void;
  // For the caller to put the cursor back in the field.
  inputRef?: React.Ref<HTMLInputElement>;
  id?: string;
  className?: string;
}) {
  const search = useProductSearch({
    pauseMs: PICKER_PAUSE_MS,
    limit: LIST_LIMIT,
    onFound: onSelect,
  });
  const { reset } = search;
  const listId = React.useId();

  const pick = React.useCallback(
    (product: ProductSearchItem) => {
      reset();
      onSelect(product);
    },
    [onSelect, reset],
  );

  async function enter() {
    const query = search.latest().trim();
    // A list searched for this very text: Enter takes its highlighted row.
    const highlighted = search.choice(true);
    if (highlighted) {
      pick(highlighted);
      return;
    }
    if (!query) return;
    const stale = search.takeOver();
    try {
      const found = await invoke("find_product_by_barcode", { barcode: query });
      if (stale()) return;
      if (found) {
        pick(found);
        return;
      }
      const list = await invoke("search_products", { query, limit: LIST_LIMIT });
      if (stale()) return;
      if (list.length > 0) {
        pick(list[0]!);
        return;
      }
      search.reset();
      onNotFound?.(query);
    } catch (error) {
      console.error(error);
    }
  }

  // Escape empties the field and closes its list, and only that: a dialog
  // around the picker closes on a second Escape. Dialogs listen on the
  // document while it captures, so the key is taken on the window first.
  const box = React.useRef<HTMLDivElement>(null);
  const busyField = search.text !== "" || search.listed.length > 0;
  React.useEffect(() => {
    if (!busyField) return;
    function onKey(e: KeyboardEvent) {
      if (e.key !== "Escape" || !(e.target instanceof HTMLInputElement)) return;
      if (!box.current?.contains(e.target)) return;
      e.stopPropagation();
      e.preventDefault();
      reset();
    }
    window.addEventListener("keydown", onKey, { capture: true });
    return () => window.removeEventListener("keydown", onKey, { capture: true });
  }, [busyField, reset]);

  function onKeyDown(e: React.KeyboardEvent<HTMLInputElement>) {
    if (e.key === "Enter") {
      e.preventDefault();
      void enter();
    } else {
      search.listKey(e);
    }
  }

  const listOpen = search.listed.length > 0;
  // The list floats in a layer of its own, so that a dialog or a scrolling
  // column around the field never cuts it; it opens upwards when there is
  // no room below.
  return (
    <PopoverPrimitive.Root open={listOpen}>
      <PopoverPrimitive.Anchor asChild>
        <div ref={box} className={cn("relative", className)} data-slot="product-picker">
          <Search className="pointer-events-none absolute left-2.5 top-1/2 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input
            id={id}
            ref={inputRef}
            value={search.text}
            autoComplete="off"
            spellCheck={false}
            role="combobox"
            aria-expanded={listOpen}
            aria-controls={listOpen ? listId : undefined}
            placeholder="Buscar producto por nombre o codigo..."
            className="pl-8"
            onChange={(e) => search.change(e.target.value)}
            onKeyDown={onKeyDown}
            onFocus={search.reopen}
            onBlur={search.closeSoon}
          />
        </div>
      </PopoverPrimitive.Anchor>
      <PopoverPrimitive.Portal>
        <PopoverPrimitive.Content
          id={listId}
          role="listbox"
          data-slot="product-picker-list"
          side="bottom"
          align="start"
          sideOffset={4}
          collisionPadding={8}
          onOpenAutoFocus={(e) => e.preventDefault()}
          onCloseAutoFocus={(e) => e.preventDefault()}
          onEscapeKeyDown={(e) => e.preventDefault()}
          onPointerDownOutside={(e) => e.preventDefault()}
          onFocusOutside={(e) => e.preventDefault()}
          className="z-50 w-(--radix-popper-anchor-width) max-h-[min(18rem,var(--radix-popper-available-height))] overflow-y-auto rounded-md border bg-white shadow-lg outline-none"
        >
          {search.listed.map((p, i) => (
            <div
              key={p.id}
              role="option"
              aria-selected={i === search.highlight}
              data-product={p.id}
              onMouseDown={(e) => {
                e.preventDefault();
                pick(p);
              }}
              onMouseEnter={() => search.setHighlight(i)}
              className={cn(
                "flex cursor-pointer items-center gap-3 px-3 py-2 text-sm",
                i === search.highlight && "bg-accent",
              )}
            >
              <div className="min-w-0 flex-1">
                <div className="truncate font-medium" title={p.name}>
                  {p.name}
                </div>
                <div className="flex min-w-0 gap-3 text-xs text-muted-foreground">
                  {p.barcode && <span className="truncate font-mono">{p.barcode}</span>}
                  <span className="shrink-0">Stock: {stockText(p)}</span>
                </div>
              </div>
              <div className="shrink-0 text-right">
                <div className="text-sm font-semibold tabular-nums">
                  {p.cost_price ? formatMoney(p.cost_price) : "Sin costo"}
                </div>
                <div className="text-[10px] text-muted-foreground">costo</div>
              </div>
            </div>
          ))}
        </PopoverPrimitive.Content>
      </PopoverPrimitive.Portal>
    </PopoverPrimitive.Root>
  );
}
