/*
 * Sales are created, cancelled and read back through the app's commands, and both the command's
 * answer and the rows it leaves behind are checked. Each test builds its own TempApp, so ids start
 * afresh. A cash session has to be opened before a sale can succeed, because create_sale otherwise
 * answers kNoOpenSession. Several tests also hold a direct database connection, to prepare stock,
 * to put rows in states the commands would not produce, or to compete for the write lock. In the
 * case tables a null error marks input that must be accepted.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "db/cash.h"
#include "db/connection.h"
#include "db/sales.h"
#include "support/catalog_fixture.h"
#include "support/sales_fixture.h"
#include "support/sql.h"
#include "support/temp_app.h"

namespace kesto {

using testing::line;
using testing::MovementRow;
using testing::open_args;
using testing::sale;
using testing::scalar_i64;
using testing::TempApp;

namespace {

// The table name is joined into the SQL because SQLite cannot bind an identifier as a parameter. A
// new connection is opened for each call, so only committed rows are counted.
std::int64_t count(TempApp& t, const std::string& table) {
  Db db = open_db(t.app());
  return scalar_i64(db, "SELECT COUNT(*) FROM " + table);
}

// The day comes from SQLite's local time, in the form the folio uses, such as 20260305.
std::string today_yyyymmdd(TempApp& t) {
  Db db = open_db(t.app());
  return testing::column_texts(db, "SELECT strftime('%Y%m%d', 'now', 'localtime')")[0];
}

// The limit is a Json so that null can be passed: null means no limit, while 0.0 is a real limit
// that allows no debt.
std::int64_t add_customer(TempApp& t, const char* name, Json limit, bool active = true) {
  return t
      .ok("create_customer",
          {{"customer", {{"name", name}, {"credit_limit", limit}, {"is_active", active}}}})["id"]
      .get<std::int64_t>();
}

}  // namespace

// Within a line the order is quantity, price, discount, then discount against the amount. The open
// session is looked for only once all lines pass.
TEST(CreateSale, LinesAreCheckedBeforeAnythingElse) {
  TempApp t;  // no session open: line errors still come first
  struct Case {
    Json items;
    const char* error;
  };
  // The third row has a bad quantity, price and discount, and only the quantity is reported. In
  // the sixth, 3 x 1.1 is 3.30, so a discount of 3.31 is one cent too much. In the last, two lines
  // are wrong and the first of them is named.
  const Case cases[] = {
      {Json::array(), "La venta debe tener al menos un articulo"},
      {{line(nullptr, "Pan", 0, 5)}, "Cantidad invalida para \"Pan\""},
      {{line(nullptr, "Pan", -1, -5, -1)}, "Cantidad invalida para \"Pan\""},
      {{line(nullptr, "Pan", 1, -0.01)}, "Precio invalido para \"Pan\""},
      {{line(nullptr, "Pan", 1, 5, -0.01)}, "Descuento invalido para \"Pan\""},
      {{line(nullptr, "Pan", 3, 1.1, 3.31)},
       "El descuento de \"Pan\" no puede ser mayor al importe de la linea"},
      {{line(nullptr, "Pan", 1, 5), line(nullptr, "Leche", 0, -1), line(nullptr, "Huevo", 0, 1)},
       "Cantidad invalida para \"Leche\""},
  };
  for (const Case& c : cases) EXPECT_EQ(t.err("create_sale", sale("cash", c.items)), c.error);
  // This credit sale names no customer either, so the answer also shows that the session is
  // checked before the customer.
  EXPECT_EQ(t.err("create_sale", sale("credit", {line(nullptr, "Pan", 1, 5)})), kNoOpenSession);
  EXPECT_EQ(count(t, "sale"), 0);
}

// Each 0.125 becomes 0.13 before adding, which gives 0.26. Adding first would give 0.25.
TEST(CreateSale, AmountsAreRoundedPerLineThenSummed) {
  TempApp t;
  t.ok("open_cash_session", open_args(0));
  const Json r =
      t.ok("create_sale",
           sale("cash", {line(nullptr, "Chicle", 1, 0.125), line(nullptr, "Chicle", 1, 0.125)}));
  EXPECT_EQ(r["subtotal"], 0.26);
  EXPECT_EQ(r["total"], 0.26);
  // No amount received was sent, so the change is null rather than 0.
  EXPECT_TRUE(r["change_given"].is_null());

  // A discount equal to the line's amount (the unrounded product) is allowed
  // and leaves the line at 0.
  const Json d = t.ok("create_sale", sale("cash", {line(nullptr, "Refresco", 3, 19.9, 3 * 19.9),
                                                   line(nullptr, "Pan", 2, 4.335, 0.005)}));
  EXPECT_EQ(d["subtotal"], 68.37);  // 59.70 + 8.67
  // The discounts are 59.70 and 0.005, which is stored as 59.71.
  EXPECT_EQ(d["discount_total"], 59.71);
  // 68.37 - 59.71, which must also equal the sum of the two line totals checked below.
  EXPECT_EQ(d["total"], 8.66);
  const Json detail = t.ok("get_sale_detail", {{"id", d["id"]}});
  EXPECT_EQ(detail["items"][0]["line_total"], 0.0);
  EXPECT_EQ(detail["items"][1]["line_total"], 8.66);  // 8.669... - 0.005, rounded once
  EXPECT_EQ(detail["total"], 8.66);
}

// What each payment method demands of the amount received and the customer, and when change is
// worked out. For an accepted sale the answer and the stored row must agree.
TEST(CreateSale, PaymentMethodRules) {
  TempApp t;
  t.ok("open_cash_session", open_args(0));
  // Ana has no credit limit, so the credit cases can fail only on the customer or the down
  // payment.
  const auto ana = add_customer(t, "Ana", nullptr);
  const Json items = {line(nullptr, "Despensa", 1, 62)};
  struct Case {
    const char* method;
    Json extra;
    Json change;
    const char* error;
  };
  // Cash, card and terminal give change as received minus 62, rounded to cents: 62.004 leaves 0.
  // Mixed and credit never give change, and their amount may be anything from 0 to 62 inclusive.
  // An unknown method, even one differing only in case, is stopped by the table's CHECK. Customer
  // 999 gets a message of its own on credit but the plain foreign key error on cash.
  const Case cases[] = {
      {"cash", {{"amount_received", 100}}, 38.0, nullptr},
      {"cash", {{"amount_received", 50}}, -12.0, nullptr},  // the dialog never sends it
      {"cash", Json::object(), nullptr, nullptr},
      {"card", {{"amount_received", 62}, {"payment_reference", "1234"}}, 0.0, nullptr},
      {"transfer", Json::object(), nullptr, nullptr},
      {"terminal", {{"amount_received", 62.004}}, 0.0, nullptr},
      {"mixed", {{"amount_received", 0}}, nullptr, nullptr},
      {"mixed", Json::object(), nullptr, nullptr},
      {"mixed", {{"amount_received", 62}}, nullptr, nullptr},
      {"mixed",
       {{"amount_received", 62.01}},
       nullptr,
       "El monto en efectivo de un pago mixto no puede ser negativo ni mayor al total"},
      {"mixed",
       {{"amount_received", -1}},
       nullptr,
       "El monto en efectivo de un pago mixto no puede ser negativo ni mayor al total"},
      {"credit", Json::object(), nullptr, "Elige a quién se le fía"},
      {"credit",
       {{"customer_id", ana}, {"amount_received", -1}},
       nullptr,
       "El abono no puede ser negativo"},
      {"credit",
       {{"customer_id", ana}, {"amount_received", 62.01}},
       nullptr,
       "El abono no puede ser mayor al total de la venta"},
      {"credit", {{"customer_id", ana}, {"amount_received", 62}}, nullptr, nullptr},
      {"credit", {{"customer_id", 999}}, nullptr, "El cliente no existe"},
      {"Cash", Json::object(), nullptr,
       "CHECK constraint failed: payment_method IN ('cash', 'card', "
       "'transfer', 'terminal', 'mixed', 'credit')"},
      {"cash", {{"customer_id", 999}}, nullptr, "FOREIGN KEY constraint failed"},
  };
  // Counts the accepted cases, so that the row count can be checked after each case, refused ones
  // included.
  std::int64_t stored = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.extra.dump());
    if (c.error) {
      EXPECT_EQ(t.err("create_sale", sale(c.method, items, c.extra)), c.error);
    } else {
      const Json r = t.ok("create_sale", sale(c.method, items, c.extra));
      EXPECT_EQ(r["change_given"], c.change);
      const Json s = t.ok("get_sale_detail", {{"id", r["id"]}});
      EXPECT_EQ(s["payment_method"], c.method);
      // The amount is stored as sent, without rounding: 62.004 comes back as 62.004. When it was
      // left out, null is stored.
      EXPECT_EQ(s["amount_received"], c.extra.value("amount_received", Json(nullptr)));
      EXPECT_EQ(s["change_given"], c.change);
      ++stored;
    }
    EXPECT_EQ(count(t, "sale"), stored);  // a refusal stores nothing
  }
}

// The debt after the sale, which is prior debt plus total minus down payment, may reach the limit
// but not pass it. The error names the amount that is lacking.
TEST(CreateSale, CreditLimits) {
  TempApp t;
  t.ok("open_cash_session", open_args(0));
  struct Case {
    Json limit;
    double prior_debt;
    double total;
    Json down;
    bool active;
    const char* error;
  };
  // With a limit of 100 and a debt of 60, a sale of 50 with 9.995 down leaves 100.005, and the
  // half cent over is reported as $0.01. In the last row 300 + 1 - 250.5 gives $50.50: a customer
  // already over the limit is told the whole gap.
  const Case cases[] = {
      {nullptr, 5000, 900, nullptr, true, nullptr},  // no limit at all
      {0.0, 0, 10, nullptr, true, "A Cliente le faltan $10.00 de límite de crédito"},
      {0.0, 0, 10, 10.0, true, nullptr},        // paid in full at once
      {100.0, 60, 40, nullptr, true, nullptr},  // exactly at the limit
      {100.0, 60, 40.01, nullptr, true, "A Cliente le faltan $0.01 de límite de crédito"},
      {100.0, 60, 50, 9.995, true, "A Cliente le faltan $0.01 de límite de crédito"},
      {100.0, 60, 50, 10.0, true, nullptr},
      {100.0, 60, 40, nullptr, false, nullptr},  // inactive customers may still buy
      {250.5, 300, 1, nullptr, true, "A Cliente le faltan $50.50 de límite de crédito"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit.dump() + " " + std::to_string(c.total));
    // A new customer for each case keeps debts from adding up across cases. It starts without a
    // limit so that the earlier sale is accepted even where it exceeds the limit under test, as
    // 300 does against 250.5.
    const auto id = add_customer(t, "Cliente", nullptr, c.active);
    if (c.prior_debt > 0)
      t.ok("create_sale",
           sale("credit", {line(nullptr, "Antes", 1, c.prior_debt)}, {{"customer_id", id}}));
    // The limit is set only now, after the prior debt exists.
    t.ok("update_customer",
         {{"customer",
           {{"id", id}, {"name", "Cliente"}, {"credit_limit", c.limit}, {"is_active", c.active}}}});
    // A null down payment is sent as a null amount_received, which counts as nothing paid.
    const Json args = sale("credit", {line(nullptr, "Hoy", 1, c.total)},
                           {{"customer_id", id}, {"amount_received", c.down}});
    if (c.error)
      EXPECT_EQ(t.err("create_sale", args), c.error);
    else
      t.ok("create_sale", args);
  }
}

// The id is padded to four digits, and a longer id is written in full rather than cut.
TEST(CreateSale, FolioCarriesTheDateAndThePaddedId) {
  TempApp t;
  t.ok("open_cash_session", open_args(0));
  const Json r = t.ok("create_sale", sale("cash", {line(nullptr, "Pan", 1, 5)}));
  const std::string day = today_yyyymmdd(t);
  EXPECT_EQ(r["folio"], "V-" + day + "-0001");
  {
    Db db = open_db(t.app());
    // SQLite keeps the last AUTOINCREMENT id here, so the next sale gets 12345 without thousands
    // of rows being inserted.
    db.exec("UPDATE sqlite_sequence SET seq = 12344 WHERE name = 'sale'");
  }
  const Json big = t.ok("create_sale", sale("cash", {line(nullptr, "Pan", 1, 5)}));
  EXPECT_EQ(big["id"], 12345);
  EXPECT_EQ(big["folio"], "V-" + day + "-12345");
  EXPECT_EQ(sale_folio("20260305", 7), "V-20260305-0007");

  // The answer is what was stored.
  const Json stored = t.ok("get_sale_detail", {{"id", big["id"]}});
  EXPECT_EQ(stored["folio"], big["folio"]);
  EXPECT_EQ(stored["created_at"], big["created_at"]);
  EXPECT_EQ(stored["cashier_name"], "Lupita");
  EXPECT_EQ(stored["status"], "completed");
}

// The product id alone decides whether a line moves stock. The is_generic flag does not, and
// neither does a missing stock row.
TEST(CreateSale, StockFallsWithEachCatalogueLine) {
  TempApp t;
  t.ok("open_cash_session", open_args(0));
  Db db = open_db(t.app());
  const auto leche = testing::add_product(db, "Leche", 28, 10.0);
  const auto queso = testing::add_product(db, "Queso", 120);  // no stock row
  const auto frijol = testing::add_product(db, "Frijol", 30, 0.6, std::nullopt, "kg");
  // The flags are crossed on purpose: a Leche line marked generic still has a product id and takes
  // stock, while the Bolsa line is not generic but has no product id and takes none.
  const Json r = t.ok(
      "create_sale", sale("cash", {line(leche, "Leche", 3, 28), line(queso, "Queso", 0.25, 120),
                                   line(leche, "Leche", 1, 28, 0, /*is_generic=*/true),
                                   line(nullptr, "Bolsa", 1, 2, 0, /*is_generic=*/false),
                                   line(frijol, "Frijol", 0.1, 30), line(frijol, "Frijol", 0.2, 30),
                                   line(frijol, "Frijol", 0.3, 30)}));
  const std::int64_t id = r["id"];
  EXPECT_EQ(testing::stock_of(db, leche), 6.0);
  EXPECT_EQ(testing::stock_of(db, queso), -0.25);  // created by the sale
  EXPECT_EQ(testing::stock_of(db, frijol), 0.0);   // no -2.8e-17 left by the doubles
  // A movement holds its kind, the signed quantity, the sale id, the reason, and the stock before
  // and after. Two lines of one product make two movements that chain, 10 to 7 and then 7 to 6.
  EXPECT_EQ(testing::movements_of(db, leche),
            (std::vector<MovementRow>{{"sale", -3, id, std::nullopt, 10, 7},
                                      {"sale", -1, id, std::nullopt, 7, 6}}));
  // A missing stock row counts as 0, so the sale goes through and leaves a negative balance.
  EXPECT_EQ(testing::movements_of(db, queso),
            (std::vector<MovementRow>{{"sale", -0.25, id, std::nullopt, 0, -0.25}}));
  const auto f = testing::movements_of(db, frijol);
  ASSERT_EQ(f.size(), 3u);
  // The balance runs 0.6, 0.5, 0.3, 0. EXPECT_EQ compares doubles exactly, so even a tiny
  // remainder would fail here.
  EXPECT_EQ(f[2].previous_stock, 0.3);
  EXPECT_EQ(f[2].new_stock, 0.0);
  // Two for Leche, one for Queso and three for Frijol.
  EXPECT_EQ(count(t, "inventory_movement"), 6);  // the bag moves nothing
  EXPECT_EQ(t.ok("get_sale_detail", {{"id", id}})["items"].size(), 7u);
}

