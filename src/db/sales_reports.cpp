#include "db/sales_reports.h"

#include "db/connection.h"
#include "db/report_days.h"

// The period filters are written exactly as date(created_at) compared with
// the given texts: idx_day_sale holds that value, so the planner seeks the
// range in it and reads every other column from it too, in the order of
// (created_at, id). No plain range on created_at is added beside them: it
// would give the planner a second, worse index to choose.

namespace kesto {

// Each figure is an aggregate with a FILTER rather than SUM(CASE WHEN c
// THEN v ELSE 0 END): the same additions in the same row order (adding the
// integer 0 of a non-matching row leaves a sum of reals as it was, and a
// sum with no matching row still comes out as the integer 0), but a row
// that does not match skips the aggregate step altogether, which over a
// year of sales is most of the work.
const char* const kSalesSummarySql =
    "SELECT "
    "COUNT(*) FILTER (WHERE status = 'completed'), "
    "COALESCE(SUM(total) FILTER (WHERE status = 'completed'), 0), "
    "COUNT(*) FILTER (WHERE status = 'cancelled'), "
    "COALESCE(SUM(discount_total) FILTER (WHERE status = 'completed'), 0), "
    "COALESCE(SUM(total) FILTER (WHERE status = 'completed' AND payment_method = 'cash'), 0), "
    "COALESCE(SUM(total) FILTER (WHERE status = 'completed' AND payment_method = 'card'), 0), "
    "COALESCE(SUM(total) FILTER (WHERE status = 'completed' AND payment_method = 'transfer'), "
    "0), "
    "COALESCE(SUM(total) FILTER (WHERE status = 'completed' AND payment_method = 'terminal'), "
    "0), "
    "COALESCE(SUM(total) FILTER (WHERE status = 'completed' AND payment_method = 'mixed'), 0), "
    "COALESCE(SUM(total) FILTER (WHERE status = 'completed' AND payment_method = 'credit'), 0) "
    "FROM sale WHERE date(created_at) >= ?1 AND date(created_at) <= ?2";

// +s.status keeps the planner off idx_sale_status (every completed sale
// of all time); the sales of the period come from idx_day_sale and their
// lines from idx_lines_of_sale, both in id order.
const char* const kTopProductsSql =
    "SELECT si.item_name, SUM(si.quantity) AS total_quantity_sold, "
    "SUM(si.line_total) AS total_revenue, COUNT(DISTINCT si.sale_id) AS times_sold "
    "FROM sale_item si JOIN sale s ON s.id = si.sale_id "
    "WHERE +s.status = 'completed' AND date(s.created_at) >= ?1 AND date(s.created_at) <= ?2 "
    "GROUP BY si.item_name ORDER BY total_revenue DESC LIMIT ?3";

const char* const kHourlySalesSql =
    "SELECT CAST(strftime('%H', created_at) AS INTEGER) AS hour, COUNT(*) AS sale_count, "
    "SUM(total) AS total FROM sale WHERE +status = 'completed' AND date(created_at) = ?1 "
    "GROUP BY hour ORDER BY hour";

SalesSummary get_sales_summary(const AppContext& app, const std::string& date_from,
                               const std::string& date_to) {
  Db db = open_db(app);
  if (auto from_days = summary_from_days(db, date_from, date_to)) return *from_days;
  Statement st = db.prepare(kSalesSummarySql);
  st.bind_all(date_from, date_to);
  if (!st.step()) throw DbError(kNoRows);
  SalesSummary s;
  s.total_sales = st.get_i64(0);
  s.total_revenue = st.get_f64(1);
  s.total_cancelled = st.get_i64(2);
  s.total_discount = st.get_f64(3);
  s.payment_breakdown = {st.get_f64(4), st.get_f64(5), st.get_f64(6),
                         st.get_f64(7), st.get_f64(8), st.get_f64(9)};
  s.average_ticket =
      s.total_sales >= 1 ? s.total_revenue / static_cast<double>(s.total_sales) : 0.0;
  return s;
}

std::vector<TopProduct> get_top_products(const AppContext& app, const std::string& date_from,
                                         const std::string& date_to, std::int64_t limit) {
  Db db = open_db(app);
  if (auto from_days = top_products_from_days(db, date_from, date_to, limit)) return *from_days;
  Statement st = db.prepare(kTopProductsSql);
  st.bind_all(date_from, date_to, limit);
  std::vector<TopProduct> rows;
  while (st.step())
    rows.push_back(TopProduct{st.get_text(0), st.get_f64(1), st.get_f64(2), st.get_i64(3)});
  return rows;
}

std::vector<HourlySales> get_hourly_sales(const AppContext& app, const std::string& date) {
  Db db = open_db(app);
  Statement st = db.prepare(kHourlySalesSql);
  st.bind(1, date);
  std::vector<HourlySales> rows;
  while (st.step()) rows.push_back(HourlySales{st.get_i64(0), st.get_i64(1), st.get_f64(2)});
  return rows;
}

}  // namespace kesto
