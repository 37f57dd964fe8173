/*
 * Opens, closes and reports on cash register sessions kept in SQLite. Functions taking an
 * AppContext open their own connection, while find_open_session runs on the caller's, so it can
 * join a writer's transaction. Opening and closing check, write and read the row back inside one
 * immediate transaction. Closing and session_expected_amount share kExpectedAmountSql;
 * get_session_summary repeats its terms in separate queries, so a change to what counts as cash
 * must be made in both places.
 */
#include "db/cash.h"

#include <cmath>
#include <string>

#include "common/money.h"

namespace kesto {

// The indexes follow the column order of kCashSessionColumns, so both must change together. The
// optional columns are those that opening does not write and closing does; expected_amount and
// difference can stay null even then.
CashRegisterSession read_cash_session(const Statement& st) {
  CashRegisterSession s;
  s.id = st.get_i64(0);
  s.opened_at = st.get_text(1);
  s.closed_at = st.get_opt_text(2);
  s.opening_amount = st.get_f64(3);
  s.closing_amount = st.get_opt_f64(4);
  s.expected_amount = st.get_opt_f64(5);
  s.difference = st.get_opt_f64(6);
  s.cashier_name = st.get_text(7);
  s.notes = st.get_opt_text(8);
  s.status = st.get_text(9);
  return s;
}

namespace {

// The oldest open session; a second one is never hidden from a writer
// (find_open_session) but get_open_session shows the oldest so it can be
// closed from the interface.
std::optional<CashRegisterSession> oldest_open_session(Db& db) {
  Statement st =
      db.prepare(std::string(kCashSessionColumns) + "WHERE status = 'open' ORDER BY id LIMIT 1");
  if (!st.step()) return std::nullopt;
  return read_cash_session(st);
}

// Reads back a row just written, inside the same transaction, and also serves get_session_summary,
// where an unknown id ends in DbError.
CashRegisterSession session_by_id(Db& db, std::int64_t id) {
  Statement st = db.prepare(std::string(kCashSessionColumns) + "WHERE id = ?1");
  st.bind(1, id);
  if (!st.step()) throw DbError(kNoRows);
  return read_cash_session(st);
}

// Expects a query whose only parameter is the session id and whose first column is the sum. An
// aggregate without GROUP BY gives one row even when nothing matches, and the COALESCE in each
// caller's SQL turns that row's null into 0.
double sum_for_session(Db& db, const char* sql, std::int64_t session_id) {
  Statement st = db.prepare(sql);
  st.bind(1, session_id);
  if (!st.step()) throw DbError(kNoRows);
  return round_cents(st.get_f64(0));
}

}  // namespace

// Each subquery has its own COALESCE because SUM over no rows is null, and one null term would
// make the whole sum null. With an opening amount of 500, a cash sale of 120, a mixed sale of 200
// with 80 received and a withdrawal of 50, the result is 500 + 120 + 80 - 50 = 650. The outer
// parentheses let it stand as one expression in a SELECT list.
const char* const kExpectedAmountSql =
    "(crs.opening_amount"
    " + COALESCE((SELECT SUM(CASE WHEN s.payment_method = 'mixed'"
    " THEN COALESCE(s.amount_received, 0) ELSE s.total END) FROM sale s"
    " WHERE s.session_id = crs.id AND s.status = 'completed'"
    " AND s.payment_method IN ('cash', 'mixed')), 0)"
    " + COALESCE((SELECT SUM(COALESCE(s.amount_received, 0)) FROM sale s"
    " WHERE s.session_id = crs.id AND s.status = 'completed'"
    " AND s.payment_method = 'credit'), 0)"
    " + COALESCE((SELECT SUM(cp.amount) FROM customer_payment cp"
    " WHERE cp.session_id = crs.id AND cp.payment_method = 'cash'), 0)"
    " + COALESCE((SELECT SUM(cm.amount) FROM cash_movement cm"
    " WHERE cm.session_id = crs.id AND cm.type = 'entry'), 0)"
    " - COALESCE((SELECT SUM(cm.amount) FROM cash_movement cm"
    " WHERE cm.session_id = crs.id AND cm.type = 'withdrawal'), 0))";

std::optional<OpenSessionRef> find_open_session(Db& db) {
  // Two rows are enough to tell one open session from several.
  Statement st = db.prepare(
      "SELECT id, cashier_name FROM cash_register_session WHERE status = 'open' ORDER BY id "
      "LIMIT 2");
  if (!st.step()) return std::nullopt;
  // Copied before the next step, which moves the statement off this row.
  OpenSessionRef ref{st.get_i64(0), st.get_text(1)};
  if (st.step()) throw CommandError(kTwoOpenSessions);
  return ref;
}

std::optional<CashRegisterSession> get_open_session(const AppContext& app) {
  Db db = open_db(app);
  return oldest_open_session(db);
}

CashRegisterSession open_cash_session(const AppContext& app, const OpenSessionInput& input) {
  Db db = open_db(app);
  // The check and the insert share the write lock: nobody can open another
  // session between them.
  Transaction tx(db, Transaction::Kind::immediate);
  if (const auto open = oldest_open_session(db))
    throw CommandError("Ya hay una caja abierta (desde " + open->opened_at + ")");
  // Stored as counted: a negative or zero float is the cashier's business.
  // Only an amount whose sums could overflow is refused.
  if (!money_in_range(input.opening_amount))
    throw CommandError("El monto inicial es demasiado grande");
  // Only the amount and the cashier are given; id, status and opened_at are left to the table.
  db.prepare("INSERT INTO cash_register_session (opening_amount, cashier_name) VALUES (?1, ?2)")
      .bind_all(input.opening_amount, input.cashier_name)
      .run();
  // Reading the row back picks up the values the table filled in, such as opened_at.
  CashRegisterSession session = session_by_id(db, db.last_insert_rowid());
  tx.commit();
  return session;
}

CashRegisterSession close_cash_session(const AppContext& app, std::int64_t session_id,
                                       const CloseSessionInput& input) {
  Db db = open_db(app);
  // Taking the write lock before the sum is read keeps another connection from adding a sale or
  // movement between the sum and the UPDATE, which would leave it out of the stored figures.
  Transaction tx(db, Transaction::Kind::immediate);
  std::optional<double> expected_raw;
  {
    // An unknown id and a session already closed both give no row, and so the same message.
    Statement st = db.prepare(std::string("SELECT ") + kExpectedAmountSql +
                              "\nFROM cash_register_session crs\n"
                              "WHERE crs.id = ?1 AND crs.status = 'open'");
    st.bind(1, session_id);
    if (!st.step()) throw CommandError("La caja no existe o ya esta cerrada");
    expected_raw = st.get_opt_f64(0);
  }
  // Rounded before it is checked and stored, so the difference is taken from the same figure the
  // row keeps.
  const double closing = round_cents(input.closing_amount);
  if (!money_in_range(closing)) throw CommandError("El monto contado es demasiado grande");
  // A register can always be closed: amounts stored before they were
  // bounded can make the expected sum infinite, or inf - inf (which the
  // engine gives as null). The count is kept; expected and difference then
  // stay unknown rather than wrong.
  std::optional<double> expected, difference;
  if (expected_raw && money_in_range(*expected_raw)) {
    expected = round_cents(*expected_raw);
    // Negative when cash is missing: 980 counted against 1000 expected gives -20.
    difference = round_cents(closing - *expected);
  }
  db.prepare(
        "UPDATE cash_register_session SET status = 'closed', "
        "closed_at = datetime('now', 'localtime'), closing_amount = ?1, expected_amount = ?2, "
        "difference = ?3, notes = ?4 WHERE id = ?5 AND status = 'open'")
      .bind_all(closing, expected, difference, input.notes, session_id)
      .run();
  // changes() reports the latest write, so this must directly follow the UPDATE. The status
  // condition there keeps a closed session's figures from being overwritten.
  if (db.changes() == 0) throw CommandError("La caja ya fue cerrada");
  CashRegisterSession session = session_by_id(db, session_id);
  tx.commit();
  return session;
}

// Reads any session, whatever its status, and stores nothing. For a closed one the result can
// differ from the stored expected_amount, since add_cash_movement accepts movements after the
// close.
double session_expected_amount(const AppContext& app, std::int64_t session_id) {
  Db db = open_db(app);
  Statement st = db.prepare(std::string("SELECT ") + kExpectedAmountSql +
                            " FROM cash_register_session crs WHERE crs.id = ?1");
  st.bind(1, session_id);
  if (!st.step()) throw CommandError("La caja no existe");
  return round_cents(st.get_f64(0));
}

// Sums full sale totals, not the cash received: a mixed sale of 200 with 80 in cash adds 200 here
// but 80 to the expected amount. A session with no completed sales gives an empty list.
std::vector<std::pair<std::string, double>> session_sales_by_method(const AppContext& app,
                                                                    std::int64_t session_id) {
  Db db = open_db(app);
  Statement st = db.prepare(
      "SELECT payment_method, SUM(total) FROM sale WHERE session_id = ?1 AND status = 'completed' "
      "GROUP BY payment_method ORDER BY payment_method");
  st.bind(1, session_id);
  std::vector<std::pair<std::string, double>> rows;
  while (st.step()) rows.emplace_back(st.get_text(0), st.get_f64(1));
  return rows;
}

CashMovement add_cash_movement(const AppContext& app, const CashMovement& movement) {
  Db db = open_db(app);
  // No check of the session's status or the sign of the amount: the table's
  // own checks refuse an unknown type or session, everything else is stored
  // as sent, but for an amount whose sums could overflow.
  if (!money_in_range(movement.amount)) throw CommandError("El monto es demasiado grande");
  // An id or created_at sent in the input is not written.
  db.prepare("INSERT INTO cash_movement (session_id, type, amount, reason) VALUES (?1, ?2, ?3, ?4)")
      .bind_all(movement.session_id, movement.movement_type, movement.amount, movement.reason)
      .run();
  CashMovement stored = movement;
  stored.id = db.last_insert_rowid();
  // The stored time is not read back, so it is cleared rather than echoing the caller's value;
  // get_session_summary reads it from the table.
  stored.created_at = std::nullopt;
  return stored;
}

// The opening amount plus the four incoming totals, minus total_withdrawals, makes up the expected
// cash. Each term is rounded to cents on its own, whereas kExpectedAmountSql adds first and its
// callers round the result.
SessionSummary get_session_summary(const AppContext& app, std::int64_t session_id) {
  Db db = open_db(app);
  SessionSummary summary;
  summary.session = session_by_id(db, session_id);
  summary.total_sales_cash = sum_for_session(
      db,
      "SELECT COALESCE(SUM(CASE WHEN payment_method = 'mixed' THEN COALESCE(amount_received, 0) "
      "ELSE total END), 0) FROM sale WHERE session_id = ?1 AND status = 'completed' "
      "AND payment_method IN ('cash', 'mixed')",
      session_id);
  summary.total_entries = sum_for_session(
      db,
      "SELECT COALESCE(SUM(amount), 0) FROM cash_movement WHERE session_id = ?1 AND type = 'entry'",
      session_id);
  summary.total_withdrawals =
      sum_for_session(db,
                      "SELECT COALESCE(SUM(amount), 0) FROM cash_movement WHERE session_id = ?1 "
                      "AND type = 'withdrawal'",
                      session_id);
  // Counts only what was received at the sale; the rest of a credit sale's total is not cash in
  // the register.
  summary.credit_down_payments = sum_for_session(
      db,
      "SELECT COALESCE(SUM(COALESCE(amount_received, 0)), 0) FROM sale WHERE session_id = ?1 "
      "AND status = 'completed' AND payment_method = 'credit'",
      session_id);
  summary.customer_payments_cash =
      sum_for_session(db,
                      "SELECT COALESCE(SUM(amount), 0) FROM customer_payment WHERE session_id = ?1 "
                      "AND payment_method = 'cash'",
                      session_id);
  // The id settles the order of movements that share the same created_at.
  Statement st = db.prepare(
      "SELECT id, session_id, type, amount, reason, created_at FROM cash_movement "
      "WHERE session_id = ?1 ORDER BY created_at, id");
  st.bind(1, session_id);
  while (st.step()) {
    // The values fill CashMovement by position, so the column order must match the struct's field
    // order; swapping two text columns would still compile.
    summary.movements.push_back(CashMovement{st.get_i64(0), st.get_i64(1), st.get_text(2),
                                             st.get_f64(3), st.get_text(4), st.get_text(5)});
  }
  return summary;
}

Page<CashSessionListItem> list_cash_sessions(const AppContext& app, std::int64_t page,
                                             std::int64_t per_page) {
  Db db = open_db(app);
  Page<CashSessionListItem> result;
  result.page = page;
  result.per_page = per_page;
  {
    // Uses the same status filter as the page query below, so the total counts exactly the rows
    // that can be paged through; open sessions are left out of both.
    Statement st = db.prepare("SELECT COUNT(*) FROM cash_register_session WHERE status = 'closed'");
    if (!st.step()) throw DbError(kNoRows);
    result.total = st.get_i64(0);
  }
  // The sales subquery adds full totals of completed sales by every payment method, so total_sales
  // is not a cash figure and need not agree with expected_amount. A session without sales shows 0.
  Statement st = db.prepare(
      "SELECT crs.id, crs.cashier_name, crs.opened_at, crs.closed_at, crs.opening_amount, "
      "crs.closing_amount, crs.expected_amount, crs.difference, "
      "COALESCE((SELECT SUM(s.total) FROM sale s WHERE s.session_id = crs.id "
      "AND s.status = 'completed'), 0), crs.status "
      "FROM cash_register_session crs WHERE crs.status = 'closed' "
      "ORDER BY crs.opened_at DESC LIMIT ?1 OFFSET ?2");
  st.bind_all(per_page, page_offset(page, per_page));
  while (st.step()) {
    CashSessionListItem item;
    item.id = st.get_i64(0);
    item.cashier_name = st.get_text(1);
    item.opened_at = st.get_text(2);
    item.closed_at = st.get_opt_text(3);
    item.opening_amount = st.get_f64(4);
    item.closing_amount = st.get_opt_f64(5);
    item.expected_amount = st.get_opt_f64(6);
    item.difference = st.get_opt_f64(7);
    item.total_sales = st.get_f64(8);
    item.status = st.get_text(9);
    result.items.push_back(std::move(item));
  }
  return result;
}

}  // namespace kesto
