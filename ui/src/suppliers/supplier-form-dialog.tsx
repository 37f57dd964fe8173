// The supplier form: only the name is required. Editing a saved supplier
// also shows the products it delivers.
//
// Rule easy to break: the form must never hold one supplier while the dialog
// stands for another, or saving would write the first one's data over the
// second. Each opening starts from an empty form; an edited supplier's data
// arrive only from its own read (a late answer of an earlier opening is
// dropped), saving stays blocked until they have, and the update carries the
// dialog's own id, not whatever id the form holds.
import * as React from "react";
import { Input, Textarea } from "../shared/kit/input";
import { Field } from "../shared/kit/field";
import { FormDialog } from "../shared/form-dialog";
import { useFocusLater } from "../shared/focus-later";
import { useCommand } from "../shared/use-command";
import { errorText } from "../shared/invoke";
import { cn } from "../shared/utils";
import { VisitScheduleEditor } from "./visit-schedule-editor";
import { SupplierProductsPanel } from "./supplier-products-panel";
import { EMPTY_SUPPLIER, createSupplier, getSupplier, updateSupplier } from "./suppliers-api";
import type { Supplier } from "./suppliers-api";

function emptyToNull(text: string): string | null {
  return text === "" ? null : text;
}

function trimmedOrNull(text: string | null): string | null {
  const t = (text ?? "").trim();
  return t === "" ? null : t;
}

type Loaded = { state: "ready" } | { state: "loading" } | { state: "failed"; message: string };

export function SupplierFormDialog({
  open,
  onClose,
  onSaved,
  supplierId,
}: {
  open: boolean;
  onClose: () => void;
  onSaved: () => void;
  supplierId: number | null;
}) {
  const [form, setForm] = React.useState<Supplier>({ ...EMPTY_SUPPLIER });
  const [loaded, setLoaded] = React.useState<Loaded>({ state: "ready" });
  // A new number for each opening and each arrival of a supplier: the
  // schedule editor and the products panel start afresh with it.
  const [generation, setGeneration] = React.useState(0);
  const nameRef = React.useRef<HTMLInputElement>(null);
  const editing = supplierId !== null;
  useFocusLater(nameRef, open && !editing);
  const saving = useCommand(async (record: Supplier) => {
    if (record.id !== null) await updateSupplier(record);
    else await createSupplier(record);
    onSaved();
  });
  const { clear } = saving;

  // Before the dialog is painted, so not even one frame shows another
  // supplier's data.
  React.useLayoutEffect(() => {
    if (!open) return;
    clear();
    setForm({ ...EMPTY_SUPPLIER });
    setGeneration((g) => g + 1);
    if (supplierId === null) {
      setLoaded({ state: "ready" });
      return;
    }
    setLoaded({ state: "loading" });
    let live = true;
    getSupplier(supplierId).then(
      (s) => {
        if (!live) return;
        if (!s || s.id !== supplierId) {
          setLoaded({ state: "failed", message: "No se encontró el proveedor." });
          return;
        }
        setForm(s);
        setLoaded({ state: "ready" });
        setGeneration((g) => g + 1);
      },
      (error) => {
        console.error(error);
        if (!live) return;
        setLoaded({
          state: "failed",
          message: `No se pudo cargar el proveedor: ${errorText(error)}`,
        });
      },
    );
    return () => {
      live = false;
    };
  }, [open, supplierId, clear]);

  const blocked = loaded.state !== "ready";
  // A saved supplier's products sit beside its data.
  const withProducts = supplierId !== null && !blocked;

  function save() {
    if (blocked) return;
    const name = form.name.trim();
    if (!name) {
      saving.fail("El nombre es requerido");
      return;
    }
    void saving.run({
      id: supplierId,
      name,
      contact_name: trimmedOrNull(form.contact_name),
      contact_phone: trimmedOrNull(form.contact_phone),
      visit_day: form.visit_day,
      payment_terms: trimmedOrNull(form.payment_terms),
      notes: trimmedOrNull(form.notes),
      is_active: form.is_active,
    });
  }

  return (
    <FormDialog
      open={open}
      onClose={onClose}
      title={editing ? "Editar proveedor" : "Nuevo proveedor"}
      description="Solo el nombre es requerido. Lo demas se llena cuando se pueda."
      className={cn(
        "max-h-[calc(100vh-2rem)] overflow-y-auto",
        withProducts ? "sm:max-w-4xl" : "sm:max-w-xl",
      )}
      testId="supplier-form"
      initialFocus={editing ? undefined : nameRef}
      loading={loaded.state === "loading"}
      onSubmit={save}
      error={loaded.state === "failed" ? loaded.message : saving.error}
      busy={saving.busy}
      submitText={editing ? "Guardar cambios" : "Crear proveedor"}
      submitDisabled={blocked}
    >
      <div className={cn("grid min-w-0 gap-6", withProducts && "grid-cols-2")}>
        <fieldset disabled={blocked} className="grid min-w-0 content-start gap-4">
          <Field htmlFor="sf-name" label="Nombre del proveedor *">
            <Input
              id="sf-name"
              ref={nameRef}
              placeholder="Ej: Coca-Cola, Bimbo, Central de Abastos"
              value={form.name}
              onChange={(e) => setForm({ ...form, name: e.target.value })}
            />
          </Field>
          <div className="grid grid-cols-2 gap-3">
            <Field htmlFor="sf-contact" label="Nombre de contacto">
              <Input
                id="sf-contact"
                placeholder="Ej: Don Ramiro"
                value={form.contact_name ?? ""}
                onChange={(e) => setForm({ ...form, contact_name: emptyToNull(e.target.value) })}
              />
            </Field>
            <Field htmlFor="sf-phone" label="Teléfono">
              <Input
                id="sf-phone"
                placeholder="Ej: 55 1234 5678"
                value={form.contact_phone ?? ""}
                onChange={(e) => setForm({ ...form, contact_phone: emptyToNull(e.target.value) })}
              />
            </Field>
          </div>
          {!blocked && (
            <VisitScheduleEditor
              key={generation}
              value={form.visit_day}
              onChange={(visit_day) => setForm((f) => ({ ...f, visit_day }))}
            />
          )}
          <Field htmlFor="sf-terms" label="Condiciones de pago">
            <Input
              id="sf-terms"
              placeholder="Ej: Contado, Crédito 15 días"
              value={form.payment_terms ?? ""}
              onChange={(e) => setForm({ ...form, payment_terms: emptyToNull(e.target.value) })}
            />
          </Field>
          <Field htmlFor="sf-notes" label="Notas">
            <Textarea
              id="sf-notes"
              rows={2}
              placeholder="Observaciones generales"
              value={form.notes ?? ""}
              onChange={(e) => setForm({ ...form, notes: emptyToNull(e.target.value) })}
            />
          </Field>
        </fieldset>
        {withProducts && <SupplierProductsPanel key={generation} supplierId={supplierId} />}
      </div>
    </FormDialog>
  );
}
