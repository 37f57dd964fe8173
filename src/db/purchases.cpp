#include "db/purchases.h"

#include "db/inventory.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/error.h"
#include "common/money.h"
#include "common/quantity.h"

namespace kesto {

namespace {

constexpr const char* kAmountPaidOutOfRange = "El monto pagado está fuera de rango";

std::string quoted(const std::string& name) {
  return "\"" + name + "\"";
}

// Amounts the order would store as infinity (and send back as null): a
// quantity beyond the stock's precision, a product or a sum that overflows.
// The JSON reader refuses non-finite numbers, so only such overflows reach
// here through the bridge; the checks hold for any caller.
double checked_total(const CreatePurchaseOrderInput& in) {
  if (!std::isfinite(in.amount_paid)) throw CommandError(kAmountPaidOutOfRange);
  double sum = 0;
  for (const PurchaseOrderItemInput& it : in.items) {
    if (!std::isfinite(it.quantity) || (it.product_id && !stock_in_range(it.quantity)))
      throw CommandError("La cantidad de " + quoted(it.product_name) + " está fuera de rango");
    if (!std::isfinite(it.cost_price))
      throw CommandError("El costo de " + quoted(it.product_name) + " está fuera de rango");
    if (!std::isfinite(round_cents(it.quantity * it.cost_price)))
      throw CommandError("El importe de " + quoted(it.product_name) + " está fuera de rango");
    sum += it.quantity * it.cost_price;  // the unrounded products, in input order
  }
  const double total = round_cents(sum);
  if (!std::isfinite(total)) throw CommandError("El importe de la compra está fuera de rango");
  return total;
}

// The per-line statements of one order, prepared once and reset for every
// line: the line itself, and for a catalogue line its stock, movement and
// cost.
class OrderLines {
 public:
  OrderLines(Db& db, std::int64_t order_id)
      : db_(db),
        order_id_(order_id),
        reason_(fmt::format("Compra #{}", order_id)),
        line_(db.prepare(
            "INSERT INTO purchase_order_item (purchase_order_id, product_id, product_name, "
            "quantity, cost_price, line_total) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")),
        ledger_(db),
        cost_(db.prepare(
            "UPDATE product SET cost_price = ?1, updated_at = datetime('now', 'localtime') "
            "WHERE id = ?2")) {}

  PurchaseOrderItem add(const PurchaseOrderItemInput& it) {
    PurchaseOrderItem out{0,           it.product_id, it.product_name,
                          it.quantity, it.cost_price, round_cents(it.quantity * it.cost_price)};
    line_.reset();
    // An unknown product fails here, on the foreign key, before any stock moves.
    line_
        .bind_all(order_id_, it.product_id, it.product_name, it.quantity, it.cost_price,
                  out.line_total)
        .run();
    out.id = db_.last_insert_rowid();
    if (it.product_id) restock(*it.product_id, it.quantity, it.cost_price);
    return out;
  }

 private:
  void restock(std::int64_t product_id, double quantity, double cost) {
    ledger_.move(product_id, quantity, MovementKind::restock, order_id_, reason_);
    // The unit cost as bought, 0 included; the new updated_at makes the
    // product due for the next upload.
    cost_.reset();
    cost_.bind_all(cost, product_id).run();
  }

