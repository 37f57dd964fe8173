/*
 * Runs the sales report commands against a temporary application database and checks the period
 * summary, the best-seller list and the hourly figures. Sales are made through the create_sale
 * command and then moved to a fixed time by direct SQL, so the periods asked for have known
 * contents. The first tests compare answers with figures worked out by hand. The later ones seed a
 * wider set of sales and compare each answer with two references: an exact sum computed here from
 * the raw rows, and the plain SQL statement. They also check how many days and months are kept in
 * the report tables, and that changed sales show up in the next report.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "db/connection.h"
#include "db/report_days.h"
#include "db/sales_reports.h"
#include "support/sales_fixture.h"
#include "support/temp_app.h"

namespace kesto {

using testing::line;
using testing::sale;
using testing::TempApp;

namespace {

class Reports : public ::testing::Test {
 protected:
  // Runs before each test, on a fixture object of its own, so no sale made in one test is seen by
  // another. A derived fixture that overrides this has to call it before making sales.
  void SetUp() override { t.ok("open_cash_session", testing::open_args(0)); }

  // A sale stored at a fixed local time.
  std::int64_t sell_at(const std::string& time, const std::string& method, Json items,
                       Json extra = Json::object()) {
    // The sale is made by the real command, so its totals and lines are the application's own;
    // only its time is changed afterwards.
    const std::int64_t id = t.ok("create_sale", sale(method, std::move(items), extra))["id"];
    Db db = open_db(t.app());
    // This goes through a second connection to the same database. It updates the row by id, so the
    // sale leaves the day it was created on and counts only for the day given in the text.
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
  // Kept as the reference for an empty period: each figure is a zero rather than null, and the six
  // payment methods are listed even when unused. The whole object is compared, so an extra or
  // absent key fails too.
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

  // The cancelled sale adds to total_cancelled and to nothing else: its 10 must not show in
  // revenue, in the sale count or under cash.
  const auto id = sell_at("2026-03-05 10:00:00", "cash", {line(nullptr, "Pan", 1, 10)});
  t.ok("cancel_sale", {{"saleId", id}, {"reason", "x"}});
  const Json only_cancelled = summary("2026-03-01", "2026-03-31");
  EXPECT_EQ(only_cancelled["total_cancelled"], 1);
  EXPECT_EQ(only_cancelled["total_sales"], 0);
  EXPECT_EQ(only_cancelled["total_revenue"], 0.0);
  EXPECT_EQ(only_cancelled["payment_breakdown"]["cash"], 0.0);
  EXPECT_EQ(summary("2026-03-31", "2026-03-01"), zero);  // reversed period: empty
}

// The last day of a period counts to its final second, and the first second of the following day
// is already outside it.
TEST_F(Reports, SummaryFiguresAndBreakdown) {
  t.ok("create_customer", {{"customer", {{"name", "Ana"}, {"is_active", true}}}});
  sell_at("2026-03-05 08:00:00", "cash", {line(nullptr, "A", 1, 10)});
  sell_at("2026-03-05 09:00:00", "card", {line(nullptr, "B", 1, 22, 2)});
  sell_at("2026-03-31 23:59:59", "mixed", {line(nullptr, "C", 1, 25.5)}, {{"amount_received", 5}});
  sell_at("2026-04-01 00:00:00", "transfer", {line(nullptr, "D", 1, 1000)});  // next period
  Json s = summary("2026-03-01", "2026-03-31");
  // Three sales of 10, 22 - 2 = 20 and 25.5 give 55.5, and 55.5 / 3 = 18.5. The discount of 2 is
  // reported separately and has already been taken off the revenue.
  EXPECT_EQ(s["total_sales"], 3);
  EXPECT_EQ(s["total_revenue"], 55.5);
  EXPECT_EQ(s["total_discount"], 2.0);
  EXPECT_EQ(s["average_ticket"], 18.5);
  EXPECT_EQ(s["payment_breakdown"]["mixed"], 25.5);  // whole, not split into its cash part
  EXPECT_EQ(s["payment_breakdown"]["cash"], 10.0);
  EXPECT_EQ(s["payment_breakdown"]["card"], 20.0);

  // A credit sale counts with its full 10, although only 4 was received.
  sell_at("2026-03-06 10:00:00", "credit", {line(nullptr, "E", 1, 10)},
          {{"customer_id", 1}, {"amount_received", 4}});
  s = summary("2026-03-01", "2026-03-31");
  EXPECT_EQ(s["average_ticket"], 16.375);  // 65.5 / 4, not rounded
  EXPECT_EQ(s["payment_breakdown"]["credit"], 10.0);
}

// These lines have no product id, so the name stored on the line is what groups them.
TEST_F(Reports, TopProductsGroupByTheNameSold) {
  // Two lines of the same name in one sale add to the quantity twice but to times_sold once.
  sell_at("2026-03-05 10:00:00", "cash",
          {line(nullptr, "Coca 600", 2, 18), line(nullptr, "Coca 600", 1, 18)});
  sell_at("2026-03-06 10:00:00", "cash", {line(nullptr, "Coca 600", 1, 18, 1)});
  sell_at("2026-03-07 10:00:00", "cash", {line(nullptr, "Coca 600", 3, 18)});
  const auto gone = sell_at("2026-03-07 11:00:00", "cash", {line(nullptr, "Coca 600", 50, 18)});
  t.ok("cancel_sale", {{"saleId", gone}, {"reason", "x"}});
  // Thirteen more names with revenues 1 to 13, all below the 125 of the first product, make 14
  // groups, so a limit of 10 has something to cut off.
  for (int i = 0; i < 13; ++i)
    sell_at("2026-03-08 10:00:00", "cash", {line(nullptr, "Art " + std::to_string(i), 1, 1 + i)});

  const Json top = t.ok("get_top_products",
                        {{"dateFrom", "2026-03-01"}, {"dateTo", "2026-03-31"}, {"limit", 10}});
  ASSERT_EQ(top.size(), 10u);
  // Quantity is 2 + 1 + 1 + 3 = 7 and revenue is 36 + 18 + (18 - 1) + 54 = 125, from three sales.
  // The cancelled 50 units are left out.
  EXPECT_EQ(top[0], (Json{{"product_name", "Coca 600"},
                          {"total_quantity_sold", 7.0},
                          {"total_revenue", 125.0},
                          {"times_sold", 3}}));
  // Behind the first row come Art 12, Art 11 and so on down, so the tenth row is Art 4.
  EXPECT_EQ(top[1]["product_name"], "Art 12");
  EXPECT_EQ(top[9]["product_name"], "Art 4");
  auto count = [&](std::int64_t limit) {
    return t
        .ok("get_top_products",
            {{"dateFrom", "2026-03-01"}, {"dateTo", "2026-03-31"}, {"limit", limit}})
        .size();
  };
  // A negative limit means no limit, giving all 14 groups, while 0 gives an empty list.
  EXPECT_EQ(count(-1), 14u);
  EXPECT_EQ(count(0), 0u);
}

TEST_F(Reports, HourlySalesOfOneDay) {
  sell_at("2026-03-05 09:15:00", "cash", {line(nullptr, "A", 1, 10)});
  sell_at("2026-03-05 09:40:00", "card", {line(nullptr, "B", 1, 5.5)});
  sell_at("2026-03-05 13:05:00", "cash", {line(nullptr, "C", 1, 7)});
  // The cancelled sale is alone in its hour, so hour 15 must be absent from the answer, not
  // present with a zero.
  const auto gone = sell_at("2026-03-05 15:00:00", "cash", {line(nullptr, "D", 1, 7)});
  t.ok("cancel_sale", {{"saleId", gone}, {"reason", "x"}});
  // Midnight belongs to the next day and must not appear as hour 0 of this one.
  sell_at("2026-03-06 00:00:00", "cash", {line(nullptr, "E", 1, 7)});
  EXPECT_EQ(t.ok("get_hourly_sales", {{"date", "2026-03-05"}}),
            (Json{{{"hour", 9}, {"sale_count", 2}, {"total", 15.5}},
                  {{"hour", 13}, {"sale_count", 1}, {"total", 7.0}}}));
}

// The period summary and the best-sellers are answered from figures kept per
// day, with exact sums: each figure must equal the exact sum of the stored
// amounts, rounded once (worked out here the independent way, with
// Shewchuk's partials), and stay within rounding error of the plain SUM
// statement, which rounds after every addition. The counts, the rows and
// their order must be exactly the statement's.

// The correctly rounded sum of doubles (Shewchuk's partials with the final
// half-way correction, as Python's math.fsum).
double exact_sum(const std::vector<double>& values) {
  // Holds doubles whose exact sum equals the exact sum of the values read so far, from small to
  // large and without overlapping bits. With 1e16, 1 and -1e16, the 1 survives as a partial of its
  // own and the result is 1, where adding left to right gives 0.
  std::vector<double> partials;
  for (double x : values) {
    std::size_t i = 0;
    // The list is rewritten while it is read. That works because at most one partial is kept for
    // each one read, so the write position i never passes the element being read.
    for (double y : partials) {
      // The larger magnitude has to be in x: only then is lo below exactly the part that rounding
      // dropped from hi.
      if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
      const double hi = x + y;
      const double lo = y - (hi - x);
      if (lo != 0.0) partials[i++] = lo;
      x = hi;
    }
    // Drops the leftover old entries before the new largest partial is added. Without this they
    // would be counted twice.
    partials.resize(i);
    partials.push_back(x);
  }
  double hi = 0.0;
  // Adds from the largest partial down. No values at all leave hi at 0.0, which is the answer for
  // an empty period.
  std::size_t n = partials.size();
  if (n > 0) {
    hi = partials[--n];
    double lo = 0.0;
    while (n > 0) {
      const double x = hi;
      const double y = partials[--n];
      hi = x + y;
      lo = y - (hi - x);
      // The first non-zero remainder means hi is already rounded. The smaller partials can then
      // matter only if lo is exactly half a step.
      if (lo != 0.0) break;
    }
    // A tie was rounded to even without regard to the partials still left. If the next one has the
    // same sign as lo, the true sum lies beyond the half-way point. For 1e16 + 1 + a tiny positive
    // amount, hi is 1e16 and lo is 1, but the right answer is 1e16 + 2.
    if (n > 0 && ((lo < 0 && partials[n - 1] < 0) || (lo > 0 && partials[n - 1] > 0))) {
      const double y = lo * 2;
      const double x = hi + y;
      // Moving by twice lo is exact only when lo was precisely half a step, so this test picks out
      // the real ties and leaves other sums alone.
      if (y == x - hi) hi = x;
    }
  }
  return hi;
}

// Seeds twenty past sales over five days, plus two of today, and offers both references for them:
// the expected_ methods add up raw rows with exact_sum, and the plain_ methods run the SQL
// statements themselves.
class ReportsAgainstTheSales : public Reports {
 protected:
  void SetUp() override {
    Reports::SetUp();
    t.ok("create_customer", {{"customer", {{"name", "Ana"}, {"is_active", true}}}});
    const char* const methods[] = {"cash", "card", "transfer", "terminal", "mixed", "credit"};
    const char* const names[] = {"Leche 1 L", "Pan dulce", "Refresco 600", "Jabón", "Queso"};
    // Numbers the sales from 0 to 19 and drives every choice below, so the data is varied but the
    // same on each run. Counts asserted in the tests depend on it.
    int n = 0;
    for (const char* day : {"2026-02-28", "2026-03-01", "2026-03-15", "2026-03-31", "2026-04-01"}) {
      for (const char* time : {"00:00:00", "09:15:00", "13:05:07", "23:59:59"}) {
        const char* method = methods[n % 6];
        Json items = Json::array();
        // One to three lines per sale. For n = 4 there are two: Queso, quantity 2 at 3.75, and
        // Leche 1 L, quantity 3 at 7.10 with a discount of 0.3. Prices built from 0.1 and 3.35
        // have no exact binary form, so sums that round at different points can differ in their
        // last bits.
        for (int l = 0; l <= n % 3; ++l)
          items.push_back(line(nullptr, names[(n + l) % 5], 1 + (n + l) % 3 + 0.125 * (l == 2),
                               0.1 * (n % 7) + 3.35 * (l + 1), l == 1 ? 0.3 : 0));
        Json extra = Json::object();
        if (std::string(method) == "credit") extra = {{"customer_id", 1}, {"amount_received", 1.1}};
        if (std::string(method) == "mixed") extra = {{"amount_received", 2.2}};
        const auto id = sell_at(std::string(day) + " " + time, method, items, extra);
        // Cancels sales 3, 8, 13 and 18, one on each seeded day except 2026-03-01.
        if (n % 5 == 3) t.ok("cancel_sale", {{"saleId", id}, {"reason", "x"}});
        ++n;
      }
    }
    // Two sales of today, which is never stored but worked out every time.
    t.ok("create_sale", sale("cash", {line(nullptr, "Pan dulce", 2, 4.1)}));
    t.ok("create_sale", sale("card", {line(nullptr, "Hielo", 1, 0.3)}));
  }

  // What the summary must answer, from the sales themselves.
  Json expected_summary(const std::string& from, const std::string& to) {
    Db db = open_db(t.app());
    // NOT INDEXED makes SQLite scan the table, so the reference does not depend on any index. The
    // bounds are compared as text with the bare date of each sale.
    Statement st = db.prepare(
        "SELECT status, payment_method, total, discount_total FROM sale NOT INDEXED "
        "WHERE date(created_at) >= ?1 AND date(created_at) <= ?2 ORDER BY id");
    st.bind_all(from, to);
    const char* const keys[] = {"cash", "card", "transfer", "terminal", "mixed", "credit"};
    std::int64_t completed = 0, cancelled = 0;
    std::vector<double> revenue, discount, by_method[6];
    while (st.step()) {
      const std::string status = st.get_text(0);
      if (status == "cancelled") ++cancelled;
      // Only completed sales reach the sums; a status that is neither of the two is not counted
      // anywhere.
      if (status != "completed") continue;
      ++completed;
      revenue.push_back(st.get_f64(2));
      discount.push_back(st.get_f64(3));
      for (int k = 0; k < 6; ++k)
        if (st.get_text(1) == keys[k]) by_method[k].push_back(st.get_f64(2));
    }
    const double total = exact_sum(revenue);
    Json breakdown = Json::object();
    for (int k = 0; k < 6; ++k) breakdown[keys[k]] = exact_sum(by_method[k]);
    // The average divides the total after it has been rounded once, and the check on completed
    // avoids dividing by zero.
    return {{"total_sales", completed},
            {"total_revenue", total},
            {"total_cancelled", cancelled},
            {"total_discount", exact_sum(discount)},
            {"average_ticket", completed >= 1 ? total / static_cast<double>(completed) : 0.0},
            {"payment_breakdown", breakdown}};
  }

  // What the best-seller list must answer with no limit: by revenue, ties
  // by name.
  Json expected_top(const std::string& from, const std::string& to) {
    Db db = open_db(t.app());
    Statement st = db.prepare(
        "SELECT si.item_name, si.sale_id, si.quantity, si.line_total "
        "FROM sale_item si NOT INDEXED JOIN sale s NOT INDEXED ON s.id = si.sale_id "
        "WHERE s.status = 'completed' AND date(s.created_at) >= ?1 AND date(s.created_at) <= ?2 "
        "ORDER BY si.id");
    st.bind_all(from, to);
    // Sale ids are kept in a set because times_sold counts distinct sales, while each line still
    // adds its own quantity and revenue.
    struct Group {
      std::set<std::int64_t> sales;
      std::vector<double> quantity, revenue;
    };
    std::map<std::string, Group> groups;
    while (st.step()) {
      Group& g = groups[st.get_text(0)];
      g.sales.insert(st.get_i64(1));
      g.quantity.push_back(st.get_f64(2));
      g.revenue.push_back(st.get_f64(3));
    }
    std::vector<Json> rows;
    for (const auto& [name, g] : groups)
      rows.push_back({{"product_name", name},
                      {"total_quantity_sold", exact_sum(g.quantity)},
                      {"total_revenue", exact_sum(g.revenue)},
                      {"times_sold", static_cast<std::int64_t>(g.sales.size())}});
    // The map hands over the groups in name order and a stable sort keeps that order for equal
    // revenues, which is what settles ties by name. A plain std::sort could shuffle them.
    std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
      return a["total_revenue"].get<double>() > b["total_revenue"].get<double>();
    });
    return Json(rows);
  }

  Json top(const std::string& from, const std::string& to, std::int64_t limit = -1) {
    return t.ok("get_top_products", {{"dateFrom", from}, {"dateTo", to}, {"limit", limit}});
  }

  // The plain statements, one row of reals each.
  std::vector<double> plain_summary(const std::string& from, const std::string& to) {
    Db db = open_db(t.app());
    Statement st = db.prepare(kSalesSummarySql);
    st.bind_all(from, to);
    // The statement must give a row even for a period with no sales. EXPECT is used because the
    // ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(st.step());
    std::vector<double> row;
    // Counts are read as doubles too. The tests rely on these positions: 0 completed sales, 1
    // revenue, 2 cancelled sales, 5 card and 8 mixed.
    for (int c = 0; c < 10; ++c) row.push_back(st.get_f64(c));
    return row;
  }

  std::map<std::string, double> plain_top_revenue(const std::string& from, const std::string& to) {
    Db db = open_db(t.app());
    Statement st = db.prepare(kTopProductsSql);
    st.bind_all(from, to, std::int64_t{-1});
    std::map<std::string, double> rows;
    while (st.step()) rows[st.get_text(0)] = st.get_f64(2);
    return rows;
  }

  std::int64_t stored(const char* table) {
    Db db = open_db(t.app());
    // A table name cannot be a bound parameter, so it is put into the SQL text.
    Statement st = db.prepare(fmt::format("SELECT COUNT(*) FROM {}", table));
    EXPECT_TRUE(st.step());
    return st.get_i64(0);
  }
};

// Bounds are compared as text, so a time in them has an uneven effect. "2026-03-01 10:00:00" sorts
// after "2026-03-01" and leaves out that whole day, while "2026-03-31 10:00" still takes in all of
// the 31st, even the sale at 23:59:59.
const std::pair<const char*, const char*> kPeriods[] = {
    {"2026-03-01", "2026-03-31"},  // a month, its first second and last second included
    {"2026-02-28", "2026-02-28"},
    {"2026-03-31", "2026-04-01"},
    {"2026-01-01", "2026-12-31"},
    {"2026-03-02", "2026-03-14"},           // no sales
    {"2026-04-01", "2026-03-01"},           // reversed
    {"2026-03-01 10:00:00", "2026-03-31"},  // texts that are not bare dates
    {"2026-03-01", "2026-03-31 10:00"},
    {"", "2026-03-01"},
    {"2026-03-31", ""},
    {"2026-02-01", "9999-12-31"}};  // today's sales too

TEST_F(ReportsAgainstTheSales, SummaryIsTheExactSumOfTheSales) {
  for (int pass = 0; pass < 2; ++pass) {  // days worked out, then read back stored
    for (const auto& [from, to] : kPeriods) {
      SCOPED_TRACE(std::string(from) + " .. " + to + (pass ? " (stored)" : ""));
      const Json s = summary(from, to);
      // Strict equality holds in both passes: a figure combined from stored days must be the same
      // double as one summed from the rows. The plain statement is only held to 1e-9.
      EXPECT_EQ(s, expected_summary(from, to));
      const auto plain = plain_summary(from, to);
      EXPECT_EQ(s["total_sales"].get<double>(), plain[0]);
      EXPECT_EQ(s["total_cancelled"].get<double>(), plain[2]);
      EXPECT_NEAR(s["total_revenue"].get<double>(), plain[1], 1e-9);
      EXPECT_NEAR(s["payment_breakdown"]["mixed"].get<double>(), plain[8], 1e-9);
    }
  }
  // Every past day with sales was stored, and every past month some period
  // held whole; today (and its month) never are.
  EXPECT_EQ(stored("report_day"), 5);
  // February, March and April: the year-long period contains each of them whole.
  EXPECT_EQ(stored("report_month"), 3);
  // The table of periods does reach sales of every kind.
  const Json month = summary("2026-03-01", "2026-03-31");
  // Guards the seeding: without cancelled, credit and mixed sales in March, the comparisons above
  // could pass on zeros.
  EXPECT_GT(month["total_cancelled"].get<int>(), 0);
  EXPECT_GT(month["payment_breakdown"]["credit"].get<double>(), 0);
  EXPECT_GT(month["payment_breakdown"]["mixed"].get<double>(), 0);
}

TEST_F(ReportsAgainstTheSales, TopProductsAreTheExactSumsOfTheLines) {
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [from, to] : kPeriods) {
      SCOPED_TRACE(std::string(from) + " .. " + to + (pass ? " (stored)" : ""));
      const Json all = top(from, to);
      EXPECT_EQ(all, expected_top(from, to));
      const auto plain = plain_top_revenue(from, to);
      // The sizes must match before rows are looked up, since at() throws for a name the plain
      // statement did not return.
      ASSERT_EQ(all.size(), plain.size());
      for (const Json& row : all)
        EXPECT_NEAR(row["total_revenue"].get<double>(), plain.at(row["product_name"]), 1e-9);
      // LIMIT as SQL reads it.
      for (std::int64_t limit : {0, 1, 2, 3, 100}) {
        // Builds the expected answer from the unlimited list, so a limit may only cut the tail and
        // never change the order or the sums. With 100, more than there are products, the full
        // list comes back.
        Json head = Json::array();
        for (std::size_t i = 0; i < all.size() && i < static_cast<std::size_t>(limit); ++i)
          head.push_back(all[i]);
        EXPECT_EQ(top(from, to, limit), head) << "limit " << limit;
      }
    }
  }
}

// The background warmer stores every past day and month (not today's), a
// stop ends it at once, and the answers read from what it stored are the
// same exact sums.
TEST_F(ReportsAgainstTheSales, TheWarmerStoresEveryPastDayAndMonth) {
  Db db = open_db(t.app());
  const std::atomic<bool> stopped{true};
  // With the stop flag already set, the warmer returns 0 and leaves the day table empty. This has
  // to come before the real run, while there is still work it could have done.
  EXPECT_EQ(warm_report_figures(db, stopped), 0u);
  EXPECT_EQ(stored("report_day"), 0);
  const std::atomic<bool> running{false};
  EXPECT_GT(warm_report_figures(db, running), 0u);
  EXPECT_EQ(stored("report_day"), 5);
  EXPECT_EQ(stored("report_month"), 3);
  EXPECT_EQ(warm_report_figures(db, running), 0u);  // nothing left
  for (const auto& [from, to] : kPeriods) {
    SCOPED_TRACE(std::string(from) + " .. " + to);
    EXPECT_EQ(summary(from, to), expected_summary(from, to));
    EXPECT_EQ(top(from, to), expected_top(from, to));
  }
}

// The stored figures of a day follow every change to its sales, whoever
// makes it: the triggers drop the day, and the next report works it out.
TEST_F(ReportsAgainstTheSales, StoredDaysFollowEveryChangeToTheirSales) {
  const std::string from = "2026-02-01", to = "2026-04-30";
  // Every check also asks for both reports, which stores the days again. Each later change
  // therefore hits figures that are already kept, and a stale day would show up as a mismatch.
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(summary(from.c_str(), to.c_str()), expected_summary(from, to));
    EXPECT_EQ(top(from, to), expected_top(from, to));
  };
  check("first report");
  Db db = open_db(t.app());
  // Run inside a lambda so that the statement is destroyed before the same connection starts
  // writing.
  const std::int64_t march_15 = [&] {
    Statement st = db.prepare(
        "SELECT id FROM sale WHERE status = 'completed' AND created_at LIKE '2026-03-15%' LIMIT 1");
    EXPECT_TRUE(st.step());
    return st.get_i64(0);
  }();
  t.ok("cancel_sale", {{"saleId", march_15}, {"reason", "x"}});
  check("a sale of a stored day cancelled");
  // From here the changes are made by SQL on a separate connection, bypassing the commands, so the
  // kept figures can only follow if the database itself reacts.
  db.prepare("UPDATE sale SET status = 'completed' WHERE id = ?1").bind(1, march_15).run();
  // A move touches two days: the 15th must lose the sale and the 16th, which had none, must gain
  // it.
  db.prepare("UPDATE sale SET created_at = '2026-03-16 08:00:00' WHERE id = ?1")
      .bind(1, march_15)
      .run();
  check("a sale moved to another day");
  // Only the line table changes here. The sale's own total stays as it was, so the best-sellers
  // gain 9.99 while the summary must not move.
  db.exec(
      "INSERT INTO sale_item (sale_id, item_name, quantity, unit_price, line_total) "
      "SELECT id, 'Añadido', 1, 9.99, 9.99 FROM sale WHERE created_at LIKE '2026-03-31%' "
      "AND status = 'completed' LIMIT 1");
  check("a line added to a sale of a stored day");
  // Changes lines on several days at once, both the name they are grouped by and the amount.
  db.exec(
      "UPDATE sale_item SET item_name = 'Renombrado', line_total = 1.5 WHERE item_name = 'Queso'");
  check("lines renamed");
  db.exec("DELETE FROM sale WHERE created_at LIKE '2026-03-01%'");
  check("the sales of a day deleted");
  // B is sold before A for the same revenue, so an answer in order of sale would put B first and
  // fail the last comparison.
  sell_at("2026-03-02 12:00:00", "cash", {line(nullptr, "B", 1, 10)});
  sell_at("2026-03-02 12:30:00", "cash", {line(nullptr, "A", 1, 10)});
  check("a day that had no sales");
  EXPECT_EQ(top("2026-03-02", "2026-03-02"), (Json{{{"product_name", "A"},
                                                    {"total_quantity_sold", 1.0},
                                                    {"total_revenue", 10.0},
                                                    {"times_sold", 1}},
                                                   {{"product_name", "B"},
                                                    {"total_quantity_sold", 1.0},
                                                    {"total_revenue", 10.0},
                                                    {"times_sold", 1}}}));  // a tie goes by name
}

// An amount a double cannot carry as a whole number of 2^-64ths (beyond
// 2^40, or with bits below 2^-64) is answered by the plain statement, bit
// for bit.
TEST_F(ReportsAgainstTheSales, AmountsOutsideTheExactRangeFallBackToThePlainStatement) {
  Db db = open_db(t.app());
  // Hits a single completed sale, which was paid by terminal.
  db.exec("UPDATE sale SET total = 1e300 WHERE created_at LIKE '2026-03-15 09%'");
  db.exec("UPDATE sale_item SET line_total = 1e-30 WHERE item_name = 'Jabón'");
  for (const auto& [from, to] :
       {std::pair{"2026-03-01", "2026-03-31"}, {"2026-01-01", "2026-12-31"}}) {
    // Asks twice, so that a first answer that left something stored cannot change the second.
    for (int pass = 0; pass < 2; ++pass) {
      const Json s = summary(from, to);
      const auto plain = plain_summary(from, to);
      EXPECT_EQ(s["total_revenue"].get<double>(), plain[1]);
      // The card figure must match the plain one bit for bit as well, although the huge amount was
      // not a card sale.
      EXPECT_EQ(s["payment_breakdown"]["card"].get<double>(), plain[5]);
      const auto plain_top = plain_top_revenue(from, to);
      // Likewise, every product in the list is compared exactly, not just the one with the tiny
      // amounts.
      for (const Json& row : top(from, to))
        EXPECT_EQ(row["total_revenue"].get<double>(), plain_top.at(row["product_name"]));
    }
  }
  // A period without those amounts is still answered exactly.
  EXPECT_EQ(summary("2026-04-01", "2026-04-01"), expected_summary("2026-04-01", "2026-04-01"));
}

// Hourly totals are compared with strict equality against an ordinary SUM, not against exact_sum
// as the other two reports are.
TEST_F(ReportsAgainstTheSales, HourlySalesMatchThePlainStatement) {
  // Includes a day without sales and a text with a time in it. The latter never equals a bare
  // date, so it must give an empty list even though a sale exists at that very moment.
  for (const char* day : {"2026-02-28", "2026-03-01", "2026-03-31", "2026-04-01", "2026-03-02",
                          "2026-03-01 09:15:00", ""}) {
    SCOPED_TRACE(day);
    Db db = open_db(t.app());
    Statement st = db.prepare(
        "SELECT CAST(strftime('%H', created_at) AS INTEGER) AS hour, COUNT(*), SUM(total) "
        "FROM sale NOT INDEXED WHERE status = 'completed' AND date(created_at) = ?1 "
        "GROUP BY hour ORDER BY hour");
    st.bind(1, std::string(day));
    // Starts as an array so that a day with no rows compares equal to [] rather than to null.
    Json expected = Json::array();
    while (st.step())
      expected.push_back(
          {{"hour", st.get_i64(0)}, {"sale_count", st.get_i64(1)}, {"total", st.get_f64(2)}});
    EXPECT_EQ(t.ok("get_hourly_sales", {{"date", day}}), expected);
  }
}

}  // namespace kesto
