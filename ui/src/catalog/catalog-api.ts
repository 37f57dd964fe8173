// The catalogue's calls to the back end, with the records they carry.
import { invoke } from "../shared/invoke";
import type { QuickProduct } from "../shared/wire.gen";

export type QuickProductInput = QuickProduct;

export function quickCreateProduct(product: QuickProductInput) {
  return invoke("quick_create_product", { product });
}
