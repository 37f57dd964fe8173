import { invoke } from "../shared/invoke";
import type { Store } from "../shared/wire.gen";
import type { RestoreResult } from "../sync/public";

export type { Store };

export type StoreForm = Omit<Store, "id"> & { id?: number | null };

export type { RestoreResult };

export const EMPTY_STORE_FORM: StoreForm = { name: "", address: "", phone: "", owner_name: "" };

export const NAME_REQUIRED = "El nombre de la tienda es obligatorio";

export const getStore = () => invoke("get_store");
export const saveStore = (store: StoreForm) => invoke("save_store", { store });
export const updateStore = (store: Store) => invoke("update_store", { store });
export { restoreCatalog } from "../sync/public";

export function restoredMessage(result: RestoreResult): string {
  const count = result.restored;
  let text = `Se restauraron ${count} producto${count === 1 ? "" : "s"}`;
  if (result.from_terminal) text += ` del respaldo de "${result.from_terminal}"`;
  return `${text}.`;
}
