// One day at the counter, from the opening float to the counted close,
// checked against figures worked out by hand:
//
//   float                                                         500.00
//   1 cash      2 Coca 36.00 + 6 Pan 21.00 = 57.00, paid 100, change 43
//   2 card      Queso 0.75 kg 120.00 + Jabón 22.90 = 142.90
//   3 transfer  Coca 18.00 + phone top-up 100.00 = 118.00
//   4 terminal  3 Jabón 68.70 less 8.70 = 60.00
//   5 mixed     Queso 0.5 kg 80.00 + 10 Pan 35.00 = 115.00, 50.00 in cash
//   6 credit    Doña Mary, 12 Coca 216.00, 16.00 down: owes 200.00
//   7 credit    Don Beto, 6 Pan 21.00 + Queso 0.4 kg 64.00 = 85.00
//     refused   Don Beto, Coca 18.00: 103.00 over his 100.00 limit
//   8 cash      Coca + 2 Pan = 25.00, cancelled afterwards
//   entry 200.00, withdrawal 150.00
//   Doña Mary pays 120.00 in cash, Don Beto 85.00 by card
//
//   expected cash = 500 + 57 + 50 + 16 + 120 + 200 - 150 = 793.00
//   counted 790.50: difference -2.50
#include <gtest/gtest.h>

#include "db/cash.h"
#include "db/connection.h"
#include "db/sales.h"
#include "support/catalog_fixture.h"
#include "support/sales_fixture.h"
#include "support/sql.h"
#include "support/temp_app.h"

