#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "app/setup.h"
#include "db/connection.h"
#include "db/date_range.h"
#include "support/sales_fixture.h"
#include "support/sql.h"
#include "support/temp_app.h"

namespace kesto {

using testing::line;
using testing::sale;
using testing::TempApp;

namespace {

// Sales at the edges of 2026-03-05, one per time, ids 1..n in this order.
const char* const kTimes[] = {"2026-03-04 23:59:59", "2026-03-05 00:00:00", "2026-03-05 12:00:00",
                              "2026-03-05T18:30:00", "2026-03-05 23:59:59", "2026-03-06 00:00:00",
                              "2026-04-01 09:00:00"};

class SaleHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    t.ok("open_cash_session", testing::open_args(0));
    int n = 0;
    for (const char* time : kTimes) {
      ++n;
      const Json r =
          t.ok("create_sale", sale(n % 2 ? "cash" : "card",
                                   {line(nullptr, "Art " + std::to_string(n), n, 1),
                                    line(nullptr, "Bolsa " + std::to_string(n), 1, 0.5)},
                                   {{"customer_info", n == 3 ? "Doña Mary" : "mostrador"}}));
      Db db = open_db(t.app());
      db.prepare("UPDATE sale SET created_at = ?1 WHERE id = ?2")
          .bind_all(time, r["id"].get<std::int64_t>())
          .run();
    }
    t.ok("cancel_sale", {{"saleId", 2}, {"reason", "x"}});
  }

  Json list(Json extra, std::int64_t page = 1, std::int64_t per_page = -1) {
    Json args{{"page", page}, {"perPage", per_page}};
    for (auto it = extra.begin(); it != extra.end(); ++it) args[it.key()] = it.value();
    return t.ok("list_sales", args);
  }

  static std::vector<std::int64_t> ids(const Json& page) {
    std::vector<std::int64_t> out;
    for (const Json& s : page["items"]) out.push_back(s["id"]);
    return out;
  }

  TempApp t;
};

}  // namespace

TEST_F(SaleHistory, NewestFirstWithTheirOwnLines) {
  const Json all = list(Json::object());
  EXPECT_EQ(all["total"], 7);
  // Text order of the stored times: the 'T' form sorts after the blank one.
  EXPECT_EQ(ids(all), (std::vector<std::int64_t>{7, 6, 4, 5, 3, 2, 1}));
  for (const Json& s : all["items"]) {
    const std::string n = std::to_string(s["id"].get<std::int64_t>());
    ASSERT_EQ(s["items"].size(), 2u);
    EXPECT_EQ(s["items"][0]["item_name"], "Art " + n);
    EXPECT_EQ(s["items"][1]["item_name"], "Bolsa " + n);
  }
  EXPECT_EQ(all["items"][5]["status"], "cancelled");  // every status listed
}

// The range bounds added for the index never change which sales match: the
// result is compared with the date() test alone for awkward date texts.
TEST_F(SaleHistory, DateFiltersMatchTheCalendarDateTest) {
  const std::vector<Json> texts = {nullptr,      "",        "2026-03-05",    "2026-03-05 23:59:59",
                                   "2026-03-06", "2026-03", "2026-03-05 12", "2026-03-05T00:00:00",
                                   "zzz"};
  Db db = open_db(t.app());
  for (const Json& from : texts) {
    for (const Json& to : texts) {
      SCOPED_TRACE(from.dump() + " .. " + to.dump());
      std::string sql = "SELECT id FROM sale WHERE 1";
      if (!from.is_null()) sql += " AND date(created_at) >= ?1";
      if (!to.is_null()) sql += " AND date(created_at) <= ?2";
      Statement st = db.prepare(sql + " ORDER BY created_at DESC");
      if (!from.is_null()) st.bind(1, from.get<std::string>());
      if (!to.is_null()) st.bind(2, to.get<std::string>());
      std::vector<std::int64_t> want;
      while (st.step()) want.push_back(st.get_i64(0));

      const Json page = list({{"dateFrom", from}, {"dateTo", to}});
      EXPECT_EQ(ids(page), want);
      EXPECT_EQ(page["total"], want.size());
      if (!from.is_null() && !to.is_null()) {
        const Json summary = t.ok("get_sales_summary", {{"dateFrom", from}, {"dateTo", to}});
        const auto cancelled = std::count(want.begin(), want.end(), 2);
        EXPECT_EQ(summary["total_sales"].get<std::int64_t>() +
                      summary["total_cancelled"].get<std::int64_t>(),
                  static_cast<std::int64_t>(want.size()));
        EXPECT_EQ(summary["total_cancelled"], cancelled);
      }
    }
  }
  // One day, as the hourly report and a same-day range read it.
  const Json hourly = t.ok("get_hourly_sales", {{"date", "2026-03-05"}});
  EXPECT_EQ(hourly, (Json{{{"hour", 12}, {"sale_count", 1}, {"total", 3.5}},
                          {{"hour", 18}, {"sale_count", 1}, {"total", 4.5}},
                          {{"hour", 23}, {"sale_count", 1}, {"total", 5.5}}}));
}

