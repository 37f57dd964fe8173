// The catalogue's calls to the back end, with the records they carry.
import { invoke } from "../shared/invoke";
import type { ProductSearchItem } from "../sales/public";

export type QuickProductInput = { barcode: string | null; name: string; sale_price: number };

export function quickCreateProduct(product: QuickProductInput) {
  return invoke<ProductSearchItem>("quick_create_product", { product });
}
