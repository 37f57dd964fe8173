// The local change sequence: which writes take a number, and that writers on
// their own connections never share one.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/change_sequence.h"
#include "db/connection.h"
#include "db/server_catalog.h"
#include "support/sales_fixture.h"
#include "support/sql.h"
#include "support/temp_app.h"

namespace kesto {

using testing::scalar_i64;
using testing::TempApp;

namespace {

Json product(const std::string& name, double price) {
  return {{"name", name},
          {"sale_price", price},
          {"unit", "pz"},
          {"is_active", true},
          {"is_bulk", false}};
}

std::optional<std::int64_t> seq_of(Db& db, const char* sql, std::int64_t id) {
  Statement st = db.prepare(sql);
  st.bind(1, id);
  if (!st.step() || st.is_null(0)) return std::nullopt;
  return st.get_i64(0);
}

}  // namespace

// Every write of a product's updated_at (its insert too) and of a sale's
// cancelled_at takes the next number and the row keeps it; stock moves,
// sales at the counter and the server's renames take none.
TEST(ChangeSequence, ExactlyTheWritesOfAChangeTimeTakeTheNextNumber) {
  TempApp t;
  Db db = open_db(t.app());
  t.ok("open_cash_session", testing::open_args(500));
  std::int64_t arroz = 0, frijol = 0, sale_id = 0;
  struct Step {
    const char* what;
    std::function<void()> run;
    bool numbers_arroz;  // the step gives Arroz the next number
    bool numbers_sale;   // the step gives the sale the next number
    int others = 0;      // numbers the step gives to other rows
  };
  const Step steps[] = {
      {"create_product",
       [&] {
         Json p = product("Arroz", 30);
         p["initial_stock"] = 10;
         arroz = t.ok("create_product", {{"product", p}})["id"];
       },
       true, false},
      {"update_product",
       [&] {
         Json p = product("Arroz 1 kg", 31);
         p["id"] = arroz;
         t.ok("update_product", {{"product", p}});
       },
       true, false},
      {"quick_update_price",
       [&] {
         t.ok("quick_update_price", {{"id", arroz}, {"salePrice", 32}});
       },
       true, false},
      {"deactivate_product",
       [&] {
         t.ok("deactivate_product", {{"id", arroz}});
       },
       true, false},
      {"activate_product",
       [&] {
         t.ok("activate_product", {{"id", arroz}});
       },
       true, false},
      {"quick_update_stock",
       [&] {
         t.ok("quick_update_stock", {{"id", arroz}, {"newQuantity", 12}, {"reason", "Conteo"}});
       },
       false, false},
      {"conciliate_stock",
       [&] {
         t.ok("conciliate_stock",
              {{"input", {{"product_id", arroz}, {"new_quantity", 11}, {"reason", "Conteo"}}}});
       },
       false, false},
      {"create_sale",
       [&] {
         sale_id = t.ok("create_sale", testing::sale("cash", {testing::line(arroz, "Arroz", 1, 32)},
                                                     {{"amount_received", 50}}))["id"];
       },
       false, false},
      {"cancel_sale",
       [&] {
         t.ok("cancel_sale", {{"saleId", sale_id}, {"reason", "Error"}});
       },
       false, true},
      {"create_purchase_order (cost update)",
       [&] {
         t.ok("create_purchase_order", {{"input",
                                         {{"amount_paid", 0},
                                          {"items", Json::array({{{"product_id", arroz},
                                                                  {"product_name", "Arroz"},
                                                                  {"quantity", 5},
                                                                  {"cost_price", 21}}})}}}});
       },
       true, false},
      {"quick_create_product",
       [&] {
         frijol = t.ok("quick_create_product",
                       {{"product", {{"name", "Frijol"}, {"sale_price", 25}}}})["id"];
       },
       false, false, 1},
      {"a rename from the server's catalogue",
       [&] { ASSERT_TRUE(rename_never_edited_product(db, frijol, "Frijol negro 1 kg")); }, false,
       false},
  };
  const char* arroz_seq = "SELECT change_seq FROM product WHERE id = ?1";
  const char* sale_seq = "SELECT cancel_seq FROM sale WHERE id = ?1";
  std::int64_t counter = last_change_seq(db);
  for (const Step& s : steps) {
    const std::optional<std::int64_t> arroz_before = seq_of(db, arroz_seq, arroz);
    const std::optional<std::int64_t> sale_before = seq_of(db, sale_seq, sale_id);
    s.run();
    const std::int64_t expected =
        counter + (s.numbers_arroz ? 1 : 0) + (s.numbers_sale ? 1 : 0) + s.others;
    EXPECT_EQ(last_change_seq(db), expected) << s.what;
    EXPECT_EQ(seq_of(db, arroz_seq, arroz), s.numbers_arroz ? expected : arroz_before) << s.what;
    EXPECT_EQ(seq_of(db, sale_seq, sale_id), s.numbers_sale ? expected : sale_before) << s.what;
    counter = last_change_seq(db);
  }
  // A sale written already cancelled (another program, a repair) is numbered too.
  db.exec(
      "INSERT INTO sale (subtotal, total, status, cancelled_at) "
      "VALUES (1, 1, 'cancelled', '2025-03-01 10:00:00')");
  EXPECT_EQ(seq_of(db, sale_seq, db.last_insert_rowid()), counter + 1);
}

// Each writer has its own connection and commits each write alone; the
// counter is raised inside the write's transaction, so the numbers come out
// one apart with none given twice.
TEST(ChangeSequence, WritersOnTheirOwnConnectionsNeverShareANumber) {
  TempApp t;
  {
    Db db = open_db(t.app());
    Transaction tx(db);
    for (int i = 0; i < 200; ++i)
      db.exec("INSERT INTO sale (subtotal, total, status) VALUES (1, 1, 'completed')");
    tx.commit();
  }
  const std::int64_t start = [&] {
    Db db = open_db(t.app());
    return last_change_seq(db);
  }();
  constexpr int kWrites = 200;
  auto writer = [&](int which) {
    Db db = open_db(t.app());
    Statement insert = db.prepare("INSERT INTO product (name, sale_price) VALUES (?1, 1)");
    Statement cancel = db.prepare(
        "UPDATE sale SET status = 'cancelled', cancelled_at = datetime('now', 'localtime') "
        "WHERE id = ?1");
    for (int i = 0; i < kWrites; ++i) {
      if (i % 2 == 0) {
        insert.reset();
        insert.bind_all("P" + std::to_string(which) + "-" + std::to_string(i)).run();
      } else {
        cancel.reset();
        cancel.bind_all(static_cast<std::int64_t>(which * 100 + i / 2 + 1)).run();
      }
    }
  };
  std::thread a(writer, 0), b(writer, 1);
  a.join();
  b.join();
  Db db = open_db(t.app());
  EXPECT_EQ(last_change_seq(db), start + 2 * kWrites);
  EXPECT_EQ(scalar_i64(db,
                       "SELECT count(DISTINCT s) FROM (SELECT change_seq AS s FROM product "
                       "WHERE change_seq > 0 UNION ALL SELECT cancel_seq FROM sale "
                       "WHERE cancel_seq IS NOT NULL)"),
            2 * kWrites);
  EXPECT_EQ(scalar_i64(db,
                       "SELECT max(s) - min(s) FROM (SELECT change_seq AS s FROM product "
                       "UNION ALL SELECT cancel_seq FROM sale WHERE cancel_seq IS NOT NULL)"),
            2 * kWrites - 1);
}

// A product inserted with exactly the number the trigger would give it keeps
// it, which is how the catalogue restore numbers a whole catalogue in one
// statement; with none or any other number (one given already, one ahead,
// one far behind) the trigger gives the next. Either way the counter moves
// by one and no number is given twice.
TEST(ChangeSequence, AnInsertedProductEndsWithTheNextNumberWhateverItCarries) {
  TempApp t;
  Db db = open_db(t.app());
  db.exec("INSERT INTO product (name, sale_price) VALUES ('Primero', 1)");
  const struct {
    const char* what;
    std::optional<std::int64_t> offset;  // from the counter's value before the insert
  } cases[] = {
      {"none", std::nullopt}, {"the next", 1},       {"the last given", 0},
      {"one ahead", 2},       {"far behind", -1000}, {"the next again", 1},
  };
  for (const auto& c : cases) {
    const std::int64_t counter = last_change_seq(db);
    Statement insert =
        db.prepare("INSERT INTO product (name, sale_price, change_seq) VALUES (?1, 1, ?2)");
    insert.bind(1, c.what);
    if (c.offset)
      insert.bind(2, counter + *c.offset);
    else
      insert.bind(2, nullptr);
    insert.run();
    EXPECT_EQ(last_change_seq(db), counter + 1) << c.what;
    EXPECT_EQ(seq_of(db, "SELECT change_seq FROM product WHERE id = ?1", db.last_insert_rowid()),
              counter + 1)
        << c.what;
  }
  const std::int64_t counter = last_change_seq(db);
  std::vector<RestoreProduct> restored(2);
  restored[0].name = "Restaurado 1";
  restored[1].name = "Restaurado 2";
  EXPECT_EQ(add_restored_products(db, restored), 2);
  EXPECT_EQ(scalar_i64(db, "SELECT change_seq FROM product WHERE name = 'Restaurado 1'"),
            counter + 1);
  EXPECT_EQ(scalar_i64(db, "SELECT change_seq FROM product WHERE name = 'Restaurado 2'"),
            counter + 2);
  EXPECT_EQ(last_change_seq(db), counter + 2);
  EXPECT_EQ(scalar_i64(db, "SELECT count(DISTINCT change_seq) = count(*) FROM product"), 1);
}

// Rows written while the triggers were gone (dropped by hand, or by a tool
// that rebuilt a table) are numbered at the next start, after every number
// given, so the next upload still sends them.
TEST(ChangeSequence, RowsWrittenWithoutTheTriggersAreNumberedAtTheNextStart) {
  TempApp t;
  Db db = open_db(t.app());
  db.exec("INSERT INTO product (name, sale_price) VALUES ('Antes', 1)");
  db.exec(
      "DROP TRIGGER product_change_seq_insert; DROP TRIGGER sale_cancel_seq_update;"
      "INSERT INTO product (name, sale_price) VALUES ('Sin número', 1);"
      "INSERT INTO sale (subtotal, total) VALUES (1, 1);"
      "UPDATE sale SET status = 'cancelled', cancelled_at = '2025-03-01 10:00:00';");
  EXPECT_EQ(scalar_i64(db, "SELECT count(*) FROM product WHERE change_seq IS NULL"), 1);
  ensure_change_sequence(db);
  EXPECT_EQ(last_change_seq(db), 3);
  EXPECT_EQ(scalar_i64(db, "SELECT change_seq FROM product WHERE name = 'Sin número'"), 2);
  EXPECT_EQ(scalar_i64(db, "SELECT cancel_seq FROM sale"), 3);
  db.exec("UPDATE product SET updated_at = '2000-01-01 00:00:00' WHERE name = 'Antes'");
  EXPECT_EQ(scalar_i64(db, "SELECT change_seq FROM product WHERE name = 'Antes'"), 4);
}

}  // namespace kesto
