// Sales reports over a period of local dates (both ends inclusive): the
// summary with its payment breakdown, the best-selling items and the sales
// of one day by hour. Only completed sales count toward amounts, counts and
// rankings; the sums are plain database sums, not rounded. The period is
// read through the index of date(created_at); status tests in the lists are
// written +status so the planner does not read every sale of that status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/app_context.h"

namespace kesto {

struct PaymentBreakdown {
  double cash = 0, card = 0, transfer = 0, terminal = 0, mixed = 0, credit = 0;
};

struct SalesSummary {
  std::int64_t total_sales = 0;
  double total_revenue = 0;
  std::int64_t total_cancelled = 0;
  double total_discount = 0;
  double average_ticket = 0;
  PaymentBreakdown payment_breakdown;
};

struct TopProduct {
  std::string product_name;
  double total_quantity_sold = 0;
  double total_revenue = 0;
  std::int64_t times_sold = 0;
};

struct HourlySales {
  std::int64_t hour = 0;
  std::int64_t sale_count = 0;
  double total = 0;
};

SalesSummary get_sales_summary(const AppContext& app, const std::string& date_from,
                               const std::string& date_to);
std::vector<TopProduct> get_top_products(const AppContext& app, const std::string& date_from,
                                         const std::string& date_to, std::int64_t limit);
std::vector<HourlySales> get_hourly_sales(const AppContext& app, const std::string& date);

// The one statement of each report (?1, ?2 the dates; ?3 the limit), shared
// with the benchmark so its bare runs do exactly the same work.
extern const char* const kSalesSummarySql;
extern const char* const kTopProductsSql;
extern const char* const kHourlySalesSql;

}  // namespace kesto
