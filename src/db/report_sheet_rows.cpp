/*
 * Turns a SheetRows value into one SQL text and steps through its rows for the export. sheet_sql
 * builds the text, the SheetRowCursor constructor compiles it once, and each run then goes start,
 * next until it answers false with value read in between, and stop. The form of start has to match
 * the sheet: queries filtered by period hold ?1 and ?2, while customer_balances and stock have no
 * parameters. Cursor failures throw, whereas the two summary readers at the end turn a DbError
 * into an empty answer.
 */
#include "db/report_sheet_rows.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include "db/customers.h"
#include "db/date_range.h"

namespace kesto {

namespace {

// The period test on a stored local time, both ends inclusive, in the form
// the column's index serves (date_range.h).
std::string in_period(std::string_view column) {
  return date_from_condition(column, "?1") + " AND " + date_to_condition(column, "?2");
}

// Refers to the alias s, so a query using it must name the sale table s. A status other than the
// two listed, NULL included, shows as 'Pendiente'.
constexpr std::string_view kSaleStatusSql =
    "CASE s.status WHEN 'completed' THEN 'Cobrada' WHEN 'cancelled' THEN 'Cancelada' "
    "ELSE 'Pendiente' END";

// A NULL or a number other than 1 reads as 'No', since CASE takes the first branch only when the
// comparison is true.
std::string yes_no(std::string_view column) {
  return fmt::format("CASE WHEN {} = 1 THEN 'Sí' ELSE 'No' END", column);
}

// The payment-method label for a fixed column name.
std::string payment_method_label(std::string_view column) {
  // A code without a label passes through as stored, and NULL stays NULL, because ELSE gives back
  // the column itself.
  return fmt::format(
      "CASE {0} WHEN 'cash' THEN 'Efectivo' WHEN 'card' THEN 'Tarjeta' "
      "WHEN 'transfer' THEN 'Transferencia' WHEN 'terminal' THEN 'Terminal' "
      "WHEN 'mixed' THEN 'Mixto' WHEN 'credit' THEN 'Fiado' ELSE {0} END",
      column);
}

std::string sheet_sql(SheetRows which) {
  switch (which) {
    // The customer is a LEFT JOIN so that a sale without a customer row keeps its line and falls
    // back to customer_info. Items are counted in a subquery because joining them would repeat the
    // sale once per line; it counts lines, not units.
    case SheetRows::sales:
      return fmt::format(
          "SELECT s.folio, s.created_at, s.cashier_name, COALESCE(c.name, s.customer_info), "
          "{}, (SELECT COUNT(*) FROM sale_item si WHERE si.sale_id = s.id), "
          "s.subtotal, s.discount_total, s.total, s.amount_received, s.change_given, "
          "s.payment_reference, {}, s.cancelled_at, s.cancel_reason, s.cancelled_by "
          "FROM sale s LEFT JOIN customer c ON c.id = s.customer_id "
          "WHERE {} ORDER BY s.created_at, s.id",
          payment_method_label("s.payment_method"), kSaleStatusSql, in_period("s.created_at"));
    // Profit starts from line_total, which create_sale stores with the discount already taken off:
    // 3 units at 20 less a discount of 5 store 55, and at a unit cost of 12 the profit is 55 - 36
    // = 19. Without a cost it stays NULL, not 0, so an unknown cost does not pass for full profit.
    case SheetRows::sale_lines:
      // A sale's lines are written together, so their ids run in the order
      // of the sales': ordering by the sale's id before the line's gives the
      // same order as by the line's alone, and lets the rows come straight
      // out of the indexes, unsorted.
      return fmt::format(
          "SELECT s.folio, s.created_at, si.item_name, si.item_barcode, si.product_id, "
          "si.quantity, si.item_unit, si.unit_price, si.unit_cost, si.discount, "
          "si.line_total, CASE WHEN si.unit_cost IS NULL THEN NULL "
          "ELSE ROUND(si.line_total - si.quantity * si.unit_cost, 2) END, {}, {} "
          "FROM sale s JOIN sale_item si ON si.sale_id = s.id "
          "WHERE {} ORDER BY s.created_at, s.id, si.id",
          yes_no("si.is_generic"), kSaleStatusSql, in_period("s.created_at"));
    // Both subqueries count completed sales only, so a cancelled sale leaves the session's count
    // and total together. SUM over no rows is NULL, hence the COALESCE to 0.
    case SheetRows::cash_sessions:
      // Ties on the opening time keep the order the sessions were opened in.
      return fmt::format(
          "SELECT cs.id, cs.opened_at, cs.closed_at, cs.cashier_name, cs.opening_amount, "
          "(SELECT COUNT(*) FROM sale s WHERE s.session_id = cs.id AND s.status = "
          "'completed'), "
          "(SELECT COALESCE(SUM(s.total), 0) FROM sale s WHERE s.session_id = cs.id AND "
          "s.status = 'completed'), "
          "cs.expected_amount, cs.closing_amount, cs.difference, "
          "CASE cs.status WHEN 'open' THEN 'Abierta' ELSE 'Cerrada' END, cs.notes "
          "FROM cash_register_session cs WHERE {} ORDER BY cs.opened_at, cs.id",
          in_period("cs.opened_at"));
    case SheetRows::cash_movements:
      return fmt::format(
          "SELECT m.created_at, m.session_id, "
          "CASE m.type WHEN 'entry' THEN 'Entrada' ELSE 'Retiro' END, m.amount, "
          "m.reason, m.cashier_name FROM cash_movement m "
          "WHERE {} ORDER BY m.created_at, m.id",
          in_period("m.created_at"));
    // The amount owed is worked out here: a total of 1000 with 350.50 paid gives 649.50. ROUND
    // drops the binary residue of the subtraction.
    case SheetRows::purchases:
      return fmt::format(
          "SELECT po.id, po.order_date, po.supplier_name, "
          "(SELECT COUNT(*) FROM purchase_order_item i WHERE i.purchase_order_id = po.id), "
          "po.total_amount, po.amount_paid, ROUND(po.total_amount - po.amount_paid, 2), "
          "CASE po.payment_status WHEN 'paid' THEN 'Pagada' WHEN 'partial' THEN "
          "'Pago parcial' ELSE 'Pendiente' END, {}, po.notes "
          "FROM purchase_order po WHERE {} ORDER BY po.order_date, po.id",
          payment_method_label("po.payment_method"), in_period("po.order_date"));
    // The name comes from the order's own line and the barcode from the product as it is now. The
    // LEFT JOIN keeps a line whose product row is missing, with a NULL barcode.
    case SheetRows::purchase_lines:
      return fmt::format(
          "SELECT po.id, po.order_date, po.supplier_name, i.product_name, "
          "p.barcode, i.quantity, i.cost_price, i.line_total "
          "FROM purchase_order po "
          "JOIN purchase_order_item i ON i.purchase_order_id = po.id "
          "LEFT JOIN product p ON p.id = i.product_id "
          "WHERE {} ORDER BY po.order_date, i.id",
          in_period("po.order_date"));
    case SheetRows::customer_payments:
      return fmt::format(
          "SELECT cp.created_at, c.name, cp.amount, {}, cp.reference, cp.notes, "
          "cp.cashier_name FROM customer_payment cp "
          "JOIN customer c ON c.id = cp.customer_id "
          "WHERE {} ORDER BY cp.created_at, cp.id",
          payment_method_label("cp.payment_method"), in_period("cp.created_at"));
    // A customer who never bought on credit or never paid gets NULL dates, as MAX over no rows is
    // NULL.
    case SheetRows::customer_balances:
      return fmt::format(
          "SELECT c.name, c.phone, c.credit_limit, ROUND({}, 2), "
          "(SELECT MAX(s.created_at) FROM sale s WHERE s.customer_id = c.id AND "
          "s.payment_method = 'credit' AND s.status = 'completed'), "
          "(SELECT MAX(cp.created_at) FROM customer_payment cp WHERE "
          "cp.customer_id = c.id), {}, c.notes "
          "FROM customer c ORDER BY c.name, c.id",
          kCustomerBalanceSql, yes_no("c.is_active"));
    // A product without a stock row counts as 0 units. A missing cost shows as NULL in its own
    // column but as 0 in the value at cost. The minimum is a strict test: with a minimum of 10, a
    // stock of 10 gives 'No' and 9 gives 'Sí'; without a minimum it is 'No'.
    case SheetRows::stock:
      return fmt::format(
          "SELECT p.name, p.barcode, cat.name, sup.name, p.unit, "
          "COALESCE(st.quantity, 0), p.min_stock, p.cost_price, p.sale_price, "
          "ROUND(COALESCE(st.quantity, 0) * COALESCE(p.cost_price, 0), 2), "
          "ROUND(COALESCE(st.quantity, 0) * p.sale_price, 2), "
          "CASE WHEN p.min_stock IS NOT NULL AND COALESCE(st.quantity, 0) < "
          "p.min_stock THEN 'Sí' ELSE 'No' END, {} "
          "FROM product p LEFT JOIN stock st ON st.product_id = p.id "
          "LEFT JOIN category cat ON cat.id = p.category_id "
          "LEFT JOIN supplier sup ON sup.id = p.supplier_id "
          "ORDER BY p.name, p.id",
          yes_no("p.is_active"));
    // What reference_id points at depends on the type: create_sale and cancel_sale both pass the
    // sale's id, so those rows look up its folio, while a restock with reference 12 reads 'Compra
    // #12'. Other types have no ELSE and yield NULL.
    case SheetRows::inventory_movements:
      return fmt::format(
          "SELECT m.created_at, m.product_id, m.product_id, "
          "CASE m.type WHEN 'sale' THEN 'Venta' WHEN 'cancel' THEN 'Cancelación' "
          "WHEN 'adjustment' THEN 'Ajuste' WHEN 'restock' THEN 'Compra' "
          "WHEN 'initial' THEN 'Inventario inicial' WHEN 'conciliation' THEN 'Conteo' "
          "ELSE m.type END, m.quantity, m.previous_stock, m.new_stock, "
          "CASE WHEN m.type IN ('sale', 'cancel') THEN "
          "(SELECT s.folio FROM sale s WHERE s.id = m.reference_id) "
          "WHEN m.type = 'restock' THEN 'Compra #' || m.reference_id END, m.reason "
          "FROM inventory_movement m WHERE {} ORDER BY m.created_at, m.id",
          in_period("m.created_at"));
  }
  // Reached only by a value outside the enumerators, such as a bad cast; a new enumerator needs
  // its own case above.
  throw DbError("unknown report sheet");
}

// Preparing and stepping both sit inside the try, so a missing table and a failed read end alike
// in nullopt, as do no row and a value that is not text.
std::optional<std::string> single_text(Db& db, const char* sql) {
  try {
    Statement st = db.prepare(sql);
    if (!st.step() || st.column_type(0) != SQLITE_TEXT) return std::nullopt;
    return st.get_text(0);
  } catch (const DbError&) {
    return std::nullopt;
  }
}

}  // namespace

// --- SheetRowCursor ---

SheetRowCursor::SheetRowCursor(Db& db, SheetRows which) : db_(&db) {
  const std::string sql = sheet_sql(which);
  // Persistent: the statement runs once per export but over millions of
  // rows, and an export's connection is its own.
  const int rc = sqlite3_prepare_v3(db.handle(), sql.c_str(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  // A constructor that throws never gets its destructor run, so the statement is released here,
  // before fail throws.
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    db.fail(rc);
  }
}

SheetRowCursor::SheetRowCursor(SheetRowCursor&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_) {
  // Leaves one owner of the statement: the moved-from cursor's destructor then finalizes a null
  // pointer, which SQLite ignores.
  other.stmt_ = nullptr;
}

SheetRowCursor::~SheetRowCursor() {
  sqlite3_finalize(stmt_);
}

int SheetRowCursor::column_count() const {
  return sqlite3_column_count(stmt_);
}

void SheetRowCursor::start() {
  // Reset keeps the bound values, so a period sheet started this way would run with the dates of
  // its previous start.
  sqlite3_reset(stmt_);
}

void SheetRowCursor::start(const std::string& date_from, const std::string& date_to) {
  // Must come before the binds: SQLite refuses to bind on a statement that is still being stepped.
  sqlite3_reset(stmt_);
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's strings need not outlive this
  // call.
  int rc = sqlite3_bind_text(stmt_, 1, date_from.data(), static_cast<int>(date_from.size()),
                             SQLITE_TRANSIENT);
  if (rc == SQLITE_OK)
    rc = sqlite3_bind_text(stmt_, 2, date_to.data(), static_cast<int>(date_to.size()),
                           SQLITE_TRANSIENT);
  // Also catches dates given to a sheet without a period: its query has no ?1, so the first bind
  // fails as out of range.
  if (rc != SQLITE_OK) db_->fail(rc);
}

bool SheetRowCursor::next() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  // Callers must stop here: stepping a finished statement again makes SQLite run the query from
  // the first row.
  if (rc == SQLITE_DONE) return false;
  db_->fail(rc);
}

StoredValue SheetRowCursor::value(int col) const {
  StoredValue v;
  // The type is asked before any value is fetched, since a fetch may convert the column and leave
  // its type undefined. Valid only after next has answered true.
  switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_INTEGER:
      v.type = StoredValue::Type::integer;
      v.integer = sqlite3_column_int64(stmt_, col);
      break;
    case SQLITE_FLOAT:
      v.type = StoredValue::Type::real;
      v.real = sqlite3_column_double(stmt_, col);
      break;
    case SQLITE_TEXT: {
      v.type = StoredValue::Type::text;
      // Text first, then its length: sqlite3_column_text may convert the value, and the byte count
      // has to describe the converted form.
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
      v.text = std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
      break;
    }
    // Only the type is reported; a blob's bytes are not handed out.
    case SQLITE_BLOB:
      v.type = StoredValue::Type::blob;
      break;
    default:
      break;
  }
  return v;
}

