import * as React from "react";
import { Input } from "../shared/kit/input";
import { Field } from "../shared/kit/field";
import { FormDialog } from "../shared/form-dialog";
import { useFocusLater } from "../shared/focus-later";
import { failureText } from "../shared/invoke";
import { useCommand } from "../shared/use-command";
import { requestAuthorization } from "../users/public";
import type { ProductSearchItem } from "../sales/public";
import { quickCreateProduct, type QuickProductInput } from "./catalog-api";

// Registers a product in a few seconds from the point of sale: barcode,
// name and price. Suggestions for the code arrive with the server exchange.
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
  const nameRef = React.useRef<HTMLInputElement>(null);
  useFocusLater(nameRef, open);
  const saving = useCommand(async (product: QuickProductInput) => {
    await requestAuthorization("can_edit_products");
    onCreated(await quickCreateProduct(product));
    onClose();
  }, failureText);
  const { clear } = saving;

  React.useEffect(() => {
    if (!open) return;
    setBarcode(initialBarcode);
    setName("");
    setPrice("");
    clear();
  }, [open, initialBarcode, clear]);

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

  return (
    <FormDialog
      open={open}
      onClose={onClose}
      title="Nuevo producto"
      description="Registra un producto rapidamente con los datos minimos"
      className="max-h-[85vh] sm:max-w-md"
      testId="quick-product-dialog"
      initialFocus={nameRef}
      onSubmit={save}
      error={saving.error}
      busy={saving.busy}
      submitText="Crear y agregar"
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
