// kesto-bench: where the program stands on a shop at scale.
//
//   kesto-bench generate --size small|large --data DIR [--seed N]
//   kesto-bench run --data DIR [--iterations N] [--json FILE]
//
// `run` times the main commands through the same dispatcher the window uses,
// each beside the bare SQLite work it stands on (own connection, the same
// statements, nothing else), and reports median and 95th percentile in
// milliseconds plus the process's peak memory.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/setup.h"
#include "bridge/command_table.h"
#include "bridge/dispatcher.h"
#include "common/json.h"
#include "db/connection.h"
#include "shop_generator.h"

namespace fs = std::filesystem;
using kesto::Json;

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double median_ms = 0, p95_ms = 0;
};

Figures measure(int iterations, const std::function<void(int)>& work) {
  work(-1);  // warm the page cache and the statement paths once
  std::vector<double> ms;
  ms.reserve(iterations);
  for (int i = 0; i < iterations; ++i) {
    const auto t0 = Clock::now();
    work(i);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  Figures f;
  f.median_ms = ms[ms.size() / 2];
  f.p95_ms = ms[std::min(ms.size() - 1, static_cast<std::size_t>(ms.size() * 0.95))];
  return f;
}

struct Case {
  std::string name;
  std::string command;
  std::function<Json(int)> args;          // arguments of iteration i
  std::function<void(kesto::Db&, int)> bare;  // the same work in bare SQL (may be empty)
  double target_ms = 0;                   // 0: no target of its own
  bool writes = false;
};

std::vector<std::string> column(kesto::Db& db, const std::string& sql) {
  std::vector<std::string> out;
  kesto::Statement st = db.prepare(sql);
  while (st.step()) out.push_back(st.get_text(0));
  return out;
}

void drain(kesto::Statement& st) {
  while (st.step()) {
  }
}

int run_benchmarks(const fs::path& data, int iterations, const std::string& json_out) {
  const kesto::AppContext app{data, data};
  Json results = Json::array();

  // The start-up database step on the existing file comes first, cold.
  const Figures startup = measure(std::max(3, iterations / 10), [&](int) {
    if (auto failure = kesto::setup_app(app)) throw std::runtime_error(*failure);
  });

  kesto::Dispatcher dispatcher(app);
  kesto::Db probe = kesto::open_db(app);
  const auto barcodes = column(probe, "SELECT barcode FROM product WHERE is_active = 1 AND barcode "
                                      "IS NOT NULL ORDER BY random() LIMIT 200");
  const auto product_ids = column(probe, "SELECT CAST(id AS TEXT) FROM product WHERE is_active = 1 "
                                         "ORDER BY random() LIMIT 200");
  const std::string last_day = column(probe, "SELECT date(max(created_at)) FROM sale").at(0);
  const std::string month_from = column(probe, "SELECT date('" + last_day + "', '-29 days')").at(0);
  const std::string year_from = column(probe, "SELECT date('" + last_day + "', '-364 days')").at(0);
  const std::string debtor = column(probe, "SELECT CAST(customer_id AS TEXT) FROM sale WHERE "
                                           "payment_method = 'credit' GROUP BY customer_id ORDER BY "
                                           "count(*) DESC LIMIT 1").at(0);
  const std::string session = column(probe, "SELECT CAST(max(id) AS TEXT) FROM cash_register_session").at(0);
  const std::vector<std::string> fragments = {"leche", "gall", "jabón", "refresco", "sol", "pap"};

  auto sale_input = [&](int i) {
    Json items = Json::array();
    for (int l = 0; l < 5; ++l) {
      const std::string& id = product_ids[static_cast<std::size_t>((i + 7) * 5 + l) % product_ids.size()];
      items.push_back({{"product_id", std::stoll(id)}, {"item_name", "Producto " + id},
                       {"item_barcode", nullptr}, {"item_unit", "pz"}, {"quantity", 1},
                       {"unit_price", 10.5}, {"unit_cost", 7}, {"discount", 0},
                       {"is_generic", false}});
    }
    return Json{{"input", {{"payment_method", "cash"}, {"amount_received", 100},
                           {"payment_reference", nullptr}, {"customer_info", nullptr},
                           {"customer_id", nullptr}, {"user_id", nullptr}, {"items", items},
                           {"notes", nullptr}}}};
  };

  std::vector<Case> cases = {
      {"find_product_by_barcode", "find_product_by_barcode",
       [&](int i) { return Json{{"barcode", barcodes[static_cast<std::size_t>(i + 1) % barcodes.size()]}}; },
       [&](kesto::Db& db, int i) {
         kesto::Statement st = db.prepare(
             "SELECT p.id, p.barcode, p.name, p.sale_price, p.cost_price, p.unit, p.is_bulk, "
             "s.quantity FROM product p LEFT JOIN stock s ON s.product_id = p.id WHERE p.barcode = ?1 "
             "AND p.is_active = 1");
         st.bind(1, barcodes[static_cast<std::size_t>(i + 1) % barcodes.size()]);
         drain(st);
       },
       1.0},
      {"search_products (name fragment)", "search_products",
       [&](int i) { return Json{{"query", fragments[static_cast<std::size_t>(i + 1) % fragments.size()]}, {"limit", 20}}; },
       [&](kesto::Db& db, int i) {
         kesto::Statement st = db.prepare(
             "SELECT p.id FROM product p LEFT JOIN stock s ON s.product_id = p.id WHERE p.is_active = 1 "
             "AND (p.barcode = ?1 OR p.name LIKE '%' || ?1 || '%') ORDER BY CASE WHEN p.barcode = ?1 "
             "THEN 0 ELSE 1 END, p.name LIMIT 20");
         st.bind(1, fragments[static_cast<std::size_t>(i + 1) % fragments.size()]);
         drain(st);
       },
       20.0},
      {"create_sale (5 lines)", "create_sale", sale_input,
       [&](kesto::Db& db, int i) {
         kesto::Transaction tx(db, kesto::Transaction::Kind::immediate);
         kesto::Statement open = db.prepare("SELECT id, cashier_name FROM cash_register_session WHERE "
                                            "status = 'open' ORDER BY id DESC LIMIT 1");
         drain(open);
         db.prepare("INSERT INTO sale (session_id, subtotal, discount_total, total, payment_method, "
                    "amount_received, change_given, cashier_name) VALUES (?1, 52.5, 0, 52.5, 'cash', "
                    "100, 47.5, '')")
             .bind(1, std::stoll(session))
             .run();
         const auto id = db.last_insert_rowid();
         db.prepare("UPDATE sale SET folio = 'B-' || ?1 WHERE id = ?1").bind(1, id).run();
         kesto::Statement item = db.prepare(
             "INSERT INTO sale_item (sale_id, product_id, item_name, item_unit, quantity, unit_price, "
             "unit_cost, discount, line_total, is_generic) VALUES (?1, ?2, 'x', 'pz', 1, 10.5, 7, 0, "
             "10.5, 0)");
         kesto::Statement read = db.prepare("SELECT quantity FROM stock WHERE product_id = ?1");
         kesto::Statement write = db.prepare(
             "INSERT INTO stock (product_id, quantity, last_updated) VALUES (?1, ?2, datetime('now', "
             "'localtime')) ON CONFLICT(product_id) DO UPDATE SET quantity = excluded.quantity, "
             "last_updated = excluded.last_updated");
         kesto::Statement move = db.prepare(
             "INSERT INTO inventory_movement (product_id, type, quantity, reference_id, previous_stock, "
             "new_stock) VALUES (?1, 'sale', -1, ?2, ?3, ?4)");
         for (int l = 0; l < 5; ++l) {
           const auto pid = std::stoll(product_ids[static_cast<std::size_t>((i + 7) * 5 + l) % product_ids.size()]);
           item.bind_all(id, pid).run();
           item.reset();
           read.bind(1, pid);
           const double before = read.step() ? read.get_f64(0) : 0;
           read.reset();
           write.bind_all(pid, before - 1).run();
           write.reset();
           move.bind_all(pid, id, before, before - 1).run();
           move.reset();
         }
         tx.commit();
       },
       0, true},
      {"list_sales page 1", "list_sales",
       [&](int) { return Json{{"page", 1}, {"perPage", 20}}; },
       [&](kesto::Db& db, int) {
         kesto::Statement st = db.prepare("SELECT * FROM sale ORDER BY created_at DESC LIMIT 20");
         drain(st);
         kesto::Statement n = db.prepare("SELECT count(*) FROM sale");
         drain(n);
       },
       10.0},
      {"list_sales page 1, a month", "list_sales",
       [&](int) { return Json{{"page", 1}, {"perPage", 20}, {"dateFrom", month_from}, {"dateTo", last_day}}; },
       nullptr, 10.0},
      {"get_sales_summary (month)", "get_sales_summary",
       [&](int) { return Json{{"dateFrom", month_from}, {"dateTo", last_day}}; },
       [&](kesto::Db& db, int) {
         kesto::Statement st = db.prepare(
             "SELECT COALESCE(SUM(CASE WHEN status = 'completed' THEN total ELSE 0 END), 0), "
             "COALESCE(SUM(CASE WHEN status = 'completed' THEN 1 ELSE 0 END), 0) FROM sale WHERE "
             "created_at >= ?1 AND created_at < date(?2, '+1 day')");
         st.bind_all(month_from, last_day);
         drain(st);
       },
       50.0},
      {"get_sales_summary (year)", "get_sales_summary",
       [&](int) { return Json{{"dateFrom", year_from}, {"dateTo", last_day}}; }, nullptr, 150.0},
      {"get_top_products (month)", "get_top_products",
       [&](int) { return Json{{"dateFrom", month_from}, {"dateTo", last_day}, {"limit", 10}}; },
       [&](kesto::Db& db, int) {
         kesto::Statement st = db.prepare(
             "SELECT si.item_name, SUM(si.quantity), SUM(si.line_total) AS r, COUNT(DISTINCT si.sale_id) "
             "FROM sale_item si JOIN sale s ON s.id = si.sale_id WHERE s.status = 'completed' AND "
             "s.created_at >= ?1 AND s.created_at < date(?2, '+1 day') GROUP BY si.item_name ORDER BY "
             "r DESC LIMIT 10");
         st.bind_all(month_from, last_day);
         drain(st);
       },
       50.0},
      {"get_top_products (year)", "get_top_products",
       [&](int) { return Json{{"dateFrom", year_from}, {"dateTo", last_day}, {"limit", 10}}; }, nullptr, 150.0},
      {"get_hourly_sales (day)", "get_hourly_sales", [&](int) { return Json{{"date", last_day}}; }, nullptr, 0},
      {"list_customers (debtors)", "list_customers",
       [&](int) { return Json{{"onlyDebtors", true}}; }, nullptr, 50.0},
      {"get_customer_account", "get_customer_account",
       [&](int) { return Json{{"customerId", std::stoll(debtor)}}; }, nullptr, 0},
      {"get_session_summary", "get_session_summary",
       [&](int) { return Json{{"sessionId", std::stoll(session)}}; }, nullptr, 0},
  };

  fmt::print("{:<34} {:>11} {:>11} {:>11} {:>11} {:>9}\n", "case", "median ms", "p95 ms", "bare med",
             "bare p95", "target");
  fmt::print("{:<34} {:>11.3f} {:>11.3f} {:>11} {:>11} {:>9}\n", "init_db (existing file)",
             startup.median_ms, startup.p95_ms, "-", "-", "-");
  results.push_back({{"case", "init_db"}, {"median_ms", startup.median_ms}, {"p95_ms", startup.p95_ms}});

  for (const Case& c : cases) {
    if (kesto::find_command(c.command) == nullptr) {
      fmt::print("{:<34} {:>11}\n", c.name, "(missing)");
      results.push_back({{"case", c.name}, {"missing", true}});
      continue;
    }
    std::string error;
    const Figures f = measure(iterations, [&](int i) {
      const auto a = dispatcher.call(c.command, c.args(i).dump());
      if (!a.ok && error.empty()) error = a.payload;
    });
    Figures bare;
    if (c.bare) {
      bare = measure(iterations, [&](int i) {
        kesto::Db db = kesto::open_db(app);
        c.bare(db, i);
      });
    }
    const std::string target = c.target_ms > 0 ? fmt::format("{:.0f}", c.target_ms) : "-";
    fmt::print("{:<34} {:>11.3f} {:>11.3f} {:>11} {:>11} {:>9}{}\n", c.name, f.median_ms, f.p95_ms,
               c.bare ? fmt::format("{:.3f}", bare.median_ms) : "-",
               c.bare ? fmt::format("{:.3f}", bare.p95_ms) : "-", target,
               error.empty() ? "" : "  ERROR: " + error);
    Json row = {{"case", c.name}, {"median_ms", f.median_ms}, {"p95_ms", f.p95_ms}};
    if (c.bare) row["bare"] = {{"median_ms", bare.median_ms}, {"p95_ms", bare.p95_ms}};
    if (c.target_ms > 0) row["target_ms"] = c.target_ms;
    if (!error.empty()) row["error"] = error;
    results.push_back(row);
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  fmt::print("peak memory (RSS): {:.1f} MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  if (!json_out.empty()) {
    std::ofstream(json_out) << Json{{"iterations", iterations},
                                    {"peak_rss_kib", usage.ru_maxrss},
                                    {"results", results}}
                                   .dump(2)
                            << '\n';
  }
  return 0;
}

int usage() {
  std::cerr << "uso: kesto-bench generate --size small|large --data DIR [--seed N]\n"
               "     kesto-bench run --data DIR [--iterations N] [--json FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string verb = argv[1];
  std::string size = "small", data, json_out;
  std::uint64_t seed = 20261217;
  int iterations = 50;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--size") size = value;
    else if (key == "--data") data = value;
    else if (key == "--seed") seed = std::stoull(value);
    else if (key == "--iterations") iterations = std::max(1, std::stoi(value));
    else if (key == "--json") json_out = value;
    else return usage();
  }
  if (data.empty()) return usage();
  try {
    if (verb == "generate") {
      const auto shape = size == "large" ? kesto::bench::large_shop() : kesto::bench::small_shop();
      const auto t0 = Clock::now();
      const auto shop = kesto::bench::generate_shop(data, shape, seed);
      fmt::print("{} shop: {} products, {} sales, {} lines, {} sessions, {} to {} ({:.1f} s)\n",
                 shape.name, shop.products, shop.sales, shop.sale_items, shop.sessions,
                 shop.first_day, shop.last_day,
                 std::chrono::duration<double>(Clock::now() - t0).count());
      return 0;
    }
    if (verb == "run") return run_benchmarks(data, iterations, json_out);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return usage();
}