void SheetRowCursor::stop() {
  sqlite3_reset(stmt_);
}

// --- The products' labels ---

ProductIdSpan product_id_span(Db& db) {
  Statement st = db.prepare("SELECT COUNT(*), COALESCE(MAX(id), 0) FROM product");
  // An aggregate without GROUP BY gives one row even for an empty table, so the answer of step is
  // not tested. Ids can have gaps: products 1, 2 and 9 give a count of 3 and a highest id of 9.
  st.step();
  return {st.get_i64(0), st.get_i64(1)};
}

// The callback runs while the statement is still open and receives each record as an rvalue, so it
// can move the strings out. The LEFT JOIN keeps products without a category, whose label becomes
// "".
void read_product_labels(Db& db, const std::function<void(ProductLabels&&)>& each) {
  Statement st = db.prepare(
      "SELECT p.id, p.name, p.barcode, c.name FROM product p "
      "LEFT JOIN category c ON c.id = p.category_id");
  auto text = [&](int col) {
    return st.column_type(col) == SQLITE_TEXT ? st.get_text(col) : std::string();
  };
  while (st.step()) each({st.get_i64(0), text(1), text(2), text(3)});
}

// --- The summary ---

std::optional<std::string> report_store_name(Db& db) {
  return single_text(db, "SELECT name FROM store ORDER BY id LIMIT 1");
}

std::optional<std::string> report_generated_at(Db& db) {
  return single_text(db, "SELECT strftime('%d/%m/%Y %H:%M', 'now', 'localtime')");
}

}  // namespace kesto
