// "Punto de Venta": the search box over the cart, the figures and the
// buttons at the right. A barcode scanner types wherever the focus is: any
// printable key that does not go to a field is sent to the search box.
import * as React from "react";
import { flushSync } from "react-dom";
import { Minus, Plus, ShoppingCart, Trash2, X, Zap, PackagePlus } from "lucide-react";
import { Button } from "../shared/kit/button";
import { Badge } from "../shared/kit/badge";
import { Separator } from "../shared/kit/separator";
import { Input } from "../shared/kit/input";
import { Field } from "../shared/kit/field";
import { FormDialog } from "../shared/form-dialog";
import { useFocusLater } from "../shared/focus-later";
import { formatMoney, plainNumber } from "../shared/format";
import { cn } from "../shared/utils";
import { requestAuthorization, useCurrentUser } from "../users/public";
import { ProductThumb, QuickProductDialog } from "../catalog/public";
import { cartStore, cartTotals, useCart, useLastTouched, type CartItem } from "./cart-store";
import { ProductSearchBox, type ProductSearchHandle } from "./product-search-box";
import type { CreateSaleResult } from "./sales-api";
import { typesCharacter } from "./scanner-keys";
import { AfterFirstFrame } from "../shared/after-first-frame";

// The dialogs the point of sale opens are not drawn by its first frame:
// their scripts load once it is painted (see AfterFirstFrame).
const PaymentDialog = React.lazy(() =>
  import("./payment-dialog").then((m) => ({ default: m.PaymentDialog })),
);
const SaleCompleteDialog = React.lazy(() =>
  import("./sale-complete-dialog").then((m) => ({ default: m.SaleCompleteDialog })),
);

function goesToField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  const tag = target.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || target.isContentEditable;
}

function landsNowhere(target: EventTarget | null): boolean {
  return target === document.body || target === document.documentElement;
}

function anyDialogOpen(): boolean {
  return document.querySelector("[role=dialog], [role=alertdialog]") !== null;
}