TEST_F(SaleHistory, StatusSearchAndPages) {
  EXPECT_EQ(ids(list({{"statusFilter", "cancelled"}})), std::vector<std::int64_t>{2});
  EXPECT_EQ(list({{"statusFilter", ""}, {"search", ""}})["total"], 7);  // empty means absent
  EXPECT_EQ(list({{"statusFilter", "completed"}})["total"], 6);
  EXPECT_EQ(ids(list({{"search", "0003"}})), std::vector<std::int64_t>{3});  // in the folio
  EXPECT_EQ(ids(list({{"search", "DOÑA"}})), std::vector<std::int64_t>{});   // ASCII case only
  EXPECT_EQ(ids(list({{"search", "doña mary"}})), std::vector<std::int64_t>{3});
  EXPECT_EQ(ids(list({{"search", "Doña"}})), std::vector<std::int64_t>{3});
  EXPECT_EQ(ids(list({{"search", "MOSTR"}})).size(), 6u);
  EXPECT_EQ(list({{"search", "%"}})["total"], 7);  // a wildcard, as typed
  EXPECT_EQ(ids(list({{"dateFrom", "2026-03-05"},
                      {"dateTo", "2026-03-05"},
                      {"statusFilter", "completed"},
                      {"search", "0"}})),
            (std::vector<std::int64_t>{4, 5, 3}));

  EXPECT_EQ(ids(list(Json::object(), 2, 3)), (std::vector<std::int64_t>{5, 3, 2}));
  const Json beyond = list(Json::object(), 9, 3);
  EXPECT_EQ(beyond["items"], Json::array());
  EXPECT_EQ(beyond["total"], 7);
  EXPECT_EQ(beyond["page"], 9);
  EXPECT_EQ(beyond["per_page"], 3);
  EXPECT_EQ(list(Json::object(), 1, 0)["items"], Json::array());
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(list(Json::object(), max, max)["items"].size(), 0u);
  EXPECT_EQ(list(Json::object(), min, 2)["items"].size(), 2u);  // offset below 0 reads as 0
  EXPECT_EQ(list(Json::object(), min, min)["items"].size(), 0u);
  EXPECT_EQ(t.err("list_sales", {{"page", 1}}),
            "invalid args `perPage` for command `list_sales`: command list_sales missing required "
            "key perPage");
}

