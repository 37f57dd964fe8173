#include "db/sales_reports.h"

#include <fmt/format.h>

#include "db/connection.h"
#include "db/date_range.h"

namespace kesto {

SalesSummary get_sales_summary(const AppContext& app, const std::string& date_from,
                               const std::string& date_to) {
  Db db = open_db(app);
  Statement st = db.prepare(fmt::format(
      "SELECT "
      "COALESCE(SUM(CASE WHEN status = 'completed' THEN 1 ELSE 0 END), 0), "
      "COALESCE(SUM(CASE WHEN status = 'completed' THEN total ELSE 0 END), 0), "
      "COALESCE(SUM(CASE WHEN status = 'cancelled' THEN 1 ELSE 0 END), 0), "
      "COALESCE(SUM(CASE WHEN status = 'completed' THEN discount_total ELSE 0 END), 0), "
      "COALESCE(SUM(CASE WHEN status = 'completed' AND payment_method = 'cash' THEN total ELSE 0 "
      "END), 0), "
      "COALESCE(SUM(CASE WHEN status = 'completed' AND payment_method = 'card' THEN total ELSE 0 "
      "END), 0), "
      "COALESCE(SUM(CASE WHEN status = 'completed' AND payment_method = 'transfer' THEN total ELSE "
      "0 END), 0), "
      "COALESCE(SUM(CASE WHEN status = 'completed' AND payment_method = 'terminal' THEN total ELSE "
      "0 END), 0), "
      "COALESCE(SUM(CASE WHEN status = 'completed' AND payment_method = 'mixed' THEN total ELSE 0 "
      "END), 0), "
      "COALESCE(SUM(CASE WHEN status = 'completed' AND payment_method = 'credit' THEN total ELSE 0 "
      "END), 0) "
      "FROM sale WHERE {} AND {}",
      date_from_condition("created_at", "?1"), date_to_condition("created_at", "?2")));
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
  Statement st = db.prepare(fmt::format(
      "SELECT si.item_name, SUM(si.quantity) AS total_quantity_sold, "
      "SUM(si.line_total) AS total_revenue, COUNT(DISTINCT si.sale_id) AS times_sold "
      "FROM sale_item si JOIN sale s ON s.id = si.sale_id "
      "WHERE +s.status = 'completed' AND {} AND {} "
      "GROUP BY si.item_name ORDER BY total_revenue DESC LIMIT ?3",
      date_from_condition("s.created_at", "?1"), date_to_condition("s.created_at", "?2")));
  st.bind_all(date_from, date_to, limit);
  std::vector<TopProduct> rows;
  while (st.step())
    rows.push_back(TopProduct{st.get_text(0), st.get_f64(1), st.get_f64(2), st.get_i64(3)});
  return rows;
}

std::vector<HourlySales> get_hourly_sales(const AppContext& app, const std::string& date) {
  Db db = open_db(app);
  Statement st = db.prepare(fmt::format(
      "SELECT CAST(strftime('%H', created_at) AS INTEGER) AS hour, COUNT(*) AS sale_count, "
      "SUM(total) AS total FROM sale WHERE +status = 'completed' AND {} "
      "GROUP BY hour ORDER BY hour",
      date_equals_condition("created_at", "?1")));
  st.bind(1, date);
  std::vector<HourlySales> rows;
  while (st.step()) rows.push_back(HourlySales{st.get_i64(0), st.get_i64(1), st.get_f64(2)});
  return rows;
}

}  // namespace kesto