export function SaleScreen({
  sessionLoaded,
  frameDialogOpen = false,
}: {
  sessionLoaded: boolean;
  // One of the frame's own dialogs (the register's) is open over the screen.
  frameDialogOpen?: boolean;
}) {
  const items = useCart();
  const lastTouched = useLastTouched();
  const totals = cartTotals(items);
  const [quickSaleOpen, setQuickSaleOpen] = React.useState(false);
  const [productOpen, setProductOpen] = React.useState(false);
  const [productBarcode, setProductBarcode] = React.useState("");
  const [paymentOpen, setPaymentOpen] = React.useState(false);
  // The signed-in cashier is recorded with the sale (none while user control is off).
  const currentUser = useCurrentUser();
  const [finished, setFinished] = React.useState<CreateSaleResult | null>(null);
  const search = React.useRef<ProductSearchHandle>(null);
  const dialogOpen = quickSaleOpen || productOpen || paymentOpen || finished !== null;

  const openPayment = React.useCallback(() => {
    if (cartStore.items.length > 0) setPaymentOpen(true);
  }, [setPaymentOpen]);

  // The next customer's first scan while the finished sale is still shown:
  // the dialog goes at once, not at the next render, so the scanner's next
  // keys (a few ms behind) already find the search box holding the focus.
  function startNextSale(key: string) {
    flushSync(() => setFinished(null));
    search.current?.focus();
    search.current?.append(key);
  }

  React.useEffect(() => {
    function onKey(e: KeyboardEvent) {
      // Already taken (the finished-sale dialog hands its keys over itself).
      if (e.defaultPrevented) return;
      // A key that reaches no element at all while it shows (the focus got
      // lost on the way) is the next customer's scan just the same.
      if (finished !== null && typesCharacter(e) && landsNowhere(e.target)) {
        e.preventDefault();
        flushSync(() => setFinished(null));
        search.current?.focus();
        search.current?.append(e.key);
        return;
      }
      // Dialogs of the frame (the cash dialogs, an authorisation) count too:
      // a key meant for them must not open a sale dialog over them.
      if (dialogOpen || anyDialogOpen()) return;
      if (e.key === "F2") {
        e.preventDefault();
        setQuickSaleOpen(true);
      } else if (e.key === "F3") {
        e.preventDefault();
        setProductBarcode("");
        setProductOpen(true);
      } else if (e.key === "F4") {
        e.preventDefault();
        openPayment();
      } else if (e.key === "Escape") {
        search.current?.focus();
      } else if (e.key === "Delete" && e.ctrlKey) {
        e.preventDefault();
        cartStore.clear();
      } else if (typesCharacter(e) && !goesToField(e.target)) {
        e.preventDefault();
        search.current?.focus();
        search.current?.append(e.key);
      }
    }
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [dialogOpen, finished, openPayment]);

  // The search box takes the cursor whenever nothing is over the screen: at
  // the start, and after any dialog, the register's included (a dialog gives
  // the focus back to the button that opened it, or to nothing at all).
  React.useEffect(() => {
    if (dialogOpen || frameDialogOpen || !sessionLoaded) return;
    const t = window.setTimeout(() => search.current?.focus(), 50);
    return () => window.clearTimeout(t);
  }, [dialogOpen, frameDialogOpen, sessionLoaded]);

  return (
    <div className="flex h-full min-h-0" data-testid="sale-screen">
      <h1 className="sr-only">Punto de Venta</h1>
      <div className="flex min-w-0 flex-1 flex-col gap-3 p-4">
        <ProductSearchBox
          ref={search}
          onSelect={(p) => cartStore.add(p)}
          onNotFound={(text) => {
            setProductBarcode(text);
            setProductOpen(true);
          }}
          onEmptyEnter={openPayment}
        />
        <CartList items={items} lastTouched={lastTouched} />
      </div>
      <aside className="flex w-72 shrink-0 flex-col gap-2 border-l bg-white p-4">
        <Button
          variant="outline"
          className="justify-between"
          onClick={() => setQuickSaleOpen(true)}
        >
          <span className="flex items-center gap-2">
            <Zap /> Venta rapida
          </span>
          <kbd className="text-xs text-muted-foreground">F2</kbd>
        </Button>
        <Button
          variant="outline"
          className="justify-between"
          onClick={() => {
            setProductBarcode("");
            setProductOpen(true);
          }}
        >
          <span className="flex items-center gap-2">
            <PackagePlus /> Nuevo producto
          </span>
          <kbd className="text-xs text-muted-foreground">F3</kbd>
        </Button>
        <div className="mt-auto grid gap-2" data-testid="cart-figures">
          <div className="flex justify-between text-sm">
            <span className="text-muted-foreground">Articulos</span>
            <span className="tabular-nums" data-testid="cart-count">
              {plainNumber(totals.count)}
            </span>
          </div>
          {totals.discounts > 0 && (
            <div className="flex justify-between text-sm text-emerald-700">
              <span>Descuento</span>
              <span className="tabular-nums" data-testid="cart-discount">
                -{formatMoney(totals.discounts)}
              </span>
            </div>
          )}
          <Separator />
          <div className="flex items-baseline justify-between">
            <span className="text-lg font-semibold">Total</span>
            <span className="text-3xl font-bold tabular-nums" data-testid="cart-total">
              {formatMoney(totals.total)}
            </span>
          </div>
          <Button
            size="lg"
            className="h-14 justify-between text-lg"
            disabled={items.length === 0}
            onClick={openPayment}
            data-testid="charge"
          >
            Cobrar <kbd className="text-xs opacity-70">F4</kbd>
          </Button>
          {items.length > 0 && (
            <Button variant="ghost" size="sm" onClick={() => cartStore.clear()}>
              <Trash2 /> Limpiar carrito
            </Button>
          )}
        </div>
      </aside>
      <AfterFirstFrame now={quickSaleOpen}>
        <QuickSaleDialog open={quickSaleOpen} onClose={() => setQuickSaleOpen(false)} />
      </AfterFirstFrame>
      <AfterFirstFrame now={productOpen}>
        <QuickProductDialog
          open={productOpen}
          initialBarcode={productBarcode}
          onClose={() => setProductOpen(false)}
          onCreated={(p) => cartStore.add(p)}
        />
      </AfterFirstFrame>
      <AfterFirstFrame now={paymentOpen}>
        <PaymentDialog
          open={paymentOpen}
          userId={currentUser?.id ?? null}
          onClose={() => setPaymentOpen(false)}
          items={items}
          total={totals.total}
          onComplete={(result) => {
            setPaymentOpen(false);
            setFinished(result);
            cartStore.clear();
          }}
        />
      </AfterFirstFrame>
      <AfterFirstFrame now={finished !== null}>
        <SaleCompleteDialog
          open={finished !== null}
          result={finished}
          onTypeAhead={startNextSale}
          onClose={() => {
            setFinished(null);
            search.current?.focus();
          }}
        />
      </AfterFirstFrame>
    </div>
  );
}

const REMOVE_LINE = "Quitar del carrito";

// The cart's lines. The line last added or changed is brought into view
// (a scan adds at the bottom of a long list) and stays marked until
// another line is touched, so the cashier sees which one the scanner hit.
export function CartList({
  items,
  lastTouched = null,
}: {
  items: ReadonlyArray<CartItem>;
  lastTouched?: string | null;
}) {
  const list = React.useRef<HTMLDivElement>(null);

  // After every change of the cart, not only when another line is touched:
  // scanning the same product again must bring its line back into view.
  React.useLayoutEffect(() => {
    if (lastTouched === null || !list.current) return;
    for (const row of list.current.querySelectorAll<HTMLElement>("[data-line]")) {
      if (row.dataset.line === lastTouched) {
        row.scrollIntoView?.({ block: "nearest" });
        break;
      }
    }
  }, [items, lastTouched]);

  if (items.length === 0) {
    return (
      <div className="flex flex-1 flex-col items-center justify-center gap-2 rounded-lg border border-dashed bg-white text-muted-foreground">
        <ShoppingCart className="size-12 opacity-40" />
        <p className="font-medium">Escanea o busca un producto</p>
        <p className="text-xs">F2: Venta rapida · F4: Cobrar</p>
      </div>
    );
  }
  return (
    <div
      ref={list}
      className="min-h-0 flex-1 overflow-y-auto rounded-lg border bg-white"
      data-testid="cart"
    >
      {items.map((it, index) => {
        const last = it.id === lastTouched;
        const detail =
          `${formatMoney(it.unit_price)} x ${plainNumber(it.quantity)} ${it.item_unit}` +
          (it.discount > 0 ? ` · descuento -${formatMoney(it.discount)}` : "");
        return (
          <div
            key={it.id}
            data-line={it.id}
            data-last={last ? "true" : undefined}
            aria-current={last ? "true" : undefined}
            className={cn(
              "flex items-center gap-3 border-b border-l-4 border-l-transparent px-3 py-2 last:border-b-0",
              last && "border-l-primary bg-primary/5",
            )}
          >
            <span className="w-5 shrink-0 text-right text-xs text-muted-foreground">
              {index + 1}
            </span>
            <ProductThumb productId={it.product_id} name={it.item_name} />
            <div className="min-w-0 flex-1">
              <div className="flex min-w-0 items-center gap-1.5 font-medium">
                {it.is_generic && (
                  <Badge variant="secondary" className="shrink-0 px-1 py-0 text-[10px]">
                    GEN
                  </Badge>
                )}
                {/* A long name is cut with an ellipsis; the whole of it in the tooltip. */}
                <span className="min-w-0 truncate" title={it.item_name} data-slot="line-name">
                  {it.item_name}
                </span>
              </div>
              <div
                className="truncate text-xs text-muted-foreground"
                title={detail}
                data-slot="line-detail"
              >
                {detail}
              </div>
            </div>
            {it.is_bulk ? (
              <div className="flex items-center gap-1">
                <Button
                  variant="ghost"
                  size="icon-sm"
                  title={REMOVE_LINE}
                  aria-label={REMOVE_LINE}
                  onClick={() => cartStore.remove(it.id)}
                >
                  <X />
                </Button>
                <CartQuantityInput item={it} />
              </div>
            ) : (
              <div className="flex items-center gap-1">
                <Button
                  variant="outline"
                  size="icon-sm"
                  data-action="minus"
                  // At one piece the button takes the line out (its icon says so).
                  title={it.quantity <= 1 ? REMOVE_LINE : "Disminuir cantidad"}
                  aria-label={it.quantity <= 1 ? REMOVE_LINE : "Disminuir cantidad"}
                  onClick={() =>
                    it.quantity <= 1
                      ? cartStore.remove(it.id)
                      : cartStore.setQuantity(it.id, it.quantity - 1)
                  }
                >
                  {it.quantity <= 1 ? <Trash2 className="text-red-600" /> : <Minus />}
                </Button>
                <span className="w-8 text-center tabular-nums" data-slot="line-quantity">
                  {plainNumber(it.quantity)}
                </span>
                <Button
                  variant="outline"
                  size="icon-sm"
                  data-action="plus"
                  title="Aumentar cantidad"
                  aria-label="Aumentar cantidad"
                  onClick={() => cartStore.setQuantity(it.id, it.quantity + 1)}
                >
                  <Plus />
                </Button>
              </div>
            )}
            <CartDiscountInput item={it} />
            <span
              className="w-24 shrink-0 text-right font-semibold tabular-nums"
              data-slot="line-total"
            >
              {formatMoney(it.line_total)}
            </span>
          </div>
        );
      })}
    </div>
  );
}

export function CartQuantityInput({ item }: { item: CartItem }) {
  const [text, setText] = React.useState(String(item.quantity));
  React.useEffect(() => setText(String(item.quantity)), [item.quantity]);
  function accept() {
    const q = Number.parseFloat(text);
    if (Number.isFinite(q) && q > 0) {
      if (q !== item.quantity) cartStore.setQuantity(item.id, q);
      else setText(String(item.quantity));
    } else setText(String(item.quantity));
  }
  return (
    <Input
      type="number"
      step="0.01"
      min="0.01"
      data-slot="quantity-input"
      className="h-8 w-24 text-right tabular-nums"
      value={text}
      onChange={(e) => setText(e.target.value)}
      onBlur={accept}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          accept();
        }
      }}
    />
  );
}

