#include <gtest/gtest.h>

#include <algorithm>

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

// The period reports read an index of the calendar date of each sale, and the
// summary uses FILTER aggregates. Here each answer is checked, figure by
// figure and to the last bit, against the statements written the plain way
// (date(created_at) compared with the texts, SUM(CASE ... ELSE 0 END)) run
// over the tables with no index at all, on a shop whose sales are stored in
// time order (so both ways add the same amounts in the same order).
class ReportsAgainstPlainStatements : public Reports {
 protected:
  void SetUp() override {
    Reports::SetUp();
    t.ok("create_customer", {{"customer", {{"name", "Ana"}, {"is_active", true}}}});
    const char* const methods[] = {"cash", "card", "transfer", "terminal", "mixed", "credit"};
    const char* const names[] = {"Leche 1 L", "Pan dulce", "Refresco 600", "Jabón", "Queso"};
    int n = 0;
    for (const char* day : {"2026-02-28", "2026-03-01", "2026-03-15", "2026-03-31", "2026-04-01"}) {
      for (const char* time : {"00:00:00", "09:15:00", "13:05:07", "23:59:59"}) {
        const char* method = methods[n % 6];
        Json items = Json::array();
        for (int l = 0; l <= n % 3; ++l)
          items.push_back(line(nullptr, names[(n + l) % 5], 1 + (n + l) % 3,
                               0.1 * (n % 7) + 3.35 * (l + 1), l == 1 ? 0.3 : 0));
        Json extra = Json::object();
        if (std::string(method) == "credit") extra = {{"customer_id", 1}, {"amount_received", 1.1}};
        if (std::string(method) == "mixed") extra = {{"amount_received", 2.2}};
        const auto id = sell_at(std::string(day) + " " + time, method, items, extra);
        if (n % 5 == 3) t.ok("cancel_sale", {{"saleId", id}, {"reason", "x"}});
        ++n;
      }
    }
  }

  std::vector<Json> plain_rows(const std::string& sql, const std::vector<std::string>& args,
                               int columns) {
    Db db = open_db(t.app());
    Statement st = db.prepare(sql);
    for (std::size_t i = 0; i < args.size(); ++i) st.bind(static_cast<int>(i + 1), args[i]);
    std::vector<Json> rows;
    while (st.step()) {
      Json row = Json::array();
      for (int c = 0; c < columns; ++c) {
        if (st.is_null(c)) row.push_back(nullptr);
        else if (c == 0 && columns == 4) row.push_back(st.get_text(c));
        else row.push_back(st.get_f64(c));
      }
      rows.push_back(row);
    }
    return rows;
  }
};

const std::pair<const char*, const char*> kPeriods[] = {
    {"2026-03-01", "2026-03-31"},  // a month, its first second and last second included
    {"2026-02-28", "2026-02-28"},  {"2026-03-31", "2026-04-01"}, {"2026-01-01", "2026-12-31"},
    {"2026-03-02", "2026-03-14"},  // no sales
    {"2026-04-01", "2026-03-01"},  // reversed
    {"2026-03-01 10:00:00", "2026-03-31"},  // texts that are not bare dates
    {"2026-03-01", "2026-03-31 10:00"},      {"", "2026-03-01"}, {"2026-03-31", ""}};

