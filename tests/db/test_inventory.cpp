/*
 * Drives the stock commands of a temporary app and then reads the stock and inventory_movement
 * tables directly, to check that each change leaves one consistent ledger entry. Helpers write a
 * starting product by plain SQL, so the movements found later come from the commands alone, and
 * read the results back over a connection of their own. The cases cover settings by hand, rounding
 * at six decimals, refusals, a held write lock and the low and negative stock lists. The last test
 * extends the ledger rule to sales, cancellations and purchases. Each test makes its own TempApp,
 * so no rows pass between tests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "common/quantity.h"
#include "db/connection.h"
#include "support/sql.h"
#include "support/temp_app.h"

namespace kesto {

using testing::scalar_i64;
using testing::TempApp;

namespace {

// A product with a stock row of `stock` (none when `stock` is NaN) and an
// optional minimum, written directly so each case starts where it says.
std::int64_t product_with_stock(TempApp& t, const std::string& name, double stock,
                                std::optional<double> min_stock = std::nullopt,
                                bool active = true) {
  // The barcode is built from the name, and product.barcode is unique, so two products in one test
  // need different names. No movement is written for the starting stock, which lets callers count
  // the rows a command adds.
  Db db = open_db(t.app());
  db.prepare(
        "INSERT INTO product (name, sale_price, min_stock, is_active, barcode) "
        "VALUES (?1, 1, ?2, ?3, ?4)")
      .bind_all(name, min_stock, active, "b-" + name)
      .run();
  // Read before the stock insert below, because another insert on this connection can replace the
  // last row id.
  const std::int64_t id = db.last_insert_rowid();
  // NaN is unequal even to itself, so the marker for "no row" has to be tested with isnan and not
  // with ==.
  if (!std::isnan(stock))
    db.prepare("INSERT INTO stock (product_id, quantity) VALUES (?1, ?2)")
        .bind_all(id, stock)
        .run();
  return id;
}

// One ledger entry as stored. The two optional fields keep SQL NULL apart from an empty reason or
// a reference of 0.
struct MovementRow {
  std::string type;
  double quantity, previous, next;
  std::optional<std::string> reason;
  std::optional<std::int64_t> reference;
};

// Ordering by id gives the entries in the order they were written, so callers can use rows[0],
// rows[1] and so on as a history.
std::vector<MovementRow> movements(TempApp& t, std::int64_t product_id) {
  Db db = open_db(t.app());
  Statement st = db.prepare(
      "SELECT type, quantity, previous_stock, new_stock, reason, reference_id "
      "FROM inventory_movement WHERE product_id = ?1 ORDER BY id");
  st.bind_all(product_id);
  std::vector<MovementRow> out;
  // Columns are read by position: the indexes 0 to 5 follow the select list above, and the braces
  // follow the member order of MovementRow. Change the three together.
  while (st.step())
    out.push_back({st.get_text(0), st.get_f64(1), st.get_f64(2), st.get_f64(3), st.get_opt_text(4),
                   st.get_opt_i64(5)});
  return out;
}

// Answers nullopt when the product has no stock row, which is a different state from a stored 0.
std::optional<double> stock_of(TempApp& t, std::int64_t product_id) {
  Db db = open_db(t.app());
  Statement st = db.prepare("SELECT quantity FROM stock WHERE product_id = ?1");
  st.bind_all(product_id);
  if (!st.step()) return std::nullopt;
  return st.get_f64(0);
}

// Being NaN, it cannot clash with a real quantity, negative ones included.
const double kNoRow = std::nan("");

}  // namespace

// Each case uses a fresh product, so exactly one movement is expected for it. The movement's
// quantity is the signed difference between the stocks: 7 to 10 records 3, 2 to -1.5 records -3.5,
// and 5 to 5 still writes an entry, with 0.
TEST(StockLedger, EachSettingWritesOneMovementAndTheStockRow) {
  struct Case {
    const char* command;
    double before;  // kNoRow: no stock row
    double after;
    const char* reason;
    const char* type;
    double quantity;
  } cases[] = {
      {"quick_update_stock", 7, 10, "Merma", "adjustment", 3},
      {"quick_update_stock", kNoRow, 4, "Ajuste manual", "adjustment", 4},
      {"conciliate_stock", -3, 0, "Conciliacion de inventario", "conciliation", 3},
      {"quick_update_stock", 5, 5, "Sin cambio", "adjustment", 0},
      {"quick_update_stock", 2, -1.5, "Robo", "adjustment", -3.5},
      {"conciliate_stock", kNoRow, 2.25, "", "conciliation", 2.25},
      {"quick_update_stock", 0.3, 0.1, "Granel", "adjustment", -0.2},
  };
  TempApp t;
  int n = 0;
  for (const Case& c : cases) {
    // Uses n before the next line increments it, so trace "3" belongs to product "p3".
    SCOPED_TRACE(std::to_string(n));
    const std::int64_t id = product_with_stock(t, "p" + std::to_string(n++), c.before);
    if (std::string(c.command) == "quick_update_stock") {
      t.ok(c.command, {{"id", id}, {"newQuantity", c.after}, {"reason", c.reason}});
    } else {
      // The two commands take different shapes: this one a single `input` record with snake_case
      // fields, the other separate top-level arguments with newQuantity in camel case.
      t.ok(c.command,
           {{"input", {{"product_id", id}, {"new_quantity", c.after}, {"reason", c.reason}}}});
    }
    const auto rows = movements(t, id);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, c.type);
    // Compares within a few units in the last place, since decimal differences are inexact in
    // binary: 0.1 - 0.3 comes out as -0.19999999999999998, not -0.2.
    EXPECT_DOUBLE_EQ(rows[0].quantity, c.quantity);
    // A product without a stock row is recorded as having started from 0.
    EXPECT_DOUBLE_EQ(rows[0].previous, std::isnan(c.before) ? 0.0 : c.before);
    EXPECT_DOUBLE_EQ(rows[0].next, c.after);
    EXPECT_EQ(rows[0].reason, std::optional<std::string>(c.reason));  // empty stays empty, not null
    EXPECT_EQ(rows[0].reference, std::nullopt);
    EXPECT_EQ(stock_of(t, id), std::optional<double>(c.after));
  }
}

// Takes one product through three settings, 0.3 to 0 to 1 to 0.3. The values sent are each
// slightly off: the first is a tiny negative, 1.0000004 differs from 1 only in the seventh
// decimal, and 0.1 + 0.2 is 0.30000000000000004. What gets stored must be the settled value, so
// the comparisons below are exact.
TEST(StockLedger, FractionsSettleAtSixDecimalsAndSoldOutIsZero) {
  TempApp t;
  const std::int64_t id = product_with_stock(t, "Queso", 0.3);
  // What a screen computes for 0.3 kg less 0.1 and 0.2: -2.8e-17 in doubles.
  const double sold_out = 0.3 - 0.1 - 0.2;
  // Checks the premise: were the difference exactly 0, the first setting would say nothing about
  // rounding.
  ASSERT_NE(sold_out, 0.0);
  t.ok("quick_update_stock", {{"id", id}, {"newQuantity", sold_out}, {"reason", "Venta a granel"}});
  t.ok("quick_update_stock", {{"id", id}, {"newQuantity", 1.0000004}, {"reason", "r"}});
  // The input record may also be given as an array of its fields in order: product, quantity,
  // reason.
  t.ok("conciliate_stock", {{"input", Json::array({id, 0.1 + 0.2, "Conteo"})}});
  EXPECT_EQ(stock_of(t, id), 0.3);
  EXPECT_TRUE(t.ok("get_negative_stock").empty());
  const auto rows = movements(t, id);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].next, 0.0);
  // Rounding a tiny negative can give -0.0, which compares equal to 0.0, so the line above would
  // not notice it. The sign bit does.
  EXPECT_FALSE(std::signbit(rows[0].next));
  EXPECT_EQ(rows[1].next, 1.0);
  for (const MovementRow& r : rows) {
    // The ledger sum has to be rounded like the stock itself: 1.0 plus a change of -0.7 need not
    // be exactly the double 0.3.
    EXPECT_EQ(round_stock(r.previous + r.quantity), r.next);
    // A stored stock is already settled, so rounding it a second time must change nothing.
    EXPECT_EQ(round_stock(r.next), r.next);
  }
  // Each movement starts from the stock the one before it left, with no gap in the chain.
  EXPECT_EQ(rows[1].previous, rows[0].next);
  EXPECT_EQ(rows[2].previous, rows[1].next);
}

// Refusals come from different places: the foreign key for an unknown product, the range check for
// the quantity, and argument reading for a wrong type, a short array or a missing field. A command
// writes both a movement and a stock row, so either one left behind would break the ledger.
TEST(StockLedger, RefusalsLeaveBothTablesUnchanged) {
  TempApp t;
  const std::int64_t id = product_with_stock(t, "Pan", 5);
  Db db = open_db(t.app());
  // Runs outside a transaction, so each call sees what has been committed by then.
  auto counts = [&] {
    return std::pair(scalar_i64(db, "SELECT COUNT(*) FROM inventory_movement"),
                     scalar_i64(db, "SELECT COUNT(*) FROM stock"));
  };
  const auto before = counts();
  EXPECT_EQ(t.err("quick_update_stock", {{"id", 9999}, {"newQuantity", 3}, {"reason", "x"}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(t.err("conciliate_stock",
                  {{"input", {{"product_id", 9999}, {"new_quantity", 0}, {"reason", ""}}}}),
            "FOREIGN KEY constraint failed");
  // 1e308 is a finite double and passes as an argument; it is the stock range that refuses it.
  EXPECT_EQ(t.err("quick_update_stock", {{"id", id}, {"newQuantity", 1e308}, {"reason", "x"}}),
            "Cantidad de stock fuera de rango");
  EXPECT_EQ(t.err("quick_update_stock", {{"id", id}, {"newQuantity", "3"}, {"reason", "x"}}),
            "invalid args `newQuantity` for command `quick_update_stock`: invalid type: string "
            "\"3\", expected f64");
  EXPECT_EQ(
      t.err("conciliate_stock", {{"input", Json::array({id, 1})}}),
      "invalid args `input` for command `conciliate_stock`: invalid length 2, expected struct "
      "ConciliationInput with 3 elements");
  // An empty reason is accepted elsewhere in these tests, but a missing one is not filled in.
  EXPECT_EQ(t.err("conciliate_stock", {{"input", {{"product_id", id}, {"new_quantity", 1}}}}),
            "invalid args `input` for command `conciliate_stock`: missing field `reason`");
  EXPECT_EQ(counts(), before);
  // Row counts alone would miss an overwritten quantity, so the value is checked too.
  EXPECT_EQ(stock_of(t, id), 5.0);
}

TEST(StockLedger, AnUnreadablePreviousStockRollsBackInsteadOfCountingAsZero) {
  TempApp t;
  const std::int64_t id = product_with_stock(t, "Leche", kNoRow);
  Db db = open_db(t.app());
  // SQLite keeps text that does not look like a number as text even in a numeric column, which
  // makes this row possible. Starting from kNoRow leaves it as the product's only stock row.
  db.prepare("INSERT INTO stock (product_id, quantity) VALUES (?1, 'mucho')").bind_all(id).run();
  const std::string text =
      t.err("quick_update_stock", {{"id", id}, {"newQuantity", 2}, {"reason", "x"}});
  // Taking the text as 0 would record a movement of 2 from a stock that was not known, so the
  // command must fail with the type error instead.
  EXPECT_NE(text.find("Invalid column type Text"), std::string::npos) << text;
  EXPECT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM inventory_movement"), 0);
  EXPECT_EQ(testing::column_texts(db, "SELECT quantity FROM stock"),
            (std::vector<std::string>{"mucho"}));
}

TEST(StockLedger, WaitsForAnotherWriterInsteadOfFailing) {
  TempApp t;
  const std::int64_t id = product_with_stock(t, "Agua", 1);
  // Another connection holds the write lock while the command starts; the
  // command must queue behind it (busy timeout), not fail on the upgrade
  // from reader to writer that a deferred transaction would attempt.
  Db other = open_db(t.app());
  // Takes the write lock at once, before any statement writes.
  other.exec("BEGIN IMMEDIATE");
  // Moves the stock from 1 to 2 without committing. A command that read its previous stock before
  // getting the lock would record 1, and its movement would be 4 instead of 3.
  other.prepare("UPDATE stock SET quantity = 2 WHERE product_id = ?1").bind_all(id).run();
  Answer answer;
  // The thread writes `answer` through a reference, so it may be read only after join.
  std::thread call([&] {
    answer = t.dispatcher().call("quick_update_stock",
                                 Json{{"id", id}, {"newQuantity", 5}, {"reason", "x"}}.dump());
  });
  // Gives the command time to reach the held lock. The expected movement is the same if the
  // command starts after the commit.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  other.exec("COMMIT");
  call.join();
  EXPECT_TRUE(answer.ok) << answer.payload;
  const auto rows = movements(t, id);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].previous, 2.0);  // the stock its own write replaced
  EXPECT_EQ(rows[0].quantity, 3.0);
}

// The low list takes active products with a minimum whose stock is strictly below it, so "Justo"
// with 5 of 5 stays out. The negative list looks at the quantity alone and includes inactive
// products. Both put the largest gap first.
TEST(StockLists, LowAndNegativeStock) {
  TempApp t;
  // A missing stock row counts as 0 against the minimum of 5, hence a shortfall of 5 and the
  // reported quantity of 0.0.
  const auto low_none = product_with_stock(t, "SinFila", kNoRow, 5);
  product_with_stock(t, "Justo", 5, 5);
  product_with_stock(t, "Inactivo", 0, 5, false);
  product_with_stock(t, "SinMinimo", 0);
  // With -1 against a minimum of 0 it is short by 1 and also negative, so it shows in both lists.
  const auto both = product_with_stock(t, "Ambas", -1, 0);
  const auto inactive_negative = product_with_stock(t, "InactivoNeg", -2, std::nullopt, false);
  const auto short10 = product_with_stock(t, "Faltan10", 0, 10);
  const auto short2 = product_with_stock(t, "Faltan2", 1, 3);

  const Json low = t.ok("get_low_stock");
  std::vector<std::int64_t> low_ids;
  for (const Json& i : low) low_ids.push_back(i["product_id"]);
  // Shortfalls: -10, -5, -2, -1.
  EXPECT_EQ(low_ids, (std::vector<std::int64_t>{short10, low_none, short2, both}));
  EXPECT_EQ(low[1], (Json{{"product_id", low_none},
                          {"product_name", "SinFila"},
                          {"barcode", "b-SinFila"},
                          {"quantity", 0.0},
                          {"min_stock", 5.0}}));

  const Json negative = t.ok("get_negative_stock");
  ASSERT_EQ(negative.size(), 2u);
  EXPECT_EQ(negative[0], (Json{{"product_id", inactive_negative},
                               {"product_name", "InactivoNeg"},
                               {"barcode", "b-InactivoNeg"},
                               {"quantity", -2.0}}));
  EXPECT_EQ(negative[1]["product_id"], both);

  // A stock of exactly 0 is not negative, so this leaves "Ambas" as the only entry.
  t.ok("conciliate_stock",
       {{"input", {{"product_id", inactive_negative}, {"new_quantity", 0}, {"reason", "c"}}}});
  EXPECT_EQ(t.ok("get_negative_stock").size(), 1u);
  // -4 is below the -1 of "Ambas", so this product now comes first.
  t.ok("quick_update_stock", {{"id", short10}, {"newQuantity", -4}, {"reason", "r"}});
  EXPECT_EQ(t.ok("get_negative_stock")[0]["product_id"], short10);
}

}  // namespace kesto

namespace kesto {

// The ledger rule new = previous + quantity holds exactly for every writer,
// a change below the stock's precision included (it moves nothing and its
// movement says so), and stock beyond the range where six decimals are
// exact is refused rather than rounded off.
TEST(StockLedgerRule, EveryWriterKeepsTheDifferenceExactAndTheRange) {
  TempApp t;
  const std::int64_t granel = product_with_stock(t, "Frijol a granel", 10.0);
  t.ok("open_cash_session", {{"input", {{"opening_amount", 0}, {"cashier_name", "Lupita"}}}});
  // Six decimals is the stock's precision, so 10 - 0.0000001 settles back to 10.
  const Json tiny_line{{"product_id", granel},    {"item_name", "Frijol a granel"},
                       {"item_barcode", nullptr}, {"item_unit", "kg"},
                       {"quantity", 0.0000001},   {"unit_price", 30},
                       {"unit_cost", nullptr},    {"discount", 0},
                       {"is_generic", false}};
  const Json sold = t.ok("create_sale", {{"input",
                                          {{"payment_method", "cash"},
                                           {"amount_received", 100},
                                           {"items", Json::array({tiny_line})}}}});
  t.ok("cancel_sale", {{"saleId", sold["id"]}, {"reason", "Error"}});
  // 0.0000004 is under half a millionth, so adding it to 10 also rounds back to 10.
  t.ok("create_purchase_order", {{"input",
                                  {{"amount_paid", 0},
                                   {"items", Json::array({{{"product_id", granel},
                                                           {"product_name", "Frijol a granel"},
                                                           {"quantity", 0.0000004},
                                                           {"cost_price", 20}}})}}}});
  t.ok("quick_update_stock", {{"id", granel}, {"newQuantity", 10.0000003}, {"reason", "Ajuste"}});

  const auto rows = movements(t, granel);
  // One entry each for the sale, its cancellation, the purchase and the adjustment; a change that
  // moves nothing still gets its row.
  ASSERT_EQ(rows.size(), 4u);
  // Replays the chain from the starting stock: every entry must begin where the last one ended.
  double stock = 10.0;
  for (const MovementRow& m : rows) {
    EXPECT_EQ(m.previous, stock) << m.type;
    EXPECT_EQ(m.quantity, round_stock(m.next - m.previous)) << m.type;
    stock = m.next;
  }
  EXPECT_EQ(rows[0].quantity, 0.0);  // the sale of 1e-7 moved nothing
  EXPECT_EQ(stock_of(t, granel), stock);

  // The range: 9e9 is kept exactly, beyond it nothing changes.
  t.ok("quick_update_stock", {{"id", granel}, {"newQuantity", 9e9}, {"reason", "Conteo"}});
  // The first value is only 1,000 above the accepted 9e9, the second tests the negative side, and
  // the third is far too large for a 64-bit integer.
  for (const double q : {9.000001e9, -9.2e18, 1e300}) {
    EXPECT_EQ(t.err("quick_update_stock", {{"id", granel}, {"newQuantity", q}, {"reason", "x"}}),
              "Cantidad de stock fuera de rango")
        << q;
  }
  // The limit applies to the resulting stock: a quantity of 1 is small, but 9e9 + 1 is out of
  // range.
  EXPECT_EQ(
      t.err("create_purchase_order", {{"input",
                                       {{"amount_paid", 0},
                                        {"items", Json::array({{{"product_id", granel},
                                                                {"product_name", "Frijol a granel"},
                                                                {"quantity", 1},
                                                                {"cost_price", 20}}})}}}}),
      "Cantidad de stock fuera de rango");
  EXPECT_EQ(stock_of(t, granel), 9e9);
}

}  // namespace kesto