export function CartDiscountInput({ item }: { item: CartItem }) {
  const shown = item.discount > 0 ? String(item.discount) : "";
  const [text, setText] = React.useState(shown);
  const busy = React.useRef(false);
  React.useEffect(() => setText(shown), [shown]);
  const max = item.quantity * item.unit_price;

  async function accept() {
    if (busy.current) return;
    const value = text.trim() === "" ? 0 : Number.parseFloat(text);
    if (!Number.isFinite(value) || value < 0 || value > max) {
      setText(shown);
      return;
    }
    if (value === item.discount) {
      setText(shown);
      return;
    }
    busy.current = true;
    try {
      await requestAuthorization("can_discount");
      cartStore.setDiscount(item.id, value);
    } catch {
      setText(shown);
    } finally {
      busy.current = false;
    }
  }

  return (
    <div className="relative">
      <span className="pointer-events-none absolute left-2 top-1/2 -translate-y-1/2 text-xs text-muted-foreground">
        -$
      </span>
      <Input
        type="number"
        step="0.01"
        min="0"
        max={max}
        placeholder="0"
        title="Descuento de este renglon, en pesos"
        data-slot="discount-input"
        className="h-8 w-24 pl-6 text-right tabular-nums"
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={() => void accept()}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            void accept();
          } else if (e.key === "Escape") {
            e.preventDefault();
            setText(shown);
            (e.target as HTMLInputElement).blur();
          }
        }}
      />
    </div>
  );
}