// A sale is stored whole or not at all. The bad line comes second, so that a valid one has been
// given before it.
TEST(CreateSale, AFailingLineLeavesNothingBehind) {
  TempApp t;
  t.ok("open_cash_session", open_args(0));
  Db db = open_db(t.app());
  const auto leche = testing::add_product(db, "Leche", 28, 10.0);
  EXPECT_EQ(t.err("create_sale",
                  sale("cash", {line(leche, "Leche", 1, 28), line(999, "Fantasma", 1, 1)})),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(count(t, "sale"), 0);
  EXPECT_EQ(count(t, "sale_item"), 0);
  EXPECT_EQ(count(t, "inventory_movement"), 0);
  // The Leche line was valid by itself, so an unchanged stock of 10 shows that its effect was
  // undone too.
  EXPECT_EQ(testing::stock_of(db, leche), 10.0);
}

// Amounts that overflow once multiplied or summed are refused rather than
// stored as infinity.
TEST(CreateSale, AmountsBeyondTheDoubleRangeAreRefused) {
  TempApp t;
  t.ok("open_cash_session", open_args(0));
  const char* too_big = "El importe de la venta es demasiado grande";
  // 1e9 x 1e300 is 1e309, above the largest double of about 1.8e308.
  EXPECT_EQ(t.err("create_sale", sale("cash", {line(nullptr, "A", 1e9, 1e300)})), too_big);
  // The price of 0 keeps the product at 0, so it is the quantity itself that is refused, with the
  // line's own message.
  EXPECT_EQ(t.err("create_sale", sale("cash", {line(nullptr, "A", 1e308, 0)})),
            "Cantidad invalida para \"A\"");
  // 1e307 is a finite double, but as cents it would be 1e309, which is not.
  EXPECT_EQ(t.err("create_sale", sale("cash", {line(nullptr, "A", 1, 1e307)})), too_big);
  // Each line alone is 1e308 in cents and still fits. Their sum, 2e308, does not.
  EXPECT_EQ(t.err("create_sale",
                  sale("cash", {line(nullptr, "A", 1, 1e306), line(nullptr, "B", 1, 1e306)})),
            too_big);
  // The amount received is held to the same range, even when the total is only 1.
  EXPECT_EQ(
      t.err("create_sale", sale("cash", {line(nullptr, "A", 1, 1)}, {{"amount_received", 1e307}})),
      too_big);
  EXPECT_EQ(count(t, "sale"), 0);
}

// Another program holding the write lock past the busy timeout: the
// cashier is told so, not that the register is closed.
// A sale is never refused because another connection writes (a restore, a
// report storing its figures): it waits for the write lock longer than
// other operations do, and goes through.
TEST(CreateSale, ASaleWaitsForAnotherWriterInsteadOfBeingRefused) {
  TempApp t;
  t.ok("open_cash_session", open_args(0));
  Db other = open_db(t.app());
  // IMMEDIATE takes the write lock at once, before anything is written, so the sale is sure to
  // find it held.
  other.exec("BEGIN IMMEDIATE");
  std::thread release([&] {
    // The lock is kept half a second longer than the ordinary busy timeout, so a sale that waited
    // only that long would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyTimeoutMs + 500));
    other.exec("ROLLBACK");
  });
  const Json done = t.ok("create_sale", sale("cash", {line(nullptr, "Pan", 1, 5)}));
  // The thread uses the connection by reference, so it must end before that connection is
  // destroyed. A std::thread still joinable at its destruction would also end the program.
  release.join();
  EXPECT_EQ(done["total"], 5);
  EXPECT_EQ(count(t, "sale"), 1);
}

// A background writer that takes the lock a piece at a time, again at once
// after each piece (as the report figures are stored), gives way to a sale
// waiting for it: SQLite alone would let the sale poll and lose for seconds.
TEST(CreateSale, ASaleGoesBeforeAWriterThatTakesTheLockPieceByPiece) {
  TempApp t;
  t.ok("open_cash_session", open_args(0));
  // Written by this thread and read by the writer, hence atomic.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    Db db = open_db(t.app());
    while (!done) {
      // Called between transactions, while this thread holds no lock, so that a waiting sale can
      // take it. After BEGIN it would keep the sale waiting.
      give_way_to_counter_writes();
      db.exec("BEGIN IMMEDIATE");
      // Each piece holds the lock for 20 ms and the next begins straight after the commit, so
      // without the call above the lock would hardly ever be free.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      db.exec("COMMIT");
    }
  });
  // Gives the writer time to get into its loop, so the sale meets real competition.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto start = std::chrono::steady_clock::now();
  t.ok("create_sale", sale("cash", {line(nullptr, "Pan", 1, 5)}));
  const auto took = std::chrono::steady_clock::now() - start;
  // Set only after the time is taken: the sale has to get through while the writer is still
  // running, not because it stopped.
  done = true;
  writer.join();
  // Without giving way the sale loses every poll until its 60 s wait ends;
  // the bound is far above what a loaded machine needs either way.
  EXPECT_LT(took, std::chrono::seconds(10));
}

