// The point of sale's calls to the back end, with the records they carry.
import { invoke } from "../shared/invoke";
import type {
  CreateSaleInput as WireCreateSaleInput,
  CreateSaleResult,
  ProductSearchItem,
  SaleItemInput,
} from "../shared/wire.gen";

export type { CreateSaleResult, ProductSearchItem, SaleItemInput };

export type PaymentMethod = "cash" | "card" | "transfer" | "terminal" | "mixed" | "credit";

// The sale as the point of sale builds it: the record the back end reads,
// with the payment method narrowed to the codes the screens offer.
export type CreateSaleInput = Omit<WireCreateSaleInput, "payment_method"> & {
  payment_method: PaymentMethod;
};

export function findProductByBarcode(barcode: string) {
  return invoke("find_product_by_barcode", { barcode });
}

export function searchProducts(query: string, limit: number) {
  return invoke("search_products", { query, limit });
}

export function createSale(input: CreateSaleInput) {
  return invoke("create_sale", { input });
}

export function printSaleTicket(saleId: number, copies: number) {
  return invoke("print_sale_ticket", { saleId, copies });
}