namespace kesto {

using testing::line;
using testing::sale;
using testing::TempApp;

// The steps share one database and one cash session, so changing a sale moves the drawer, stock,
// debt and report figures further down together. The session has to be open before the first
// charge, because create_sale refuses a sale without one.
TEST(ShopDay, FromOpeningFloatToCountedClose) {
  TempApp t;
  Db db = open_db(t.app());
  const auto coca = testing::add_product(db, "Coca 600", 18, 24.0, "7501055300075");
  const auto pan = testing::add_product(db, "Pan blanco", 3.5, 100.0);
  const auto queso = testing::add_product(db, "Queso Oaxaca", 160, 2.5, std::nullopt, "kg");
  const auto jabon = testing::add_product(db, "Jabón", 22.9);  // never counted: no stock row
  // The explicit return type converts the Json id to an integer; a deduced one would be Json.
  auto customer = [&](const char* name, Json limit) -> std::int64_t {
    return t.ok(
        "create_customer",
        {{"customer", {{"name", name}, {"credit_limit", limit}, {"is_active", true}}}})["id"];
  };
  const auto mary = customer("Doña Mary", 500.0);
  // This limit leaves 15.00 of credit after the 85.00 sale, too little for one more Coca at 18.00.
  const auto beto = customer("Don Beto", 100.0);

  const Json session = t.ok("open_cash_session", testing::open_args(500, "Lupita"));
  const std::int64_t sid = session["id"];
  // extra carries the fields that only some sales need, such as amount_received, customer_id or
  // payment_reference.
  auto charge = [&](const std::string& method, Json items, Json extra = Json::object()) {
    return t.ok("create_sale", sale(method, std::move(items), std::move(extra)));
  };

  const Json s1 = charge("cash", {line(coca, "Coca 600", 2, 18), line(pan, "Pan blanco", 6, 3.5)},
                         {{"amount_received", 100}});
  EXPECT_EQ(s1["total"], 57.0);
  EXPECT_EQ(s1["change_given"], 43.0);
  const Json s2 =
      charge("card", {line(queso, "Queso Oaxaca", 0.75, 160), line(jabon, "Jabón", 1, 22.9)},
             {{"payment_reference", "4321"}});
  EXPECT_EQ(s2["total"], 142.9);
  // The top-up line has a null product id, so it adds 100.00 to the total and belongs to no
  // product's stock.
  EXPECT_EQ(charge("transfer", {line(coca, "Coca 600", 1, 18),
                                line(nullptr, "Recarga", 1, 100, 0, true)})["total"],
            118.0);
  // The discount belongs to the line: 3 x 22.90 = 68.70, less 8.70. It is the only one of the day,
  // so the report's total_discount must match it.
  const Json s4 = charge("terminal", {line(jabon, "Jabón", 3, 22.9, 8.7)});
  EXPECT_EQ(s4["discount_total"], 8.7);
  EXPECT_EQ(s4["total"], 60.0);
  // For a mixed sale amount_received is the cash part. Only these 50.00 reach the drawer; the
  // other 65.00 do not.
  EXPECT_EQ(
      charge("mixed", {line(queso, "Queso Oaxaca", 0.5, 160), line(pan, "Pan blanco", 10, 3.5)},
             {{"amount_received", 50}})["total"],
      115.0);
  // The total stays at 216.00. The 16.00 received is a down payment, which the session summary
  // lists apart from cash sales, and the remaining 200.00 becomes debt.
  EXPECT_EQ(charge("credit", {line(coca, "Coca 600", 12, 18)},
                   {{"customer_id", mary}, {"amount_received", 16}})["total"],
            216.0);
  EXPECT_EQ(
      charge("credit", {line(pan, "Pan blanco", 6, 3.5), line(queso, "Queso Oaxaca", 0.4, 160)},
             {{"customer_id", beto}})["total"],
      85.0);
  // The debt of 85.00 plus 18.00 would be 103.00, hence the 3.00 in the message. The refusal
  // leaves no trace: the later stock and sale counts do not include it.
  EXPECT_EQ(t.err("create_sale",
                  sale("credit", {line(coca, "Coca 600", 1, 18)}, {{"customer_id", beto}})),
            "A Don Beto le faltan $3.00 de límite de crédito");
  const Json s8 = charge("cash", {line(coca, "Coca 600", 1, 18), line(pan, "Pan blanco", 2, 3.5)},
                         {{"amount_received", 25}});
  EXPECT_EQ(s8["change_given"], 0.0);
  // Cancelling takes the 25.00 out of the drawer and revenue figures and returns the stock, but
  // the sale itself remains and is still listed for the day.
  t.ok("cancel_sale",
       {{"saleId", s8["id"]}, {"reason", "Cambió de opinión"}, {"cancelledBy", "Lupita"}});

  // Amounts are passed as positive numbers for both types; the type decides whether the drawer
  // gains or loses.
  auto move = [&](const char* type, double amount, const char* reason) {
    t.ok(
        "add_cash_movement",
        {{"movement",
          {{"session_id", sid}, {"movement_type", type}, {"amount", amount}, {"reason", reason}}}});
  };
  move("entry", 200, "Cambio del banco");
  move("withdrawal", 150, "Pago al panadero");
  // Both payments reduce a debt, but only the cash one raises the amount expected in the drawer.
  t.ok("record_customer_payment",
       {{"input", {{"customer_id", mary}, {"amount", 120}, {"payment_method", "cash"}}}});
  t.ok("record_customer_payment", {{"input",
                                    {{"customer_id", beto},
                                     {"amount", 85},
                                     {"payment_method", "card"},
                                     {"reference", "9876"}}}});

  // Before the close: the drawer's figures.
  const Json summary = t.ok("get_session_summary", {{"sessionId", sid}});
  // This is 57.00 from the cash sale plus the 50.00 cash part of the mixed one.
  EXPECT_EQ(summary["total_sales_cash"], 107.0);
  EXPECT_EQ(summary["total_entries"], 200.0);
  EXPECT_EQ(summary["total_withdrawals"], 150.0);
  EXPECT_EQ(summary["credit_down_payments"], 16.0);
  EXPECT_EQ(summary["customer_payments_cash"], 120.0);
  // Only the entry and the withdrawal count as movements; customer payments have their own figure.
  EXPECT_EQ(summary["movements"].size(), 2u);
  EXPECT_EQ(session_expected_amount(t.app(), sid), 793.0);
  // These are full sale totals, not money received: credit is 216 + 85 = 301 although only 16.00
  // was paid at the till, and mixed is the whole 115. The list is compared in order, sorted by
  // method name.
  const std::vector<std::pair<std::string, double>> by_method{{"card", 142.9},  {"cash", 57},
                                                              {"credit", 301},  {"mixed", 115},
                                                              {"terminal", 60}, {"transfer", 118}};
  EXPECT_EQ(session_sales_by_method(t.app(), sid), by_method);

  // The difference is counted minus expected, so a negative value means cash is missing.
  const Json closed =
      t.ok("close_cash_session", {{"sessionId", sid}, {"input", {{"closing_amount", 790.5}}}});
  EXPECT_EQ(closed["expected_amount"], 793.0);
  EXPECT_EQ(closed["difference"], -2.5);
  EXPECT_TRUE(t.ok("get_open_session").is_null());
  EXPECT_EQ(t.err("create_sale", sale("cash", {line(coca, "Coca 600", 1, 18)})), kNoOpenSession);

  // Stock after the day: Coca 24 - 2 - 1 - 12 = 9 (the cancelled one came
  // back), Pan 100 - 6 - 10 - 6 = 78, Queso 2.5 - 0.75 - 0.5 - 0.4 = 0.85,
  // Jabón never counted: -4.
  EXPECT_EQ(testing::stock_of(db, coca), 9.0);
  EXPECT_EQ(testing::stock_of(db, pan), 78.0);
  EXPECT_EQ(testing::stock_of(db, queso), 0.85);
  EXPECT_EQ(testing::stock_of(db, jabon), -4.0);
  // Movement quantities carry a sign, so each row must lead from its previous stock to its new
  // one. The comparison allows for rounding because Queso is sold in fractions of a kilo.
  for (auto product : {coca, pan, queso, jabon}) {
    for (const auto& m : testing::movements_of(db, product))
      EXPECT_DOUBLE_EQ(m.new_stock - m.previous_stock, m.quantity);
  }

  // Customers: Doña Mary owes 200 - 120 = 80; Don Beto paid in full.
  const Json account = t.ok("get_customer_account", {{"customerId", mary}});
  EXPECT_EQ(account["customer"]["balance"], 80.0);
  // ASSERT stops the test here if an entry is missing, before the index below would reach past the
  // end. The two entries are the credit sale and the payment.
  ASSERT_EQ(account["entries"].size(), 2u);
  EXPECT_EQ(account["entries"][1]["balance_after"], 80.0);
  EXPECT_EQ(t.ok("get_customer_account", {{"customerId", beto}})["customer"]["balance"], 0.0);
  const Json receivables = t.ok("get_receivables_summary");
  EXPECT_EQ(receivables["total_debt"], 80.0);
  EXPECT_EQ(receivables["debtor_count"], 1);

  // The day's report counts the seven completed sales only.
  const std::string today = testing::column_texts(db, "SELECT date('now', 'localtime')")[0];
  const Json report = t.ok("get_sales_summary", {{"dateFrom", today}, {"dateTo", today}});
  EXPECT_EQ(report["total_sales"], 7);
  EXPECT_EQ(report["total_cancelled"], 1);
  // 57 + 142.90 + 118 + 60 + 115 + 216 + 85 = 793.90. That it lies so near the 793.00 expected in
  // the drawer is a coincidence.
  EXPECT_DOUBLE_EQ(report["total_revenue"].get<double>(), 793.9);
  EXPECT_DOUBLE_EQ(report["average_ticket"].get<double>(), 793.9 / 7);
  EXPECT_EQ(report["total_discount"], 8.7);
  EXPECT_EQ(report["payment_breakdown"]["credit"], 301.0);
  // Unlike the report, this list includes the cancelled sale.
  EXPECT_EQ(t.ok("get_today_sales").size(), 8u);
  const Json history = t.ok("list_cash_sessions", {{"page", 1}, {"perPage", 10}});
  EXPECT_DOUBLE_EQ(history["items"][0]["total_sales"].get<double>(), 793.9);
  // The ranking goes by revenue, not units: Pan sold 22 pieces but made only 77.00, and Queso
  // comes second with 264.00. The cancelled Coca is not counted.
  const Json top = t.ok("get_top_products", {{"dateFrom", today}, {"dateTo", today}, {"limit", 1}});
  EXPECT_EQ(top[0]["product_name"], "Coca 600");  // 15 sold, 270.00
  EXPECT_EQ(top[0]["total_revenue"], 270.0);
}

}  // namespace kesto