export function QuickSaleDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [amount, setAmount] = React.useState("");
  const [description, setDescription] = React.useState("");
  const [error, setError] = React.useState("");
  const amountRef = React.useRef<HTMLInputElement>(null);
  useFocusLater(amountRef, open);

  React.useEffect(() => {
    if (!open) return;
    setAmount("");
    setDescription("");
    setError("");
  }, [open]);

  function add() {
    const value = Number.parseFloat(amount);
    if (!Number.isFinite(value) || value <= 0) {
      setError("Ingresa un monto valido");
      return;
    }
    cartStore.addItem({
      id: `generic-${Date.now()}`,
      product_id: null,
      item_name: description.trim() || "Venta general",
      item_barcode: null,
      item_unit: "pz",
      quantity: 1,
      unit_price: value,
      line_total: value,
      unit_cost: null,
      discount: 0,
      is_generic: true,
      is_bulk: false,
    });
    onClose();
  }

  return (
    <FormDialog
      open={open}
      onClose={onClose}
      title="Venta rapida"
      description="Cobra un monto sin ligarlo a un producto"
      className="sm:max-w-sm"
      initialFocus={amountRef}
      onSubmit={add}
      error={error}
      submitText="Agregar"
    >
      <Field htmlFor="qs-amount" label="Monto *">
        <Input
          id="qs-amount"
          ref={amountRef}
          type="number"
          step="0.01"
          placeholder="0.00"
          value={amount}
          onChange={(e) => setAmount(e.target.value)}
        />
      </Field>
      <Field htmlFor="qs-description" label="Descripcion">
        <Input
          id="qs-description"
          placeholder="Opcional - Ej: Bolsa de dulces"
          value={description}
          onChange={(e) => setDescription(e.target.value)}
        />
      </Field>
    </FormDialog>
  );
}
