// The suppliers' and purchases' records on the wire.
#pragma once

#include "bridge/wire.h"
#include "db/paging.h"
#include "db/purchases.h"
#include "db/suppliers.h"

namespace kesto {

// Compile-time wire tables for suppliers, the products linked to them and the purchases made from
// them. Three pairs put an input beside a stored shape: link and supplier product, order line
// input and order line, new order and order. In these the stored shape repeats the input's keys
// and adds some of its own. Lists use narrower rows, and pages wrap those rows. As the tuples are
// independent, keeping such pairs in step is up to whoever edits them.
template <>
struct Wire<Supplier> {
  static constexpr std::string_view name = "Supplier";
  static constexpr auto fields = std::tuple{field("id", &Supplier::id),
                                            field("name", &Supplier::name),
                                            field("contact_name", &Supplier::contact_name),
                                            field("contact_phone", &Supplier::contact_phone),
                                            field("visit_day", &Supplier::visit_day),
                                            field("payment_terms", &Supplier::payment_terms),
                                            field("notes", &Supplier::notes),
                                            field("is_active", &Supplier::is_active)};
};

// Leaves out contact_name and notes and adds pending_amount. A row therefore cannot fill the full
// Supplier record, and saving from one would lose those two values.
template <>
struct Wire<SupplierListItem> {
  static constexpr std::string_view name = "SupplierListItem";
  static constexpr auto fields =
      std::tuple{field("id", &SupplierListItem::id),
                 field("name", &SupplierListItem::name),
                 field("contact_phone", &SupplierListItem::contact_phone),
                 field("visit_day", &SupplierListItem::visit_day),
                 field("payment_terms", &SupplierListItem::payment_terms),
                 field("pending_amount", &SupplierListItem::pending_amount),
                 field("is_active", &SupplierListItem::is_active)};
};

// The two ids together say which supplier and which product are linked; the link has no id key of
// its own.
template <>
struct Wire<LinkSupplierProductInput> {
  static constexpr std::string_view name = "LinkSupplierProductInput";
  static constexpr auto fields =
      std::tuple{field("supplier_id", &LinkSupplierProductInput::supplier_id),
                 field("product_id", &LinkSupplierProductInput::product_id),
                 field("supplier_cost", &LinkSupplierProductInput::supplier_cost),
                 field("supplier_sku", &LinkSupplierProductInput::supplier_sku)};
};

template <>
struct Wire<SupplierProduct> {
  static constexpr std::string_view name = "SupplierProduct";
  // The four keys of the link input with product_name put in the middle, so supplier_cost moves
  // from third place to fourth. Code that reads these two tuples by position must allow for that.
  static constexpr auto fields = std::tuple{field("supplier_id", &SupplierProduct::supplier_id),
                                            field("product_id", &SupplierProduct::product_id),
                                            field("product_name", &SupplierProduct::product_name),
                                            field("supplier_cost", &SupplierProduct::supplier_cost),
                                            field("supplier_sku", &SupplierProduct::supplier_sku)};
};

// Carries the product's id and also its name as given for the line. No line total is sent in; it
// appears in PurchaseOrderItem.
template <>
struct Wire<PurchaseOrderItemInput> {
  static constexpr std::string_view name = "PurchaseOrderItemInput";
  static constexpr auto fields =
      std::tuple{field("product_id", &PurchaseOrderItemInput::product_id),
                 field("product_name", &PurchaseOrderItemInput::product_name),
                 field("quantity", &PurchaseOrderItemInput::quantity),
                 field("cost_price", &PurchaseOrderItemInput::cost_price)};
};

// The supplier comes as both id and name, as the product does in the lines. The keys for the
// order's total and payment status are found in PurchaseOrder, not here.
template <>
struct Wire<CreatePurchaseOrderInput> {
  static constexpr std::string_view name = "CreatePurchaseOrderInput";
  // amount_paid is a key apart from payment_method, so an order can state how it is paid and,
  // separately, how much has been paid so far.
  static constexpr auto fields =
      std::tuple{field("supplier_id", &CreatePurchaseOrderInput::supplier_id),
                 field("supplier_name", &CreatePurchaseOrderInput::supplier_name),
                 field("payment_method", &CreatePurchaseOrderInput::payment_method),
                 field("amount_paid", &CreatePurchaseOrderInput::amount_paid),
                 field("notes", &CreatePurchaseOrderInput::notes),
                 field("items", &CreatePurchaseOrderInput::items)};
};

// The input's four keys in the same order, with id placed before them and line_total after. With
// quantity 3 and cost_price 20, a plain product of the two gives a line_total of 60.
template <>
struct Wire<PurchaseOrderItem> {
  static constexpr std::string_view name = "PurchaseOrderItem";
  static constexpr auto fields = std::tuple{field("id", &PurchaseOrderItem::id),
                                            field("product_id", &PurchaseOrderItem::product_id),
                                            field("product_name", &PurchaseOrderItem::product_name),
                                            field("quantity", &PurchaseOrderItem::quantity),
                                            field("cost_price", &PurchaseOrderItem::cost_price),
                                            field("line_total", &PurchaseOrderItem::line_total)};
};

template <>
struct Wire<PurchaseOrder> {
  static constexpr std::string_view name = "PurchaseOrder";
  // Holds all six keys of CreatePurchaseOrderInput plus id, order_date, total_amount and
  // payment_status. With total_amount and amount_paid both present, what is still owed can be
  // worked out: 900 less 400 paid leaves 500.
  static constexpr auto fields = std::tuple{field("id", &PurchaseOrder::id),
                                            field("supplier_id", &PurchaseOrder::supplier_id),
                                            field("supplier_name", &PurchaseOrder::supplier_name),
                                            field("order_date", &PurchaseOrder::order_date),
                                            field("total_amount", &PurchaseOrder::total_amount),
                                            field("payment_method", &PurchaseOrder::payment_method),
                                            field("payment_status", &PurchaseOrder::payment_status),
                                            field("amount_paid", &PurchaseOrder::amount_paid),
                                            field("notes", &PurchaseOrder::notes),
                                            field("items", &PurchaseOrder::items)};
};

// Has item_count where the full order has items, so a list stays small however long its orders
// are. supplier_id, payment_method and notes are left out too, and need the full PurchaseOrder.
template <>
struct Wire<PurchaseOrderListItem> {
  static constexpr std::string_view name = "PurchaseOrderListItem";
  static constexpr auto fields =
      std::tuple{field("id", &PurchaseOrderListItem::id),
                 field("supplier_name", &PurchaseOrderListItem::supplier_name),
                 field("order_date", &PurchaseOrderListItem::order_date),
                 field("total_amount", &PurchaseOrderListItem::total_amount),
                 field("payment_status", &PurchaseOrderListItem::payment_status),
                 field("amount_paid", &PurchaseOrderListItem::amount_paid),
                 field("item_count", &PurchaseOrderListItem::item_count)};
};

template <>
struct Wire<Page<PurchaseOrderListItem>> {
  // Shorter than the C++ type suggests: the rows are list items, not full PurchaseOrder records,
  // though the page name does not say so.
  static constexpr std::string_view name = "PurchaseOrderPage";
  static constexpr auto fields =
      std::tuple{field("items", &Page<PurchaseOrderListItem>::items),
                 field("total", &Page<PurchaseOrderListItem>::total),
                 field("page", &Page<PurchaseOrderListItem>::page),
                 field("per_page", &Page<PurchaseOrderListItem>::per_page)};
};

// One row sums up a supplier's orders, with order_count and oldest_date beside the amount. The sum
// is called total_pending here but pending_amount in SupplierListItem, so a reader of both must
// use each record's own key.
template <>
struct Wire<PendingPayment> {
  static constexpr std::string_view name = "PendingPayment";
  static constexpr auto fields = std::tuple{field("supplier_id", &PendingPayment::supplier_id),
                                            field("supplier_name", &PendingPayment::supplier_name),
                                            field("total_pending", &PendingPayment::total_pending),
                                            field("oldest_date", &PendingPayment::oldest_date),
                                            field("order_count", &PendingPayment::order_count)};
};

}  // namespace kesto
