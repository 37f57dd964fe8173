import * as React from "react";
import { toast } from "sonner";
import { Button } from "../shared/kit/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "../shared/kit/dialog";
import { errorText } from "../shared/invoke";
import { StoreFields } from "./store-fields";
import { getStore, NAME_REQUIRED, updateStore, type Store } from "./shop-api";
import { FormError } from "../shared/kit/form-error";

type Props = { open: boolean; onClose: () => void; onSaved: () => void };

// Opened from the shop name in the header. It stays mounted while closed and
// keeps the last record it held; each opening asks for the profile again.
export function StoreInfoDialog({ open, onClose, onSaved }: Props) {
  const [store, setStore] = React.useState<Store | null>(null);
  const [saving, setSaving] = React.useState(false);
  const [error, setError] = React.useState("");

  React.useEffect(() => {
    if (!open) return;
    let live = true;
    setError("");
    getStore().then(
      (answer) => live && answer && setStore(answer),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [open]);

  async function submit(event: React.FormEvent) {
    event.preventDefault();
    if (!store || saving) return;
    if (store.name.trim() === "") {
      setError(NAME_REQUIRED);
      return;
    }
    setSaving(true);
    setError("");
    try {
      await updateStore(store);
      toast.success("Datos de la tienda actualizados");
      onSaved();
      onClose();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  }

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="sm:max-w-md">
        <DialogHeader>
          <DialogTitle>Datos de la tienda</DialogTitle>
          <DialogDescription>Edita la informacion de tu negocio</DialogDescription>
        </DialogHeader>
        {store ? (
          <form className="grid gap-4" onSubmit={submit} noValidate>
            <StoreFields
              value={store}
              onChange={(next) => setStore({ ...store, ...next })}
              labels={{ address: "Direccion", phone: "Telefono" }}
            />
            <FormError>{error}</FormError>
            <div className="flex justify-end gap-2">
              <Button type="button" variant="outline" onClick={onClose}>
                Cancelar
              </Button>
              <Button type="submit" disabled={saving}>
                {saving ? "Guardando..." : "Guardar cambios"}
              </Button>
            </div>
          </form>
        ) : (
          <p className="text-sm text-muted-foreground">Cargando...</p>
        )}
      </DialogContent>
    </Dialog>
  );
}
