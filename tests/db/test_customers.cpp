/*
 * Drives the customer commands (create, update, activate, list, account, payments, receivables)
 * through a fresh TempApp per test, taking answers from ok and error texts from err. The rule
 * behind the figures is one balance: completed credit sales less their down payments, less the
 * customer's payments; below zero it is in the customer's favour. The helpers build command
 * arguments and create customers or credit sales, and tests that sell open a cash session first.
 * Where a command cannot show or arrange something, a test opens the same database directly to
 * read rows, set dates or damage a row.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "common/money.h"
#include "db/connection.h"
#include "db/customers.h"
#include "support/sales_fixture.h"
#include "support/sql.h"
#include "support/temp_app.h"

namespace kesto {

using testing::line;
using testing::sale;
using testing::scalar_i64;
using testing::TempApp;

namespace {

// Arguments shared by create_customer and update_customer. A null limit differs from a limit of
// 0.0, and since every field is sent, an update made with the defaults clears the phone and the
// limit.
Json customer(Json id, Json name, Json limit = nullptr, bool active = true, Json phone = nullptr) {
  return Json{{"customer",
               {{"id", id},
                {"name", name},
                {"phone", phone},
                {"notes", nullptr},
                {"credit_limit", limit},
                {"is_active", active}}}};
}

// The amount goes in as given, with no rounding or check here, so tests can send zero, negative,
// sub-cent and huge amounts.
Json payment(std::int64_t customer_id, double amount, const char* method, Json notes = nullptr) {
  return Json{{"input",
               {{"customer_id", customer_id},
                {"amount", amount},
                {"payment_method", method},
                {"reference", nullptr},
                {"notes", notes}}}};
}

// Returns the new row's id, which the tests use for later sales and payments instead of assuming a
// number.
std::int64_t create(TempApp& t, const char* name, Json limit = nullptr, bool active = true,
                    Json phone = nullptr) {
  return t.ok("create_customer", customer(nullptr, name, limit, active, phone))["id"];
}

// A credit sale of `total` with an optional down payment.
Json credit(TempApp& t, std::int64_t id, double total, Json down = nullptr) {
  // What ends up owed is total minus down: credit(t, id, 120, 20) leaves 100. With down left null
  // the whole total is owed.
  return t.ok("create_sale", sale("credit", {line(nullptr, "Fiado", 1, total)},
                                  {{"customer_id", id}, {"amount_received", down}}));
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the members.
std::vector<std::string> names(const Json& list) {
  std::vector<std::string> out;
  for (const Json& c : list) out.push_back(c["name"]);
  return out;
}

}  // namespace

// Names are trimmed of Unicode spaces too: one made only of tab, no-break space and ideographic
// space counts as empty.
TEST(Customers, CreateValidatesAndTrims) {
  TempApp t;
  struct Case {
    Json name;
    Json limit;
    const char* error;
  };
  const Case cases[] = {
      {"", nullptr, "El cliente necesita un nombre"},
      {" \t\u00a0\u3000", nullptr, "El cliente necesita un nombre"},
      {"", -1.0, "El cliente necesita un nombre"},  // the name is checked first
      {"Ana", -0.01, "El límite de crédito no puede ser negativo"},
  };
  // The update calls here carry a null id and still answer the name or limit error, so those
  // checks must come before the one for a missing id.
  for (const Case& c : cases) {
    EXPECT_EQ(t.err("create_customer", customer(nullptr, c.name, c.limit)), c.error);
    EXPECT_EQ(t.err("update_customer", customer(nullptr, c.name, c.limit)), c.error);
  }
  EXPECT_EQ(t.err("update_customer", customer(nullptr, "Ana")), "Falta el id del cliente");

  // The id 99 that was sent is ignored and the first row gets 1. Only the name is trimmed: the
  // phone keeps its spaces, and a limit of 0.0 is valid and must not turn into null.
  const Json made = t.ok("create_customer", customer(99, "  Ana López\u00a0", 0.0, true, " 555 "));
  EXPECT_EQ(made, (Json{{"id", 1},
                        {"name", "Ana López"},
                        {"phone", " 555 "},
                        {"notes", nullptr},
                        {"credit_limit", 0.0},
                        {"is_active", true},
                        {"balance", 0.0}}));
  // The same customer as above but without a balance: get_customer does not report one, while
  // create_customer answers 0.0.
  EXPECT_EQ(t.ok("get_customer", {{"id", 1}}), (Json{{"id", 1},
                                                     {"name", "Ana López"},
                                                     {"phone", " 555 "},
                                                     {"notes", nullptr},
                                                     {"credit_limit", 0.0},
                                                     {"is_active", true}}));
  // An unknown id is answered with null here, unlike the update and activation commands, which
  // answer an error.
  EXPECT_TRUE(t.ok("get_customer", {{"id", 2}}).is_null());
  Db db = open_db(t.app());
  // One row in all: none of the refused creations or updates above left anything behind.
  EXPECT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM customer"), 1);
}

TEST(Customers, UpdateOverwritesEveryFieldAndActivation) {
  TempApp t;
  // Starts with a phone and a limit so that the update, which sends null for both, proves that
  // null overwrites and does not mean "leave as it is".
  const auto id = create(t, "Ana", 100.0, true, "555");
  EXPECT_TRUE(t.ok("update_customer", customer(id, " Ana María ", nullptr, false)).is_null());
  EXPECT_EQ(t.ok("get_customer", {{"id", id}}), (Json{{"id", id},
                                                      {"name", "Ana María"},
                                                      {"phone", nullptr},
                                                      {"notes", nullptr},
                                                      {"credit_limit", nullptr},
                                                      {"is_active", false}}));
  // An update that changes nothing must not be mistaken for a missing customer, which is the error
  // expected for id 77 just below.
  t.ok("update_customer", customer(id, "Ana María", nullptr, false));  // same values: fine
  EXPECT_EQ(t.err("update_customer", customer(77, "X")), "El cliente no existe");
  t.ok("set_customer_active", {{"id", id}, {"active", true}});
  t.ok("set_customer_active", {{"id", id}, {"active", true}});  // already active: still fine
  EXPECT_EQ(t.ok("get_customer", {{"id", id}})["is_active"], true);
  EXPECT_EQ(t.err("set_customer_active", {{"id", 77}, {"active", true}}), "El cliente no existe");
}

// Follows one balance: 100 - 30 = 70, unchanged by a cash sale, 0 after the cancellation, then 70
// - 80 = -10.
TEST(Customers, BalanceCountsCompletedCreditOnly) {
  TempApp t;
  t.ok("open_cash_session", testing::open_args(0));
  const auto id = create(t, "Ana");
  Db db = open_db(t.app());
  EXPECT_EQ(customer_balance(db, id), 0.0);
  const Json s = credit(t, id, 100, 30);
  EXPECT_EQ(customer_balance(db, id), 70.0);
  t.ok("create_sale", sale("cash", {line(nullptr, "Contado", 1, 50)}, {{"customer_id", id}}));
  EXPECT_EQ(customer_balance(db, id), 70.0);  // other methods never count
  t.ok("cancel_sale", {{"saleId", s["id"]}, {"reason", "x"}});
  // Cancelling removes the sale whole, down payment included. Had the 30 still counted, the
  // balance would be -30.
  EXPECT_EQ(customer_balance(db, id), 0.0);
  credit(t, id, 70);
  t.ok("record_customer_payment", payment(id, 80, "card"));
  EXPECT_EQ(customer_balance(db, id), -10.0);  // in the customer's favour
  // customer_balance is called directly, not through a command, so an unknown customer shows up as
  // a thrown CommandError rather than as an error text. FAIL catches a silent 0.
  try {
    customer_balance(db, 999);
    FAIL();
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "El cliente no existe");
  }
}

TEST(Customers, ListFiltersPagesAndTotalDebt) {
  TempApp t;
  t.ok("open_cash_session", testing::open_args(0));
  const auto ana = create(t, "Ana", nullptr, true, "555-1234");
  const auto beto = create(t, "Beto");
  const auto carla = create(t, "carla");
  const auto dora = create(t, "Dora", nullptr, false);
  const auto eva = create(t, "Eva");
  // The fractions of a cent are deliberate: they make rounding each balance and rounding the sum
  // give different answers.
  credit(t, ana, 70.01, 0.007);  // 70.003 owed (a down payment is stored as given)
  credit(t, beto, 10, 9.996);    // 0.004 owed: no debtor, but part of the debt
  credit(t, carla, 20);
  t.ok("record_customer_payment", payment(carla, 30, "card"));  // -10
  credit(t, dora, 5.5);
  (void)eva;

  const Json all = t.ok("list_customers");
  // Dora is inactive and left out by default. Names sort by byte value, so lower-case "carla"
  // comes after "Eva".
  EXPECT_EQ(names(all["items"]), (std::vector<std::string>{"Ana", "Beto", "Eva", "carla"}));
  EXPECT_EQ(all["total"], 4);
  EXPECT_EQ(all["page"], 1);
  EXPECT_EQ(all["per_page"], 50);
  // Rounding each balance first would give 70.0 + 0.0 = 70.0 instead of 70.01. Carla's -10 does
  // not reduce the debt; only positive balances add to it.
  EXPECT_EQ(all["total_debt"], 70.01);  // 70.003 + 0.004, rounded once
  EXPECT_EQ(all["items"][3]["balance"], -10.0);
  EXPECT_EQ(all["items"][0]["balance"], 70.0);
  EXPECT_EQ(all["items"][1]["balance"], 0.0);

  struct Case {
    Json args;
    std::vector<std::string> names;
    double debt;
  };
  // The debt covers all customers that match the filter, not just the page shown, so perPage 0
  // gives no items but still 70.01. Inactive customers add Dora's 5.5: 70.007 + 5.5 = 75.507,
  // shown as 75.51, while debtors only drops Beto's 0.004 and gives 75.5. The search is trimmed
  // and ignores case, and "%" matches everyone. Pages below 1 act as page 1, and the largest page
  // and size must give an empty page although their product does not fit in 64 bits.
  const Case cases[] = {
      {{{"includeInactive", true}}, {"Ana", "Beto", "Dora", "Eva", "carla"}, 75.51},
      {{{"onlyDebtors", true}}, {"Ana"}, 70.0},
      {{{"onlyDebtors", true}, {"includeInactive", true}}, {"Ana", "Dora"}, 75.5},
      {{{"search", "  CARL "}}, {"carla"}, 0.0},
      {{{"search", "1234"}}, {"Ana"}, 70.0},  // the phone counts
      {{{"search", "   "}}, {"Ana", "Beto", "Eva", "carla"}, 70.01},
      {{{"search", "%"}}, {"Ana", "Beto", "Eva", "carla"}, 70.01},
      {{{"search", "a"}, {"onlyDebtors", true}, {"perPage", 1}, {"page", 1}}, {"Ana"}, 70.0},
      {{{"page", 2}, {"perPage", 2}}, {"Eva", "carla"}, 70.01},
      {{{"page", nullptr}, {"perPage", nullptr}, {"onlyDebtors", nullptr}},
       {"Ana", "Beto", "Eva", "carla"},
       70.01},
      {{{"page", 0}, {"perPage", 2}}, {"Ana", "Beto"}, 70.01},
      {{{"perPage", 0}}, {}, 70.01},
      {{{"page", std::numeric_limits<std::int64_t>::max()},
        {"perPage", std::numeric_limits<std::int64_t>::max()}},
       {},
       70.01},
      {{{"page", std::numeric_limits<std::int64_t>::min()}, {"perPage", 3}},
       {"Ana", "Beto", "Eva"},
       70.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    const Json r = t.ok("list_customers", c.args);
    EXPECT_EQ(names(r["items"]), c.names);
    EXPECT_EQ(r["total_debt"], c.debt);
  }
  // The total follows the filter too: one debtor, not the four active customers.
  EXPECT_EQ(t.ok("list_customers", {{"onlyDebtors", true}})["total"], 1);
}

// The list reads balances through an index of the credit sales that count and
// works the count's balance out once per customer. Each answer is checked
// against the list's statements written the plain way, run with no index on
// the sales and payments, over customers of every kind.
TEST(Customers, ListMatchesThePlainStatements) {
  TempApp t;
  t.ok("open_cash_session", testing::open_args(0));
  const auto ana = create(t, "Ana", 100.0, true, "555-1234");
  const auto beto = create(t, "Beto");
  const auto carla = create(t, "carla");
  const auto dora = create(t, "Dora", nullptr, false);  // inactive, still owes
  create(t, "Eva");                                     // never bought
  const auto fer = create(t, "Fer");
  const auto gil = create(t, "Gil");
  const auto hugo = create(t, "Hugo", nullptr, false);  // inactive, owes nothing
  const auto ines = create(t, "Inés");
  credit(t, ana, 70.01, 0.007);  // down payment stored as given
  credit(t, ana, 12.3, 2.1);
  credit(t, beto, 10, 9.996);  // 0.004: not a debtor, part of the debt
  // 10 - 9.995 lies so close to 0.005 that floating point decides whether Fer is a debtor. The
  // test does not fix the answer, only that the command and the plain statements agree.
  credit(t, fer, 10, 9.995);   // right at the threshold
  credit(t, gil, 10, 9.994);   // 0.006: a debtor
  credit(t, carla, 20);
  t.ok("record_customer_payment", payment(carla, 30, "card"));  // in her favour
  credit(t, dora, 5.5);
  const Json gone = credit(t, hugo, 40, 5);
  t.ok("cancel_sale", {{"saleId", gone["id"]}, {"reason", "x"}});  // drops out
  t.ok("create_sale", sale("cash", {line(nullptr, "Pan", 1, 9)},
                           {{"customer_id", ines}, {"amount_received", 10}}));  // counts nothing
  t.ok("record_customer_payment", payment(ines, 0.25, "cash"));
  t.ok("record_customer_payment", payment(ana, 0.1, "transfer"));

  // Correlated on c.id, so it fits both the select list and the filter. NOT INDEXED keeps SQLite
  // from using an index on either table. The inner COALESCE makes a sale without a down payment
  // owe its full total; the outer ones turn the NULL sum of a customer with no rows into 0.
  const std::string balance =
      "(COALESCE((SELECT SUM(s.total - COALESCE(s.amount_received, 0)) FROM sale s NOT INDEXED"
      " WHERE s.customer_id = c.id AND s.payment_method = 'credit' AND s.status = 'completed'), 0)"
      " - COALESCE((SELECT SUM(cp.amount) FROM customer_payment cp NOT INDEXED"
      " WHERE cp.customer_id = c.id), 0))";
  struct Case {
    bool debtors, inactive;
    const char* search;  // nullptr: none
    std::int64_t page, per_page;
  };
  const Case cases[] = {
      {false, false, nullptr, 1, 50}, {true, false, nullptr, 1, 50}, {true, true, nullptr, 1, 50},
      {false, true, nullptr, 1, 50},  {true, false, "a", 1, 50},     {true, true, "I", 1, 50},
      {false, false, "555", 1, 50},   {true, true, nullptr, 2, 2},   {false, true, nullptr, 3, 3},
      {true, false, "zz", 1, 50},     {false, true, "%", 1, 0},
  };
  for (const Case& c : cases) {
    Json args = {{"onlyDebtors", c.debtors},
                 {"includeInactive", c.inactive},
                 {"page", c.page},
                 {"perPage", c.per_page}};
    if (c.search) args["search"] = c.search;
    SCOPED_TRACE(args.dump());
    std::string filter;
    // The first condition opens the WHERE and later ones join with AND; with no conditions the
    // filter stays empty and the statement runs over all customers.
    auto add = [&](const std::string& cond) {
      filter += (filter.empty() ? " WHERE " : " AND ") + cond;
    };
    if (!c.inactive) add("c.is_active = 1");
    // ?1 appears twice but is one parameter, bound once. A NULL phone simply does not match,
    // leaving the name to decide.
    if (c.search) add("(c.name LIKE '%' || ?1 || '%' OR c.phone LIKE '%' || ?1 || '%')");
    // Compares the unrounded balance: Gil's 0.006 passes and Beto's 0.004 does not.
    if (c.debtors) add(balance + " > 0.005");

    Db db = open_db(t.app());
    // The inner select yields one balance per customer, and the CASE keeps negative ones out of
    // the sum while COUNT(*) still counts them. The outer COALESCE covers a search with no match,
    // such as "zz", where SUM is NULL.
    Statement count = db.prepare(
        "SELECT COUNT(*), COALESCE(SUM(CASE WHEN bal > 0 THEN bal ELSE 0 END), 0) FROM (SELECT " +
        balance + " AS bal FROM customer c" + filter + ")");
    if (c.search) count.bind(1, std::string(c.search));
    ASSERT_TRUE(count.step());
    // Limit and offset take the numbers after the search: ?2 and ?3 with one, ?1 and ?2 without.
    const int p = c.search ? 2 : 1;
    Statement page = db.prepare("SELECT c.id, " + balance + " FROM customer c" + filter +
                                " ORDER BY c.name LIMIT ?" + std::to_string(p) + " OFFSET ?" +
                                std::to_string(p + 1));
    if (c.search) page.bind(1, std::string(c.search));
    // Page 3 with 3 per page skips (3 - 1) * 3 = 6 of the nine customers and leaves Hugo, Inés and
    // carla. All names differ, so ordering by name alone fixes which rows fall on a page.
    page.bind(p, c.per_page).bind(p + 1, (c.page - 1) * c.per_page);
    // Must start as an array: a default Json is null and would not equal the empty list expected
    // when no row comes back.
    Json items = Json::array();
    while (page.step()) items.push_back({page.get_i64(0), round_cents(page.get_f64(1))});

    const Json r = t.ok("list_customers", args);
    EXPECT_EQ(r["total"], count.get_i64(0));
    // Both sides round once, after adding up, so a command that rounded per customer would differ
    // here.
    EXPECT_EQ(r["total_debt"].get<double>(), round_cents(count.get_f64(1)));
    Json got = Json::array();
    for (const Json& i : r["items"]) got.push_back({i["id"], i["balance"]});
    EXPECT_EQ(got, items);
  }
  // The table reaches both sides of the threshold.
  const Json debtors = t.ok("list_customers", {{"onlyDebtors", true}, {"includeInactive", true}});
  // Agreement alone would also hold if both sides used the same wrong threshold; these names pin
  // it between 0.004 and 0.006.
  EXPECT_THAT(names(debtors["items"]), ::testing::Contains("Gil"));
  EXPECT_THAT(names(debtors["items"]), ::testing::Not(::testing::Contains("Beto")));
}

TEST(CustomerAccount, StatementWithRunningBalance) {
  TempApp t;
  t.ok("open_cash_session", testing::open_args(0));
  const auto id = create(t, "Ana");
  const Json first = credit(t, id, 120, 20);
  t.ok("record_customer_payment", payment(id, 50, "cash", "abono"));
  const Json second = credit(t, id, 30);
  // The cancelled 999 and the card sale further down must leave no entry and not touch the running
  // balance.
  const Json gone = credit(t, id, 999);
  t.ok("cancel_sale", {{"saleId", gone["id"]}, {"reason", "x"}});
  t.ok("create_sale", sale("card", {line(nullptr, "Contado", 1, 5)}, {{"customer_id", id}}));
  Db db = open_db(t.app());
  // Dates are set by hand because rows made moments apart could share a second, and the order of
  // the entries depends on them. The ids rely on the credit sales being the first two sales of a
  // new database.
  db.exec("UPDATE sale SET created_at = '2026-03-01 10:00:00' WHERE id = 1");
  db.exec("UPDATE customer_payment SET created_at = '2026-03-01 12:00:00'");
  db.exec("UPDATE sale SET created_at = '2026-03-02 09:00:00' WHERE id = 2");

  const Json account = t.ok("get_customer_account", {{"customerId", id}});
  // 120 - 20 = 100 owed, less the payment of 50, plus 30, gives 80; the last entry's balance_after
  // must reach the same figure.
  EXPECT_EQ(account["customer"]["balance"], 80.0);
  const Json& e = account["entries"];
  ASSERT_EQ(e.size(), 3u);
  // A sale's amount is the part left on credit, 100 of 120, not the sale total.
  EXPECT_EQ(e[0], (Json{{"kind", "sale"},
                        {"id", first["id"]},
                        {"date", "2026-03-01 10:00:00"},
                        {"folio", first["folio"]},
                        {"amount", 100.0},
                        {"balance_after", 100.0},
                        {"method", nullptr},
                        {"note", nullptr}}));
  // A payment's amount is positive although it lowers the balance, so kind tells the direction.
  // Sales and payments number their ids separately, so an id identifies an entry only together
  // with its kind.
  EXPECT_EQ(e[1], (Json{{"kind", "payment"},
                        {"id", 1},
                        {"date", "2026-03-01 12:00:00"},
                        {"folio", nullptr},
                        {"amount", 50.0},
                        {"balance_after", 50.0},
                        {"method", "cash"},
                        {"note", "abono"}}));
  EXPECT_EQ(e[2]["id"], second["id"]);
  EXPECT_EQ(e[2]["balance_after"], 80.0);

  // Same second: the sale comes before the payment.
  db.exec("UPDATE customer_payment SET created_at = '2026-03-02 09:00:00'");
  // The payment now shares its second with the second sale, so the order is sale, sale, payment
  // and the date alone no longer decides it.
  const Json same = t.ok("get_customer_account", {{"customerId", id}})["entries"];
  EXPECT_EQ(same[1]["kind"], "sale");
  EXPECT_EQ(same[2]["kind"], "payment");

  const auto quiet = create(t, "Sin cuenta");
  // A customer with no movements gets an empty array, not null and not an error.
  EXPECT_EQ(t.ok("get_customer_account", {{"customerId", quiet}})["entries"], Json::array());
  EXPECT_EQ(t.err("get_customer_account", {{"customerId", 999}}), "El cliente no existe");
  // A damaged customer row is reported as such, not as a missing customer.
  db.exec("UPDATE customer SET name = x'41' WHERE id = " + std::to_string(quiet));
  // x'41' is a blob, which SQLite stores unchanged even in a text column, so reading the name as
  // text fails. Both commands must pass that error on.
  EXPECT_THAT(t.err("get_customer_account", {{"customerId", quiet}}),
              ::testing::StartsWith("Invalid column type Blob"));
  EXPECT_THAT(t.err("get_customer", {{"id", quiet}}),
              ::testing::StartsWith("Invalid column type Blob"));
}

TEST(CustomerPayments, RulesAndTheOpenSession) {
  TempApp t;
  const auto id = create(t, "Ana", nullptr, false);  // inactive customers may pay
  struct Case {
    double amount;
    const char* method;
    const char* error;
  };
  // No session is open yet, which is what refuses the valid cash payment of 10. Methods match by
  // exact case, so "Cash" is refused, and 1e307 is a finite number that would overflow a double if
  // multiplied by 100.
  const Case refused[] = {
      {0, "card", "El abono debe ser mayor a cero"},
      {-5, "cash", "El abono debe ser mayor a cero"},
      {10, "Cash", "Forma de pago no válida para un abono"},
      {10, "credit", "Forma de pago no válida para un abono"},
      {10, "mixed", "Forma de pago no válida para un abono"},
      {10, "cash", "Abre la caja antes de recibir un abono en efectivo"},
      {1e307, "card", "El abono es demasiado grande"},
  };
  for (const Case& c : refused)
    EXPECT_EQ(t.err("record_customer_payment", payment(id, c.amount, c.method)), c.error);
  EXPECT_EQ(t.err("record_customer_payment", payment(999, 10, "card")), "El cliente no existe");

  t.ok("record_customer_payment", payment(id, 10, "transfer"));  // no session needed
  const auto session = t.ok("open_cash_session", testing::open_args(0, "Lupita"))["id"];
  // 0.004 is above zero and so accepted, yet it is stored as 0.0: the check looks at the amount as
  // given and the rounding to cents comes after.
  t.ok("record_customer_payment", payment(id, 0.004, "card"));
  t.ok("record_customer_payment", payment(id, 25.555, "cash"));
  Db db = open_db(t.app());
  Statement st = db.prepare(
      "SELECT session_id, amount, payment_method, cashier_name, user_id FROM customer_payment "
      "ORDER BY id");
  std::vector<std::string> rows;
  while (st.step()) {
    // Each row becomes one line of text, with NULL spelled out so that a missing session or user
    // cannot pass for a zero or an empty string.
    rows.push_back((st.is_null(0) ? std::string("NULL") : std::to_string(st.get_i64(0))) + " " +
                   Json(st.get_f64(1)).dump() + " " + st.get_text(2) + " '" + st.get_text(3) +
                   "' " + (st.is_null(4) ? "NULL" : "set"));
  }
  const std::string s = std::to_string(session.get<std::int64_t>());
  // The transfer made before opening has no session and an empty cashier. Once a session is open
  // even the card payment is tied to it and takes the cashier's name from it.
  EXPECT_EQ(rows,
            (std::vector<std::string>{"NULL 10.0 transfer '' NULL", s + " 0.0 card 'Lupita' NULL",
                                      s + " 25.56 cash 'Lupita' NULL"}));
  // Only the cash payment of 25.56 reaches this figure; the earlier transfer of 10 belongs to no
  // session.
  EXPECT_EQ(t.ok("get_session_summary", {{"sessionId", session}})["customer_payments_cash"], 25.56);
}

TEST(Receivables, SummaryOverAllCustomers) {
  TempApp t;
  const Json empty = t.ok("get_receivables_summary");
  EXPECT_EQ(empty, (Json{{"total_debt", 0.0}, {"debtor_count", 0}, {"top", Json::array()}}));

  t.ok("open_cash_session", testing::open_args(0));
  // Out of order on purpose, so the ranking cannot come from creation order. They add up to 280,
  // and C1, the largest at 70, is made inactive.
  const double debts[] = {10, 70, 30, 50, 20, 60, 40};
  for (int i = 0; i < 7; ++i) {
    const auto id = create(t, ("C" + std::to_string(i)).c_str(), nullptr, /*active=*/i != 1);
    credit(t, id, debts[i]);
  }
  const auto paid = create(t, "Pagado");
  credit(t, paid, 60);
  t.ok("record_customer_payment", payment(paid, 100, "card"));  // -40: drops out
  const auto tiny = create(t, "Centavo");
  // Below the threshold, so it must not become an eighth debtor; 280.004 still rounds to 280.0.
  credit(t, tiny, 0.004);

  const Json r = t.ok("get_receivables_summary");
  // Had the -40 been netted against the others, the total would be 240.
  EXPECT_EQ(r["total_debt"], 280.0);
  EXPECT_EQ(r["debtor_count"], 7);
  // Only the five largest debts are listed, from 70 down to 30; C4 with 20 and C0 with 10 appear
  // only in the count and the total.
  EXPECT_EQ(names(r["top"]), (std::vector<std::string>{"C1", "C5", "C3", "C6", "C2"}));
  EXPECT_EQ(r["top"][0]["is_active"], false);  // inactive customers count too
}

}  // namespace kesto
