// A realistic shop, generated: products with barcodes and Spanish names,
// categories, customers with credit, suppliers with their products, two
// years of cash sessions with their sales, lines, stock movements, payments
// and cash movements, and of purchase orders with their lines and restock
// movements. Seeded, so two runs with the same seed give the same file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kesto::bench {

struct ShopSize {
  std::string name;
  int products;
  int categories;  // in all, the ten default ones included
  int customers;
  int sales;
  int days;
  int suppliers;
  int purchase_orders;
};

// The test suite's: enough of every kind of row for each case to answer.
ShopSize smoke_shop();
ShopSize small_shop();
ShopSize large_shop();
// One day, today, of 5 000 sales on an open register: a very busy day for
// the day's report, whatever day the benchmark runs.
ShopSize busy_day_shop();

struct GeneratedShop {
  std::int64_t products = 0, sales = 0, sale_items = 0, sessions = 0;
  std::int64_t suppliers = 0, purchase_orders = 0, purchase_items = 0, unpaid_orders = 0;
  std::string first_day, last_day;  // yyyy-mm-dd
};

// Creates (or replaces) kesto.db in `data_dir`, schema first, then the rows.
GeneratedShop generate_shop(const std::filesystem::path& data_dir, const ShopSize& size,
                            std::uint64_t seed);

}  // namespace kesto::bench
