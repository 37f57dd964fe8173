/*
 * Runs the purchase commands against a temporary application and checks both what they answer and
 * what they leave in the database. Most tests seed suppliers, products or orders, call a command
 * by name with JSON arguments through TempApp, then read stock, costs, movements and order rows
 * over a connection of their own. A few call the underlying functions directly, for values that
 * JSON cannot carry. The last test runs no command: it looks at the query plans of the list
 * statements. State is shared only within a test, where ids and earlier orders carry over from one
 * step to the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <thread>

#include "db/connection.h"
#include "db/purchases.h"
#include "db/suppliers.h"
#include "support/catalog_fixture.h"
#include "support/purchase_fixture.h"
#include "support/sql.h"
#include "support/temp_app.h"

namespace kesto {

using testing::add_product;
using testing::MovementRow;
using testing::movements_of;
using testing::po_line;
using testing::purchase;
using testing::scalar_i64;
using testing::stock_of;
using testing::supplier_arg;
using testing::TempApp;

namespace {

// Far enough in the past that a timestamp written during the test cannot equal it, so a plain text
// comparison tells a touched row from an untouched one.
constexpr const char* kOldTime = "2000-01-01 00:00:00";

// A catalogue product with a cost, a stock row when `stock` is given, and an
// updated_at from long ago, so that a purchase's touch shows.
std::int64_t product(Db& db, const std::string& name, std::optional<double> stock,
                     std::optional<double> cost) {
  const auto id = add_product(db, name, 20, stock);
  // Runs after add_product, so the row exists and its cost and timestamp end up as given here.
  // With no cost the column is bound from an empty optional, the state of a product that has never
  // been bought.
  db.prepare("UPDATE product SET cost_price = ?1, updated_at = ?2 WHERE id = ?3")
      .bind_all(cost, kOldTime, id)
      .run();
  return id;
}

// A snapshot of what a purchase may change on a product. The defaulted comparison covers all three
// members, so one equality check before and after a refused order proves that stock, cost and
// timestamp are unchanged.
struct ProductState {
  // Empty is not the same as 0 when compared: a product without a stock figure and a product with
  // none left are two different states.
  std::optional<double> stock;
  std::optional<double> cost;
  std::string updated_at;
  bool operator==(const ProductState&) const = default;
};

// The stock comes from stock_of, the other two from this row. The getters go by column position, 0
// for the cost and 1 for the timestamp, so a change to the SELECT list must be carried over to
// them and to the order of the returned members.
ProductState state_of(Db& db, std::int64_t id) {
  Statement st = db.prepare("SELECT cost_price, updated_at FROM product WHERE id = ?1");
  st.bind(1, id);
  EXPECT_TRUE(st.step());
  return {stock_of(db, id), st.get_opt_f64(0), st.get_text(1)};
}

// The table name is joined into the text because SQL cannot bind an identifier as a parameter;
// callers here pass literals.
std::int64_t count(Db& db, const char* table) {
  return scalar_i64(db, std::string("SELECT COUNT(*) FROM ") + table);
}

// Goes through the command, so the supplier is stored as the application would store it. The null
// first argument stands where an update passes the existing id.
std::int64_t supplier(TempApp& t, const std::string& name) {
  return t.ok("create_supplier", supplier_arg(nullptr, name))["id"];
}

// An order of one line outside the catalogue costing `total`.
Json generic_order(TempApp& t, double total, double paid, Json extra = Json::object()) {
  // With quantity 1 the order's total is the line's cost, rounded to cents, and with a null
  // product id no stock or cost is involved. That leaves `paid` and `extra` as the things a test
  // varies. `paid` is the amount requested, which the payment rule may cap or round before it is
  // stored.
  return t.ok("create_purchase_order",
              purchase({po_line(nullptr, "Flete", 1, total)}, paid, std::move(extra)));
}

// Turns a refusal into text that can be compared, for tests that call the functions without the
// dispatcher. Only CommandError is caught; another exception type leaves this function and fails
// the test. When the body throws nothing, the fixed text at the end makes the failed comparison
// say so.
std::string error_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const CommandError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

// The rule on its own, and as the two commands that apply it store it.
TEST(PaymentStatus, RuleTable) {
  // `total` and `requested` go in; `paid` and `status` are what must come out, both from the rule
  // and from the stored orders.
  struct Case {
    double total, requested;
    double paid;
    const char* status;
  };
  // The close pairs sit on either side of half a cent, near the total and near zero. The status
  // follows the rounded amount, not the one asked for: 9.996 becomes 10.00 and counts as paid,
  // while 0.004 becomes 0 and leaves the order pending.
  const Case cases[] = {
      {100, 40, 40, "partial"},
      {100, 100, 100, "paid"},
      {100, 150, 100, "paid"},  // above the total: the total
      {100, -5, 0, "pending"},  // negative: nothing
      {100, 0, 0, "pending"},
      {10, 9.996, 10, "paid"},       // rounds to the total
      {10, 9.994, 9.99, "partial"},  // a cent short is still short
      {10, 0.004, 0, "pending"},     // rounds to nothing
      {10, 0.005, 0.01, "partial"},
      {10, 10.004, 10, "paid"},
      {0, 0, 0, "pending"},  // nothing to pay stays pending
      {0, 25, 0, "pending"},
      {0.25, 0.245, 0.25, "paid"},  // 24.5 cents rounds up to the total
      {0.25, 0.244, 0.24, "partial"},
  };
  // One application serves all rows of the table. Orders pile up in it, two for each row, so each
  // is looked up by the id it was given, never by position.
  TempApp t;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.total << " / " << c.requested);
    // The same figures go through the rule directly, through a new order and through a later
    // payment, so the three cannot drift apart unnoticed.
    const PaymentOutcome rule = apply_payment_rule(c.total, c.requested);
    EXPECT_EQ(rule.amount_paid, c.paid);
    EXPECT_EQ(rule.status, c.status);

    const Json made = generic_order(t, c.total, c.requested);
    EXPECT_EQ(made["total_amount"], c.total);
    EXPECT_EQ(made["amount_paid"], c.paid);
    EXPECT_EQ(made["payment_status"], c.status);

    // Later payments start from any state; the amount given is the new
    // total paid, so an order can go back from paid to pending.
    const Json other = generic_order(t, c.total, 1e6);
    // The order above asked for 1e6, which is cut to the total, so it starts out paid unless the
    // total is 0. The command answers null, and the new state therefore has to be read back with a
    // second command.
    EXPECT_TRUE(t.ok("update_payment_status", {{"id", other["id"]}, {"amountPaid", c.requested}})
                    .is_null());
    const Json stored = t.ok("get_purchase_order", {{"id", other["id"]}});
    EXPECT_EQ(stored["amount_paid"], c.paid);
    EXPECT_EQ(stored["payment_status"], c.status);
  }
}

// One purchase worked out by hand: two catalogue products (one twice, one
// without a stock row) and a line outside the catalogue.
TEST(PurchaseOrders, CreateRestocksAndSetsCosts) {
  TempApp t;
  const auto coca = supplier(t, "Coca");
  // Declared outside the block because the ids are needed after the seeding connection has gone
  // out of scope.
  std::int64_t refresco = 0, hielo = 0, untouched = 0;
  {
    Db db = open_db(t.app());
    refresco = product(db, "Refresco 600 ml", 10, 5.0);
    hielo = product(db, "Hielo 5 kg", std::nullopt, std::nullopt);
    untouched = product(db, "Agua", 7, 3.0);
  }
  const Json made =
      t.ok("create_purchase_order",
           purchase({po_line(refresco, "Refresco 600 ml", 3, 4.125),  // 12.375 -> 12.38
                     po_line(hielo, "Hielo 5 kg", 2.5, 0.125),        // 0.3125 -> 0.31
                     po_line(refresco, "Refresco 600 ml", 1.5, 4.2),  // 6.3
                     po_line(nullptr, "Flete", 1, 0.125)},            // 0.125 -> 0.13
                    10, {{"supplier_id", coca}, {"notes", "  factura 88 "}}));
  // The total rounds the sum of the unrounded products (19.1125), so it is a
  // cent below the sum of the rounded line totals (19.12).
  const std::int64_t id = made["id"];
  const auto& items = made["items"];
  // An assertion that ends the test, since the four elements are indexed below and a shorter array
  // would be read past its end.
  ASSERT_EQ(items.size(), 4u);
  // The ids and the date are not known beforehand, so they are copied from the answer and prove
  // nothing by themselves here. The rest is fixed by hand, and because whole objects are compared,
  // an extra or missing field fails too.
  const Json expected{{"id", id},
                      {"supplier_id", coca},
                      {"supplier_name", "Coca"},
                      {"order_date", made["order_date"]},
                      {"total_amount", 19.11},
                      {"payment_method", "cash"},
                      {"payment_status", "partial"},
                      {"amount_paid", 10.0},
                      {"notes", "  factura 88 "},
                      {"items",
                       {{{"id", items[0]["id"]},
                         {"product_id", refresco},
                         {"product_name", "Refresco 600 ml"},
                         {"quantity", 3.0},
                         {"cost_price", 4.125},
                         {"line_total", 12.38}},
                        {{"id", items[1]["id"]},
                         {"product_id", hielo},
                         {"product_name", "Hielo 5 kg"},
                         {"quantity", 2.5},
                         {"cost_price", 0.125},
                         {"line_total", 0.31}},
                        {{"id", items[2]["id"]},
                         {"product_id", refresco},
                         {"product_name", "Refresco 600 ml"},
                         {"quantity", 1.5},
                         {"cost_price", 4.2},
                         {"line_total", 6.3}},
                        {{"id", items[3]["id"]},
                         {"product_id", nullptr},
                         {"product_name", "Flete"},
                         {"quantity", 1.0},
                         {"cost_price", 0.125},
                         {"line_total", 0.13}}}}};
  EXPECT_EQ(made, expected);
  // Rising ids show that the lines were inserted in the order given, which the comparison above
  // cannot show as it borrows the ids from the answer.
  EXPECT_LT(items[0]["id"], items[1]["id"]);
  EXPECT_LT(items[2]["id"], items[3]["id"]);
  // The create command's answer and a later read must agree in full, including the rounded line
  // totals and the notes with their outer spaces kept.
  EXPECT_EQ(t.ok("get_purchase_order", {{"id", id}}), expected);

  Db db = open_db(t.app());
  // The movement's reason carries the order's number, so it can only be put together once the id
  // is known.
  const std::string reason = "Compra #" + std::to_string(id);
  // The same product twice: both quantities, two movements, the later cost.
  EXPECT_EQ(movements_of(db, refresco),
            (std::vector<MovementRow>{{"restock", 3, id, reason, 10, 13},
                                      {"restock", 1.5, id, reason, 13, 14.5}}));
  // This product had no stock row, so its movement starts from 0: 0 + 2.5 = 2.5.
  EXPECT_EQ(movements_of(db, hielo),
            (std::vector<MovementRow>{{"restock", 2.5, id, reason, 0, 2.5}}));
  // Stock adds up over both lines, 10 + 3 + 1.5 = 14.5, while the cost is replaced and not
  // averaged: the last line's 4.2 stays, not a mean with 4.125.
  const ProductState r = state_of(db, refresco), h = state_of(db, hielo);
  EXPECT_EQ(r.stock, 14.5);
  EXPECT_EQ(r.cost, 4.2);
  EXPECT_NE(r.updated_at, kOldTime);  // due for the next upload
  EXPECT_EQ(h.stock, 2.5);            // a stock row made by the purchase
  EXPECT_EQ(h.cost, 0.125);
  EXPECT_NE(h.updated_at, kOldTime);
  // A product that is not in the order keeps its old timestamp as well as its figures.
  EXPECT_EQ(state_of(db, untouched), (ProductState{7, 3.0, kOldTime}));
  EXPECT_EQ(count(db, "inventory_movement"), 3);  // none for the generic line
  EXPECT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM stock WHERE product_id NOT IN (" +
                               std::to_string(refresco) + "," + std::to_string(hielo) + "," +
                               std::to_string(untouched) + ")"),
            0);

  // Without arguments the list answers page 1 with 20 per page. Its rows carry a count in place of
  // the lines, and that count is of lines, not products: refresco appears twice and counts twice,
  // giving 4.
  const Json page = t.ok("list_purchase_orders");
  EXPECT_EQ(page, (Json{{"items",
                         {{{"id", id},
                           {"supplier_name", "Coca"},
                           {"order_date", made["order_date"]},
                           {"total_amount", 19.11},
                           {"payment_status", "partial"},
                           {"amount_paid", 10.0},
                           {"item_count", 4}}}},
                        {"total", 1},
                        {"page", 1},
                        {"per_page", 20}}));
}

// Checks that an order is stored whole or not at all, with one failure from a line and one from
// the supplier on the order itself.
TEST(PurchaseOrders, ForeignKeyFailureRollsEverythingBack) {
  TempApp t;
  std::int64_t refresco = 0;
  ProductState before;
  {
    Db db = open_db(t.app());
    refresco = product(db, "Refresco", 10, 5.0);
    // Taken before the failing calls and compared after them, timestamp included, so even a
    // leftover touch of the product would show.
    before = state_of(db, refresco);
  }
  // The good line comes first, so its stock, movement and cost are written
  // before the unknown product fails the order.
  EXPECT_EQ(
      t.err("create_purchase_order",
            purchase({po_line(refresco, "Refresco", 6, 4), po_line(404, "Fantasma", 1, 1)}, 0)),
      "FOREIGN KEY constraint failed");
  // The line is valid this time; the unknown supplier is what breaks the order.
  EXPECT_EQ(t.err("create_purchase_order",
                  purchase({po_line(refresco, "Refresco", 6, 4)}, 0, {{"supplier_id", 404}})),
            "FOREIGN KEY constraint failed");
  Db db = open_db(t.app());
  EXPECT_EQ(state_of(db, refresco), before);
  for (const char* table : {"purchase_order", "purchase_order_item", "inventory_movement"})
    EXPECT_EQ(count(db, table), 0) << table;
  // The next order still takes the first id.
  EXPECT_EQ(generic_order(t, 5, 5)["id"], 1);
}

TEST(PurchaseOrders, WaitForAnotherWriterAndReadTheStockItLeft) {
  TempApp t;
  const auto lala = supplier(t, "Lala");
  std::int64_t leche = 0;
  {
    Db db = open_db(t.app());
    leche = product(db, "Leche", 4, 20.0);
  }
  // Another connection holds the write lock when the purchase starts: the
  // purchase waits behind it and then restocks from the stock it left. (A
  // purchase that read the supplier's name before asking for the lock would
  // fail at once when the other commits, its snapshot then being stale.)
  Db other = open_db(t.app());
  // SQLite takes the write lock at this statement and not at the first write, so the lock is held
  // before the purchase thread exists.
  other.exec("BEGIN IMMEDIATE");
  // Not committed yet, so until the COMMIT other connections still see 4. The purchase must end up
  // with 1 + 6 = 7; had it worked from the earlier figure, it would record 4 to 10.
  other.prepare("UPDATE stock SET quantity = 1 WHERE product_id = ?1").bind_all(leche).run();
  // Written by the thread and read here only after join(), which is what makes sharing it without
  // a lock correct.
  Answer answer;
  // The call blocks until the lock is free, and the lock is freed by this thread, so the two
  // cannot run on the same one.
  std::thread call([&] {
    answer = t.dispatcher().call(
        "create_purchase_order",
        purchase({po_line(leche, "Leche", 6, 18)}, 0, {{"supplier_id", lala}}).dump());
  });
  // Gives the purchase time to reach the lock. Should the thread start later than this, the checks
  // below still hold, as it then finds the quantity 1 already committed.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  other.exec("COMMIT");
  // Joined before the first ASSERT: leaving the test with a thread still joinable would end the
  // whole process.
  call.join();
  ASSERT_TRUE(answer.ok) << answer.payload;
  const std::int64_t id = Json::parse(answer.payload)["id"];
  EXPECT_EQ(movements_of(other, leche),
            (std::vector<MovementRow>{{"restock", 6, id, "Compra #" + std::to_string(id), 1, 7}}));
  EXPECT_EQ(stock_of(other, leche), 7.0);
}

// Pins down that odd input is accepted: no lines, zero and negative quantities, a negative cost,
// an unfamiliar payment method. Adding a check on these would change behaviour that this test
// holds in place.
TEST(PurchaseOrders, NothingBeyondOverflowIsChecked) {
  TempApp t;
  const auto s = supplier(t, "Lala");
  std::int64_t leche = 0;
  {
    Db db = open_db(t.app());
    leche = product(db, "Leche", 4, 20.0);
  }
  // No lines: total 0, pending, no stock moved.
  const Json empty = t.ok("create_purchase_order", purchase(Json::array(), 50));
  // The 50 offered is cut to the total of 0, and an order with nothing to pay stays pending.
  EXPECT_EQ(empty["total_amount"], 0.0);
  EXPECT_EQ(empty["payment_status"], "pending");
  EXPECT_EQ(empty["supplier_name"], nullptr);
  EXPECT_EQ(empty["items"], Json::array());

  // A zero quantity still moves (by 0) and sets the cost, a negative one
  // lowers the stock; the method and names go in as they come.
  const Json odd =
      t.ok("create_purchase_order",
           purchase({po_line(leche, "", 0, 18.5), po_line(leche, "Leche", -1, -2)}, 0,
                    {{"supplier_id", s}, {"supplier_name", ""}, {"payment_method", "trueque"}}));
  EXPECT_EQ(odd["supplier_name"], "");  // given, even empty: not replaced
  EXPECT_EQ(odd["payment_method"], "trueque");
  // 0 × 18.5 + (-1) × (-2) = 2: two negative factors make a positive amount, and it is stored like
  // any other.
  EXPECT_EQ(odd["total_amount"], 2.0);
  Db db = open_db(t.app());
  const std::int64_t oid = odd["id"];
  const std::string reason = "Compra #" + std::to_string(oid);
  EXPECT_EQ(movements_of(db, leche),
            (std::vector<MovementRow>{{"restock", 0, oid, reason, 4, 4},
                                      {"restock", -1, oid, reason, 4, 3}}));
  // The last line sets the cost here too, even when it is below zero.
  EXPECT_EQ(state_of(db, leche).cost, -2.0);

  // No name given: the supplier's current one, inactive or not.
  t.ok("delete_supplier", {{"id", s}});
  // The rename comes after the deletion and the order below still finds the new name, so a deleted
  // supplier's row stays in place and can be edited.
  t.ok("update_supplier", supplier_arg(s, "Lala Norte"));
  EXPECT_EQ(generic_order(t, 1, 0, {{"supplier_id", s}})["supplier_name"], "Lala Norte");
}

TEST(PurchaseOrders, OverflowingAmountsAreRefusedAndNothingIsStored) {
  TempApp t;
  std::int64_t leche = 0;
  ProductState before;
  {
    Db db = open_db(t.app());
    // The stock is set high on purpose for the last case in the table: 1e9 passes as a quantity,
    // but 8.5e9 + 1e9 = 9.5e9 is refused as a stock level.
    leche = product(db, "Leche", 8.5e9, 20.0);
    before = state_of(db, leche);
  }
  struct Case {
    Json items;
    const char* error;
  };
  // 1e308 × 10 is beyond the largest double, about 1.8e308. The sum 2e306 would itself fit, but a
  // hundred times that would not, whereas a hundred times 1e306 does. The two lines with cost 0
  // have an amount of 0, so only the checks on quantity and stock can refuse them.
  const Case cases[] = {
      {{po_line(nullptr, "Caja", 1e308, 10)}, "El importe de \"Caja\" está fuera de rango"},
      {{po_line(nullptr, "Gigante", 1e200, 1e200)},
       "El importe de \"Gigante\" está fuera de rango"},
      // Each line fits, their sum does not.
      {{po_line(nullptr, "A", 1e306, 1), po_line(nullptr, "B", 1e306, 1)},
       "El importe de la compra está fuera de rango"},
      {{po_line(leche, "Leche", 1e303, 0)}, "La cantidad de \"Leche\" está fuera de rango"},
      // Each figure fits, but the stock they make would not.
      {{po_line(leche, "Leche", 1e9, 0)}, "Cantidad de stock fuera de rango"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.err("create_purchase_order", purchase(c.items, 0)), c.error);
  // The bridge's reader refuses what does not fit a double at all.
  EXPECT_EQ(t.err_raw("create_purchase_order", R"({"input": {"amount_paid": 1e400, "items": []}})"),
            "invalid args `input` for command `create_purchase_order`: number out of range");
  // The bodies refuse infinities from any caller.
  const double inf = std::numeric_limits<double>::infinity();
  // Built as a struct and passed straight to the function, because JSON has no way to write
  // infinity.
  CreatePurchaseOrderInput in;
  in.amount_paid = inf;
  EXPECT_EQ(error_of([&] { create_purchase_order(t.app(), in); }),
            "El monto pagado está fuera de rango");
  // Put back to 0 so that the amount paid cannot be the reason for the refusals that follow.
  in.amount_paid = 0;
  in.items = {{std::nullopt, "Caja", 1, -inf}};
  EXPECT_EQ(error_of([&] { create_purchase_order(t.app(), in); }),
            "El costo de \"Caja\" está fuera de rango");
  in.items = {{std::nullopt, "Caja", inf, 1}};
  EXPECT_EQ(error_of([&] { create_purchase_order(t.app(), in); }),
            "La cantidad de \"Caja\" está fuera de rango");

  Db db = open_db(t.app());
  // Two of the refused orders named this product, so its stock, cost and timestamp must all be as
  // they were before the loop.
  EXPECT_EQ(state_of(db, leche), before);
  for (const char* table : {"purchase_order", "purchase_order_item", "inventory_movement"})
    EXPECT_EQ(count(db, table), 0) << table;

  const auto id = generic_order(t, 100, 40)["id"];
  EXPECT_EQ(error_of([&] { update_payment_status(t.app(), id, inf); }),
            "El monto pagado está fuera de rango");
  // A finite negative amount counts as 0, as -5 does in the rule table, but minus infinity is
  // refused like plus infinity.
  EXPECT_EQ(error_of([&] { update_payment_status(t.app(), id, -inf); }),
            "El monto pagado está fuera de rango");
  // Both refusals left the 40 paid at creation in place.
  EXPECT_EQ(t.ok("get_purchase_order", {{"id", id}})["amount_paid"], 40.0);
}

// Covers how the JSON arguments are turned into records, and the exact wording when that fails.
TEST(PurchaseOrders, RecordReading) {
  TempApp t;
  // A record may also come as an array, its values taken by position: supplier id, supplier name,
  // payment method, amount paid, notes, lines. Each line is product id, name, quantity, cost. Here
  // 2 × 1.5 = 3 and 3 is paid, so the order is paid.
  const Json as_arrays =
      t.ok("create_purchase_order",
           {{"input", Json::array({nullptr, "Don Pepe", "card", 3, nullptr,
                                   Json::array({Json::array({nullptr, "Bolsas", 2, 1.5})})})}});
  EXPECT_EQ(as_arrays["supplier_name"], "Don Pepe");
  EXPECT_EQ(as_arrays["payment_status"], "paid");
  EXPECT_EQ(as_arrays["items"][0]["line_total"], 3.0);
  const std::string prefix = "invalid args `input` for command `create_purchase_order`: ";
  // In array form nothing may be left off the end; an unused value has to be given as null.
  EXPECT_EQ(t.err("create_purchase_order", {{"input", Json::array({nullptr, "X", "card", 3})}}),
            prefix + "invalid length 4, expected struct CreatePurchaseOrderInput with 6 elements");
  EXPECT_EQ(t.err("create_purchase_order", {{"input", {{"amount_paid", 1}}}}),
            prefix + "missing field `items`");
  EXPECT_EQ(t.err("create_purchase_order", {{"input", {{"items", Json::array()}}}}),
            prefix + "missing field `amount_paid`");
  // Text that looks like a number is refused, not converted.
  EXPECT_EQ(t.err("create_purchase_order",
                  purchase({{{"product_name", "X"}, {"quantity", "2"}, {"cost_price", 1}}}, 0)),
            prefix + "invalid type: string \"2\", expected f64");
  EXPECT_EQ(t.err("create_purchase_order", purchase({Json::array({nullptr, "X", 1})}, 0)),
            prefix + "invalid length 3, expected struct PurchaseOrderItemInput with 4 elements");
  // A command's own arguments are in camel case, amountPaid, while the fields inside a record use
  // underscores, amount_paid.
  EXPECT_EQ(t.err("update_payment_status", {{"id", 1}}),
            "invalid args `amountPaid` for command `update_payment_status`: command "
            "update_payment_status missing required key amountPaid");
  EXPECT_EQ(
      t.err("get_purchase_order", Json::object()),
      "invalid args `id` for command `get_purchase_order`: command get_purchase_order missing "
      "required key id");
  Db db = open_db(t.app());
  // The one order is the array-form one from the start; none of the refused calls stored anything.
  EXPECT_EQ(count(db, "purchase_order"), 1);
}

TEST(PurchaseOrders, MissingAndUnreadableOrders) {
  TempApp t;
  // Reading an order that does not exist answers null, but paying one is an error, as the next
  // check shows.
  EXPECT_EQ(t.ok("get_purchase_order", {{"id", 404}}), nullptr);
  EXPECT_EQ(t.err("update_payment_status", {{"id", 404}, {"amountPaid", 5}}),
            "La orden de compra no existe");
  const auto id = generic_order(t, 100, 0)["id"];
  Db db = open_db(t.app());
  // A total that cannot be read is not a missing order: the engine's text.
  db.exec("UPDATE purchase_order SET total_amount = x'41'");
  // SQLite keeps the blob written above as a blob whatever the column's declared type, so reading
  // it as a number fails. The message must be this one and not the one for a missing order.
  EXPECT_EQ(t.err("update_payment_status", {{"id", id}, {"amountPaid", 5}}),
            "Invalid column type Blob at index: 0, name: total_amount");
  EXPECT_EQ(t.ok("get_purchase_order", {{"id", id}}), nullptr);  // an unreadable header
  // Makes the header readable again, so that the next failure can come only from the lines.
  db.exec("UPDATE purchase_order SET total_amount = 100, amount_paid = 0");
  // Unreadable lines answer the engine's text, never a partial order.
  db.exec("UPDATE purchase_order_item SET product_name = x'41'");
  EXPECT_EQ(t.err("get_purchase_order", {{"id", id}}),
            "Invalid column type Blob at index: 2, name: product_name");
  EXPECT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM purchase_order WHERE amount_paid = 0"), 1);
}

TEST(PurchaseOrders, PaymentUpdateTouchesOnlyThePaymentFields) {
  TempApp t;
  const Json made = generic_order(t, 80, 80, {{"notes", "n"}});
  Db db = open_db(t.app());
  // Dated back so that a renewed timestamp can be told from the one set at creation moments
  // earlier.
  db.exec("UPDATE purchase_order SET updated_at = '2000-01-01 00:00:00'");
  t.ok("update_payment_status", {{"id", made["id"]}, {"amountPaid", 30}});
  Json after = t.ok("get_purchase_order", {{"id", made["id"]}});
  EXPECT_EQ(after["payment_status"], "partial");
  EXPECT_EQ(after["amount_paid"], 30.0);
  // The two payment fields are set back to their first values; equality with the original answer
  // then shows that nothing else in it changed, lines and notes included.
  after["payment_status"] = made["payment_status"];
  after["amount_paid"] = made["amount_paid"];
  EXPECT_EQ(after, made);
  // The order's JSON has no updated_at, so the table is asked directly: no row may still hold the
  // old date.
  EXPECT_EQ(scalar_i64(db,
                       "SELECT COUNT(*) FROM purchase_order WHERE updated_at = '2000-01-01 "
                       "00:00:00'"),
            0);
}

TEST(PurchaseOrders, ListIsNewestFirstAndPagesAtTheExtremes) {
  TempApp t;
  const auto s = supplier(t, "Bimbo");
  // Even rounds get the supplier, so of the five orders the first, third and fifth are the
  // supplier's and the other two have none.
  for (int i = 0; i < 5; ++i)
    generic_order(t, 10 + i, 0, {{"supplier_id", i % 2 == 0 ? Json(s) : Json(nullptr)}});
  {
    Db db = open_db(t.app());
    // Orders 2 and 3 in the same second; 5 the oldest.
    db.exec(
        "UPDATE purchase_order SET order_date = CASE id WHEN 1 THEN '2026-03-01 10:00:00' "
        "WHEN 2 THEN '2026-03-02 10:00:00' WHEN 3 THEN '2026-03-02 10:00:00' "
        "WHEN 4 THEN '2026-03-03 10:00:00' ELSE '2026-02-01 10:00:00' END");
  }
  // Returns the ids in the order they were listed, so a comparison checks sorting as well as
  // content.
  auto ids = [&](const Json& args) {
    std::vector<std::int64_t> out;
    const Json page = t.ok("list_purchase_orders", args);
    for (const Json& o : page["items"]) out.push_back(o["id"]);
    return out;
  };
  // Orders 2 and 3 share a date and the higher id comes first, which keeps the order fixed from
  // one page to the next.
  EXPECT_EQ(ids(Json::object()), (std::vector<std::int64_t>{4, 3, 2, 1, 5}));
  EXPECT_EQ(ids({{"page", 2}, {"perPage", 2}}), (std::vector<std::int64_t>{2, 1}));
  EXPECT_EQ(ids({{"page", nullptr}, {"perPage", nullptr}, {"supplierId", s}}),
            (std::vector<std::int64_t>{3, 1, 5}));
  // The total counts what passes the supplier filter, not all orders.
  EXPECT_EQ(t.ok("list_purchase_orders", {{"supplierId", s}})["total"], 3);
  // 0 is a filter value like any other and matches no order; it does not mean "all suppliers".
  EXPECT_EQ(t.ok("list_purchase_orders", {{"supplierId", 0}})["total"], 0);

  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  struct Case {
    Json page, per_page;
    std::vector<std::int64_t> ids;
  };
  // The offset is (page - 1) × per_page. Page 3 of 2 skips 4 rows and leaves order 5. With max and
  // min the product saturates far below zero, so it counts as 0, and the negative limit lets all
  // rows through. With min twice the product is positive, saturates at the top and skips
  // everything.
  const Case cases[] = {
      {3, 2, {5}},
      {4, 2, {}},      // past the end: no rows, the full total
      {0, 2, {4, 3}},  // a negative offset counts as 0
      {-5, 2, {4, 3}},
      {1, 0, {}},
      {1, -1, {4, 3, 2, 1, 5}},  // a negative limit is no limit
      {2, -1, {4, 3, 2, 1, 5}},
      {max, max, {}},  // offsets that overflow saturate
      {min, max, {4, 3, 2, 1, 5}},
      {max, min, {4, 3, 2, 1, 5}},
      {min, min, {}},
      {2, max, {}},
  };
  for (const Case& c : cases) {
    const Json args{{"page", c.page}, {"perPage", c.per_page}};
    SCOPED_TRACE(args.dump());
    const Json page = t.ok("list_purchase_orders", args);
    EXPECT_EQ(ids(args), c.ids);
    EXPECT_EQ(page["total"], 5);
    // Page and size come back as they were asked for, even when they are negative or extreme, not
    // as the values the query worked with.
    EXPECT_EQ(page["page"], c.page);
    EXPECT_EQ(page["per_page"], c.per_page);
  }
  EXPECT_EQ(t.err("list_purchase_orders", {{"page", 1.5}}),
            "invalid args `page` for command `list_purchase_orders`: invalid type: floating point "
            "`1.5`, expected i64");
}

TEST(PendingPayments, GroupsBySupplierAndName) {
  TempApp t;
  const auto coca = supplier(t, "Coca");
  const auto lala = supplier(t, "Lala");
  // Creates an order and then moves its date by SQL, since the tests need fixed dates for
  // oldest_date. A null name with a supplier id lets the command fill in the supplier's own name.
  auto order = [&](Json supplier_id, Json name, double total, double paid, const char* date) {
    const Json made =
        generic_order(t, total, paid, {{"supplier_id", supplier_id}, {"supplier_name", name}});
    Db db = open_db(t.app());
    db.prepare("UPDATE purchase_order SET order_date = ?1 WHERE id = ?2")
        .bind_all(date, made["id"].get<std::int64_t>())
        .run();
    return made["id"].get<std::int64_t>();
  };
  order(coca, nullptr, 100, 40, "2026-03-05 09:00:00");          // partial: 60
  order(coca, nullptr, 50, 0, "2026-03-01 09:00:00");            // pending: 50
  order(coca, nullptr, 70, 70, "2026-01-01 09:00:00");           // paid: not counted
  order(coca, "Coca-Cola FEMSA", 20, 0, "2026-03-02 09:00:00");  // another name, another row
  order(lala, nullptr, 0.1, 0, "2026-03-04 09:00:00");
  order(lala, nullptr, 0.2, 0, "2026-03-06 09:00:00");
  order(lala, nullptr, 0, 0, "2026-02-01 09:00:00");  // balance 0: counted, and the oldest
  order(nullptr, "Don Pepe", 15, 5, "2026-03-03 09:00:00");
  order(nullptr, nullptr, 12, 0, "2026-03-07 09:00:00");
  order(nullptr, nullptr, 3, 0, "2026-03-08 09:00:00");
  order(nullptr, "Solo flete", 0, 0, "2026-03-08 09:00:00");  // nothing owed: no row
  // Rows are grouped by supplier and stored name together and sorted by the amount owed, largest
  // first: 110, 20, 15, 10, 0.3. Orders without a supplier get id 0, and those with no name either
  // share "Compra directa": 12 + 3 = 15. Coca's oldest date is from March because the paid January
  // order is left out entirely.
  const Json expected = Json::array({
      {{"supplier_id", coca},
       {"supplier_name", "Coca"},
       {"total_pending", 110.0},
       {"oldest_date", "2026-03-01 09:00:00"},
       {"order_count", 2}},
      {{"supplier_id", coca},
       {"supplier_name", "Coca-Cola FEMSA"},
       {"total_pending", 20.0},
       {"oldest_date", "2026-03-02 09:00:00"},
       {"order_count", 1}},
      {{"supplier_id", 0},
       {"supplier_name", "Compra directa"},
       {"total_pending", 15.0},
       {"oldest_date", "2026-03-07 09:00:00"},
       {"order_count", 2}},
      {{"supplier_id", 0},
       {"supplier_name", "Don Pepe"},
       {"total_pending", 10.0},
       {"oldest_date", "2026-03-03 09:00:00"},
       {"order_count", 1}},
      {{"supplier_id", lala},
       {"supplier_name", "Lala"},
       {"total_pending", 0.1 + 0.2},  // unrounded: 0.30000000000000004
       {"oldest_date", "2026-02-01 09:00:00"},
       {"order_count", 3}},
  });
  EXPECT_EQ(t.ok("get_pending_payments"), expected);

  // A paid order paid less again comes back into the list.
  const auto paid = order(lala, nullptr, 40, 40, "2026-03-09 09:00:00");
  t.ok("update_payment_status", {{"id", paid}, {"amountPaid", 0}});
  const Json again = t.ok("get_pending_payments");
  // Still five rows: the reopened order joins Lala's existing group and does not start one of its
  // own.
  ASSERT_EQ(again.size(), 5u);
  EXPECT_EQ(again[1]["supplier_name"], "Lala");  // 40.3, now above Coca-Cola FEMSA's 20
  EXPECT_EQ(again[1]["order_count"], 4);

  // Everything paid: an empty list.
  Db db = open_db(t.app());
  db.exec("UPDATE purchase_order SET payment_status = 'paid', amount_paid = total_amount");
  EXPECT_EQ(t.ok("get_pending_payments"), Json::array());
}

// Guards speed, not results: if an index or a statement changes so that SQLite must scan or sort
// whole tables, the answers stay right but these checks fail. They match the plan's wording, in
// which a covering index means the table itself is not read.
TEST(PurchaseQueries, ListsReadTheirIndexes) {
  TempApp t;
  Db db = open_db(t.app());
  auto plan = [&](const std::string& sql) { return testing::query_plan(db, sql); };
  for (bool inactive : {false, true}) {
    const std::string suppliers = plan(list_suppliers_sql(inactive));
    EXPECT_NE(suppliers.find("COVERING INDEX idx_po_unpaid (supplier_id=?)"), std::string::npos)
        << suppliers;
  }
  // Only grouping is checked for a temporary tree. The list is sorted by a computed sum, which no
  // index can supply in order.
  const std::string pending = plan(kPendingPaymentsSql);
  EXPECT_NE(pending.find("COVERING INDEX idx_po_unpaid"), std::string::npos) << pending;
  EXPECT_EQ(pending.find("GROUP BY"), std::string::npos) << pending;  // grouped in index order
  const std::string page = plan(purchase_order_page_sql(false));
  EXPECT_NE(page.find("idx_po_date"), std::string::npos) << page;
  EXPECT_EQ(page.find("TEMP B-TREE"), std::string::npos) << page;  // no sorting of all orders
  EXPECT_NE(page.find("COVERING INDEX idx_poi_order (purchase_order_id=?)"), std::string::npos)
      << page;
  // The filtered page has its own index, beginning with the supplier, so its rows too come out in
  // date order without a sort.
  const std::string by_supplier = plan(purchase_order_page_sql(true));
  EXPECT_NE(by_supplier.find("idx_po_supplier_date (supplier_id=?)"), std::string::npos)
      << by_supplier;
  EXPECT_EQ(by_supplier.find("TEMP B-TREE"), std::string::npos) << by_supplier;
}

}  // namespace kesto
