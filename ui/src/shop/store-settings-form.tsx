import * as React from "react";
import { toast } from "sonner";
import { Button } from "../shared/kit/button";
import { Skeleton } from "../shared/kit/skeleton";
import { FormError } from "../shared/kit/form-error";
import { useCommand } from "../shared/use-command";
import { StoreFields } from "./store-fields";
import { getStore, NAME_REQUIRED, updateStore, type Store } from "./shop-api";

// The "Tienda" tab of the settings view: reads the profile each time the tab
// is shown and writes it back whole.
export function StoreSettingsForm({ onSaved }: { onSaved: () => void }) {
  const [store, setStore] = React.useState<Store | null>(null);
  const saving = useCommand(async (record: Store) => {
    await updateStore(record);
    toast.success("Datos de la tienda actualizados");
    onSaved();
  });

  React.useEffect(() => {
    let live = true;
    getStore().then(
      (answer) => live && answer && setStore(answer),
      () => live && toast.error("Error al cargar los datos de la tienda"),
    );
    return () => {
      live = false;
    };
  }, []);

  function submit(event: React.FormEvent) {
    event.preventDefault();
    if (!store || saving.busy) return;
    if (store.name.trim() === "") {
      saving.fail(NAME_REQUIRED);
      return;
    }
    void saving.run(store);
  }

  return (
    <section className="max-w-md p-6">
      <h2 className="text-lg font-semibold">Datos de la tienda</h2>
      <p className="mb-5 text-sm text-muted-foreground">
        Es lo que sale impreso en el ticket y en los reportes.
      </p>
      {store ? (
        <form className="grid gap-4" onSubmit={submit} noValidate>
          <StoreFields
            value={store}
            onChange={(next) => setStore({ ...store, ...next })}
            labels={{ address: "Dirección", phone: "Teléfono" }}
          />
          <FormError>{saving.error}</FormError>
          <div>
            <Button type="submit" disabled={saving.busy}>
              {saving.busy ? "Guardando..." : "Guardar cambios"}
            </Button>
          </div>
        </form>
      ) : (
        <div className="grid gap-4" aria-busy="true">
          {[0, 1, 2, 3].map((i) => (
            <Skeleton key={i} className="h-9" />
          ))}
        </div>
      )}
    </section>
  );
}
