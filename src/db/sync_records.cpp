/*
 * Turns database rows into the records a synchronisation run uploads. Each listing method of
 * UploadReader resets its prepared statement, binds a cursor and a limit, and passes the rows
 * through read_rows with the reader function for that record. Sales take a second stage,
 * read_sales, which adds the lines once the sales are in memory. Queries and reader functions are
 * tied by column position, so they have to change together. The count functions need no reader and
 * prepare their own statement on every call.
 */
#include "db/sync_records.h"

#include <cmath>

#include <fmt/format.h>

namespace kesto {

namespace {

// The left joins keep a product that has no category or stock row, with those columns NULL; inner
// joins would drop it from the upload. Ordering by change_seq gives a limited pass the lowest
// numbers first, so nothing below its last row is skipped.
constexpr const char* kProductsSql =
    "SELECT p.id, p.barcode, p.name, p.sale_price, p.cost_price, p.brand, c.name, p.description, "
    "p.unit, p.min_stock, p.is_active, p.is_bulk, s.quantity, p.updated_at, p.change_seq "
    "FROM product p LEFT JOIN category c ON c.id = p.category_id "
    "LEFT JOIN stock s ON s.product_id = p.id "
    "WHERE p.change_seq > ?1 ORDER BY p.change_seq LIMIT ?2";

constexpr const char* kSaleColumns =
    "SELECT id, created_at, folio, subtotal, discount_total, total, payment_method, "
    "amount_received, change_given, status, cancel_reason, cashier_name, notes, cancelled_at, "
    "cancel_seq FROM sale ";

constexpr const char* kSalesWhere = "WHERE id > ?1 ORDER BY id LIMIT ?2";

// An uncancelled sale has a NULL cancel_seq and fails the first comparison. With ?1 = 10, ?2 =
// 500, ?3 = 300 and ?4 = 12, sale 200 with cancel_seq 11 is returned, sale 400 is held back with
// 11 but returned with 13, and sale 600 is left out whatever its number.
constexpr const char* kCancellationsWhere =
    "WHERE cancel_seq > ?1 AND id <= ?2 AND (id <= ?3 OR cancel_seq > ?4) "
    "ORDER BY cancel_seq LIMIT ?5";

// max over no rows is NULL, which coalesce turns into 0, so there is a number to read even when
// nothing was ever cancelled.
constexpr const char* kLastCancellationSql =
    "SELECT coalesce(max(cancel_seq), 0) FROM sale WHERE cancel_seq IS NOT NULL";

constexpr const char* kItemsSql =
    "SELECT item_name, item_barcode, item_unit, quantity, unit_price, unit_cost, discount, "
    "line_total, is_generic FROM sale_item WHERE sale_id = ?1 ORDER BY id LIMIT ?2";

constexpr const char* kSessionsWhere = "WHERE id > ?1 ORDER BY id LIMIT ?2";

constexpr const char* kMovementsSql =
    "SELECT m.id, m.created_at, m.type, m.amount, m.reason, s.id, s.opened_at "
    "FROM cash_movement m JOIN cash_register_session s ON s.id = m.session_id "
    "WHERE m.id > ?1 ORDER BY m.id LIMIT ?2";

// JSON has no infinity: such a value fails the read like a wrong type does.
double number(const Statement& st, int col) {
  const double v = st.get_f64(col);
  if (!std::isfinite(v)) throw DbError(fmt::format("Invalid column value {} at index: {}", v, col));
  return v;
}

std::optional<double> opt_number(const Statement& st, int col) {
  if (st.is_null(col)) return std::nullopt;
  return number(st, col);
}

}  // namespace

// The time goes in exactly as given; reformatting it would give an already uploaded row a
// different identity.
std::string sync_uid(std::int64_t id, std::string_view local_time) {
  return fmt::format("{}:{}", id, local_time);
}

// The column texts are wrapped in std::string because two const char pointers cannot be joined
// with +.
UploadReader::UploadReader(Db& db)
    : products_(db.prepare(kProductsSql)),
      sales_(db.prepare(std::string(kSaleColumns) + kSalesWhere)),
      cancellations_(db.prepare(std::string(kSaleColumns) + kCancellationsWhere)),
      last_cancellation_(db.prepare(kLastCancellationSql)),
      items_(db.prepare(kItemsSql)),
      sessions_(db.prepare(std::string(kCashSessionColumns) + kSessionsWhere)),
      movements_(db.prepare(kMovementsSql)) {}

namespace {

// Every row of `st`, which is bound and not yet stepped, each made by `read`.
template <class Read>
auto read_rows(Statement& st, Read read) {
  // decltype only takes the type of the call and does not run it, so no column is read before the
  // first step. If `read` throws, the rows gathered so far are discarded, and the caller gets the
  // whole list or none.
  std::vector<decltype(read(st))> rows;
  while (st.step()) rows.push_back(read(st));
  return rows;
}

SyncProduct read_product(const Statement& st) {
  SyncProduct p;
  p.source_id = st.get_i64(0);
  p.barcode = st.get_opt_text(1);
  p.name = st.get_text(2);
  p.sale_price = number(st, 3);
  p.cost_price = opt_number(st, 4);
  p.brand = st.get_opt_text(5);
  p.category_name = st.get_opt_text(6);
  p.description = st.get_opt_text(7);
  p.unit = st.get_text(8);
  p.min_stock = opt_number(st, 9);
  p.is_active = st.get_i64(10) != 0;
  p.is_bulk = st.get_i64(11) != 0;
  p.stock = opt_number(st, 12);
  p.updated_at = st.get_text(13);
  p.change_seq = st.get_i64(14);
  return p;
}

SyncSale read_sale(const Statement& st) {
  SyncSale s;
  s.source_id = st.get_i64(0);
  s.sold_at_local = st.get_text(1);
  s.uid = sync_uid(s.source_id, s.sold_at_local);
  s.folio = st.get_opt_text(2);
  s.subtotal = number(st, 3);
  s.discount_total = number(st, 4);
  s.total = number(st, 5);
  s.payment_method = st.get_text(6);
  s.amount_received = opt_number(st, 7);
  s.change_given = opt_number(st, 8);
  s.status = st.get_text(9);
  s.cancel_reason = st.get_opt_text(10);
  s.cashier_name = st.get_text(11);
  s.notes = st.get_opt_text(12);
  s.cancelled_at = st.get_opt_text(13);
  if (!st.is_null(14)) s.cancel_seq = st.get_i64(14);
  return s;
}

SyncSaleItem read_item(const Statement& st) {
  SyncSaleItem i;
  i.item_name = st.get_text(0);
  i.item_barcode = st.get_opt_text(1);
  i.item_unit = st.get_text(2);
  i.quantity = number(st, 3);
  i.unit_price = number(st, 4);
  i.unit_cost = opt_number(st, 5);
  i.discount = number(st, 6);
  i.line_total = number(st, 7);
  i.is_generic = st.get_i64(8) != 0;
  return i;
}

// The loop calls opt_number only for its throw and drops the results; a NULL amount passes.
SyncCashSession read_session(const Statement& st) {
  SyncCashSession s;
  s.session = read_cash_session(st);
  s.uid = sync_uid(s.session.id, s.session.opened_at);
  // The amounts (columns 3 to 6) must be numbers JSON can hold.
  for (int col = 3; col <= 6; ++col) opt_number(st, col);
  return s;
}

SyncCashMovement read_movement(const Statement& st) {
  SyncCashMovement m;
  m.source_id = st.get_i64(0);
  m.created_at_local = st.get_text(1);
  m.uid = sync_uid(m.source_id, m.created_at_local);
  m.type = st.get_text(2);
  m.amount = number(st, 3);
  m.reason = st.get_text(4);
  // Built by the same function and from the same two session values as the uid in read_session, so
  // the movement names its session exactly.
  m.session_uid = sync_uid(st.get_i64(5), st.get_text(6));
  return m;
}

}  // namespace

std::vector<SyncProduct> UploadReader::products_after(std::int64_t after_seq, std::int64_t limit) {
  // SQLite refuses new bindings on a statement that was stepped and not reset, which is how an
  // earlier pass, finished or broken off by an error, can leave it.
  products_.reset();
  products_.bind_all(after_seq, limit);
  return read_rows(products_, read_product);
}

// `st` must be bound and not yet stepped. items_ runs once for each sale, so 200 sales cost 201
// queries.
std::vector<SyncSale> UploadReader::read_sales(Statement& st) {
  std::vector<SyncSale> rows = read_rows(st, read_sale);
  // The lines after the sales, so the two statements never step together.
  for (SyncSale& s : rows) {
    items_.reset();
    // The server takes a sale's first lines only, as many as a batch; the
    // shop keeps every line.
    items_.bind_all(s.source_id, kSyncBatchSize);
    s.items = read_rows(items_, read_item);
  }
  return rows;
}

std::vector<SyncSale> UploadReader::sales_after(std::int64_t after_id, std::int64_t limit) {
  sales_.reset();
  sales_.bind_all(after_id, limit);
  return read_sales(sales_);
}

std::vector<SyncSale> UploadReader::cancellations_after(std::int64_t after_seq, std::int64_t max_id,
                                                        std::int64_t old_id,
                                                        std::int64_t recent_after,
                                                        std::int64_t limit) {
  cancellations_.reset();
  // The arguments follow ?1 to ?5 in kCancellationsWhere. All five are plain integers, so a
  // swapped pair would compile and quietly select other sales.
  cancellations_.bind_all(after_seq, max_id, old_id, recent_after, limit);
  return read_sales(cancellations_);
}

std::int64_t UploadReader::last_cancellation() {
  last_cancellation_.reset();
  if (!last_cancellation_.step()) throw DbError(kNoRows);
  return last_cancellation_.get_i64(0);
}

std::vector<SyncCashSession> UploadReader::sessions_after(std::int64_t after_id,
                                                          std::int64_t limit) {
  sessions_.reset();
  sessions_.bind_all(after_id, limit);
  return read_rows(sessions_, read_session);
}

std::vector<SyncCashMovement> UploadReader::movements_after(std::int64_t after_id,
                                                            std::int64_t limit) {
  movements_.reset();
  movements_.bind_all(after_id, limit);
  return read_rows(movements_, read_movement);
}

namespace {

template <class... Values>
std::int64_t count(Db& db, const char* sql, const Values&... values) {
  Statement st = db.prepare(sql);
  st.bind_all(values...);
  if (!st.step()) throw DbError(kNoRows);
  return st.get_i64(0);
}

}  // namespace

std::int64_t count_products_after(Db& db, std::int64_t after_seq) {
  return count(db, "SELECT COUNT(*) FROM product WHERE change_seq > ?1", after_seq);
}

// The two halves split on the id, so no sale counts twice. With after_id 100 and after_cancel_seq
// 7, sale 101 cancelled as number 8 counts in the first half only, and sale 90 cancelled as number
// 9 in the second only.
std::int64_t count_sales_to_send(Db& db, std::int64_t after_id, std::int64_t after_cancel_seq) {
  // The run's two reads of sales: the new ones, and the sent ones cancelled
  // after the cancellation cursor.
  return count(db,
               "SELECT (SELECT COUNT(*) FROM sale WHERE id > ?1) + "
               "(SELECT COUNT(*) FROM sale WHERE cancel_seq > ?2 AND id <= ?1)",
               after_id, after_cancel_seq);
}

std::int64_t count_sessions_after(Db& db, std::int64_t after_id) {
  return count(db, "SELECT COUNT(*) FROM cash_register_session WHERE id > ?1", after_id);
}

std::int64_t count_movements_after(Db& db, std::int64_t after_id) {
  return count(db, "SELECT COUNT(*) FROM cash_movement WHERE id > ?1", after_id);
}

}  // namespace kesto
