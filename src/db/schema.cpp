#include "db/schema.h"

#include <fmt/format.h>

#include "db/change_sequence.h"

namespace kesto {

std::string sale_table_sql(std::string_view name) {
  return fmt::format(R"(CREATE TABLE IF NOT EXISTS {} (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    session_id INTEGER,
    folio TEXT,
    subtotal REAL NOT NULL,
    discount_total REAL NOT NULL DEFAULT 0,
    total REAL NOT NULL,
    payment_method TEXT NOT NULL DEFAULT 'cash'
        CHECK (payment_method IN ('cash', 'card', 'transfer', 'terminal', 'mixed', 'credit')),
    amount_received REAL,
    change_given REAL,
    payment_reference TEXT,
    customer_info TEXT,
    customer_id INTEGER REFERENCES customer(id) ON DELETE SET NULL,
    status TEXT NOT NULL DEFAULT 'completed' CHECK (status IN ('completed', 'cancelled', 'pending')),
    cancelled_at TEXT,
    cancel_reason TEXT,
    cancelled_by TEXT,
    cashier_name TEXT NOT NULL DEFAULT '',
    user_id INTEGER REFERENCES app_user(id) ON DELETE SET NULL,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    cancel_seq INTEGER,
    FOREIGN KEY (session_id) REFERENCES cash_register_session(id) ON DELETE SET NULL
);)",
                     name);
}

namespace {

constexpr std::string_view kSaleIndexes = R"(
CREATE INDEX IF NOT EXISTS idx_sale_created ON sale(created_at);
CREATE INDEX IF NOT EXISTS idx_sale_status ON sale(status);
CREATE INDEX IF NOT EXISTS idx_sale_session ON sale(session_id);
CREATE UNIQUE INDEX IF NOT EXISTS idx_sale_folio ON sale(folio) WHERE folio IS NOT NULL;
)";

constexpr std::string_view kSaleCustomerIndex =
    "CREATE INDEX IF NOT EXISTS idx_sale_customer ON sale(customer_id) WHERE customer_id IS NOT "
    "NULL;";

// Indexes that the reports, the sale history and the customer balances read
// instead of the tables. Each one starts with the key its readers search by
// and goes on with the row id, so rows come out in the same order as through
// the older single-column index on that key (sums over doubles add up in the
// same order, to the last bit), followed by the columns those readers need, so
// no table row is fetched.
//   - idx_day_sale: the period reports filter on the calendar date of the
//     stored time, date(created_at); with the date itself in the index the
//     range is a seek, and date() is not worked out again row by row.
//   - idx_lines_of_sale: what the best-seller list reads of each line.
//   - idx_credit_sale / idx_payment_of_customer: the two halves of a
//     customer's balance; the first holds only the sales that count toward it
//     and still stores payment_method and status, because the planner counts
//     an index as covering only when every column read is in it.
//   - idx_po_unpaid: the purchase orders still owed, the few among a shop's
//     many, which the supplier list sums per supplier and the pending
//     payments group by supplier id and name (the index's order, so no
//     sorting); it stores payment_status for the same reason as above.
//   - idx_po_supplier_date: one supplier's orders newest first (the history
//     filtered by supplier, the payment dialog), walked in order and stopped
//     at the page's end instead of sorting all of a busy supplier's orders.
// They come after the upgrades, because older files get customer_id only then.
constexpr std::string_view kReadIndexes = R"(
CREATE INDEX IF NOT EXISTS idx_day_sale
    ON sale(date(created_at), created_at, id, status, payment_method, total, discount_total);
CREATE INDEX IF NOT EXISTS idx_lines_of_sale
    ON sale_item(sale_id, id, item_name, quantity, line_total);
CREATE INDEX IF NOT EXISTS idx_credit_sale
    ON sale(customer_id, id, total, amount_received, payment_method, status) WHERE customer_id IS NOT NULL AND payment_method = 'credit' AND status = 'completed';
CREATE INDEX IF NOT EXISTS idx_payment_of_customer ON customer_payment(customer_id, id, amount);
CREATE INDEX IF NOT EXISTS idx_po_unpaid
    ON purchase_order(supplier_id, supplier_name, order_date, total_amount, amount_paid, payment_status) WHERE payment_status <> 'paid';
CREATE INDEX IF NOT EXISTS idx_po_supplier_date ON purchase_order(supplier_id, order_date);
)";

