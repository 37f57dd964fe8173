// A shop upgraded from the last release, whose upload cursors were times,
// goes on uploading from where it was: nothing sent again, nothing skipped.
#include <gtest/gtest.h>

#include <filesystem>

#include "db/migrations.h"
#include "support/sql.h"
#include "sync/sync_run.h"
#include "sync/sync_state.h"
#include "sync_fixture.h"

namespace kesto::testing {
namespace {

namespace fs = std::filesystem;

// The tables the upload reads, as the last release made them (its upload
// indexes by time included), with a shop's rows and the time cursors its
// uploads left:
// - products in (updated_at, id) order: 4, 1 | 2, 3, 5. The cursor
//   (09:00:00, 1) had passed 4 and 1.
// - sales 1 to 4 sent (sale cursor 4); cancellations in (cancelled_at, id)
//   order: 1, 5, 2 | 3. The cursor (13:00:00, 2) had passed 1, 5 and 2;
//   sale 3 was cancelled in the same second after that upload; sale 5 (not
//   sent yet) and 6 go as new ones.
constexpr const char* kLastReleaseShop = R"(
CREATE TABLE app_setting (key TEXT PRIMARY KEY, value TEXT NOT NULL,
    updated_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')));
CREATE TABLE category (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE,
    created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')));
CREATE TABLE supplier (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
    contact_name TEXT, contact_phone TEXT, visit_day TEXT, payment_terms TEXT, notes TEXT,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')));
CREATE TABLE product (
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
    FOREIGN KEY (category_id) REFERENCES category(id) ON DELETE SET NULL,
    FOREIGN KEY (supplier_id) REFERENCES supplier(id) ON DELETE SET NULL
);
CREATE TABLE stock (product_id INTEGER PRIMARY KEY, quantity REAL NOT NULL DEFAULT 0,
    last_updated TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    FOREIGN KEY (product_id) REFERENCES product(id) ON DELETE CASCADE);
CREATE TABLE sale (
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
    FOREIGN KEY (session_id) REFERENCES cash_register_session(id) ON DELETE SET NULL
);
CREATE TABLE sale_item (id INTEGER PRIMARY KEY AUTOINCREMENT, sale_id INTEGER NOT NULL,
    product_id INTEGER, item_name TEXT NOT NULL, item_barcode TEXT,
    item_unit TEXT NOT NULL DEFAULT 'pz', quantity REAL NOT NULL, unit_price REAL NOT NULL,
    unit_cost REAL, discount REAL NOT NULL DEFAULT 0, line_total REAL NOT NULL,
    is_generic INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    FOREIGN KEY (sale_id) REFERENCES sale(id) ON DELETE CASCADE,
    FOREIGN KEY (product_id) REFERENCES product(id) ON DELETE SET NULL);
CREATE INDEX idx_changed_product ON product(updated_at, id);
CREATE INDEX idx_cancelled_sale ON sale(cancelled_at, id) WHERE cancelled_at IS NOT NULL;

INSERT INTO product (id, name, sale_price, created_at, updated_at) VALUES
    (1, 'Arroz', 30, '2025-03-01 07:00:00', '2025-03-01 09:00:00'),
    (2, 'Frijol', 25, '2025-03-01 07:00:00', '2025-03-01 09:00:00'),
    (3, 'Azúcar', 28, '2025-03-01 07:00:00', '2025-03-01 10:00:00'),
    (4, 'Sal', 12, '2025-03-01 07:00:00', '2025-03-01 08:00:00'),
    (5, 'Aceite', 45, '2025-03-01 07:00:00', '2025-03-01 11:00:00');
INSERT INTO sale (id, subtotal, total, status, cashier_name, created_at, cancelled_at) VALUES
    (1, 10, 10, 'cancelled', 'Lupita', '2025-03-01 10:00:00', '2025-03-01 12:00:00'),
    (2, 10, 10, 'cancelled', 'Lupita', '2025-03-01 10:05:00', '2025-03-01 13:00:00'),
    (3, 10, 10, 'cancelled', 'Lupita', '2025-03-01 10:10:00', '2025-03-01 13:00:00'),
    (4, 10, 10, 'completed', 'Lupita', '2025-03-01 10:15:00', NULL),
    (5, 10, 10, 'cancelled', 'Lupita', '2025-03-01 12:20:00', '2025-03-01 12:30:00'),
    (6, 10, 10, 'completed', 'Lupita', '2025-03-01 14:00:00', NULL);
INSERT INTO sale_item (sale_id, item_name, quantity, unit_price, line_total)
    SELECT id, 'Chicle', 1, 10, 10 FROM sale;
INSERT INTO app_setting (key, value) VALUES
    ('app.version', '1.1.0'),
    ('sync.cursor.product_updated_at', '2025-03-01 09:00:00'),
    ('sync.cursor.product_id', '1'),
    ('sync.cursor.sale_id', '4'),
    ('sync.cursor.cancelled_at', '2025-03-01 13:00:00'),
    ('sync.cursor.cancelled_sale_id', '2');
)";

class SyncUpgrade : public SyncTest {
 protected:
  // The shop above in a data folder of its own, upgraded as a start does.
  void open_last_release_shop() {
    app.data_dir = app.data_dir.parent_path() / "ultima-version";
    fs::create_directories(app.data_dir);
    {
      Db old = Db::open(app.data_dir / "kesto.db");
      // Only the tables the upload reads: the others (sessions, customers,
      // users, which sales point at) come with the upgrade.
      old.exec("PRAGMA foreign_keys = OFF;");
      old.exec(kLastReleaseShop);
    }
    write_credential(kTestCredential);
    init_db(app);
  }
};

TEST_F(SyncUpgrade, TheFirstUploadAfterTheUpgradeSendsOnlyWhatWasNotSent) {
  open_last_release_shop();

  // The file was copied before it changed.
  std::vector<std::string> copies;
  for (const auto& e : fs::directory_iterator(app.data_dir / "backups"))
    copies.push_back(e.path().filename().string());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].rfind("kesto-v1.1.0-", 0), 0u) << copies[0];

  {
    Db d = db();
    // Numbered in the old cursors' order, products first, then the
    // cancellations; the new cursors stand where the old ones did.
    EXPECT_EQ(column_texts(d, "SELECT CAST(id AS TEXT) FROM product ORDER BY change_seq"),
              (std::vector<std::string>{"4", "1", "2", "3", "5"}));
    EXPECT_EQ(column_texts(d,
                           "SELECT id || ':' || cancel_seq FROM sale "
                           "WHERE cancel_seq IS NOT NULL ORDER BY cancel_seq"),
              (std::vector<std::string>{"1:6", "5:7", "2:8", "3:9"}));
    EXPECT_EQ(get_setting(d, "sync.cursor.product_seq"), "2");
    EXPECT_EQ(get_setting(d, "sync.cursor.cancel_seq"), "8");
    EXPECT_EQ(scalar_i64(d,
                         "SELECT count(*) FROM sqlite_master WHERE name IN "
                         "('idx_changed_product', 'idx_cancelled_sale')"),
              0);
    const SyncState pending = get_sync_state(app);
    EXPECT_EQ(pending.pending_products, 3);
    EXPECT_EQ(pending.pending_sales, 3);
  }

  const SyncResult r = run_sync(app);
  ASSERT_TRUE(r.ok) << r.message;
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(source_ids(upload_body(0), "products"), (std::vector<std::int64_t>{2, 3, 5}));
  EXPECT_EQ(source_ids(upload_body(0), "sales"), (std::vector<std::int64_t>{5, 6, 3}));

  // The upgrade does not run twice, and nothing is left to send.
  init_db(app);
  EXPECT_EQ(run_sync(app).message, "Todo estaba respaldado.");
  EXPECT_EQ(uploads().size(), 1u);
  Db d = db();
  EXPECT_EQ(last_change_seq(d), 9);
}

}  // namespace
}  // namespace kesto::testing
