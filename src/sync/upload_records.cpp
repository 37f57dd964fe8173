#include "sync/upload_records.h"

#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "sync/utf8_text.h"

namespace kesto {

namespace {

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

constexpr const char* kCancellationsWhere =
    "WHERE cancel_seq > ?1 AND id <= ?2 AND (id <= ?3 OR cancel_seq > ?4) "
    "ORDER BY cancel_seq LIMIT ?5";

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

std::string sync_uid(std::int64_t id, std::string_view local_time) {
  return fmt::format("{}:{}", id, local_time);
}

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
  m.session_uid = sync_uid(st.get_i64(5), st.get_text(6));
  return m;
}

}  // namespace

std::vector<SyncProduct> UploadReader::products_after(std::int64_t after_seq, std::int64_t limit) {
  products_.reset();
  products_.bind_all(after_seq, limit);
  return read_rows(products_, read_product);
}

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

// --- the body ---

namespace {

constexpr char kHex[] = "0123456789abcdef";

void write_string(std::string& o, std::string_view raw) {
  // A text column may hold bytes that are not UTF-8 (written by another
  // program); JSON must be UTF-8, so they travel as U+FFFD.
  std::string repaired;
  std::string_view s = raw;
  if (!is_valid_utf8(raw)) {
    repaired = valid_utf8(raw);
    s = repaired;
  }
  o += '"';
  std::size_t plain = 0;  // start of the run of characters copied as they are
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    o.append(s.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"':
        o += "\\\"";
        break;
      case '\\':
        o += "\\\\";
        break;
      case '\b':
        o += "\\b";
        break;
      case '\f':
        o += "\\f";
        break;
      case '\n':
        o += "\\n";
        break;
      case '\r':
        o += "\\r";
        break;
      case '\t':
        o += "\\t";
        break;
      default:
        o += "\\u00";
        o += kHex[c >> 4];
        o += kHex[c & 0xF];
    }
  }
  o.append(s.data() + plain, s.size() - plain);
  o += '"';
}

// Shortest text that reads back as the same double, always with a fraction
// or an exponent so it reads as a number with decimals.
void write_number(std::string& o, double v) {
  const std::size_t start = o.size();
  fmt::format_to(std::back_inserter(o), "{}", v);
  if (o.find_first_of(".eEn", start) == std::string::npos) o += ".0";
}

// Members of one object, commas between them.
class Members {
 public:
  explicit Members(std::string& o) : o_(o) { o_ += '{'; }
  ~Members() { o_ += '}'; }
  Members(const Members&) = delete;
  Members& operator=(const Members&) = delete;

  void text(std::string_view key, std::string_view v) {
    name(key);
    write_string(o_, v);
  }
  void opt_text(std::string_view key, const std::optional<std::string>& v) {
    if (v) text(key, *v);
  }
  void number(std::string_view key, double v) {
    name(key);
    write_number(o_, v);
  }
  void opt_number(std::string_view key, const std::optional<double>& v) {
    if (v) number(key, *v);
  }
  void integer(std::string_view key, std::int64_t v) {
    name(key);
    fmt::format_to(std::back_inserter(o_), "{}", v);
  }
  void flag(std::string_view key, bool v) {
    name(key);
    o_ += v ? "true" : "false";
  }
  // The caller writes the value (an array).
  void name(std::string_view key) {
    if (!first_) o_ += ',';
    first_ = false;
    o_ += '"';
    o_ += key;
    o_ += "\":";
  }

 private:
  std::string& o_;
  bool first_ = true;
};

template <class T, class Writer>
void write_array(std::string& o, const std::vector<T>& rows, Writer write) {
  o += '[';
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (k > 0) o += ',';
    write(o, rows[k]);
  }
  o += ']';
}

void write_product(std::string& o, const SyncProduct& p) {
  Members m(o);
  m.integer("sourceId", p.source_id);
  m.opt_text("barcode", p.barcode);
  m.text("name", p.name);
  m.number("salePrice", p.sale_price);
  m.opt_number("costPrice", p.cost_price);
  m.opt_text("brand", p.brand);
  m.opt_text("categoryName", p.category_name);
  m.opt_text("description", p.description);
  m.text("unit", p.unit);
  m.opt_number("minStock", p.min_stock);
  m.flag("isActive", p.is_active);
  m.flag("isBulk", p.is_bulk);
  m.opt_number("stock", p.stock);
}

void write_item(std::string& o, const SyncSaleItem& i) {
  Members m(o);
  m.text("itemName", i.item_name);
  m.opt_text("itemBarcode", i.item_barcode);
  m.text("itemUnit", i.item_unit);
  m.number("quantity", i.quantity);
  m.number("unitPrice", i.unit_price);
  m.opt_number("unitCost", i.unit_cost);
  m.number("discount", i.discount);
  m.number("lineTotal", i.line_total);
  m.flag("isGeneric", i.is_generic);
}

void write_sale(std::string& o, const SyncSale& s) {
  Members m(o);
  m.text("uid", s.uid);
  m.integer("sourceId", s.source_id);
  m.opt_text("folio", s.folio);
  m.number("subtotal", s.subtotal);
  m.number("discountTotal", s.discount_total);
  m.number("total", s.total);
  m.text("paymentMethod", s.payment_method);
  m.opt_number("amountReceived", s.amount_received);
  m.opt_number("changeGiven", s.change_given);
  m.text("status", s.status);
  m.opt_text("cancelReason", s.cancel_reason);
  m.text("cashierName", s.cashier_name);
  m.opt_text("notes", s.notes);
  m.text("soldAtLocal", s.sold_at_local);
  m.name("items");
  write_array(o, s.items, write_item);
}

void write_session(std::string& o, const SyncCashSession& sync) {
  const CashRegisterSession& s = sync.session;
  Members m(o);
  m.text("uid", sync.uid);
  m.integer("sourceId", s.id);
  m.text("openedAtLocal", s.opened_at);
  m.opt_text("closedAtLocal", s.closed_at);
  m.number("openingAmount", s.opening_amount);
  m.opt_number("closingAmount", s.closing_amount);
  m.opt_number("expectedAmount", s.expected_amount);
  m.opt_number("difference", s.difference);
  m.text("cashierName", s.cashier_name);
  m.opt_text("notes", s.notes);
  m.text("status", s.status);
}

void write_movement(std::string& o, const SyncCashMovement& mv) {
  Members m(o);
  m.text("uid", mv.uid);
  m.integer("sourceId", mv.source_id);
  m.text("sessionUid", mv.session_uid);
  m.text("type", mv.type);
  m.number("amount", mv.amount);
  m.text("reason", mv.reason);
  m.text("createdAtLocal", mv.created_at_local);
}

// A list that is not sent when empty.
template <class T, class Writer>
void write_list(Members& m, std::string& o, std::string_view key, const std::vector<T>& rows,
                Writer write) {
  if (rows.empty()) return;
  m.name(key);
  write_array(o, rows, write);
}

}  // namespace

std::string encode_upload(const SyncUpload& u) {
  std::string o;
  o.reserve(4096 + u.products.size() * 300 + u.sales.size() * 1500);
  {
    Members m(o);
    write_list(m, o, "products", u.products, write_product);
    write_list(m, o, "sales", u.sales, write_sale);
    write_list(m, o, "cashSessions", u.cash_sessions, write_session);
    write_list(m, o, "cashMovements", u.cash_movements, write_movement);
  }
  return o;
}

}  // namespace kesto
