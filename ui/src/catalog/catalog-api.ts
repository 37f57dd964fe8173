// The catalogue's calls to the back end, with the records they carry.
import { invoke } from "../shared/invoke";
import type { Product, QuickProduct } from "../shared/wire.gen";
export type {
  Category,
  LowStockItem,
  NegativeStockItem,
  Product,
  ProductListItem,
  ProductPage,
  ProductSearchItem,
  SupplierListItem,
} from "../shared/wire.gen";

export type QuickProductInput = QuickProduct;

export function quickCreateProduct(product: QuickProductInput) {
  return invoke("quick_create_product", { product });
}

// Products

export type ProductQuery = {
  page: number;
  perPage: number;
  // Left out when empty: the back end then adds no condition.
  search?: string;
  // Left out for every category; -1 for the products without one.
  categoryId?: number;
  activeOnly: boolean;
};

export function listProducts(q: ProductQuery) {
  return invoke("list_products", q);
}

export function getProduct(id: number) {
  return invoke("get_product", { id });
}

export function createProduct(product: Product) {
  return invoke("create_product", { product });
}

export function updateProduct(product: Product) {
  return invoke("update_product", { product });
}

export function setProductActive(id: number, active: boolean) {
  return active ? invoke("activate_product", { id }) : invoke("deactivate_product", { id });
}

export function quickUpdatePrice(id: number, salePrice: number) {
  return invoke("quick_update_price", { id, salePrice });
}

export function searchProducts(query: string, limit: number) {
  return invoke("search_products", { query, limit });
}

export function findProductByBarcode(barcode: string) {
  return invoke("find_product_by_barcode", { barcode });
}

// Stock

export function quickUpdateStock(id: number, newQuantity: number, reason: string) {
  return invoke("quick_update_stock", { id, newQuantity, reason });
}

export function conciliateStock(productId: number, newQuantity: number, reason: string) {
  return invoke("conciliate_stock", {
    input: { product_id: productId, new_quantity: newQuantity, reason },
  });
}

export function getNegativeStock() {
  return invoke("get_negative_stock");
}

export function getLowStock() {
  return invoke("get_low_stock");
}

// Categories

export function listCategories() {
  return invoke("list_categories");
}

export function createCategory(name: string) {
  return invoke("create_category", { name });
}

export function updateCategory(id: number, name: string) {
  return invoke("update_category", { id, name });
}

export function deleteCategory(id: number) {
  return invoke("delete_category", { id });
}

// The product form offers the active suppliers, by name.
export function listSuppliers() {
  return invoke("list_suppliers");
}
