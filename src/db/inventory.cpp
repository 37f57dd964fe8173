/*
 * Changes product stock and records each change as a movement, and lists products that are low or
 * below zero. Setting an absolute quantity goes through set_stock, which opens a transaction, has
 * movement_to_quantity read the old stock and work out the difference, then stores the movement
 * and the new stock together. StockLedger does the same for signed changes, but on the caller's
 * connection with statements it reuses, and leaves the transaction to the caller. In both paths
 * the range checks come before the first write.
 */
#include "db/inventory.h"

#include <cmath>

#include "common/error.h"
#include "common/quantity.h"

namespace kesto {

// These texts are stored in the database, so changing one leaves earlier rows under the old text.
// A new kind needs its own case, or it would be stored as "adjustment" by the last return.
std::string_view movement_type(MovementKind kind) {
  switch (kind) {
    case MovementKind::sale:
      return "sale";
    case MovementKind::cancel:
      return "cancel";
    case MovementKind::adjustment:
      return "adjustment";
    case MovementKind::restock:
      return "restock";
    case MovementKind::initial:
      return "initial";
    case MovementKind::conciliation:
      return "conciliation";
  }
  return "adjustment";
}

// Keeps a missing row (none) apart from a row whose quantity is NULL, which reads as 0.
std::optional<double> query_stock_quantity(Db& db, std::int64_t product_id) {
  Statement st = db.prepare("SELECT COALESCE(quantity, 0) FROM stock WHERE product_id = ?1");
  st.bind_all(product_id);
  if (!st.step()) return std::nullopt;
  return st.get_f64(0);
}

void insert_movement(Db& db, const StockMovement& m) {
  db.prepare(
        "INSERT INTO inventory_movement (product_id, type, quantity, reference_id, reason, "
        "previous_stock, new_stock) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind_all(m.product_id, movement_type(m.kind), m.quantity, m.reference_id, m.reason,
                m.previous_stock, m.new_stock)
      .run();
}

// The upsert relies on product_id being unique in `stock`; `excluded` is the row that the insert
// tried to add.
void write_stock(Db& db, std::int64_t product_id, double quantity) {
  db.prepare(
        "INSERT INTO stock (product_id, quantity, last_updated) "
        "VALUES (?1, ?2, datetime('now', 'localtime')) "
        "ON CONFLICT(product_id) DO UPDATE SET quantity = excluded.quantity, "
        "last_updated = excluded.last_updated")
      .bind_all(product_id, quantity)
      .run();
}

StockMovement movement_to_quantity(Db& db, std::int64_t product_id, double new_quantity,
                                   MovementKind kind, std::optional<std::string> reason) {
  StockMovement m;
  m.product_id = product_id;
  m.kind = kind;
  m.reason = std::move(reason);
  // Checked before anything is rounded or read, so a quantity out of range never reaches the
  // arithmetic.
  if (!stock_in_range(new_quantity)) throw CommandError(kStockOutOfRange);
  m.previous_stock = round_stock(query_stock_quantity(db, product_id).value_or(0.0));
  m.new_stock = round_stock(new_quantity);
  // Taken from the two rounded stocks so that the movement agrees with what is stored: going from
  // 7 to 4.5 gives -2.5, and setting the same quantity again gives 0.
  m.quantity = round_stock(m.new_stock - m.previous_stock);
  // A stored stock beyond the range (written by hand or by an older
  // version) is not moved from: its difference would not be exact.
  if (!stock_in_range(m.previous_stock)) throw CommandError(kStockOutOfRange);
  return m;
}

namespace {

void set_stock(const AppContext& app, std::int64_t product_id, double new_quantity,
               MovementKind kind, const std::string& reason) {
  Db db = open_db(app);
  // Taking the write lock before the stock is read keeps another writer from changing it in
  // between, which would make previous_stock wrong.
  Transaction tx(db, Transaction::Kind::immediate);
  const StockMovement m = movement_to_quantity(db, product_id, new_quantity, kind, reason);
  insert_movement(db, m);  // an unknown product fails here, on the foreign key
  write_stock(db, product_id, m.new_stock);
  tx.commit();
}

}  // namespace

void quick_update_stock(const AppContext& app, std::int64_t product_id, double new_quantity,
                        const std::string& reason) {
  set_stock(app, product_id, new_quantity, MovementKind::adjustment, reason);
}

void conciliate_stock(const AppContext& app, const ConciliationInput& input) {
  set_stock(app, input.product_id, input.new_quantity, MovementKind::conciliation, input.reason);
}

std::vector<LowStockItem> get_low_stock(const AppContext& app) {
  Db db = open_db(app);
  // The left join keeps products without a stock row, counted as 0. The sort key is stock minus
  // minimum, so 3 against a minimum of 10 (-7) comes before 2 against 5 (-3). A product exactly at
  // its minimum is not listed.
  Statement st = db.prepare(
      "SELECT p.id, p.name, p.barcode, COALESCE(s.quantity, 0), p.min_stock "
      "FROM product p LEFT JOIN stock s ON s.product_id = p.id "
      "WHERE p.min_stock IS NOT NULL AND p.is_active = 1 "
      "AND COALESCE(s.quantity, 0) < p.min_stock "
      "ORDER BY (COALESCE(s.quantity, 0) - p.min_stock) ASC");
  std::vector<LowStockItem> out;
  while (st.step()) {
    out.push_back(
        {st.get_i64(0), st.get_text(1), st.get_opt_text(2), st.get_f64(3), st.get_f64(4)});
  }
  return out;
}

std::vector<NegativeStockItem> get_negative_stock(const AppContext& app) {
  Db db = open_db(app);
  // Starts from `stock`, so a product without a row cannot appear, and a NULL quantity fails the
  // comparison.
  Statement st = db.prepare(
      "SELECT p.id, p.name, p.barcode, s.quantity FROM stock s "
      "JOIN product p ON p.id = s.product_id WHERE s.quantity < 0 ORDER BY s.quantity ASC");
  std::vector<NegativeStockItem> out;
  while (st.step()) {
    out.push_back({st.get_i64(0), st.get_text(1), st.get_opt_text(2), st.get_f64(3)});
  }
  return out;
}

// The statements belong to the connection in `db`, so the ledger must not be used after that
// connection is closed.
StockLedger::StockLedger(Db& db)
    : read_(db.prepare("SELECT COALESCE(quantity, 0) FROM stock WHERE product_id = ?1")),
      movement_(db.prepare(
          "INSERT INTO inventory_movement (product_id, type, quantity, reference_id, reason, "
          "previous_stock, new_stock) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")),
      write_(db.prepare("INSERT INTO stock (product_id, quantity, last_updated) "
                        "VALUES (?1, ?2, datetime('now', 'localtime')) "
                        "ON CONFLICT(product_id) DO UPDATE SET quantity = excluded.quantity, "
                        "last_updated = excluded.last_updated")) {}

double StockLedger::move(std::int64_t product_id, double quantity, MovementKind kind,
                         std::optional<std::int64_t> reference_id,
                         const std::optional<std::string>& reason) {
  // SQLite refuses new bindings on a statement that has been stepped and not reset. Resetting
  // before use, here and for the two writes below, also covers a previous call that ended in an
  // exception.
  read_.reset();
  read_.bind(1, product_id);
  // A failed read throws; only a missing row counts as 0.
  const double previous = round_stock(read_.step() ? read_.get_f64(0) : 0.0);
  // The value is already copied out, so the read is ended here instead of staying open during the
  // writes.
  read_.reset();
  const double next = round_stock(previous + quantity);
  if (!stock_in_range(previous) || !stock_in_range(next)) throw CommandError(kStockOutOfRange);
  // With 2.5 in stock and a quantity of -0.75, next is 1.75 and moved is -0.75. With 1 in stock
  // and a quantity of 0.0000001, next rounds back to 1 and moved is 0.
  const double moved = round_stock(next - previous);
  movement_.reset();
  movement_.bind_all(product_id, movement_type(kind), moved, reference_id, reason, previous, next)
      .run();
  write_.reset();
  write_.bind_all(product_id, next).run();
  return next;
}

}  // namespace kesto