// The upload's reads walk products and cancelled sales by their change
// sequence number (change_sequence.h), a page at a time from a cursor;
// without these every page would sort the whole table. The sale index holds
// only the few cancelled sales. The indexes by change and cancellation time
// that the upload read before are dropped: nothing else reads them, and every
// product edit paid for one. The catalogue restore asks, for every product
// without a barcode, whether one of that name (under lower()) is already
// here: the last index holds just those products, so each question is a
// seek, not a scan of the catalogue. After the upgrades, like the read
// indexes.
constexpr std::string_view kSyncIndexes = R"(
DROP INDEX IF EXISTS idx_changed_product;
DROP INDEX IF EXISTS idx_cancelled_sale;
CREATE INDEX IF NOT EXISTS idx_changed_product_seq ON product(change_seq);
CREATE INDEX IF NOT EXISTS idx_cancelled_sale_seq ON sale(cancel_seq) WHERE cancel_seq IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_unbarcoded_product_name ON product(lower(name)) WHERE barcode IS NULL;
)";

// Data kept beside the sales so that the sale history and the period
// reports need not walk every sale: the number of sales (the unfiltered
// history's count) and the report figures of each past day (report_days.h).
// Triggers keep both right for every writer of the file, whatever program or
// connection it is: the count moves with each sale stored or removed, and any
// change to a sale or a line drops the cached figures of its day, which the
// next report works out again from the sales.
constexpr std::string_view kDerivedTables = R"(
CREATE TABLE IF NOT EXISTS sale_tally (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    sales INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS report_item_name (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS report_day (
    day TEXT PRIMARY KEY,
    exact INTEGER NOT NULL,
    completed INTEGER NOT NULL,
    cancelled INTEGER NOT NULL,
    sums BLOB NOT NULL,
    items BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS report_month (
    month TEXT PRIMARY KEY,
    exact INTEGER NOT NULL,
    completed INTEGER NOT NULL,
    cancelled INTEGER NOT NULL,
    sums BLOB NOT NULL,
    items BLOB NOT NULL
);
)";

struct DerivedTrigger {
  const char* name;
  const char* sql;
};

// A change drops the stored figures of the day it touches and of that day's
// month (a month's key is the first seven characters of its days').
constexpr DerivedTrigger kDerivedTriggers[] = {
    {"sale_after_insert",
     "CREATE TRIGGER sale_after_insert AFTER INSERT ON sale BEGIN "
     "UPDATE sale_tally SET sales = sales + 1 WHERE id = 1; "
     "DELETE FROM report_day WHERE day = date(NEW.created_at); "
     "DELETE FROM report_month WHERE month = substr(date(NEW.created_at), 1, 7); "
     "END"},
    {"sale_after_delete",
     "CREATE TRIGGER sale_after_delete AFTER DELETE ON sale BEGIN "
     "UPDATE sale_tally SET sales = sales - 1 WHERE id = 1; "
     "DELETE FROM report_day WHERE day = date(OLD.created_at); "
     "DELETE FROM report_month WHERE month = substr(date(OLD.created_at), 1, 7); "
     "END"},
    {"sale_after_update",
     "CREATE TRIGGER sale_after_update "
     "AFTER UPDATE OF created_at, status, payment_method, total, discount_total ON sale BEGIN "
     "DELETE FROM report_day WHERE day IN (date(OLD.created_at), date(NEW.created_at)); "
     "DELETE FROM report_month WHERE month IN "
     "(substr(date(OLD.created_at), 1, 7), substr(date(NEW.created_at), 1, 7)); "
     "END"},
    {"sale_item_after_insert",
     "CREATE TRIGGER sale_item_after_insert AFTER INSERT ON sale_item BEGIN "
     "DELETE FROM report_day WHERE day = (SELECT date(created_at) FROM sale WHERE id = "
     "NEW.sale_id); "
     "DELETE FROM report_month "
     "WHERE month = (SELECT substr(date(created_at), 1, 7) FROM sale WHERE id = NEW.sale_id); "
     "END"},
    {"sale_item_after_update",
     "CREATE TRIGGER sale_item_after_update "
     "AFTER UPDATE OF sale_id, item_name, quantity, line_total ON sale_item BEGIN "
     "DELETE FROM report_day WHERE day IN "
     "(SELECT date(created_at) FROM sale WHERE id IN (OLD.sale_id, NEW.sale_id)); "
     "DELETE FROM report_month WHERE month IN "
     "(SELECT substr(date(created_at), 1, 7) FROM sale WHERE id IN (OLD.sale_id, NEW.sale_id)); "
     "END"},
    {"sale_item_after_delete",
     "CREATE TRIGGER sale_item_after_delete AFTER DELETE ON sale_item BEGIN "
     "DELETE FROM report_day WHERE day = (SELECT date(created_at) FROM sale WHERE id = "
     "OLD.sale_id); "
     "DELETE FROM report_month "
     "WHERE month = (SELECT substr(date(created_at), 1, 7) FROM sale WHERE id = OLD.sale_id); "
     "END"},
};

// Whenever the triggers are not all there as written here (a new file, an
// older one, a sale table rebuilt, which drops its triggers, or triggers of
// another version), sales may have been written without them: the count is
// taken again and every stored figure dropped, in the same transaction that
// puts the triggers back.
void ensure_derived_data(Db& db) {
  Transaction tx(db, Transaction::Kind::immediate);
  db.exec(kDerivedTables);
  bool current = true;
  {
    Statement st = db.prepare("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?1");
    for (const DerivedTrigger& t : kDerivedTriggers) {
      st.bind(1, t.name);
      if (!st.step() || st.is_null(0) || st.get_text(0) != t.sql) current = false;
      st.reset();
    }
  }
  if (!current) {
    for (const DerivedTrigger& t : kDerivedTriggers) {
      db.exec(fmt::format("DROP TRIGGER IF EXISTS {};", t.name));
      db.exec(t.sql);
    }
    db.exec(
        "DELETE FROM report_day; DELETE FROM report_month;"
        "INSERT OR REPLACE INTO sale_tally (id, sales) SELECT 1, COUNT(*) FROM sale;");
  }
  tx.commit();
}

std::string build_schema_script() {
  std::string sql = R"(
CREATE TABLE IF NOT EXISTS store (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    address TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    owner_name TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS app_user (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    pin_hash TEXT,
    pin_salt TEXT,
    role TEXT NOT NULL DEFAULT 'cashier' CHECK (role IN ('owner', 'cashier')),
    can_cancel_sale INTEGER NOT NULL DEFAULT 0,
    can_cash_movement INTEGER NOT NULL DEFAULT 0,
    can_close_register INTEGER NOT NULL DEFAULT 0,
    can_edit_products INTEGER NOT NULL DEFAULT 0,
    can_manage_purchases INTEGER NOT NULL DEFAULT 0,
    can_view_reports INTEGER NOT NULL DEFAULT 0,
    can_give_credit INTEGER NOT NULL DEFAULT 0,
    can_discount INTEGER NOT NULL DEFAULT 0,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX IF NOT EXISTS idx_app_user_active ON app_user(is_active);

CREATE TABLE IF NOT EXISTS app_setting (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    updated_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime'))
);

CREATE TABLE IF NOT EXISTS category (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime'))
);
INSERT OR IGNORE INTO category (name) VALUES
    ('Bebidas'), ('Botanas y dulces'), ('Lacteos'), ('Panaderia'), ('Abarrotes'),
    ('Limpieza'), ('Higiene personal'), ('Frutas y verduras'), ('Carnes y embutidos'), ('Granel');

CREATE TABLE IF NOT EXISTS product (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    barcode TEXT,
    name TEXT NOT NULL,
    sale_price REAL NOT NULL,
    cost_price REAL,
    brand TEXT,
    supplier_id INTEGER,
    category_id INTEGER,
    description TEXT,
    unit TEXT NOT NULL DEFAULT 'pz',
    min_stock REAL,
    is_active INTEGER NOT NULL DEFAULT 1,
    is_bulk INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    change_seq INTEGER,
    FOREIGN KEY (category_id) REFERENCES category(id) ON DELETE SET NULL,
    FOREIGN KEY (supplier_id) REFERENCES supplier(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_product_supplier ON product(supplier_id) WHERE supplier_id IS NOT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS idx_product_barcode ON product(barcode) WHERE barcode IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_product_name ON product(name);
CREATE INDEX IF NOT EXISTS idx_product_active ON product(is_active);
CREATE INDEX IF NOT EXISTS idx_product_name_filters ON product(name, barcode, is_active, category_id);

CREATE TABLE IF NOT EXISTS cash_register_session (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    opened_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    closed_at TEXT,
    opening_amount REAL NOT NULL DEFAULT 0,
    closing_amount REAL,
    expected_amount REAL,
    difference REAL,
    cashier_name TEXT NOT NULL DEFAULT '',
    user_id INTEGER REFERENCES app_user(id) ON DELETE SET NULL,
    notes TEXT,
    status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'closed'))
);
CREATE INDEX IF NOT EXISTS idx_cash_session_status ON cash_register_session(status);
CREATE INDEX IF NOT EXISTS idx_cash_session_opened ON cash_register_session(opened_at);

CREATE TABLE IF NOT EXISTS cash_movement (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    session_id INTEGER NOT NULL,
    type TEXT NOT NULL CHECK (type IN ('entry', 'withdrawal')),
    amount REAL NOT NULL,
    reason TEXT NOT NULL DEFAULT '',
    user_id INTEGER REFERENCES app_user(id) ON DELETE SET NULL,
    cashier_name TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    FOREIGN KEY (session_id) REFERENCES cash_register_session(id)
);
CREATE INDEX IF NOT EXISTS idx_cash_movement_session ON cash_movement(session_id);
)";
  sql += sale_table_sql("sale");
  sql += kSaleIndexes;
  sql += R"(
CREATE TABLE IF NOT EXISTS sale_item (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sale_id INTEGER NOT NULL,
    product_id INTEGER,
    item_name TEXT NOT NULL,
    item_barcode TEXT,
    item_unit TEXT NOT NULL DEFAULT 'pz',
    quantity REAL NOT NULL,
    unit_price REAL NOT NULL,
    unit_cost REAL,
    discount REAL NOT NULL DEFAULT 0,
    line_total REAL NOT NULL,
    is_generic INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    FOREIGN KEY (sale_id) REFERENCES sale(id) ON DELETE CASCADE,
    FOREIGN KEY (product_id) REFERENCES product(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_sale_item_sale ON sale_item(sale_id);
CREATE INDEX IF NOT EXISTS idx_sale_item_product ON sale_item(product_id) WHERE product_id IS NOT NULL;

CREATE TABLE IF NOT EXISTS inventory_movement (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    product_id INTEGER NOT NULL,
    type TEXT NOT NULL
        CHECK (type IN ('sale', 'cancel', 'adjustment', 'restock', 'initial', 'conciliation')),
    quantity REAL NOT NULL,
    reference_id INTEGER,
    reason TEXT,
    previous_stock REAL,
    new_stock REAL,
    created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    FOREIGN KEY (product_id) REFERENCES product(id)
);
CREATE INDEX IF NOT EXISTS idx_inv_movement_product ON inventory_movement(product_id);
CREATE INDEX IF NOT EXISTS idx_inv_movement_type ON inventory_movement(type);
CREATE INDEX IF NOT EXISTS idx_inv_movement_created ON inventory_movement(created_at);

CREATE TABLE IF NOT EXISTS stock (
    product_id INTEGER PRIMARY KEY,
    quantity REAL NOT NULL DEFAULT 0,
    last_updated TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    FOREIGN KEY (product_id) REFERENCES product(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS supplier (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    contact_name TEXT,
    contact_phone TEXT,
    visit_day TEXT,
    payment_terms TEXT,
    notes TEXT,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX IF NOT EXISTS idx_supplier_name ON supplier(name);
CREATE INDEX IF NOT EXISTS idx_supplier_active ON supplier(is_active);

CREATE TABLE IF NOT EXISTS supplier_product (
    supplier_id INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    supplier_cost REAL,
    supplier_sku TEXT,
    notes TEXT,
    PRIMARY KEY (supplier_id, product_id),
    FOREIGN KEY (supplier_id) REFERENCES supplier(id) ON DELETE CASCADE,
    FOREIGN KEY (product_id) REFERENCES product(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS purchase_order (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    supplier_id INTEGER,
    supplier_name TEXT,
    order_date TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    total_amount REAL NOT NULL DEFAULT 0,
    payment_method TEXT,
    payment_status TEXT NOT NULL DEFAULT 'paid' CHECK (payment_status IN ('paid', 'pending', 'partial')),
    amount_paid REAL NOT NULL DEFAULT 0,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    FOREIGN KEY (supplier_id) REFERENCES supplier(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_po_supplier ON purchase_order(supplier_id);
CREATE INDEX IF NOT EXISTS idx_po_date ON purchase_order(order_date);
CREATE INDEX IF NOT EXISTS idx_po_status ON purchase_order(payment_status);

CREATE TABLE IF NOT EXISTS purchase_order_item (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    purchase_order_id INTEGER NOT NULL,
    product_id INTEGER,
    product_name TEXT NOT NULL,
    quantity REAL NOT NULL,
    cost_price REAL NOT NULL,
    line_total REAL NOT NULL,
    FOREIGN KEY (purchase_order_id) REFERENCES purchase_order(id) ON DELETE CASCADE,
    FOREIGN KEY (product_id) REFERENCES product(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_poi_order ON purchase_order_item(purchase_order_id);

CREATE TABLE IF NOT EXISTS customer (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    phone TEXT,
    notes TEXT,
    credit_limit REAL,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX IF NOT EXISTS idx_customer_name ON customer(name);
CREATE INDEX IF NOT EXISTS idx_customer_active ON customer(is_active);

CREATE TABLE IF NOT EXISTS customer_payment (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER NOT NULL,
    session_id INTEGER,
    user_id INTEGER,
    amount REAL NOT NULL,
    payment_method TEXT NOT NULL DEFAULT 'cash'
        CHECK (payment_method IN ('cash', 'card', 'transfer', 'terminal')),
    reference TEXT,
    notes TEXT,
    cashier_name TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    FOREIGN KEY (customer_id) REFERENCES customer(id),
    FOREIGN KEY (session_id) REFERENCES cash_register_session(id) ON DELETE SET NULL,
    FOREIGN KEY (user_id) REFERENCES app_user(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_customer_payment_customer ON customer_payment(customer_id);
CREATE INDEX IF NOT EXISTS idx_customer_payment_session ON customer_payment(session_id);
)";
  return sql;
}

// Columns that older files lack, added in this order after the script.
struct AddedColumn {
  std::string_view table, column, declaration;
};
constexpr AddedColumn kAddedColumns[] = {
    {"cash_register_session", "user_id", "INTEGER"},
    {"cash_movement", "user_id", "INTEGER"},
    {"cash_movement", "cashier_name", "TEXT NOT NULL DEFAULT ''"},
    {"sale", "customer_id", "INTEGER"},
    {"sale", "user_id", "INTEGER"},
    {"sale", "cancelled_by", "TEXT"},
    {"product", "change_seq", "INTEGER"},
    {"sale", "cancel_seq", "INTEGER"},
};

}  // namespace

std::string_view schema_script() {
  static const std::string script = build_schema_script();
  return script;
}

void ensure_column(Db& db, std::string_view table, std::string_view column,
                   std::string_view declaration) {
  Statement info = db.prepare(fmt::format("PRAGMA table_info({})", table));
  while (info.step()) {
    if (info.is_null(1)) continue;
    std::string name;
    try {
      name = info.get_text(1);
    } catch (const DbError&) {
      continue;
    }
    if (name == column) return;
  }
  db.exec(fmt::format("ALTER TABLE {} ADD COLUMN {} {};", table, column, declaration));
}

void migrate_sale_credit(Db& db) {
  std::string definition;
  {
    Statement st =
        db.prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'sale'");
    if (!st.step()) throw DbError(kNoRows);
    definition = st.get_text(0);
  }
  if (definition.find("'credit'") != std::string::npos) return;

  // Foreign keys are off during the rebuild so that dropping `sale` leaves
  // its lines alone; the rebuilt table keeps every id, so they still match.
  db.exec("PRAGMA foreign_keys = OFF;");
  try {
    Transaction tx(db, Transaction::Kind::immediate);
    db.exec(sale_table_sql("sale_migrado"));
    db.exec(R"(INSERT INTO sale_migrado (id, session_id, folio, subtotal, discount_total, total,
        payment_method, amount_received, change_given, payment_reference, customer_info,
        customer_id, status, cancelled_at, cancel_reason, cancelled_by, cashier_name, user_id,
        notes, created_at, cancel_seq)
    SELECT id, session_id, folio, subtotal, discount_total, total,
        payment_method, amount_received, change_given, payment_reference, customer_info,
        customer_id, status, cancelled_at, cancel_reason, cancelled_by, cashier_name, user_id,
        notes, created_at, cancel_seq FROM sale;
    DROP TABLE sale;
    ALTER TABLE sale_migrado RENAME TO sale;)");
    db.exec(kSaleIndexes);
    db.exec(kSaleCustomerIndex);
    tx.commit();
  } catch (...) {
    db.exec("PRAGMA foreign_keys = ON;");
    throw;
  }
  db.exec("PRAGMA foreign_keys = ON;");
}

void run_schema(Db& db) {
  db.exec(schema_script());
  for (const AddedColumn& c : kAddedColumns) ensure_column(db, c.table, c.column, c.declaration);
  migrate_sale_credit(db);
  ensure_change_sequence(db);
  db.exec(kSaleCustomerIndex);
  db.exec(kReadIndexes);
  db.exec(kSyncIndexes);
  ensure_derived_data(db);
}

}  // namespace kesto
