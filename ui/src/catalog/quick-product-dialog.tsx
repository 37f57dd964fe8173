import * as React from "react";
import { Button } from "../shared/kit/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "../shared/kit/dialog";
import { Input, Label } from "../shared/kit/input";
import { failureText, invoke } from "../shared/invoke";
import { requestAuthorization } from "../users/public";
import type { ProductSearchItem } from "../sales/public";
import { focusOnOpen, focusUnlessTyping } from "../shared/focus-later";
import { FormError } from "../shared/kit/form-error";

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
  const [saving, setSaving] = React.useState(false);
  const [error, setError] = React.useState("");
  const nameRef = React.useRef<HTMLInputElement>(null);

  React.useEffect(() => {
    if (!open) return;
    setBarcode(initialBarcode);
    setName("");
    setPrice("");
    setError("");
    const t = window.setTimeout(() => focusUnlessTyping(nameRef.current), 100);
    return () => window.clearTimeout(t);
  }, [open, initialBarcode]);

  async function save(e: React.FormEvent) {
    e.preventDefault();
    if (saving) return;
    const trimmedName = name.trim();
    if (!trimmedName) {
      setError("El nombre es obligatorio");
      return;
    }
    const salePrice = Number.parseFloat(price);
    if (!Number.isFinite(salePrice) || !(salePrice > 0)) {
      setError("Ingresa un precio valido");
      return;
    }
    setSaving(true);
    setError("");
    try {
      await requestAuthorization("can_edit_products");
      const code = barcode.trim();
      const product = await invoke<ProductSearchItem>("quick_create_product", {
        product: { barcode: code === "" ? null : code, name: trimmedName, sale_price: salePrice },
      });
      onCreated(product);
      onClose();
    } catch (err) {
      setError(failureText(err));
    } finally {
      setSaving(false);
    }
  }

  return (
    <Dialog open={open} onOpenChange={(o) => !o && onClose()}>
      <DialogContent
        className="max-h-[85vh] sm:max-w-md"
        data-testid="quick-product-dialog"
        onOpenAutoFocus={focusOnOpen(nameRef)}
      >
        <DialogHeader>
          <DialogTitle>Nuevo producto</DialogTitle>
          <DialogDescription>
            Registra un producto rapidamente con los datos minimos
          </DialogDescription>
        </DialogHeader>
        <form onSubmit={save} noValidate className="grid gap-4">
          <div className="grid gap-2">
            <Label htmlFor="qp-barcode">Codigo de barras</Label>
            <Input
              id="qp-barcode"
              placeholder="Opcional"
              value={barcode}
              onChange={(e) => setBarcode(e.target.value)}
            />
          </div>
          <div className="grid gap-2">
            <Label htmlFor="qp-name">Nombre *</Label>
            <Input
              id="qp-name"
              ref={nameRef}
              placeholder="Ej: Coca-Cola 600ml"
              value={name}
              onChange={(e) => setName(e.target.value)}
            />
          </div>
          <div className="grid gap-2">
            <Label htmlFor="qp-price">Precio de venta *</Label>
            <Input
              id="qp-price"
              type="number"
              step="0.01"
              min="0"
              placeholder="0.00"
              value={price}
              onChange={(e) => setPrice(e.target.value)}
            />
          </div>
          <FormError>{error}</FormError>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={onClose}>
              Cancelar
            </Button>
            <Button type="submit" disabled={saving}>
              {saving ? "Guardando..." : "Crear y agregar"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
