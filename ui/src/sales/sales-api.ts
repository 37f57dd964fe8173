// The point of sale's calls to the back end, with the records they carry.
import { invoke } from "../shared/invoke";

export type ProductSearchItem = {
  id: number;
  barcode: string | null;
  name: string;
  sale_price: number;
  cost_price: number | null;
  unit: string;
  is_bulk: boolean;
  stock_quantity: number | null;
};

export type PaymentMethod = "cash" | "card" | "transfer" | "terminal" | "mixed" | "credit";

export type SaleItemInput = {
  product_id: number | null;
  item_name: string;
  item_barcode: string | null;
  item_unit: string;
  quantity: number;
  unit_price: number;
  unit_cost: number | null;
  discount: number;
  is_generic: boolean;
};

export type CreateSaleInput = {
  payment_method: PaymentMethod;
  amount_received: number | null;
  payment_reference: string | null;
  customer_info: string | null;
  customer_id: number | null;
  user_id: number | null;
  items: SaleItemInput[];
  notes: null;
};

export type CreateSaleResult = {
  id: number;
  folio: string;
  subtotal: number;
  discount_total: number;
  total: number;
  change_given: number | null;
  created_at: string;
};

export function findProductByBarcode(barcode: string) {
  return invoke<ProductSearchItem | null>("find_product_by_barcode", { barcode });
}

export function searchProducts(query: string, limit: number) {
  return invoke<ProductSearchItem[]>("search_products", { query, limit });
}

export function createSale(input: CreateSaleInput) {
  return invoke<CreateSaleResult>("create_sale", { input });
}

export function printSaleTicket(saleId: number, copies: number) {
  return invoke<null>("print_sale_ticket", { saleId, copies });
}
