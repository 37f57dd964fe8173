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
import { Input, Label, Textarea } from "../shared/kit/input";
import { errorText } from "../shared/invoke";
import {
  EMPTY_CUSTOMER,
  createCustomer,
  getCustomer,
  updateCustomer,
  type CustomerInput,
  type CustomerWithBalance,
} from "./customers-api";
import { focusOnOpen, focusUnlessTyping } from "../shared/focus-later";
import { FormError } from "../shared/kit/form-error";

function nullIfEmpty(text: string | null): string | null {
  const t = (text ?? "").trim();
  return t === "" ? null : t;
}

// The customer form: only the name is required. Also opened from the
// payment dialog to add a customer on the spot.
export function CustomerFormDialog({
  open,
  onClose,
  onSaved,
  customerId,
  initialName,
}: {
  open: boolean;
  onClose: () => void;
  onSaved: (created: CustomerWithBalance | null) => void;
  customerId: number | null;
  initialName?: string;
}) {
  const [form, setForm] = React.useState<CustomerInput>({ ...EMPTY_CUSTOMER });
  const [limitText, setLimitText] = React.useState("");
  const [saving, setSaving] = React.useState(false);
  const [error, setError] = React.useState("");
  const nameRef = React.useRef<HTMLInputElement>(null);

  React.useEffect(() => {
    if (!open) return;
    setError("");
    let live = true;
    let t: number | undefined;
    if (customerId !== null) {
      getCustomer(customerId).then(
        (c) => {
          if (!live || !c) return;
          setForm({
            id: c.id,
            name: c.name,
            phone: c.phone,
            notes: c.notes,
            credit_limit: c.credit_limit,
            is_active: c.is_active,
          });
          setLimitText(c.credit_limit === null ? "" : String(c.credit_limit));
        },
        (e) => console.error(e),
      );
    } else {
      setForm({ ...EMPTY_CUSTOMER, name: initialName ?? "" });
      setLimitText("");
      t = window.setTimeout(() => focusUnlessTyping(nameRef.current), 100);
    }
    return () => {
      live = false;
      window.clearTimeout(t);
    };
  }, [open, customerId, initialName]);

  async function save(e: React.FormEvent) {
    e.preventDefault();
    if (saving) return;
    const name = form.name.trim();
    if (!name) {
      setError("El nombre es requerido");
      return;
    }
    const limit = limitText.trim() === "" ? null : Number.parseFloat(limitText);
    const record: CustomerInput = {
      ...form,
      name,
      phone: nullIfEmpty(form.phone),
      notes: nullIfEmpty(form.notes),
      credit_limit: limit !== null && Number.isFinite(limit) ? limit : null,
    };
    setSaving(true);
    setError("");
    try {
      if (customerId !== null) {
        await updateCustomer(record);
        onSaved(null);
      } else {
        onSaved(await createCustomer(record));
      }
    } catch (err) {
      setError(errorText(err));
    } finally {
      setSaving(false);
    }
  }

  const editing = customerId !== null;
  return (
    <Dialog open={open} onOpenChange={(o) => !o && onClose()}>
      <DialogContent
        className="sm:max-w-md"
        data-testid="customer-form"
        onOpenAutoFocus={focusOnOpen(nameRef)}
      >
        <DialogHeader>
          <DialogTitle>{editing ? "Editar cliente" : "Nuevo cliente"}</DialogTitle>
          <DialogDescription>
            Solo el nombre es requerido. Lo demas se llena cuando se pueda.
          </DialogDescription>
        </DialogHeader>
        <form onSubmit={save} noValidate className="grid gap-4">
          <div className="grid gap-2">
            <Label htmlFor="cf-name">Nombre del cliente *</Label>
            <Input
              id="cf-name"
              ref={nameRef}
              placeholder="Ej: Doña Carmen, Don Beto, El Güero, la de la casa azul"
              value={form.name}
              onChange={(e) => setForm({ ...form, name: e.target.value })}
            />
          </div>
          <div className="grid gap-2">
            <Label htmlFor="cf-phone">Teléfono</Label>
            <Input
              id="cf-phone"
              placeholder="55 1234 5678"
              value={form.phone ?? ""}
              onChange={(e) => setForm({ ...form, phone: e.target.value })}
            />
          </div>
          <div className="grid gap-2">
            <Label htmlFor="cf-limit">Límite de crédito</Label>
            <Input
              id="cf-limit"
              type="number"
              step="0.01"
              min="0"
              placeholder="Sin límite"
              value={limitText}
              onChange={(e) => setLimitText(e.target.value)}
            />
            <p className="text-xs text-muted-foreground">
              Déjalo vacío para no ponerle tope. Con un límite, el programa no deja fiar de más.
            </p>
          </div>
          <div className="grid gap-2">
            <Label htmlFor="cf-notes">Notas</Label>
            <Textarea
              id="cf-notes"
              rows={2}
              placeholder="Dónde vive, qué días paga, con quién mandarle el recado..."
              value={form.notes ?? ""}
              onChange={(e) => setForm({ ...form, notes: e.target.value })}
            />
          </div>
          <FormError>{error}</FormError>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={onClose}>
              Cancelar
            </Button>
            <Button type="submit" disabled={saving}>
              {saving ? "Guardando..." : editing ? "Guardar cambios" : "Crear cliente"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