// The date conditions reach the created_at index instead of scanning.
// The count reads the index of date(created_at) and the page the one of
// created_at. Over a table of filters, the total and the page are checked
// against the list's statements written plainly (date(created_at) compared
// with the texts) and run without any index.
TEST_F(SaleHistory, MatchesThePlainStatements) {
  t.ok("create_sale",
       sale("credit", {line(nullptr, "Fiado", 1, 10)},
            {{"customer_id", t.ok("create_customer",
                                  {{"customer", {{"name", "Ana"}, {"is_active", true}}}})["id"]},
             {"amount_received", 4}}));
  struct Case {
    const char *from, *to, *status, *search;
  };
  const Case cases[] = {
      {"2026-03-05", "2026-03-05", nullptr, nullptr},
      {"2026-03-04", "2026-03-06", nullptr, nullptr},
      {"2026-03-05", nullptr, nullptr, nullptr},
      {nullptr, "2026-03-05", nullptr, nullptr},
      {"", nullptr, nullptr, nullptr},
      {nullptr, "", nullptr, nullptr},
      {"2026-03-06", "2026-03-04", nullptr, nullptr},
      {"2026-03-05 12:00:00", "2026-03-31", nullptr, nullptr},
      {"2026-03-01", "2026-03-05 12:00", nullptr, nullptr},
      {"2026-03-01", "2026-12-31", "cancelled", nullptr},
      {"2026-03-01", "2026-03-31", "completed", "Mary"},
      {"2026-01-01", "2030-01-01", nullptr, "%"},
      {nullptr, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    Json args = Json::object();
    std::string where;
    std::vector<std::string> values;
    auto cond = [&](const std::string& sql, const char* value) {
      values.push_back(value);
      const std::string n = "?" + std::to_string(values.size());
      std::string text = sql;
      for (std::size_t at; (at = text.find("?n")) != std::string::npos;) text.replace(at, 2, n);
      where += (where.empty() ? " WHERE " : " AND ") + text;
    };
    if (c.from) args["dateFrom"] = c.from, cond("date(s.created_at) >= ?n", c.from);
    if (c.to) args["dateTo"] = c.to, cond("date(s.created_at) <= ?n", c.to);
    if (c.status) args["statusFilter"] = c.status, cond("s.status = ?n", c.status);
    if (c.search)
      args["search"] = c.search,
      cond("(s.folio LIKE '%' || ?n || '%' OR s.customer_info LIKE '%' || ?n || '%')", c.search);
    SCOPED_TRACE(args.dump());

    Db db = open_db(t.app());
    auto bind = [&](Statement& st) {
      for (std::size_t i = 0; i < values.size(); ++i) st.bind(static_cast<int>(i + 1), values[i]);
    };
    Statement count = db.prepare("SELECT COUNT(*) FROM sale s NOT INDEXED" + where);
    bind(count);
    ASSERT_TRUE(count.step());
    // Distinct times in the fixture, so the order is fully defined.
    Statement page =
        db.prepare("SELECT s.id FROM sale s NOT INDEXED" + where + " ORDER BY s.created_at DESC");
    bind(page);
    std::vector<std::int64_t> expected;
    while (page.step()) expected.push_back(page.get_i64(0));

    const Json r = list(args);
    EXPECT_EQ(r["total"], count.get_i64(0));
    EXPECT_EQ(ids(r), expected);
  }
}

// The unfiltered history's count is a tally the triggers keep; it must be
// COUNT(*) whoever adds or removes sales, and be taken again when a start
// finds the triggers missing (a file written without them).
TEST_F(SaleHistory, UnfilteredCountIsTheCountOfAllSales) {
  Db db = open_db(t.app());
  auto count_all = [&] { return testing::scalar_i64(db, "SELECT COUNT(*) FROM sale"); };
  EXPECT_EQ(list(Json::object())["total"], count_all());
  db.exec("INSERT INTO sale (subtotal, total) VALUES (1, 1), (2, 2)");
  EXPECT_EQ(list(Json::object())["total"], count_all());
  db.exec("DELETE FROM sale WHERE id IN (1, 3, 8)");
  EXPECT_EQ(list(Json::object())["total"], count_all());
  EXPECT_EQ(list(Json::object())["total"], 6);

  db.exec("DROP TRIGGER sale_after_insert; INSERT INTO sale (subtotal, total) VALUES (3, 3);");
  EXPECT_NE(list(Json::object())["total"], count_all());  // what a file without them looks like
  ASSERT_EQ(setup_app(t.app()), std::nullopt);
  EXPECT_EQ(list(Json::object())["total"], count_all());
  db.exec("INSERT INTO sale (subtotal, total) VALUES (4, 4)");
  EXPECT_EQ(list(Json::object())["total"], count_all());
}

TEST(DateRange, ConditionsAreServedByTheIndex) {
  TempApp t;
  Db db = open_db(t.app());
  for (const std::string& where :
       {date_from_condition("created_at", "?1") + " AND " + date_to_condition("created_at", "?2"),
        date_equals_condition("created_at", "?1")}) {
    Statement st = db.prepare("EXPLAIN QUERY PLAN SELECT COUNT(*) FROM sale WHERE " + where);
    std::vector<std::string> plan;
    while (st.step()) plan.push_back(st.get_text(3));
    // A seek in the index of the stored time or in the one of its date
    // (which the single-day condition can use with an equality), never a scan.
    EXPECT_THAT(plan,
                ::testing::Contains(::testing::AnyOf(
                    ::testing::HasSubstr("SEARCH sale USING COVERING INDEX idx_sale_created ("),
                    ::testing::HasSubstr("SEARCH sale USING COVERING INDEX idx_day_sale ("))))
        << where;
  }
}

}  // namespace kesto