TEST_F(ReportsAgainstPlainStatements, SummaryMatchesThePlainStatement) {
  for (const auto& [from, to] : kPeriods) {
    SCOPED_TRACE(std::string(from) + " .. " + to);
    const auto plain = plain_rows(
        "SELECT "
        "COALESCE(SUM(CASE WHEN status = 'completed' THEN 1 ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN status = 'completed' THEN total ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN status = 'cancelled' THEN 1 ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN status = 'completed' THEN discount_total ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN status = 'completed' AND payment_method = 'cash' THEN total "
        "ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN status = 'completed' AND payment_method = 'card' THEN total "
        "ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN status = 'completed' AND payment_method = 'transfer' THEN total "
        "ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN status = 'completed' AND payment_method = 'terminal' THEN total "
        "ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN status = 'completed' AND payment_method = 'mixed' THEN total "
        "ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN status = 'completed' AND payment_method = 'credit' THEN total "
        "ELSE 0 END), 0) "
        "FROM sale NOT INDEXED WHERE date(created_at) >= ?1 AND date(created_at) <= ?2",
        {from, to}, 10);
    ASSERT_EQ(plain.size(), 1u);
    const Json& p = plain[0];
    const Json s = summary(from, to);
    EXPECT_EQ(s["total_sales"].get<double>(), p[0].get<double>());
    EXPECT_EQ(s["total_revenue"].get<double>(), p[1].get<double>());
    EXPECT_EQ(s["total_cancelled"].get<double>(), p[2].get<double>());
    EXPECT_EQ(s["total_discount"].get<double>(), p[3].get<double>());
    const char* const keys[] = {"cash", "card", "transfer", "terminal", "mixed", "credit"};
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(s["payment_breakdown"][keys[k]].get<double>(), p[4 + k].get<double>()) << keys[k];
    const double n = p[0].get<double>();
    EXPECT_EQ(s["average_ticket"].get<double>(), n >= 1 ? p[1].get<double>() / n : 0.0);
  }
  // The table of periods does reach sales of every kind.
  const Json month = summary("2026-03-01", "2026-03-31");
  EXPECT_GT(month["total_cancelled"].get<int>(), 0);
  EXPECT_GT(month["payment_breakdown"]["credit"].get<double>(), 0);
  EXPECT_GT(month["payment_breakdown"]["mixed"].get<double>(), 0);
}

TEST_F(ReportsAgainstPlainStatements, TopProductsMatchThePlainStatement) {
  for (const auto& [from, to] : kPeriods) {
    SCOPED_TRACE(std::string(from) + " .. " + to);
    auto plain = plain_rows(
        "SELECT si.item_name, SUM(si.quantity), SUM(si.line_total), COUNT(DISTINCT si.sale_id) "
        "FROM sale_item si NOT INDEXED JOIN sale s NOT INDEXED ON s.id = si.sale_id "
        "WHERE s.status = 'completed' AND date(s.created_at) >= ?1 AND date(s.created_at) <= ?2 "
        "GROUP BY si.item_name",
        {from, to}, 4);
    const Json top =
        t.ok("get_top_products", {{"dateFrom", from}, {"dateTo", to}, {"limit", -1}});
    std::vector<Json> rows;
    for (const Json& r : top)
      rows.push_back(Json::array({r["product_name"], r["total_quantity_sold"], r["total_revenue"],
                                  r["times_sold"].get<double>()}));
    for (std::size_t i = 1; i < rows.size(); ++i)
      EXPECT_GE(rows[i - 1][2].get<double>(), rows[i][2].get<double>());  // by revenue
    auto by_name = [](const Json& a, const Json& b) { return a[0] < b[0]; };
    std::sort(rows.begin(), rows.end(), by_name);
    std::sort(plain.begin(), plain.end(), by_name);
    EXPECT_EQ(Json(rows), Json(plain));
  }
}

TEST_F(ReportsAgainstPlainStatements, HourlySalesMatchThePlainStatement) {
  for (const char* day : {"2026-02-28", "2026-03-01", "2026-03-31", "2026-04-01", "2026-03-02",
                          "2026-03-01 09:15:00", ""}) {
    SCOPED_TRACE(day);
    const auto plain = plain_rows(
        "SELECT CAST(strftime('%H', created_at) AS INTEGER) AS hour, COUNT(*), SUM(total) "
        "FROM sale NOT INDEXED WHERE status = 'completed' AND date(created_at) = ?1 "
        "GROUP BY hour ORDER BY hour",
        {day}, 3);
    Json expected = Json::array();
    for (const Json& r : plain)
      expected.push_back({{"hour", static_cast<std::int64_t>(r[0].get<double>())},
                          {"sale_count", static_cast<std::int64_t>(r[1].get<double>())},
                          {"total", r[2]}});
    EXPECT_EQ(t.ok("get_hourly_sales", {{"date", day}}), expected);
  }
}

}  // namespace kesto
