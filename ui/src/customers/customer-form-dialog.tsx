import * as React from "react";
import { Input, Textarea } from "../shared/kit/input";
import { Field } from "../shared/kit/field";
import { FormDialog } from "../shared/form-dialog";
import { useFocusLater } from "../shared/focus-later";
import { useCommand } from "../shared/use-command";
import {
  EMPTY_CUSTOMER,
  createCustomer,
  getCustomer,
  updateCustomer,
  type CustomerInput,
  type CustomerWithBalance,
} from "./customers-api";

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
  const nameRef = React.useRef<HTMLInputElement>(null);
  const editing = customerId !== null;
  // Only a new customer's name is typed straight away.
  useFocusLater(nameRef, open && !editing);
  const saving = useCommand(async (record: CustomerInput) => {
    if (customerId !== null) {
      await updateCustomer(record);
      onSaved(null);
    } else {
      onSaved(await createCustomer(record));
    }
  });
  const { clear } = saving;

  React.useEffect(() => {
    if (!open) return;
    clear();
    let live = true;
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
    }
    return () => {
      live = false;
    };
  }, [open, customerId, initialName, clear]);

  function save() {
    const name = form.name.trim();
    if (!name) {
      saving.fail("El nombre es requerido");
      return;
    }
    const limit = limitText.trim() === "" ? null : Number.parseFloat(limitText);
    void saving.run({
      ...form,
      name,
      phone: nullIfEmpty(form.phone),
      notes: nullIfEmpty(form.notes),
      credit_limit: limit !== null && Number.isFinite(limit) ? limit : null,
    });
  }

  return (
    <FormDialog
      open={open}
      onClose={onClose}
      title={editing ? "Editar cliente" : "Nuevo cliente"}
      description="Solo el nombre es requerido. Lo demas se llena cuando se pueda."
      className="sm:max-w-md"
      testId="customer-form"
      initialFocus={nameRef}
      onSubmit={save}
      error={saving.error}
      busy={saving.busy}
      submitText={editing ? "Guardar cambios" : "Crear cliente"}
    >
      <Field htmlFor="cf-name" label="Nombre del cliente *">
        <Input
          id="cf-name"
          ref={nameRef}
          placeholder="Ej: Doña Carmen, Don Beto, El Güero, la de la casa azul"
          value={form.name}
          onChange={(e) => setForm({ ...form, name: e.target.value })}
        />
      </Field>
      <Field htmlFor="cf-phone" label="Teléfono">
        <Input
          id="cf-phone"
          placeholder="55 1234 5678"
          value={form.phone ?? ""}
          onChange={(e) => setForm({ ...form, phone: e.target.value })}
        />
      </Field>
      <Field htmlFor="cf-limit" label="Límite de crédito">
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
      </Field>
      <Field htmlFor="cf-notes" label="Notas">
        <Textarea
          id="cf-notes"
          rows={2}
          placeholder="Dónde vive, qué días paga, con quién mandarle el recado..."
          value={form.notes ?? ""}
          onChange={(e) => setForm({ ...form, notes: e.target.value })}
        />
      </Field>
    </FormDialog>
  );
}
