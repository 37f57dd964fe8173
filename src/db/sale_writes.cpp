// Writing sales: create_sale and cancel_sale, with the stock movements they
// leave in the ledger.
#include <cmath>

#include <fmt/format.h>

#include "common/money.h"
#include "common/quantity.h"
#include "db/cash.h"
#include "db/customers.h"
#include "db/inventory.h"
#include "db/sales.h"

namespace kesto {

namespace {

// The lines of a new sale, checked before anything is written: at least
// one; each with a quantity above 0 that the stock ledger can hold exactly,
// a price and a discount not negative, and a discount no larger than the
// line's amount. The stock itself moves later, line by line, through one
// StockLedger per sale (inventory.h): its three statements are prepared
// once and reused for every line.
void check_lines(const std::vector<SaleItemInput>& items) {
  if (items.empty()) throw CommandError("La venta debe tener al menos un articulo");
  for (const SaleItemInput& it : items) {
    const std::string quoted = "\"" + it.item_name + "\"";
    // A quantity beyond what the stock can hold exactly would break the
    // ledger's sums.
    if (!(it.quantity > 0) || !stock_in_range(it.quantity))
      throw CommandError("Cantidad invalida para " + quoted);
    if (!(it.unit_price >= 0)) throw CommandError("Precio invalido para " + quoted);
    if (!(it.discount >= 0)) throw CommandError("Descuento invalido para " + quoted);
    if (!(it.discount <= it.quantity * it.unit_price))
      throw CommandError("El descuento de " + quoted +
                         " no puede ser mayor al importe de la linea");
  }
}

// The payment method's rules; answers the change to store.
std::optional<double> apply_payment_rules(const CreateSaleInput& in, double total) {
  const auto& received = in.amount_received;
  if (in.payment_method == "credit") {
    if (!in.customer_id) throw CommandError("Elige a quién se le fía");
    if (received && *received < 0) throw CommandError("El abono no puede ser negativo");
    if (received && *received > total)
      throw CommandError("El abono no puede ser mayor al total de la venta");
    return std::nullopt;
  }
  if (in.payment_method == "mixed") {
    if (received && (*received < 0 || *received > total))
      throw CommandError(
          "El monto en efectivo de un pago mixto no puede ser negativo ni mayor al total");
    return std::nullopt;
  }
  // Less received than the total gives a negative change: the payment
  // dialog never sends it, and refusing here would lose the sale.
  if (received) return round_cents(*received - total);
  return std::nullopt;
}

void check_credit_limit(Db& db, std::int64_t customer_id, double total,
                        std::optional<double> down_payment) {
  std::string name;
  std::optional<double> limit;
  {
    Statement st = db.prepare("SELECT name, credit_limit FROM customer WHERE id = ?1");
    st.bind(1, customer_id);
    if (!st.step()) throw CommandError(kNoSuchCustomer);
    name = st.get_text(0);
    limit = st.get_opt_f64(1);
  }
  if (!limit) return;  // no limit
  const double balance = customer_balance(db, customer_id);
  const double excess =
      round_cents(round_cents(total - down_payment.value_or(0.0)) + balance - *limit);
  if (excess > 0)
    throw CommandError(fmt::format("A {} le faltan ${:.2f} de límite de crédito", name, excess));
}

}  // namespace

std::string sale_folio(std::string_view yyyymmdd, std::int64_t sale_id) {
  return fmt::format("V-{}-{:04d}", yyyymmdd, sale_id);
}

CreateSaleResult create_sale(const AppContext& app, const CreateSaleInput& in) {
  check_lines(in.items);
  Db db = open_db(app);
  db.set_busy_timeout(kCounterBusyTimeoutMs);
  db.checkpoint_late();
  const CounterWriteTurn turn;
  // The session is looked up under the sale's own write lock: a session
  // closed by another program meanwhile cannot receive the sale.
  Transaction tx(db, Transaction::Kind::immediate);
  const auto session = find_open_session(db);
  if (!session) throw CommandError(kNoOpenSession);

  double gross = 0, discounts = 0;
  for (const SaleItemInput& it : in.items) {
    gross += round_cents(it.quantity * it.unit_price);
    discounts += round_cents(it.discount);
  }
  CreateSaleResult result;
  result.subtotal = round_cents(gross);
  result.discount_total = round_cents(discounts);
  result.total = round_cents(result.subtotal - result.discount_total);
  result.change_given = apply_payment_rules(in, result.total);
  // Amounts beyond the stored range would overflow the session's and the
  // reports' sums (near the top of the double range they are infinite
  // already, and would be sent as null).
  if (!money_in_range(result.subtotal) || !money_in_range(result.total) ||
      !money_in_range(result.discount_total) ||
      !money_in_range(result.change_given.value_or(0.0)) ||
      !money_in_range(in.amount_received.value_or(0.0)))
    throw CommandError("El importe de la venta es demasiado grande");

  if (in.payment_method == "credit")
    check_credit_limit(db, *in.customer_id, result.total, in.amount_received);

  {
    // The stored time comes back with the insert, before the commit, so
    // that nothing can fail once the sale is stored.
    Statement st = db.prepare(
        "INSERT INTO sale (session_id, folio, subtotal, discount_total, total, payment_method, "
        "amount_received, change_given, payment_reference, customer_info, customer_id, "
        "cashier_name, user_id, notes) "
        "VALUES (?1, NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13) "
        "RETURNING id, created_at, strftime('%Y%m%d', created_at)");
    st.bind_all(session->id, result.subtotal, result.discount_total, result.total,
                in.payment_method, in.amount_received, result.change_given, in.payment_reference,
                in.customer_info, in.customer_id, session->cashier_name, in.user_id, in.notes);
    if (!st.step()) throw DbError(kNoRows);
    result.id = st.get_i64(0);
    result.created_at = st.get_text(1);
    result.folio = sale_folio(st.get_text(2), result.id);
    st.run();
  }
  db.prepare("UPDATE sale SET folio = ?1 WHERE id = ?2").bind_all(result.folio, result.id).run();

  Statement line = db.prepare(
      "INSERT INTO sale_item (sale_id, product_id, item_name, item_barcode, item_unit, quantity, "
      "unit_price, unit_cost, discount, line_total, is_generic) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  StockLedger ledger(db);
  for (const SaleItemInput& it : in.items) {
    line.reset();
    line.bind_all(result.id, it.product_id, it.item_name, it.item_barcode, it.item_unit,
                  it.quantity, it.unit_price, it.unit_cost, it.discount,
                  round_cents(it.quantity * it.unit_price - it.discount), it.is_generic)
        .run();
    if (it.product_id)
      ledger.move(*it.product_id, -it.quantity, MovementKind::sale, result.id, std::nullopt);
  }
  tx.commit();
  return result;
}

void cancel_sale(const AppContext& app, std::int64_t sale_id, const std::string& reason,
                 const std::optional<std::string>& cancelled_by) {
  Db db = open_db(app);
  db.set_busy_timeout(kCounterBusyTimeoutMs);
  db.checkpoint_late();
  const CounterWriteTurn turn;
  Transaction tx(db, Transaction::Kind::immediate);
  {
    Statement st = db.prepare("SELECT status FROM sale WHERE id = ?1");
    st.bind(1, sale_id);
    if (!st.step()) throw CommandError("La venta no existe");
    if (st.get_text(0) != "completed")
      throw CommandError("Esta venta ya fue cancelada o no esta completada");
  }
  std::vector<std::pair<std::int64_t, double>> lines;
  {
    Statement st = db.prepare(
        "SELECT product_id, quantity FROM sale_item WHERE sale_id = ?1 AND product_id IS NOT NULL "
        "ORDER BY id");
    st.bind(1, sale_id);
    while (st.step()) lines.emplace_back(st.get_i64(0), st.get_f64(1));
  }
  StockLedger ledger(db);
  for (const auto& [product_id, quantity] : lines)
    ledger.move(product_id, quantity, MovementKind::cancel, sale_id, reason);
  db.prepare(
        "UPDATE sale SET status = 'cancelled', cancelled_at = datetime('now', 'localtime'), "
        "cancel_reason = ?1, cancelled_by = ?2 WHERE id = ?3")
      .bind_all(reason, cancelled_by, sale_id)
      .run();
  tx.commit();
}

}  // namespace kesto