  Db& db_;
  std::int64_t order_id_;
  std::string reason_;
  Statement line_;
  StockLedger ledger_;
  Statement cost_;
};

}  // namespace

PaymentOutcome apply_payment_rule(double total, double requested) {
  const double paid = round_cents(std::min(total, std::max(requested, 0.0)));
  if (!(paid > 0)) return {paid, "pending"};
  if (paid < total - 0.005) return {paid, "partial"};
  return {paid, "paid"};
}

PurchaseOrder create_purchase_order(const AppContext& app, const CreatePurchaseOrderInput& in) {
  const double total = checked_total(in);
  const PaymentOutcome payment = apply_payment_rule(total, in.amount_paid);

  PurchaseOrder order;
  order.supplier_id = in.supplier_id;
  order.supplier_name = in.supplier_name;
  order.total_amount = total;
  order.payment_method = in.payment_method;
  order.payment_status = std::string(payment.status);
  order.amount_paid = payment.amount_paid;
  order.notes = in.notes;

  Db db = open_db(app);
  // The write lock comes first: the supplier's name and every product's
  // stock are read under it, so no other writer can come between a read and
  // the write that depends on it.
  Transaction tx(db, Transaction::Kind::immediate);
  if (!order.supplier_name && order.supplier_id) {
    // The supplier's name at the time of the order, active or not; an id
    // that no supplier has leaves it null (and the insert below refuses it).
    Statement st = db.prepare("SELECT name FROM supplier WHERE id = ?1");
    st.bind(1, *order.supplier_id);
    if (st.step()) order.supplier_name = st.get_opt_text(0);
  }
  {
    // The stored date comes back with the insert, so nothing is read after
    // the commit.
    Statement st = db.prepare(
        "INSERT INTO purchase_order (supplier_id, supplier_name, total_amount, payment_method, "
        "payment_status, amount_paid, notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
        "RETURNING id, order_date");
    st.bind_all(order.supplier_id, order.supplier_name, order.total_amount, order.payment_method,
                payment.status, order.amount_paid, order.notes);
    if (!st.step()) throw DbError(kNoRows);
    order.id = st.get_i64(0);
    order.order_date = st.get_text(1);
    st.run();
  }
  OrderLines lines(db, order.id);
  order.items.reserve(in.items.size());
  for (const PurchaseOrderItemInput& it : in.items) order.items.push_back(lines.add(it));
  tx.commit();
  return order;
}

std::optional<PurchaseOrder> get_purchase_order(const AppContext& app, std::int64_t id) {
  Db db = open_db(app);
  PurchaseOrder order;
  try {
    Statement st = db.prepare(
        "SELECT id, supplier_id, supplier_name, order_date, total_amount, payment_method, "
        "payment_status, amount_paid, notes FROM purchase_order WHERE id = ?1");
    st.bind(1, id);
    if (!st.step()) return std::nullopt;
    order.id = st.get_i64(0);
    order.supplier_id = st.get_opt_i64(1);
    order.supplier_name = st.get_opt_text(2);
    order.order_date = st.get_text(3);
    order.total_amount = st.get_f64(4);
    order.payment_method = st.get_opt_text(5);
    order.payment_status = st.get_text(6);
    order.amount_paid = st.get_f64(7);
    order.notes = st.get_opt_text(8);
  } catch (const DbError&) {
    return std::nullopt;  // an unreadable header reads as no order
  }
  Statement st = db.prepare(
      "SELECT id, product_id, product_name, quantity, cost_price, line_total "
      "FROM purchase_order_item WHERE purchase_order_id = ?1 ORDER BY id");
  st.bind(1, id);
  while (st.step()) {
    order.items.push_back({st.get_i64(0), st.get_opt_i64(1), st.get_text(2), st.get_f64(3),
                           st.get_f64(4), st.get_f64(5)});
  }
  return order;
}

std::string purchase_order_count_sql(bool by_supplier) {
  return std::string("SELECT COUNT(*) FROM purchase_order po") +
         (by_supplier ? " WHERE po.supplier_id = ?1" : "");
}

std::string purchase_order_page_sql(bool by_supplier) {
  // The id breaks ties of orders stored within the same second, so that
  // pages neither repeat nor skip them; idx_po_date (date, then row id)
  // gives that order without sorting.
  const int p = by_supplier ? 2 : 1;
  return fmt::format(
      "SELECT po.id, po.supplier_name, po.order_date, po.total_amount, po.payment_status, "
      "po.amount_paid, (SELECT COUNT(*) FROM purchase_order_item poi "
      "WHERE poi.purchase_order_id = po.id) "
      "FROM purchase_order po {}ORDER BY po.order_date DESC, po.id DESC LIMIT ?{} OFFSET ?{}",
      by_supplier ? "WHERE po.supplier_id = ?1 " : "", p, p + 1);
}

Page<PurchaseOrderListItem> list_purchase_orders(const AppContext& app,
                                                 const PurchaseOrderQuery& query) {
  Db db = open_db(app);
  const bool by_supplier = query.supplier_id.has_value();
  Page<PurchaseOrderListItem> page;
  page.page = query.page;
  page.per_page = query.per_page;
  {
    Statement st = db.prepare(purchase_order_count_sql(by_supplier));
    if (by_supplier) st.bind(1, *query.supplier_id);
    if (!st.step()) throw DbError(kNoRows);
    page.total = st.get_i64(0);
  }
  Statement st = db.prepare(purchase_order_page_sql(by_supplier));
  const int p = by_supplier ? 2 : 1;
  if (by_supplier) st.bind(1, *query.supplier_id);
  st.bind(p, query.per_page).bind(p + 1, page_offset(query.page, query.per_page));
  while (st.step()) {
    page.items.push_back({st.get_i64(0), st.get_opt_text(1), st.get_text(2), st.get_f64(3),
                          st.get_text(4), st.get_f64(5), st.get_i64(6)});
  }
  return page;
}

void update_payment_status(const AppContext& app, std::int64_t id, double amount_paid) {
  if (!std::isfinite(amount_paid)) throw CommandError(kAmountPaidOutOfRange);
  Db db = open_db(app);
  Transaction tx(db, Transaction::Kind::immediate);
  double total = 0;
  {
    Statement st = db.prepare("SELECT total_amount FROM purchase_order WHERE id = ?1");
    st.bind(1, id);
    if (!st.step()) throw CommandError(kNoSuchPurchaseOrder);
    total = st.get_f64(0);  // a damaged total answers the engine's text
  }
  const PaymentOutcome payment = apply_payment_rule(total, amount_paid);
  db.prepare(
        "UPDATE purchase_order SET payment_status = ?1, amount_paid = ?2, "
        "updated_at = datetime('now', 'localtime') WHERE id = ?3")
      .bind_all(payment.status, payment.amount_paid, id)
      .run();
  tx.commit();
}

// Grouped by the stored pair, a null in either column a value of its own;
// ?1 names the orders stored without a name. Ties go by name and id, only
// so that the order is always the same.
const char* const kPendingPaymentsSql =
    "SELECT COALESCE(po.supplier_id, 0), COALESCE(po.supplier_name, ?1), "
    "SUM(po.total_amount - po.amount_paid) AS pending, MIN(po.order_date), COUNT(*) "
    "FROM purchase_order po WHERE po.payment_status <> 'paid' "
    "GROUP BY po.supplier_id, po.supplier_name HAVING pending > 0 "
    "ORDER BY pending DESC, po.supplier_name, po.supplier_id";

std::vector<PendingPayment> get_pending_payments(const AppContext& app) {
  Db db = open_db(app);
  Statement st = db.prepare(kPendingPaymentsSql);
  st.bind(1, kDirectPurchaseName);
  std::vector<PendingPayment> out;
  while (st.step()) {
    out.push_back({st.get_i64(0), st.get_text(1), st.get_f64(2), st.get_text(3), st.get_i64(4)});
  }
  return out;
}

}  // namespace kesto