// A missing or repeated field is refused by name, and the record may also come as an array of
// values.
TEST(CreateSale, InputRecordIsReadStrictly) {
  TempApp t;
  t.ok("open_cash_session", open_args(0));
  Json missing = sale("cash", {line(nullptr, "Pan", 1, 5)});
  missing["input"]["items"][0].erase("item_unit");
  EXPECT_EQ(t.err("create_sale", missing),
            "invalid args `input` for command `create_sale`: missing field `item_unit`");
  // Sent as raw text because a Json object cannot hold the same key twice.
  EXPECT_EQ(
      t.err_raw("create_sale", R"({"input": {"payment_method": "cash", "payment_method": "card",
            "items": []}})"),
      "invalid args `input` for command `create_sale`: duplicate field `payment_method`");
  // The array form, fields in order.
  const Json as_array = {
      {"input",
       Json::array({"cash",
                    10,
                    nullptr,
                    "Juan",
                    nullptr,
                    nullptr,
                    {Json::array({nullptr, "Pan", nullptr, "pz", 2, 2.5, nullptr, 0, true})},
                    nullptr})}};
  // Quantity 2 at 2.50 makes 5, and 10 received leaves 5 in change, so the values were matched to
  // their fields by position.
  const Json r = t.ok("create_sale", as_array);
  EXPECT_EQ(r["total"], 5.0);
  EXPECT_EQ(r["change_given"], 5.0);
  EXPECT_EQ(t.ok("get_sale_detail", {{"id", r["id"]}})["customer_info"], "Juan");
}

