// Purchase orders: what came into the shop from a supplier, how much of it
// is paid, and what is still owed to whom (tables `purchase_order` and
// `purchase_order_item`).
//
// Rules that are easy to break:
// - An order is written whole in one IMMEDIATE transaction: the order, its
//   lines, and for each line with a product the stock, its "restock"
//   movement and the product's cost price (with `updated_at`, so that the
//   product goes up with the next upload). Each line reads the stock anew
//   inside the transaction, so a product on two lines gets both quantities
//   and two movements. Nothing that can fail runs after the commit.
// - The ledger's rules hold here too (inventory.h): previous and new stock
//   go through round_stock, new = previous + quantity, and only a missing
//   stock row counts as 0.
// - The payment status is never taken from outside: apply_payment_rule
//   derives it, with the paid amount, from the order's total. An order's
//   balance (total minus paid) is never stored.
// - Apart from amounts that would overflow, nothing in an order is checked
//   here (empty orders, zero or negative quantities and costs, any method):
//   the purchase screens check what they send.
// - "La orden de compra no existe" answers only an order that is not there;
//   a read that fails answers the engine's own text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_context.h"
#include "db/connection.h"
#include "db/paging.h"

namespace kesto {

inline constexpr const char* kNoSuchPurchaseOrder = "La orden de compra no existe";
// The orders that still count as owed; also the condition of the partial
// index idx_po_unpaid, which a statement only uses when it repeats it.
inline constexpr const char* kUnpaidOrderCondition = "payment_status <> 'paid'";
// The name of the pending-payments group of orders stored without a name.
inline constexpr const char* kDirectPurchaseName = "Compra directa";

struct PaymentOutcome {
  double amount_paid = 0;   // in cents, between 0 and the total
  std::string_view status;  // "pending", "partial" or "paid"
};

// The payment-status rule: the requested amount held between 0 and the
// total and rounded to cents; nothing paid is "pending", less than half a
// cent short of the total is "paid", anything between is "partial".
PaymentOutcome apply_payment_rule(double total, double requested);

struct PurchaseOrderItemInput {
  std::optional<std::int64_t> product_id;  // none: a line outside the catalogue
  std::string product_name;
  double quantity = 0;
  double cost_price = 0;
};

struct CreatePurchaseOrderInput {
  std::optional<std::int64_t> supplier_id;
  std::optional<std::string> supplier_name;
  std::optional<std::string> payment_method;
  double amount_paid = 0;
  std::optional<std::string> notes;
  std::vector<PurchaseOrderItemInput> items;
};

struct PurchaseOrderItem {
  std::int64_t id = 0;
  std::optional<std::int64_t> product_id;
  std::string product_name;
  double quantity = 0;
  double cost_price = 0;
  double line_total = 0;
};

struct PurchaseOrder {
  std::int64_t id = 0;
  std::optional<std::int64_t> supplier_id;
  std::optional<std::string> supplier_name;
  std::string order_date;
  double total_amount = 0;
  std::optional<std::string> payment_method;
  std::string payment_status;
  double amount_paid = 0;
  std::optional<std::string> notes;
  std::vector<PurchaseOrderItem> items;
};

struct PurchaseOrderListItem {
  std::int64_t id = 0;
  std::optional<std::string> supplier_name;
  std::string order_date;
  double total_amount = 0;
  std::string payment_status;
  double amount_paid = 0;
  std::int64_t item_count = 0;
};

struct PurchaseOrderQuery {
  std::int64_t page = 1;
  std::int64_t per_page = 20;
  std::optional<std::int64_t> supplier_id;
};

struct PendingPayment {
  std::int64_t supplier_id = 0;  // 0 for orders without a registered supplier
  std::string supplier_name;     // kDirectPurchaseName for orders stored without one
  double total_pending = 0;      // unrounded sum of the group's balances
  std::string oldest_date;
  std::int64_t order_count = 0;  // every unpaid order, whatever its balance
};

// The statements of the lists, for the benchmark's bare side. The order
// page takes the limit and offset as its last two parameters, after the
// supplier id when `by_supplier`.
std::string purchase_order_count_sql(bool by_supplier);
std::string purchase_order_page_sql(bool by_supplier);
extern const char* const kPendingPaymentsSql;

PurchaseOrder create_purchase_order(const AppContext& app, const CreatePurchaseOrderInput& input);
// None when no order has that id or its header cannot be read; a failure to
// read its lines is an error, never a partial order.
std::optional<PurchaseOrder> get_purchase_order(const AppContext& app, std::int64_t id);
// Newest first (order date, then id), with each order's line count.
Page<PurchaseOrderListItem> list_purchase_orders(const AppContext& app,
                                                 const PurchaseOrderQuery& query);

// `amount_paid` is the order's new total paid, not an amount to add.
void update_payment_status(const AppContext& app, std::int64_t id, double amount_paid);
// Unpaid orders grouped by stored supplier id and name, groups owing more
// than 0 only, largest balance first.
std::vector<PendingPayment> get_pending_payments(const AppContext& app);

}  // namespace kesto
