// One picture cache for the whole interface: product id → data URL, or null
// for a product without a picture. A failed read is not stored, so the next
// thumbnail of that product asks again.
import { invoke } from "../shared/invoke";

type Reload = () => void;

const values = new Map<number, string | null>();
const listeners = new Map<number, Set<Reload>>();

export const productImageCache = {
  has(id: number): boolean {
    return values.has(id);
  },
  get(id: number): string | null | undefined {
    return values.get(id);
  },
  set(id: number, value: string | null): void {
    values.set(id, value);
  },
};

export function subscribeProductImage(id: number, reload: Reload): () => void {
  let set = listeners.get(id);
  if (!set) {
    set = new Set();
    listeners.set(id, set);
  }
  set.add(reload);
  return () => {
    const current = listeners.get(id);
    if (!current) return;
    current.delete(reload);
    if (current.size === 0) listeners.delete(id);
  };
}

export function invalidateProductImage(id: number): void {
  values.delete(id);
  for (const reload of [...(listeners.get(id) ?? [])]) reload();
}

export function readProductImage(id: number): Promise<string | null> {
  return invoke("get_product_image", { productId: id });
}

// Downloads a picture from an address and stores it as the product's own.
export function saveProductImage(id: number, url: string): Promise<null> {
  return invoke("save_product_image", { productId: id, url });
}