// Cancelling adds a compensating movement for each line with a product and leaves the sale and its
// lines in place. Only a completed sale can be cancelled.
TEST(CancelSale, PutsStockBackAndKeepsTheSale) {
  TempApp t;
  t.ok("open_cash_session", open_args(0));
  Db db = open_db(t.app());
  const auto queso = testing::add_product(db, "Queso", 120, 2.0);
  const auto frijol = testing::add_product(db, "Frijol", 30, 1.0);
  const Json r = t.ok("create_sale",
                      sale("cash", {line(queso, "Queso", 1, 120), line(frijol, "Frijol", 1.5, 30),
                                    line(nullptr, "Bolsa", 1, 2)}));
  const std::int64_t id = r["id"];
  // Selling 1.5 out of 1.0 is allowed and leaves the stock negative.
  ASSERT_EQ(testing::stock_of(db, frijol), -0.5);
  // Removed between the sale and its cancellation, so that the cancellation has to create the row
  // again.
  db.prepare("DELETE FROM stock WHERE product_id = ?1").bind_all(queso).run();

  EXPECT_TRUE(t.ok("cancel_sale",
                   {{"saleId", id}, {"reason", "cliente arrepentido"}, {"cancelledBy", "Don Pepe"}})
                  .is_null());
  EXPECT_EQ(testing::stock_of(db, frijol), 1.0);
  EXPECT_EQ(testing::movements_of(db, frijol).back(),
            (MovementRow{"cancel", 1.5, id, "cliente arrepentido", -0.5, 1.0}));
  // A product that lost its stock row gets it back, so ledger and stock agree.
  EXPECT_EQ(testing::stock_of(db, queso), 1.0);
  // The balance restarts from 0 and ends at 1. Had the row been kept, it would have gone from 1
  // back to 2.
  EXPECT_EQ(testing::movements_of(db, queso).back(),
            (MovementRow{"cancel", 1, id, "cliente arrepentido", 0, 1}));

  const Json s = t.ok("get_sale_detail", {{"id", id}});
  EXPECT_EQ(s["status"], "cancelled");
  EXPECT_EQ(s["cancelled_by"], "Don Pepe");
  EXPECT_EQ(s["folio"], r["folio"]);
  EXPECT_EQ(s["items"].size(), 3u);
  EXPECT_EQ(testing::column_texts(db, "SELECT cancel_reason FROM sale")[0], "cliente arrepentido");

  EXPECT_EQ(t.err("cancel_sale", {{"saleId", id}, {"reason", ""}}),
            "Esta venta ya fue cancelada o no esta completada");
  // Two movements from the sale and two from its cancellation: the refused second attempt added
  // none.
  EXPECT_EQ(count(t, "inventory_movement"), 4);
  EXPECT_EQ(t.err("cancel_sale", {{"saleId", 999}, {"reason", ""}}), "La venta no existe");
  // Any status other than completed is refused, not just cancelled.
  db.exec("UPDATE sale SET status = 'pending'");
  EXPECT_EQ(t.err("cancel_sale", {{"saleId", id}, {"reason", ""}}),
            "Esta venta ya fue cancelada o no esta completada");

  // Generic lines only: cancelled without any movement; reason may be empty.
  const Json g = t.ok("create_sale", sale("card", {line(nullptr, "Varios", 1, 10)}));
  t.ok("cancel_sale", {{"saleId", g["id"]}, {"reason", ""}});
  EXPECT_EQ(count(t, "inventory_movement"), 4);
  // cancelledBy was left out of the call, so nobody is recorded.
  EXPECT_TRUE(t.ok("get_sale_detail", {{"id", g["id"]}})["cancelled_by"].is_null());
}

