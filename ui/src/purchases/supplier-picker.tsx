// Who a purchase comes from: a registered supplier picked from the list, a
// name typed freely (Enter), or nobody.
//
// Enter always makes a free-text supplier, even when the text matches
// registered ones: only a click picks a registered supplier, so that a name
// typed on purpose is never swapped for a similar one.
import * as React from "react";
import { UserRound, X } from "lucide-react";
import { Input } from "../shared/kit/input";
import { Button } from "../shared/kit/button";
import { Badge } from "../shared/kit/badge";
import { formatMoney } from "../shared/format";
import { useRead } from "../shared/use-read";
import { listSuppliers, type SupplierListItem } from "../suppliers/public";
import type { PurchaseSupplier } from "./purchase-math";

export function matchingSuppliers(
  list: readonly SupplierListItem[],
  typed: string,
): SupplierListItem[] {
  if (typed.trim() === "") return [...list];
  const needle = typed.toLowerCase();
  return list.filter((s) => s.name.toLowerCase().includes(needle));
}

export function SupplierPicker({
  value,
  onChange,
}: {
  value: PurchaseSupplier;
  onChange: (next: PurchaseSupplier) => void;
}) {
  const { data: suppliers } = useRead(() => listSuppliers(), [], {
    initial: [] as SupplierListItem[],
  });
  const [text, setText] = React.useState("");
  const [open, setOpen] = React.useState(false);
  const inputRef = React.useRef<HTMLInputElement>(null);
  const blurTimer = React.useRef<number | undefined>(undefined);
  const focusTimer = React.useRef<number | undefined>(undefined);

  React.useEffect(() => {
    return () => {
      window.clearTimeout(blurTimer.current);
      window.clearTimeout(focusTimer.current);
    };
  }, []);

  const chosen = value.supplier_id !== null || (value.supplier_name ?? "").trim() !== "";

  function choose(next: PurchaseSupplier) {
    setText("");
    setOpen(false);
    onChange(next);
  }

  function clearChoice() {
    onChange({ supplier_id: null, supplier_name: null });
    setText("");
    window.clearTimeout(focusTimer.current);
    focusTimer.current = window.setTimeout(() => inputRef.current?.focus(), 50);
  }

  if (chosen) {
    return (
      <div
        className="flex h-9 min-w-0 items-center gap-2 rounded-md border bg-muted/40 px-3 text-sm"
        data-testid="chosen-supplier"
      >
        <UserRound className="size-4 shrink-0 text-muted-foreground" />
        <span className="min-w-0 flex-1 truncate font-medium" title={value.supplier_name ?? ""}>
          {value.supplier_name}
        </span>
        {value.supplier_id === null && (
          <Badge variant="outline" className="text-muted-foreground">
            No registrado
          </Badge>
        )}
        <Button
          type="button"
          variant="ghost"
          size="icon-xs"
          aria-label="Quitar proveedor"
          onClick={clearChoice}
        >
          <X />
        </Button>
      </div>
    );
  }

  const trimmed = text.trim();
  const matches = matchingSuppliers(suppliers, text);
  const showList = open && (trimmed !== "" || matches.length > 0);

  return (
    <div className="relative">
      <Input
        id="purchase-supplier"
        ref={inputRef}
        autoComplete="off"
        placeholder="Buscar proveedor o escribir nombre..."
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          setOpen(true);
        }}
        onFocus={() => {
          window.clearTimeout(blurTimer.current);
          setOpen(true);
        }}
        onBlur={() => {
          window.clearTimeout(blurTimer.current);
          blurTimer.current = window.setTimeout(() => setOpen(false), 200);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            if (trimmed !== "") choose({ supplier_id: null, supplier_name: trimmed });
          } else if (e.key === "Escape") {
            if (text !== "" || open) {
              // The list closes; the view stays.
              e.stopPropagation();
            }
            setText("");
            setOpen(false);
          }
        }}
      />
      {showList && (
        <div
          className="absolute inset-x-0 top-full z-30 mt-1 max-h-64 overflow-y-auto rounded-md border bg-white shadow-lg"
          data-testid="supplier-options"
        >
          {matches.map((s) => (
            <div
              key={s.id}
              role="option"
              aria-selected={false}
              data-supplier-option={s.id}
              onMouseDown={(e) => {
                e.preventDefault();
                choose({ supplier_id: s.id, supplier_name: s.name });
              }}
              className="flex cursor-pointer items-center gap-2 px-3 py-2 text-sm hover:bg-accent"
            >
              <span className="min-w-0 flex-1 truncate" title={s.name}>
                {s.name}
              </span>
              {s.pending_amount > 0 && (
                <span className="shrink-0 text-xs text-red-600">
                  Deuda: {formatMoney(s.pending_amount)}
                </span>
              )}
            </div>
          ))}
          {trimmed !== "" && (
            <div className="border-t px-3 py-2 text-xs text-muted-foreground">
              <span className="break-all">
                Enter para usar &quot;{trimmed}&quot;{" "}
                {matches.length === 0 ? "como proveedor" : "como texto libre"}
              </span>
            </div>
          )}
        </div>
      )}
    </div>
  );
}
