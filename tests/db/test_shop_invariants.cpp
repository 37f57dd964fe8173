// The invariant checker the fuzzers and the crash tests rely on: a shop made
// by the commands keeps every rule, and each way of breaking one is named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/sales_fixture.h"
#include "support/shop_invariants.h"
#include "support/temp_app.h"

namespace kesto::testing {
namespace {

// Two products, a sale, a stock count, a cancelled sale.
void seed(TempApp& t) {
  // The products receive ids 1 and 2 in this order, and the sales below and the SQL of the broken
  // cases refer to them by those numbers.
  for (const char* name : {"Refresco", "Frijol"}) {
    t.ok("create_product", {{"product",
                             {{"id", nullptr},
                              {"barcode", nullptr},
                              {"name", name},
                              {"sale_price", 10},
                              {"cost_price", nullptr},
                              {"brand", nullptr},
                              {"supplier_id", nullptr},
                              {"category_id", nullptr},
                              {"description", nullptr},
                              {"unit", "pz"},
                              {"min_stock", nullptr},
                              {"is_active", true},
                              {"is_bulk", false},
                              {"initial_stock", 10}}}});
  }
  t.ok("open_cash_session", open_args(100));
  // Stock goes from 10 to 8 for Refresco and to 9.5 for Frijol.
  t.ok("create_sale",
       sale("card", Json::array({line(1, "Refresco", 2, 10), line(2, "Frijol", 0.5, 10)})));
  t.ok("quick_update_stock", {{"id", 2}, {"newQuantity", 3.25}, {"reason", "Conteo"}});
  // This sale takes Refresco to 7 and its cancellation brings it back to 8, the figure the first
  // broken case starts from. The cancelled sale has id 2.
  t.ok("create_sale", sale("cash", Json::array({line(1, "Refresco", 1, 10)})));
  t.ok("cancel_sale", {{"saleId", 2}, {"reason", "Error"}});
}

std::vector<std::string> failures(TempApp& t) {
  Db db = Db::open(t.db_file());
  return shop_invariant_failures(db);
}

TEST(ShopInvariants, AShopMadeByTheCommandsKeepsThemAll) {
  TempApp t;
  seed(t);
  EXPECT_THAT(failures(t), ::testing::IsEmpty());
}

TEST(ShopInvariants, EachBrokenRuleIsNamed) {
  // Ledger messages give quantities in millionths: a stock of 8 raised by 0.000001 is reported as
  // 8000001 against 8000000. In the last case sale 99 does not exist, and 9e999 is beyond the
  // range of a double, so SQLite stores infinity.
  struct Case {
    const char* sql;
    const char* named;
  } cases[] = {
      {"UPDATE stock SET quantity = quantity + 0.000001 WHERE product_id = 1",
       "product 1: stock 8000001 but its ledger ends at 8000000"},
      {"UPDATE inventory_movement SET quantity = -3 WHERE id = (SELECT MIN(id) FROM "
       "inventory_movement WHERE type = 'sale')",
       "!= "},
      {"UPDATE inventory_movement SET previous_stock = 9 WHERE id = (SELECT MAX(id) FROM "
       "inventory_movement WHERE product_id = 2)",
       "starts at 9000000"},
      {"INSERT INTO product (name, sale_price) VALUES ('Suelto', 1);"
       "INSERT INTO stock (product_id, quantity) VALUES (last_insert_rowid(), 4)",
       "stock 4 without any movement"},
      {"DELETE FROM sale_item WHERE sale_id = 1", "sale 1 has no lines"},
      {"UPDATE sale SET folio = NULL WHERE id = 2", "sale 2 has no folio"},
      {"UPDATE sale_tally SET sales = 7", "the stored count of sales is 7, there are 2"},
      {"INSERT INTO cash_register_session (opening_amount, status) VALUES (1, 'open')",
       "2 cash registers are open at once"},
      {"UPDATE sale SET total = 9e999 WHERE id = 1", "sale.total of row 1 is infinite"},
      {"INSERT INTO sale_item (sale_id, item_name, quantity, unit_price, line_total) "
       "VALUES (99, 'x', 1, 1, 1)",
       "foreign_key_check: sale_item row"},
  };
  // One shop, copied for each case (every connection is closed: the file
  // holds everything).
  TempApp t;
  // Running the commands once and copying the file gives all cases the same starting shop.
  seed(t);
  const std::filesystem::path copy = t.db_file().parent_path() / "copia.db";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // Overwriting the copy discards the damage of the previous case, so each failure comes from
    // one edit alone. The previous connection has already closed at the end of its loop pass.
    std::filesystem::copy_file(t.db_file(), copy,
                               std::filesystem::copy_options::overwrite_existing);
    Db db = Db::open(copy);
    db.exec(std::string("PRAGMA foreign_keys = OFF;") + c.sql);
    // One edit may break several rules, so it is enough that one of the failures contains the
    // expected text.
    EXPECT_THAT(shop_invariant_failures(db), ::testing::Contains(::testing::HasSubstr(c.named)));
  }
}

}  // namespace
}  // namespace kesto::testing
