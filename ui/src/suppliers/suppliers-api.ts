// The supplier screens' calls to the back end, with the records they carry.
import { invoke } from "../shared/invoke";
import type {
  LinkSupplierProductInput,
  Supplier,
  SupplierListItem,
  SupplierProduct,
} from "../shared/wire.gen";

export type { LinkSupplierProductInput, Supplier, SupplierListItem, SupplierProduct };

// A supplier not saved yet.
export const EMPTY_SUPPLIER: Readonly<Supplier> = Object.freeze({
  id: null,
  name: "",
  contact_name: null,
  contact_phone: null,
  visit_day: null,
  payment_terms: null,
  notes: null,
  is_active: true,
});

// Active suppliers only, unless asked for all.
export function listSuppliers(includeInactive?: boolean) {
  return invoke("list_suppliers", includeInactive === undefined ? {} : { includeInactive });
}

export function getSupplier(id: number) {
  return invoke("get_supplier", { id });
}

export function createSupplier(supplier: Supplier) {
  return invoke("create_supplier", { supplier });
}

export function updateSupplier(supplier: Supplier) {
  return invoke("update_supplier", { supplier });
}

// Suppliers are never removed: this only takes them out of use.
export function deactivateSupplier(id: number) {
  return invoke("delete_supplier", { id });
}

export function activateSupplier(id: number) {
  return invoke("activate_supplier", { id });
}

export function getSupplierProducts(supplierId: number) {
  return invoke("get_supplier_products", { supplierId });
}

export function linkSupplierProduct(input: LinkSupplierProductInput) {
  return invoke("link_supplier_product", { input });
}

export function unlinkSupplierProduct(supplierId: number, productId: number) {
  return invoke("unlink_supplier_product", { supplierId, productId });
}
