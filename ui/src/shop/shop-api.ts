import { invoke } from "../shared/invoke";

export type Store = {
  id: number | null;
  name: string;
  address: string;
  phone: string;
  owner_name: string;
};

export type StoreForm = Omit<Store, "id"> & { id?: number | null };

export type RestoreResult = {
  restored: number;
  from_terminal: string | null;
  last_sync_at: string | null;
};

export const EMPTY_STORE_FORM: StoreForm = { name: "", address: "", phone: "", owner_name: "" };

export const NAME_REQUIRED = "El nombre de la tienda es obligatorio";

export const getStore = () => invoke<Store | null>("get_store");
export const saveStore = (store: StoreForm) => invoke<Store>("save_store", { store });
export const updateStore = (store: Store) => invoke<Store>("update_store", { store });
export const restoreCatalog = () => invoke<RestoreResult>("restore_catalog");

export function restoredMessage(result: RestoreResult): string {
  const count = result.restored;
  let text = `Se restauraron ${count} producto${count === 1 ? "" : "s"}`;
  if (result.from_terminal) text += ` del respaldo de "${result.from_terminal}"`;
  return `${text}.`;
}
