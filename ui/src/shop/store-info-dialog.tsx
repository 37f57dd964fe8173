import * as React from "react";
import { toast } from "sonner";
import { FormDialog } from "../shared/form-dialog";
import { useCommand } from "../shared/use-command";
import { StoreFields } from "./store-fields";
import { getStore, NAME_REQUIRED, updateStore, type Store } from "./shop-api";

type Props = { open: boolean; onClose: () => void; onSaved: () => void };

// Opened from the shop name in the header. It stays mounted while closed and
// keeps the last record it held; each opening asks for the profile again.
export function StoreInfoDialog({ open, onClose, onSaved }: Props) {
  const [store, setStore] = React.useState<Store | null>(null);
  const saving = useCommand(async (record: Store) => {
    await updateStore(record);
    toast.success("Datos de la tienda actualizados");
    onSaved();
    onClose();
  });
  const { clear } = saving;

  React.useEffect(() => {
    if (!open) return;
    let live = true;
    clear();
    getStore().then(
      (answer) => live && answer && setStore(answer),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [open, clear]);

  function submit() {
    if (!store) return;
    if (store.name.trim() === "") {
      saving.fail(NAME_REQUIRED);
      return;
    }
    void saving.run(store);
  }

  return (
    <FormDialog
      open={open}
      onClose={onClose}
      title="Datos de la tienda"
      description="Edita la informacion de tu negocio"
      className="sm:max-w-md"
      loading={!store}
      onSubmit={submit}
      error={saving.error}
      busy={saving.busy}
      submitText="Guardar cambios"
    >
      {store && (
        <StoreFields
          value={store}
          onChange={(next) => setStore({ ...store, ...next })}
          labels={{ address: "Direccion", phone: "Telefono" }}
        />
      )}
    </FormDialog>
  );
}
