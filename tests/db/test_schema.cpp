/*
 * Opening a database on a new TempApp is enough to build the whole schema, and these tests check
 * the result: the tables, seed categories, index and version setting after the first open, what
 * another run_schema leaves alone or puts back, and which constraints SQLite enforces. Each test
 * starts from its own TempApp and Db, so no rows pass from one to the next. Inside a test the
 * statements build on each other, above all in the constraint test, where later inserts and
 * deletes need rows stored earlier.
 */
#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/schema.h"
#include "support/sql.h"
#include "support/temp_app.h"

namespace kesto {

using testing::column_texts;
using testing::scalar_i64;
using testing::TempApp;

TEST(Schema, FirstStartCreatesEveryTableAndTheDefaultCategories) {
  TempApp t;
  Db db = open_db(t.app());
  // Sorting by rowid gives the tables in the order they were entered in sqlite_master, so the
  // expected list depends on that order as well as on the names. sqlite_sequence is left out
  // because SQLite adds it by itself for AUTOINCREMENT.
  EXPECT_EQ(column_texts(db,
                         "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> "
                         "'sqlite_sequence' ORDER BY rowid"),
            (std::vector<std::string>{"store",
                                      "app_user",
                                      "app_setting",
                                      "category",
                                      "product",
                                      "cash_register_session",
                                      "cash_movement",
                                      "sale",
                                      "sale_item",
                                      "inventory_movement",
                                      "stock",
                                      "supplier",
                                      "supplier_product",
                                      "purchase_order",
                                      "purchase_order_item",
                                      "customer",
                                      "customer_payment",
                                      "change_sequence",
                                      "sale_tally",
                                      "report_item_name",
                                      "report_day",
                                      "report_month"}));
  // Sorting by id pins the order of insertion of the ten defaults.
  EXPECT_EQ(column_texts(db, "SELECT name FROM category ORDER BY id"),
            (std::vector<std::string>{"Bebidas", "Botanas y dulces", "Lacteos", "Panaderia",
                                      "Abarrotes", "Limpieza", "Higiene personal",
                                      "Frutas y verduras", "Carnes y embutidos", "Granel"}));
  EXPECT_EQ(scalar_i64(db,
                       "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = "
                       "'idx_sale_customer'"),
            1);
  EXPECT_EQ(column_texts(db, "SELECT value FROM app_setting WHERE key = 'app.version'"),
            std::vector<std::string>{"1.1.0"});
}

TEST(Schema, RunningAgainChangesNothingButRestoresDefaultCategories) {
  TempApp t;
  Db db = open_db(t.app());
  // One default is deleted and one renamed, which leaves nine categories. The store row stands for
  // user data that must survive the second run.
  db.exec(
      "DELETE FROM category WHERE name = 'Granel'; UPDATE category SET name = 'Refrescos' "
      "WHERE name = 'Bebidas'; INSERT INTO store (name) VALUES ('x');");
  // The stored CREATE texts serve as a snapshot, so a table or index that the second run adds,
  // drops or alters shows up in the comparison.
  const auto before = column_texts(db, "SELECT sql FROM sqlite_master ORDER BY name");
  // Defaults are restored by name: nine rows plus Granel and Bebidas make 11, and the renamed
  // Refrescos stays beside the new Bebidas.
  run_schema(db);
  EXPECT_EQ(column_texts(db, "SELECT sql FROM sqlite_master ORDER BY name"), before);
  EXPECT_EQ(scalar_i64(db, "SELECT count(*) FROM category"), 11);  // Bebidas and Granel are back
  EXPECT_EQ(scalar_i64(db, "SELECT count(*) FROM category WHERE name = 'Refrescos'"), 1);
  EXPECT_EQ(scalar_i64(db, "SELECT count(*) FROM store"), 1);
}

TEST(Schema, ConstraintsHold) {
  TempApp t;
  Db db = open_db(t.app());
  // Returns the text of the DbError, or an empty string when the SQL went through, so one
  // comparison covers both success and the exact message.
  auto fails = [&](const std::string& sql) {
    try {
      db.exec(sql);
      return std::string();
    } catch (const DbError& e) {
      return std::string(e.what());
    }
  };
  // SQLite enforces foreign keys per connection, so this refusal also shows that enforcement is on
  // for a Db from open_db.
  EXPECT_EQ(fails("INSERT INTO product (name, sale_price, category_id) VALUES ('a', 1, 999)"),
            "FOREIGN KEY constraint failed");
  // SQLite treats NULLs as distinct in a unique index, so two products without a barcode can
  // coexist.
  EXPECT_EQ(fails("INSERT INTO product (name, sale_price) VALUES ('a', 1), ('b', 2);"
                  "INSERT INTO product (name, sale_price, barcode) VALUES ('c', 1, '75')"),
            "");
  EXPECT_EQ(fails("INSERT INTO product (name, sale_price, barcode) VALUES ('d', 1, '75')"),
            "UNIQUE constraint failed: product.barcode");
  // A product with ledger rows cannot be deleted, even though its stock would follow it.
  EXPECT_EQ(
      fails("INSERT INTO stock (product_id, quantity) VALUES (1, 3);"
            "INSERT INTO inventory_movement (product_id, type, quantity) VALUES (1, 'initial', 3)"),
      "");
  EXPECT_EQ(fails("DELETE FROM product WHERE id = 1"), "FOREIGN KEY constraint failed");
  EXPECT_EQ(fails("INSERT INTO sale (subtotal, total, payment_method) VALUES (1, 1, 'credit')"),
            "");
  // SQLite quotes the text of the CHECK expression, so adding or reordering a payment method in
  // the schema changes this message too.
  EXPECT_EQ(fails("INSERT INTO sale (subtotal, total, payment_method) VALUES (1, 1, 'bitcoin')"),
            "CHECK constraint failed: payment_method IN ('cash', 'card', 'transfer', 'terminal', "
            "'mixed', 'credit')");
  // Deleting a session is refused while cash movements point at it; sales just lose the link.
  EXPECT_EQ(fails("INSERT INTO cash_register_session (opening_amount) VALUES (100);"
                  "UPDATE sale SET session_id = 1;"
                  "INSERT INTO cash_movement (session_id, type, amount) VALUES (1, 'entry', 5)"),
            "");
  EXPECT_EQ(fails("DELETE FROM cash_register_session WHERE id = 1"),
            "FOREIGN KEY constraint failed");
  // The order matters: the movements must go first, or the session could not be deleted.
  EXPECT_EQ(fails("DELETE FROM cash_movement; DELETE FROM cash_register_session WHERE id = 1"), "");
  EXPECT_EQ(scalar_i64(db, "SELECT count(*) FROM sale WHERE session_id IS NULL"), 1);
  // Deleting a sale removes its lines.
  EXPECT_EQ(fails("INSERT INTO sale_item (sale_id, item_name, quantity, unit_price, line_total) "
                  "VALUES (1, 'x', 1, 1, 1); DELETE FROM sale WHERE id = 1"),
            "");
  EXPECT_EQ(scalar_i64(db, "SELECT count(*) FROM sale_item"), 0);
}

}  // namespace kesto
