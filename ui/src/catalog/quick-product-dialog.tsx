import * as React from "react";
import { Input } from "../shared/kit/input";
import { Field } from "../shared/kit/field";
import { FormDialog } from "../shared/form-dialog";
import { useFocusLater } from "../shared/focus-later";
import { errorText, failureText } from "../shared/invoke";
import { roundMoney } from "../shared/format";
import { useCommand } from "../shared/use-command";
import { requestAuthorization } from "../users/public";
import type { ProductSearchItem } from "../shared/wire.gen";
import {
  EAN_LOOKUP_MIN_LENGTH,
  EanSuggestionsPanel,
  IDLE_LOOKUP,
  lookupEan,
  visibleSuggestions,
  type EanSuggestion,
  type LookupEanResult,
} from "../sync/public";
import { quickCreateProduct, type QuickProductInput } from "./catalog-api";
import { invalidateProductImage, saveProductImage } from "./product-image-cache";

const LOOKUP_DELAY_MS = 250;

// What the server suggests for the code in the field: asked 250 ms after the
// last change of a code of eight characters or more; an answer for a code
// that has changed since is dropped.
function useCodeLookup(open: boolean, barcode: string) {
  const [result, setResult] = React.useState<LookupEanResult>(IDLE_LOOKUP);
  const [loading, setLoading] = React.useState(false);

  React.useEffect(() => {
    if (!open) return;
    const code = barcode.trim();
    if ([...code].length < EAN_LOOKUP_MIN_LENGTH) {
      setResult(IDLE_LOOKUP);
      setLoading(false);
      return;
    }
    let live = true;
    const timer = window.setTimeout(() => {
      setLoading(true);
      lookupEan(code).then(
        (answer) => {
          if (!live) return;
          setResult(answer);
          setLoading(false);
        },
        (error) => {
          if (!live) return;
          setResult({ status: "failed", reason: errorText(error) });
          setLoading(false);
        },
      );
    }, LOOKUP_DELAY_MS);
    return () => {
      live = false;
      window.clearTimeout(timer);
    };
  }, [open, barcode]);

  const reset = React.useCallback(() => {
    setResult(IDLE_LOOKUP);
    setLoading(false);
  }, []);
  return { result, loading, reset };
}

function isTextField(target: EventTarget | null): boolean {
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement;
}

// Registers a product in a few seconds from the point of sale: barcode,
// name and price, with the server's suggestions for the code beside the
// form (a digit key or a click copies one in, its picture included).
export function QuickProductDialog({
  open,
  onClose,
  onCreated,
  initialBarcode,
}: {
  open: boolean;
  onClose: () => void;
  onCreated: (product: ProductSearchItem) => void;
  initialBarcode: string;
}) {
  const [barcode, setBarcode] = React.useState("");
  const [name, setName] = React.useState("");
  const [price, setPrice] = React.useState("");
  const [discarded, setDiscarded] = React.useState<ReadonlySet<string>>(new Set());
  const [picture, setPicture] = React.useState<string | null>(null);
  const nameRef = React.useRef<HTMLInputElement>(null);
  const priceRef = React.useRef<HTMLInputElement>(null);
  useFocusLater(nameRef, open);
  const lookup = useCodeLookup(open, barcode);
  const saving = useCommand(async (product: QuickProductInput) => {
    await requestAuthorization("can_edit_products");
    const created = await quickCreateProduct(product);
    // Stored after the dialog has closed; a picture that fails leaves the
    // product without one.
    if (picture) {
      saveProductImage(created.id, picture).then(
        () => invalidateProductImage(created.id),
        () => undefined,
      );
    }
    onCreated(created);
    onClose();
  }, failureText);
  const { clear } = saving;
  const { reset } = lookup;

  React.useEffect(() => {
    if (!open) return;
    setBarcode(initialBarcode);
    setName("");
    setPrice("");
    setDiscarded(new Set());
    setPicture(null);
    reset();
    clear();
  }, [open, initialBarcode, clear, reset]);

  const visible = visibleSuggestions(lookup.result, discarded);

  function pick(suggestion: EanSuggestion) {
    setName(suggestion.nombre);
    if (suggestion.precio_min !== null) setPrice(roundMoney(suggestion.precio_min).toFixed(2));
    setPicture(suggestion.imagen);
    clear();
    window.setTimeout(() => priceRef.current?.focus(), 60);
  }

  function discard(suggestion: EanSuggestion) {
    setDiscarded((before) => new Set(before).add(suggestion.nombre));
  }

  function onKeyDown(event: React.KeyboardEvent<HTMLDivElement>) {
    if (visible.length === 0 || isTextField(event.target)) return;
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (!/^[1-9]$/.test(event.key)) return;
    const choice = visible[Number(event.key) - 1];
    if (!choice) return;
    event.preventDefault();
    pick(choice);
  }

  function save() {
    const trimmedName = name.trim();
    if (!trimmedName) {
      saving.fail("El nombre es obligatorio");
      return;
    }
    const salePrice = Number.parseFloat(price);
    if (!Number.isFinite(salePrice) || !(salePrice > 0)) {
      saving.fail("Ingresa un precio valido");
      return;
    }
    const code = barcode.trim();
    void saving.run({
      barcode: code === "" ? null : code,
      name: trimmedName,
      sale_price: salePrice,
    });
  }

  const wide = lookup.loading || lookup.result.status !== "idle";
  return (
    <FormDialog
      open={open}
      onClose={onClose}
      title="Nuevo producto"
      description="Registra un producto rapidamente con los datos minimos"
      className={wide ? "max-h-[85vh] sm:max-w-4xl" : "max-h-[85vh] overflow-y-auto sm:max-w-md"}
      testId="quick-product-dialog"
      initialFocus={nameRef}
      onSubmit={save}
      onKeyDown={onKeyDown}
      error={saving.error}
      busy={saving.busy}
      submitText="Crear y agregar"
      aside={
        wide ? (
          <EanSuggestionsPanel
            result={lookup.result}
            loading={lookup.loading}
            discarded={discarded}
            onUse={pick}
            onDiscard={discard}
          />
        ) : undefined
      }
    >
      <Field htmlFor="qp-barcode" label="Codigo de barras">
        <Input
          id="qp-barcode"
          placeholder="Opcional"
          value={barcode}
          onChange={(e) => setBarcode(e.target.value)}
        />
      </Field>
      <Field htmlFor="qp-name" label="Nombre *">
        <Input
          id="qp-name"
          ref={nameRef}
          placeholder="Ej: Coca-Cola 600ml"
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
      </Field>
      <Field htmlFor="qp-price" label="Precio de venta *">
        <Input
          id="qp-price"
          ref={priceRef}
          type="number"
          step="0.01"
          min="0"
          placeholder="0.00"
          value={price}
          onChange={(e) => setPrice(e.target.value)}
        />
      </Field>
    </FormDialog>
  );
}
