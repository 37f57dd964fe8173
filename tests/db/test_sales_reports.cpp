#include <gtest/gtest.h>

#include "db/connection.h"
#include "support/sales_fixture.h"
#include "support/temp_app.h"

namespace kesto {

using testing::line;
using testing::sale;
using testing::TempApp;

namespace {

class Reports : public ::testing::Test {
 protected:
  void SetUp() override { t.ok("open_cash_session", testing::open_args(0)); }

  // A sale stored at a fixed local time.
  std::int64_t sell_at(const std::string& time, const std::string& method, Json items,
                       Json extra = Json::object()) {
    const std::int64_t id = t.ok("create_sale", sale(method, std::move(items), extra))["id"];
    Db db = open_db(t.app());
    db.prepare("UPDATE sale SET created_at = ?1 WHERE id = ?2").bind_all(time, id).run();
    return id;
  }

  Json summary(const char* from, const char* to) {
    return t.ok("get_sales_summary", {{"dateFrom", from}, {"dateTo", to}});
  }

  TempApp t;
};

}  // namespace

TEST_F(Reports, EmptyAndCancelledOnlyPeriods) {
  const Json zero = summary("2026-03-01", "2026-03-31");
  EXPECT_EQ(zero, (Json{{"total_sales", 0},
                        {"total_revenue", 0.0},
                        {"total_cancelled", 0},
                        {"total_discount", 0.0},
                        {"average_ticket", 0.0},
                        {"payment_breakdown",
                         {{"cash", 0.0},
                          {"card", 0.0},
                          {"transfer", 0.0},
                          {"terminal", 0.0},
                          {"mixed", 0.0},
                          {"credit", 0.0}}}}));
  EXPECT_EQ(t.ok("get_top_products",
                 {{"dateFrom", "2026-03-01"}, {"dateTo", "2026-03-31"}, {"limit", 10}}),
            Json::array());
  EXPECT_EQ(t.ok("get_hourly_sales", {{"date", "2026-03-05"}}), Json::array());

  const auto id = sell_at("2026-03-05 10:00:00", "cash", {line(nullptr, "Pan", 1, 10)});
  t.ok("cancel_sale", {{"saleId", id}, {"reason", "x"}});
  const Json only_cancelled = summary("2026-03-01", "2026-03-31");
  EXPECT_EQ(only_cancelled["total_cancelled"], 1);
  EXPECT_EQ(only_cancelled["total_sales"], 0);
  EXPECT_EQ(only_cancelled["total_revenue"], 0.0);
  EXPECT_EQ(only_cancelled["payment_breakdown"]["cash"], 0.0);
  EXPECT_EQ(summary("2026-03-31", "2026-03-01"), zero);  // reversed period: empty
}

TEST_F(Reports, SummaryFiguresAndBreakdown) {
  t.ok("create_customer", {{"customer", {{"name", "Ana"}, {"is_active", true}}}});
  sell_at("2026-03-05 08:00:00", "cash", {line(nullptr, "A", 1, 10)});
  sell_at("2026-03-05 09:00:00", "card", {line(nullptr, "B", 1, 22, 2)});
  sell_at("2026-03-31 23:59:59", "mixed", {line(nullptr, "C", 1, 25.5)}, {{"amount_received", 5}});
  sell_at("2026-04-01 00:00:00", "transfer", {line(nullptr, "D", 1, 1000)});  // next period
  Json s = summary("2026-03-01", "2026-03-31");
  EXPECT_EQ(s["total_sales"], 3);
  EXPECT_EQ(s["total_revenue"], 55.5);
  EXPECT_EQ(s["total_discount"], 2.0);
  EXPECT_EQ(s["average_ticket"], 18.5);
  EXPECT_EQ(s["payment_breakdown"]["mixed"], 25.5);  // whole, not split into its cash part
  EXPECT_EQ(s["payment_breakdown"]["cash"], 10.0);
  EXPECT_EQ(s["payment_breakdown"]["card"], 20.0);

  sell_at("2026-03-06 10:00:00", "credit", {line(nullptr, "E", 1, 10)},
          {{"customer_id", 1}, {"amount_received", 4}});
  s = summary("2026-03-01", "2026-03-31");
  EXPECT_EQ(s["average_ticket"], 16.375);  // 65.5 / 4, not rounded
  EXPECT_EQ(s["payment_breakdown"]["credit"], 10.0);
}

TEST_F(Reports, TopProductsGroupByTheNameSold) {
  sell_at("2026-03-05 10:00:00", "cash",
          {line(nullptr, "Coca 600", 2, 18), line(nullptr, "Coca 600", 1, 18)});
  sell_at("2026-03-06 10:00:00", "cash", {line(nullptr, "Coca 600", 1, 18, 1)});
  sell_at("2026-03-07 10:00:00", "cash", {line(nullptr, "Coca 600", 3, 18)});
  const auto gone = sell_at("2026-03-07 11:00:00", "cash", {line(nullptr, "Coca 600", 50, 18)});
  t.ok("cancel_sale", {{"saleId", gone}, {"reason", "x"}});
  for (int i = 0; i < 13; ++i)
    sell_at("2026-03-08 10:00:00", "cash", {line(nullptr, "Art " + std::to_string(i), 1, 1 + i)});

  const Json top = t.ok("get_top_products",
                        {{"dateFrom", "2026-03-01"}, {"dateTo", "2026-03-31"}, {"limit", 10}});
  ASSERT_EQ(top.size(), 10u);
  EXPECT_EQ(top[0], (Json{{"product_name", "Coca 600"},
                          {"total_quantity_sold", 7.0},
                          {"total_revenue", 125.0},
                          {"times_sold", 3}}));
  EXPECT_EQ(top[1]["product_name"], "Art 12");
  EXPECT_EQ(top[9]["product_name"], "Art 4");
  auto count = [&](std::int64_t limit) {
    return t
        .ok("get_top_products",
            {{"dateFrom", "2026-03-01"}, {"dateTo", "2026-03-31"}, {"limit", limit}})
        .size();
  };
  EXPECT_EQ(count(-1), 14u);
  EXPECT_EQ(count(0), 0u);
}

TEST_F(Reports, HourlySalesOfOneDay) {
  sell_at("2026-03-05 09:15:00", "cash", {line(nullptr, "A", 1, 10)});
  sell_at("2026-03-05 09:40:00", "card", {line(nullptr, "B", 1, 5.5)});
  sell_at("2026-03-05 13:05:00", "cash", {line(nullptr, "C", 1, 7)});
  const auto gone = sell_at("2026-03-05 15:00:00", "cash", {line(nullptr, "D", 1, 7)});
  t.ok("cancel_sale", {{"saleId", gone}, {"reason", "x"}});
  sell_at("2026-03-06 00:00:00", "cash", {line(nullptr, "E", 1, 7)});
  EXPECT_EQ(t.ok("get_hourly_sales", {{"date", "2026-03-05"}}),
            (Json{{{"hour", 9}, {"sale_count", 2}, {"total", 15.5}},
                  {{"hour", 13}, {"sale_count", 1}, {"total", 7.0}}}));
}

}  // namespace kesto