// Reading a sale that does not exist gives null rather than an error, and incomplete rows can
// still be read.
TEST(SaleReads, DetailLastIdAndOddRows) {
  TempApp t;
  EXPECT_TRUE(t.ok("get_sale_detail", {{"id", 1}}).is_null());
  EXPECT_EQ(last_sale_id(t.app()), std::nullopt);
  t.ok("open_cash_session", open_args(0));
  const auto ana = add_customer(t, "Ana", nullptr);
  const Json r = t.ok("create_sale",
                      sale("cash", {line(nullptr, "Pan", 1, 5, 0, true)}, {{"customer_id", ana}}));
  const Json s = t.ok("get_sale_detail", {{"id", r["id"]}});
  EXPECT_EQ(s["customer_id"], ana);
  EXPECT_EQ(s["customer_name"], "Ana");
  EXPECT_EQ(s["items"][0]["is_generic"], true);
  std::vector<std::string> keys;
  // The keys are gathered in the order they are iterated, so the comparison below fixes the order
  // of the fields as well as their names.
  for (auto it = s.begin(); it != s.end(); ++it) keys.push_back(it.key());
  EXPECT_THAT(keys, ::testing::ElementsAre("id", "folio", "subtotal", "discount_total", "total",
                                           "payment_method", "amount_received", "change_given",
                                           "payment_reference", "customer_info", "customer_id",
                                           "customer_name", "status", "cancelled_by",
                                           "cashier_name", "created_at", "items"));
  t.ok("cancel_sale", {{"saleId", r["id"]}, {"reason", "x"}});
  // A cancelled sale still counts as the last one.
  EXPECT_EQ(last_sale_id(t.app()), r["id"].get<std::int64_t>());

  // A row without lines or folio, and one naming a customer that is gone.
  Db db = open_db(t.app());
  // This setting belongs to the connection, so only rows written through db escape the customer
  // check.
  db.exec("PRAGMA foreign_keys = OFF");
  db.exec("INSERT INTO sale (subtotal, total, customer_id) VALUES (1, 1, 999)");
  const Json odd = t.ok("get_sale_detail", {{"id", db.last_insert_rowid()}});
  EXPECT_TRUE(odd["folio"].is_null());
  EXPECT_EQ(odd["customer_id"], 999);
  EXPECT_TRUE(odd["customer_name"].is_null());
  EXPECT_EQ(odd["items"], Json::array());
  // A damaged required column is an error, not a missing sale.
  db.exec("UPDATE sale SET cashier_name = x'41' WHERE id = 1");
  // x'41' is a blob literal, and SQLite keeps a blob as it is even in a text column, so reading it
  // as text fails. Only the start of the message is compared.
  EXPECT_THAT(t.err("get_sale_detail", {{"id", 1}}),
              ::testing::StartsWith("Invalid column type Blob"));
}

