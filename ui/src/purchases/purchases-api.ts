// The purchase screens' calls to the back end, with the records they carry.
import { invoke } from "../shared/invoke";
import type { CreatePurchaseOrderInput } from "../shared/wire.gen";
export type {
  CreatePurchaseOrderInput,
  PendingPayment,
  PurchaseOrder,
  PurchaseOrderItem,
  PurchaseOrderItemInput,
  PurchaseOrderListItem,
  PurchaseOrderPage,
} from "../shared/wire.gen";

export function createPurchaseOrder(input: CreatePurchaseOrderInput) {
  return invoke("create_purchase_order", { input });
}

export function getPurchaseOrder(id: number) {
  return invoke("get_purchase_order", { id });
}

// Newest first; `supplierId` null lists every order.
export function listPurchaseOrders(page: number, perPage: number, supplierId: number | null) {
  return invoke("list_purchase_orders", { page, perPage, supplierId });
}

// `amountPaid` is the order's new total paid, not an amount to add.
export function updatePaymentStatus(id: number, amountPaid: number) {
  return invoke("update_payment_status", { id, amountPaid });
}

export function getPendingPayments() {
  return invoke("get_pending_payments");
}