TEST(SaleReads, TodayIsTheLocalCalendarDay) {
  TempApp t;
  t.ok("open_cash_session", open_args(0));
  // Prices run from 1 to 4 in id order, so a price tells which sale a line belongs to.
  for (int i = 0; i < 4; ++i) t.ok("create_sale", sale("cash", {line(nullptr, "Pan", 1, 1 + i)}));
  Db db = open_db(t.app());
  // Sales 1 and 4 fall just outside today, at the last second of yesterday and at the coming
  // midnight. Sales 2 and 3 take today's first and last second, so the day includes its start and
  // excludes its end.
  db.exec(R"(UPDATE sale SET created_at = CASE id
      WHEN 1 THEN datetime('now', 'localtime', 'start of day', '-1 second')
      WHEN 2 THEN datetime('now', 'localtime', 'start of day')
      WHEN 3 THEN datetime('now', 'localtime', 'start of day', '+1 day', '-1 second')
      ELSE datetime('now', 'localtime', 'start of day', '+1 day') END)");
  t.ok("cancel_sale", {{"saleId", 2}, {"reason", "x"}});
  const Json today = t.ok("get_today_sales");
  ASSERT_EQ(today.size(), 2u);
  EXPECT_EQ(today[0]["id"], 3);  // newest first
  EXPECT_EQ(today[1]["id"], 2);
  EXPECT_EQ(today[1]["status"], "cancelled");
  // 2.0 is the price given to sale 2, so the lines were attached to the right sale.
  EXPECT_EQ(today[1]["items"][0]["unit_price"], 2.0);
}

}  // namespace kesto
