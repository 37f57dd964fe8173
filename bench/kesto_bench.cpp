// kesto-bench: where the program stands on a shop at scale.
//
//   kesto-bench generate --size smoke|small|large|day --data DIR [--seed N]
//   kesto-bench run --data DIR [--iterations N] [--json FILE] [--only TEXT] [--smoke]
//   kesto-bench export --data DIR [--json FILE]
//
// `run` times the main commands through the same dispatcher the window uses,
// each beside the bare SQLite work it stands on: the same statements, on a
// connection of the benchmark's own that stays open, prepared once and only
// reset and bound again for each round. It prints median and 95th percentile
// in milliseconds, the ratio of the two medians, the target and whether it is
// met, and the process's peak memory; --json writes the same figures and
// --only runs just the cases whose name holds TEXT. The last case uploads the
// newest 10 000 sales with their lines (50 passes) to a loopback HTTPS server
// of the benchmark's own, and splits the run's time into reading, encoding
// and waiting for the server. Two cases of the server exchange's part two
// follow: a catalogue of 100 000 products restored from that server into a
// new, empty data folder (time and peak memory), and the grouping of a
// barcode lookup's 500 offers from the chains' index. It
// works on a copy of the shop (DIR/scratch, removed afterwards), and exits 1
// when any command answered an error. --smoke is the test suite's check
// that every case still answers: the upload and the restore shrink to 1 000
// sales and 5 000 products, since a sanitised build takes minutes at full
// size and proves nothing more.
//
// `export` exports the shop's last year, every report group, to a workbook
// and to CSV files through the export_reports command, each in a child
// process of its own so that its peak memory is its own, beside the bare
// reading of the same sheets and the workbook's two halves (rows into the
// library's temporary files, then the compressed file written at the close).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/setup.h"
#include "bridge/command_table.h"
#include "bridge/dispatcher.h"
#include "common/json.h"
#include "common/money.h"
#include "common/quantity.h"
#include "db/connection.h"
#include "db/customers.h"
#include "db/date_range.h"
#include "db/products.h"
#include "db/purchases.h"
#include "db/report_days.h"
#include "db/sales.h"
#include "db/sales_reports.h"
#include "db/suppliers.h"
#include "export/export_reports.h"
#include "export/report_sheets.h"
#include "export/xlsx_writer.h"
#include "printing/escpos.h"
#include "printing/ticket_layout.h"
#include "shop_generator.h"
#include "support/cups_scheduler.h"
#include "support/scripted_https_server.h"
#include "sync/catalog_restore.h"
#include "sync/ean_lookup.h"
#include "sync/server_client.h"
#include "sync/sync_run.h"

namespace fs = std::filesystem;
using kesto::Json;

namespace {

using Clock = std::chrono::steady_clock;

// How many times each write case runs: the command, its bare work on an open
// connection, the bare work with a connection per round, and the command
// beside an open connection.
constexpr int kWriteRuns = 4;

struct Figures {
  double median_ms = 0, p95_ms = 0;
};

// Median and 95th percentile of the times (not empty).
Figures figures_of(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  Figures f;
  f.median_ms = ms[ms.size() / 2];
  f.p95_ms =
      ms[std::min(ms.size() - 1, static_cast<std::size_t>(static_cast<double>(ms.size()) * 0.95))];
  return f;
}

Figures measure(int iterations, const std::function<void(int)>& work) {
  work(-1);  // warm the page cache and the statement paths once
  std::vector<double> ms;
  ms.reserve(iterations);
  for (int i = 0; i < iterations; ++i) {
    const auto t0 = Clock::now();
    work(i);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return figures_of(std::move(ms));
}

// What a case must show: a time under `ms`, or (for writes) a median within
// `ratio` times the bare one, or within `own_ratio` times the bare work on a
// connection of its own, opened and closed in every round as the command's
// is. None: no target of its own.
struct Target {
  double ms = 0, ratio = 0, own_ratio = 0;
};

struct Case {
  std::string name;
  std::string command;
  std::function<Json(int)> args;               // arguments of round i (-1: warm-up)
  std::function<void(class Bare&, int)> bare;  // the same work in bare SQL (may be empty)
  Target target;
};

// The bare side: one connection, opened once; each statement prepared once
// and reset before every use.
class Bare {
 public:
  explicit Bare(const kesto::AppContext& app) : db_(kesto::open_db(app)) {}
  kesto::Statement& st(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) it = cache_.emplace(sql, db_.prepare(sql)).first;
    it->second.reset();
    return it->second;
  }
  kesto::Db& db() { return db_; }

 private:
  kesto::Db db_;
  std::map<std::string, kesto::Statement> cache_;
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

// The sale history's statements as list_sales builds them: the count, the
// page, then the lines of the page's sales in one statement.
void bare_list_sales(Bare& b, const std::vector<std::string>& dates) {
  std::string count_filter, filter;
  if (!dates.empty()) {
    count_filter = "WHERE date(s.created_at) >= ?1 AND date(s.created_at) <= ?2";
    filter = "WHERE " + kesto::date_from_condition("s.created_at", "?1") + " AND " +
             kesto::date_to_condition("s.created_at", "?2");
  }
  const int n = static_cast<int>(dates.size());
  kesto::Statement& count =
      b.st(dates.empty() ? std::string("SELECT sales FROM sale_tally WHERE id = 1")
                         : "SELECT COUNT(*) FROM sale s " + count_filter);
  for (int i = 0; i < n; ++i) count.bind(i + 1, dates[static_cast<std::size_t>(i)]);
  drain(count);
  kesto::Statement& page = b.st(fmt::format("{} {} ORDER BY s.created_at DESC LIMIT ?{} OFFSET ?{}",
                                            kesto::kSaleSelectSql, filter, n + 1, n + 2));
  for (int i = 0; i < n; ++i) page.bind(i + 1, dates[static_cast<std::size_t>(i)]);
  page.bind(n + 1, std::int64_t{20}).bind(n + 2, std::int64_t{0});
  Json ids = Json::array();
  while (page.step()) ids.push_back(page.get_i64(0));
  kesto::Statement& lines = b.st(
      "SELECT sale_id, id, item_name, item_barcode, quantity, unit_price, discount, line_total, "
      "is_generic FROM sale_item WHERE sale_id IN (SELECT value FROM json_each(?1)) "
      "ORDER BY sale_id, id");
  lines.bind(1, ids.dump());
  drain(lines);
}

// One product's stock moved, as the sale writer's ledger does it.
void bare_stock_move(Bare& b, std::int64_t product_id, double quantity, const char* type,
                     std::int64_t sale_id, const std::optional<std::string>& reason) {
  kesto::Statement& read = b.st("SELECT COALESCE(quantity, 0) FROM stock WHERE product_id = ?1");
  read.bind(1, product_id);
  const double previous = kesto::round_stock(read.step() ? read.get_f64(0) : 0.0);
  read.reset();
  const double next = kesto::round_stock(previous + quantity);
  b.st("INSERT INTO inventory_movement (product_id, type, quantity, reference_id, reason, "
       "previous_stock, new_stock) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind_all(product_id, type, quantity, sale_id, reason, previous, next)
      .run();
  b.st("INSERT INTO stock (product_id, quantity, last_updated) "
       "VALUES (?1, ?2, datetime('now', 'localtime')) "
       "ON CONFLICT(product_id) DO UPDATE SET quantity = excluded.quantity, "
       "last_updated = excluded.last_updated")
      .bind_all(product_id, next)
      .run();
}

std::string verdict(const Target& t, const Figures& f, const Figures& bare, bool has_bare,
                    const std::optional<Figures>& own) {
  if (t.ms > 0) return f.median_ms < t.ms ? "PASS" : "MISS";
  if (t.ratio > 0 && has_bare) return f.median_ms <= t.ratio * bare.median_ms ? "PASS" : "MISS";
  if (t.own_ratio > 0 && own) return f.median_ms <= t.own_ratio * own->median_ms ? "PASS" : "MISS";
  return "-";
}

std::string target_text(const Target& t) {
  if (t.ms > 0) return fmt::format("< {:g} ms", t.ms);
  if (t.ratio > 0) return fmt::format("<= {:g}x bare", t.ratio);
  if (t.own_ratio > 0) return fmt::format("<= {:g}x own db", t.own_ratio);
  return "-";
}

// The writes add and cancel sales; they run on a copy of the shop so that
// every run measures the same file (a million sales, not a few more each
// time). No connection is open while the copy is made.
fs::path scratch_copy(const fs::path& data) {
  const fs::path scratch = data / "scratch";
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  if (!fs::exists(data / "kesto.db"))
    throw std::runtime_error("no shop in " + data.string() + ": run generate first");
  for (const char* f : {"kesto.db", "kesto.db-wal"}) {
    if (!fs::exists(data / f)) continue;
    fs::copy_file(data / f, scratch / f);
    // The copy is written out before any round: otherwise the kernel flushes
    // its 1.5 GB while the first write cases run, and their fdatasync waits
    // behind it.
    const int fd = ::open((scratch / f).c_str(), O_RDONLY);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced) throw std::runtime_error("cannot write out the copy of " + std::string(f));
  }
  return scratch;
}

// The process's resident set now and its high-water mark since the last
// reset, in KiB (from /proc/self/status).
std::pair<long, long> rss_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  long rss = 0, hwm = 0;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) rss = std::stol(line.substr(6));
    if (line.rfind("VmHWM:", 0) == 0) hwm = std::stol(line.substr(6));
  }
  return {rss, hwm};
}

// Starts the high-water mark again from the current resident set (Linux 4.0
// and later), so a case's peak is its own and not an earlier case's.
void reset_peak_rss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// One synchronisation run of the newest 10 000 sales, as the program makes it
// (its own connection, 50 passes of 200 sales with their lines, one HTTPS
// request each), against a loopback server that answers 200 at once. The
// cursors are set before each round so that exactly those sales are due and
// nothing else: products, sessions, movements and cancellations are at
// their ends.
// The server exchange's cases at full size, or the smoke run's.
struct ExchangeSizes {
  int upload_sales = 10'000;  // in passes of 200
  int restore_products = 100'000;
  int restore_during_sales = 200'000;  // restored while the counter sells
};

void bench_sync_upload(const kesto::AppContext& shop, int upload_sales, int rounds, Json& results,
                       bool& any_error) {
  const int passes = upload_sales / 200;
  const std::string sized = fmt::format("{} sales, {} passes", upload_sales, passes);
  kesto::testing::ScriptedHttpsServer server;
  kesto::testing::ScriptedReply accepted;
  accepted.body = "{}";
  server.reply("/api/v1/sync", accepted);
  server.keep_bodies(false);
  server.start();
  kesto::AppContext app = shop;
  app.server_base_url = server.base_url();
  app.extra_ca_file = server.ca_file();
  {
    const fs::path credential = app.data_dir / "server-credential";
    std::ofstream(credential) << "kst_bench";
    fs::permissions(credential, fs::perms::owner_read | fs::perms::owner_write);
  }
  auto reset_cursors = [&] {
    kesto::Db db = kesto::open_db(app);
    db.prepare(
          "INSERT OR REPLACE INTO app_setting (key, value) VALUES "
          "('sync.share_catalog', '0'),"
          "('sync.cursor.sale_id', (SELECT CAST(max(id) - ?1 AS TEXT) FROM sale)),"
          "('sync.cursor.cancel_seq', "
          "(SELECT CAST(value AS TEXT) FROM change_sequence WHERE id = 1)),"
          "('sync.cursor.session_id', (SELECT CAST(max(id) AS TEXT) FROM cash_register_session)),"
          "('sync.cursor.movement_id', (SELECT CAST(max(id) AS TEXT) FROM cash_movement))")
        .bind_all(static_cast<std::int64_t>(upload_sales))
        .run();
  };
  struct Round {
    double total = 0, reading = 0, encoding = 0, waiting = 0;
  };
  std::vector<Round> done;
  kesto::SyncRunStats stats;
  long peak_kib = 0, base_kib = 0;
  std::string error;
  auto ms = [](std::chrono::nanoseconds d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  for (int i = 0; i < rounds + 1 && error.empty(); ++i) {  // the first round warms up
    reset_cursors();
    base_kib = rss_kib().first;
    reset_peak_rss();
    stats = {};
    kesto::SyncOptions options;
    options.stats = &stats;
    const auto t0 = Clock::now();
    kesto::SyncResult r;
    try {
      r = kesto::run_sync(app, options);
    } catch (const std::exception& e) {
      error = e.what();
      break;
    }
    const double total = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    peak_kib = std::max(peak_kib, rss_kib().second - base_kib);
    if (!r.ok || r.sales != upload_sales || stats.passes != passes) {
      error = fmt::format("{} ({} sales, {} passes)", r.message, r.sales, stats.passes);
      break;
    }
    if (i > 0) done.push_back({total, ms(stats.reading), ms(stats.encoding), ms(stats.waiting)});
  }
  fs::remove(app.data_dir / "server-credential");
  if (!error.empty() || done.empty()) {
    fmt::print("sync upload ({}): error: {}\n", sized, error);
    results.push_back({{"case", fmt::format("sync upload ({})", sized)}, {"error", error}});
    any_error = true;
    return;
  }
  // Median and 95th percentile over the rounds, as measure() takes them.
  auto spread = [&](auto value) {
    std::vector<double> v;
    v.reserve(done.size());
    for (const Round& r : done) v.push_back(value(r));
    return figures_of(std::move(v));
  };
  auto median_of = [&](double Round::*field) {
    return spread([field](const Round& r) { return r.*field; }).median_ms;
  };
  auto p95_of = [&](double Round::*field) {
    return spread([field](const Round& r) { return r.*field; }).p95_ms;
  };
  const Figures work = spread([](const Round& r) { return r.reading + r.encoding; });
  const double work_median = work.median_ms;
  const double work_p95 = work.p95_ms;
  const std::string verdict = work_median < 1000 ? "PASS" : "MISS";
  fmt::print(
      "sync upload, {} sales with {} lines in {} passes of 200 ({:.1f} MiB sent, largest "
      "body {:.0f} KiB), {} rounds:\n",
      upload_sales,
      [&] {
        kesto::Db db = kesto::open_db(app);
        kesto::Statement st = db.prepare(
            "SELECT count(*) FROM sale_item WHERE sale_id > (SELECT max(id) - ?1 FROM sale)");
        st.bind_all(static_cast<std::int64_t>(upload_sales));
        st.step();
        return st.get_i64(0);
      }(),
      passes, static_cast<double>(stats.bytes_sent) / (1024.0 * 1024.0),
      static_cast<double>(stats.largest_body) / 1024.0, done.size());
  fmt::print("  reading + encoding: median {:.1f} ms, p95 {:.1f} ms (target < 1000 ms: {})\n",
             work_median, work_p95, verdict);
  fmt::print(
      "    reading {:.1f} ms, encoding {:.1f} ms; waiting for the server {:.1f} ms; whole "
      "run {:.1f} ms (medians)\n",
      median_of(&Round::reading), median_of(&Round::encoding), median_of(&Round::waiting),
      median_of(&Round::total));
  fmt::print("  peak memory of the run, above the resident set at its start: {:.1f} MiB\n",
             static_cast<double>(peak_kib) / 1024.0);
  results.push_back(
      {{"case", fmt::format("sync upload: reading + encoding ({} sales)", upload_sales)},
       {"median_ms", work_median},
       {"p95_ms", work_p95},
       {"target", "< 1000 ms"},
       {"target_ms", 1000},
       {"result", verdict}});
  results.push_back({{"case", "sync upload: reading"},
                     {"median_ms", median_of(&Round::reading)},
                     {"p95_ms", p95_of(&Round::reading)}});
  results.push_back({{"case", "sync upload: encoding"},
                     {"median_ms", median_of(&Round::encoding)},
                     {"p95_ms", p95_of(&Round::encoding)}});
  results.push_back({{"case", "sync upload: waiting (loopback server)"},
                     {"median_ms", median_of(&Round::waiting)},
                     {"p95_ms", p95_of(&Round::waiting)}});
  results.push_back({{"case", "sync upload: whole run (50 passes)"},
                     {"median_ms", median_of(&Round::total)},
                     {"p95_ms", p95_of(&Round::total)},
                     {"peak_rss_above_start_kib", peak_kib}});
}

// The restore reply of a shop of `count` products, as compact as a server
// would send it and within the program's 10 MiB limit for a reply: nine in
// ten with a barcode, one in four with a category of twenty, half with stock.
std::string restore_reply_of(int count) {
  static const char* kCategories[] = {"Bebidas", "Abarrotes", "Lacteos", "Limpieza", "Botanas"};
  std::string body = "{\"products\":[";
  body.reserve(static_cast<std::size_t>(count) * 90 + 128);
  for (int i = 0; i < count; ++i) {
    if (i > 0) body += ',';
    body += fmt::format("{{\"name\":\"Producto {:06d}\",\"salePrice\":{}.5", i, 5 + i % 200);
    if (i % 10 != 0) body += fmt::format(",\"barcode\":\"75{:011d}\"", i);
    if (i % 4 == 0) body += fmt::format(",\"categoryName\":\"{} {}\"", kCategories[i % 5], i % 4);
    if (i % 2 == 0) body += fmt::format(",\"stock\":{}", i % 37);
    body += '}';
  }
  body += "],\"from\":{\"terminalId\":\"Caja 1\",\"lastSyncAt\":\"2026-03-01 18:00:00\"}}";
  return body;
}

// restore_catalog of 100 000 products (in the full run) into a data folder made new for each
// round (the new computer it is for), from the loopback server: the whole
// command, and apart from it the reading and writing of the reply once it is
// in memory. Memory is the peak above the resident set at the round's start:
// it should stay near the reply's own size whatever the catalogue's.
void bench_catalog_restore(const fs::path& scratch, int products, int rounds, Json& results,
                           bool& any_error) {
  const std::string reply = restore_reply_of(products);
  kesto::testing::ScriptedHttpsServer server;
  server.reply(kesto::kRestorePath, kesto::testing::status_reply(200, reply));
  server.keep_bodies(false);
  server.start();
  std::vector<double> whole, local;
  long peak_kib = 0;
  std::string error;
  // The first round warms up, unless only one is asked for (the smoke run).
  const int warm_up = rounds > 1 ? 1 : 0;
  for (int i = 0; i < rounds + warm_up && error.empty(); ++i) {
    const fs::path dir = scratch / "restore";
    fs::remove_all(dir);
    fs::create_directories(dir);
    kesto::AppContext app{dir, dir};
    app.server_base_url = server.base_url();
    app.extra_ca_file = server.ca_file();
    if (auto failure = kesto::setup_app(app)) {
      error = *failure;
      break;
    }
    {
      std::ofstream(dir / "server-credential") << "kst_bench";
      fs::permissions(dir / "server-credential", fs::perms::owner_read | fs::perms::owner_write);
    }
    try {
      const long base_kib = rss_kib().first;
      reset_peak_rss();
      const auto t0 = Clock::now();
      const kesto::RestoreResult r = kesto::restore_catalog(app);
      const double total = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      peak_kib = std::max(peak_kib, rss_kib().second - base_kib);
      if (r.restored != products) {
        error = fmt::format("{} products restored", r.restored);
        break;
      }
      // The same reply once more into another new folder, without the
      // request: what reading and writing cost alone.
      const fs::path again = scratch / "restore-local";
      fs::remove_all(again);
      fs::create_directories(again);
      const kesto::AppContext local_app{again, again};
      if (auto failure = kesto::setup_app(local_app)) throw std::runtime_error(*failure);
      const auto t1 = Clock::now();
      kesto::restore_reply(local_app, reply);
      const double alone = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
      if (i >= warm_up) {
        whole.push_back(total);
        local.push_back(alone);
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  fs::remove_all(scratch / "restore");
  fs::remove_all(scratch / "restore-local");
  const std::string name = fmt::format("restore_catalog ({} products, new data folder)", products);
  if (!error.empty() || whole.empty()) {
    fmt::print("{}: error: {}\n", name, error);
    results.push_back({{"case", name}, {"error", error}});
    any_error = true;
    return;
  }
  const Figures w = figures_of(whole), l = figures_of(local);
  const std::string verdict = w.median_ms < 10'000 ? "PASS" : "MISS";
  fmt::print("{}: median {:.1f} ms, p95 {:.1f} ms over {} rounds (target < 10 s: {})\n", name,
             w.median_ms, w.p95_ms, whole.size(), verdict);
  fmt::print("  reply of {:.2f} MiB; reading and writing it alone {:.1f} ms (median)\n",
             static_cast<double>(reply.size()) / (1024.0 * 1024.0), l.median_ms);
  fmt::print(
      "  peak memory of the command above the resident set at its start: {:.1f} MiB (the reply "
      "as received, and the loopback server's copy of it as it sends it)\n",
      static_cast<double>(peak_kib) / 1024.0);
  results.push_back({{"case", name},
                     {"median_ms", w.median_ms},
                     {"p95_ms", w.p95_ms},
                     {"target", "< 10000 ms"},
                     {"target_ms", 10'000},
                     {"result", verdict},
                     {"reply_bytes", reply.size()},
                     {"peak_rss_above_start_kib", peak_kib}});
  results.push_back({{"case", "restore: reading and writing the reply alone"},
                     {"median_ms", l.median_ms},
                     {"p95_ms", l.p95_ms}});
}

// 500 offers of the chains' index for one code, as the lookup groups them:
// 60 products written in several cases and accents, ten chains with keys
// and logos, prices, pictures and exact matches scattered.
nlohmann::json global_offers_of(int count) {
  static const char* kNames[] = {"Leche Entera", "LECHE ENTERA", "leche entera",
                                 "Café Molido",  "CAFÉ MOLIDO",  "Ñandú Light"};
  nlohmann::json productos = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    productos.push_back({{"nombre", fmt::format("  {} {} ", kNames[i % 6], i % 10)},
                         {"precio", 10.0 + i % 17},
                         {"imagen", i % 3 ? "" : fmt::format("https://img.example.com/{}.jpg", i)},
                         {"retailer", fmt::format("Cadena {}", i % 10)},
                         {"retailer_key", fmt::format("cadena-{}", i % 10)},
                         {"retailer_logo", fmt::format("https://logos.example.com/{}.png", i % 10)},
                         {"match", i % 7 == 0 ? "exacto" : "parcial"}});
  }
  return productos;
}

void bench_lookup_grouping(int iterations, Json& results) {
  const nlohmann::json productos = global_offers_of(500);
  std::size_t groups = 0;
  const Figures f = measure(std::max(200, iterations * 20),
                            [&](int) { groups = kesto::group_global_offers(productos).size(); });
  const std::string name = "lookup: grouping 500 global offers";
  const std::string verdict = f.median_ms < 5 ? "PASS" : "MISS";
  fmt::print("{}: median {:.3f} ms, p95 {:.3f} ms into {} suggestions (target < 5 ms: {})\n", name,
             f.median_ms, f.p95_ms, groups, verdict);
  results.push_back({{"case", name},
                     {"median_ms", f.median_ms},
                     {"p95_ms", f.p95_ms},
                     {"target", "< 5 ms"},
                     {"target_ms", 5},
                     {"result", verdict}});

  // The worst a reply can hold: as many offers as its 10 MiB allow, all of
  // one product, each from a retailer of its own (half with a key), so that
  // every offer is looked for among all the retailers before it.
  nlohmann::json one_name = nlohmann::json::array();
  std::size_t bytes = 0;
  for (int i = 0; bytes < kesto::kTextReplyLimit; ++i) {
    nlohmann::json offer = {{"nombre", "Leche Entera 1 L"},
                            {"precio", 20.0 + i % 13},
                            {"retailer", fmt::format("Tienda {}", i)},
                            {"retailer_logo", fmt::format("https://logos.example.com/{}.png", i)},
                            {"match", "parcial"}};
    if (i % 2 == 0) offer["retailer_key"] = fmt::format("tienda-{}", i);
    bytes += offer.dump().size() + 1;
    one_name.push_back(std::move(offer));
  }
  std::size_t retailers = 0;
  const Figures big = measure(std::max(3, std::min(iterations, 10)), [&](int) {
    retailers = kesto::group_global_offers(one_name).at(0).retailers.size();
  });
  const std::string big_name = "lookup: grouping a 10 MiB reply of one name";
  const std::string big_verdict = big.median_ms < 1000 ? "PASS" : "MISS";
  fmt::print(
      "{}: median {:.1f} ms, p95 {:.1f} ms, {} offers from {} retailers (target < 1 s: {})\n",
      big_name, big.median_ms, big.p95_ms, one_name.size(), retailers, big_verdict);
  results.push_back({{"case", big_name},
                     {"median_ms", big.median_ms},
                     {"p95_ms", big.p95_ms},
                     {"target", "< 1000 ms"},
                     {"target_ms", 1000},
                     {"result", big_verdict}});
}

// A sale at the counter every 200 ms while `work` runs on another thread
// (a restore, a report storing its figures): every sale must go through,
// and the longest one is how long the cashier waited for the write lock.
struct CounterUnderLoad {
  int sales = 0;
  int refused = 0;
  double longest_ms = 0;
  double work_ms = 0;
  std::string error;  // the first refusal, or the work's own failure
};

CounterUnderLoad sales_during(kesto::Dispatcher& dispatcher, const std::function<Json(int)>& sale,
                              const std::function<void()>& work) {
  CounterUnderLoad out;
  std::atomic<bool> done{false};
  std::string work_error;
  const auto start = Clock::now();
  std::thread other([&] {
    try {
      work();
    } catch (const std::exception& e) {
      work_error = e.what();
    }
    out.work_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    done = true;
  });
  auto next = Clock::now();
  for (int i = 0; !done; ++i) {
    const auto t0 = Clock::now();
    const kesto::Answer a = dispatcher.call("create_sale", sale(i).dump());
    out.longest_ms = std::max(out.longest_ms,
                              std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    ++out.sales;
    if (!a.ok) {
      ++out.refused;
      if (out.error.empty()) out.error = a.payload;
    }
    next += std::chrono::milliseconds(200);
    std::this_thread::sleep_until(next);
  }
  other.join();
  if (!work_error.empty()) out.error = work_error;
  return out;
}

void counter_row(const std::string& name, const CounterUnderLoad& c, Json& results,
                 bool& any_error) {
  const bool ok = c.refused == 0 && c.error.empty();
  const std::string verdict = !ok ? "MISS" : c.longest_ms < 1000 ? "PASS" : "MISS (wait)";
  fmt::print(
      "{}: {} sales, {} refused, longest {:.0f} ms; the other work took {:.0f} ms (target: none "
      "refused, the longest under 1 s: {})\n",
      name, c.sales, c.refused, c.longest_ms, c.work_ms, verdict);
  if (!c.error.empty()) fmt::print("  error: {}\n", c.error);
  if (!ok) any_error = true;
  results.push_back({{"case", name},
                     {"sales", c.sales},
                     {"refused", c.refused},
                     {"longest_ms", c.longest_ms},
                     {"work_ms", c.work_ms},
                     {"target", "0 refused, longest < 1000 ms"},
                     {"result", verdict}});
}

int run_benchmarks(const fs::path& data, int iterations, const std::string& json_out,
                   const std::string& only, const ExchangeSizes& sizes) {
  const kesto::AppContext app{data, data};
  Json results = Json::array();
  bool any_error = false;

  // The start-up database step on the existing file comes first, cold.
  const Figures startup = measure(std::max(3, iterations / 10), [&](int) {
    if (auto failure = kesto::setup_app(app)) throw std::runtime_error(*failure);
  });

  kesto::Dispatcher dispatcher(app);
  // As the program does, one idle connection keeps the journal in place for
  // the whole run, so no command's close is the file's last (see the write
  // cases below, which also show what a command costs without it). The
  // shop's facts are read on a connection of their own, closed before any
  // round.
  std::optional<kesto::Db> journal_keeper = kesto::open_journal_keeper(app);
  if (!journal_keeper) throw std::runtime_error("cannot open the journal keeper");
  std::optional<kesto::Db> probe_db(kesto::open_db(app));
  kesto::Db& probe = *probe_db;
  const auto barcodes = column(probe,
                               "SELECT barcode FROM product WHERE is_active = 1 AND barcode "
                               "IS NOT NULL ORDER BY random() LIMIT 200");
  const auto product_ids = column(probe,
                                  "SELECT CAST(id AS TEXT) FROM product WHERE is_active = 1 "
                                  "ORDER BY random() LIMIT 200");
  const auto purchase_product_ids = column(
      probe,
      "SELECT CAST(id AS TEXT) FROM product WHERE is_active = 1 ORDER BY random() LIMIT 4000");
  const auto sale_count = column(probe, "SELECT CAST(count(*) AS TEXT) FROM sale").at(0);
  const std::string last_day = column(probe, "SELECT date(max(created_at)) FROM sale").at(0);
  const std::string month_from = column(probe, "SELECT date('" + last_day + "', '-29 days')").at(0);
  const std::string year_from = column(probe, "SELECT date('" + last_day + "', '-364 days')").at(0);
  const std::string debtor = column(probe,
                                    "SELECT CAST(customer_id AS TEXT) FROM sale WHERE "
                                    "payment_method = 'credit' GROUP BY customer_id ORDER BY "
                                    "count(*) DESC LIMIT 1")
                                 .at(0);
  const std::string session =
      column(probe, "SELECT CAST(max(id) AS TEXT) FROM cash_register_session").at(0);
  // The supplier with most orders, for the supplier filter and the purchase;
  // a shop generated before there were purchases has none.
  const auto busiest = column(probe,
                              "SELECT CAST(supplier_id AS TEXT) FROM purchase_order WHERE "
                              "supplier_id IS NOT NULL GROUP BY supplier_id ORDER BY "
                              "count(*) DESC LIMIT 1");
  const std::optional<std::int64_t> supplier =
      busiest.empty() ? std::nullopt : std::optional<std::int64_t>(std::stoll(busiest.at(0)));
  if (!supplier)
    fmt::print("note: this shop has no purchase orders; generate it anew to time them at scale\n");
  const std::string last_sale = column(probe, "SELECT CAST(max(id) AS TEXT) FROM sale").at(0);
  probe_db.reset();
  const std::vector<std::string> fragments = {"leche", "gall", "jabón", "refresco", "sol", "pap"};
  auto barcode = [&](int i) { return barcodes[static_cast<std::size_t>(i + 1) % barcodes.size()]; };
  auto fragment = [&](int i) {
    return fragments[static_cast<std::size_t>(i + 1) % fragments.size()];
  };
  auto product_of = [&](int i, int l) {
    return std::stoll(product_ids[static_cast<std::size_t>((i + 7) * 5 + l) % product_ids.size()]);
  };

  auto sale_input = [&](int i) {
    Json items = Json::array();
    for (int l = 0; l < 5; ++l) {
      const auto id = product_of(i, l);
      items.push_back({{"product_id", id},
                       {"item_name", fmt::format("Producto {}", id)},
                       {"item_barcode", nullptr},
                       {"item_unit", "pz"},
                       {"quantity", 1},
                       {"unit_price", 10.5},
                       {"unit_cost", 7},
                       {"discount", 0},
                       {"is_generic", false}});
    }
    return Json{{"input",
                 {{"payment_method", "cash"},
                  {"amount_received", 100},
                  {"payment_reference", nullptr},
                  {"customer_info", nullptr},
                  {"customer_id", nullptr},
                  {"user_id", nullptr},
                  {"items", items},
                  {"notes", nullptr}}}};
  };
  // create_sale's statements for the same cart, in the same transaction.
  auto bare_create_sale = [&](Bare& b, int i) {
    kesto::Transaction tx(b.db(), kesto::Transaction::Kind::immediate);
    kesto::Statement& open = b.st(
        "SELECT id, cashier_name FROM cash_register_session WHERE status = 'open' ORDER BY id "
        "LIMIT 2");
    if (!open.step()) throw std::runtime_error("no open session");
    const std::int64_t session_id = open.get_i64(0);
    const std::string cashier = open.get_text(1);
    if (open.step()) throw std::runtime_error("two open sessions");
    open.reset();
    const double total = kesto::round_cents(5 * kesto::round_cents(1 * 10.5));
    const std::optional<std::string> none;
    kesto::Statement& insert = b.st(
        "INSERT INTO sale (session_id, folio, subtotal, discount_total, total, payment_method, "
        "amount_received, change_given, payment_reference, customer_info, customer_id, "
        "cashier_name, user_id, notes) "
        "VALUES (?1, NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13) "
        "RETURNING id, created_at, strftime('%Y%m%d', created_at)");
    insert.bind_all(session_id, total, 0.0, total, "cash", 100.0, kesto::round_cents(100 - total),
                    none, none, std::optional<std::int64_t>(), cashier,
                    std::optional<std::int64_t>(), none);
    if (!insert.step()) throw std::runtime_error("sale not stored");
    const auto id = insert.get_i64(0);
    const std::string folio = kesto::sale_folio(insert.get_text(2), id);
    insert.run();
    b.st("UPDATE sale SET folio = ?1 WHERE id = ?2").bind_all(folio, id).run();
    for (int l = 0; l < 5; ++l) {
      const auto pid = product_of(i, l);
      b.st("INSERT INTO sale_item (sale_id, product_id, item_name, item_barcode, item_unit, "
           "quantity, unit_price, unit_cost, discount, line_total, is_generic) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)")
          .bind_all(id, pid, fmt::format("Producto {}", pid), none, "pz", 1.0, 10.5, 7.0, 0.0,
                    kesto::round_cents(1 * 10.5 - 0), false)
          .run();
      bare_stock_move(b, pid, -1.0, "sale", id, std::nullopt);
    }
    tx.commit();
  };
  // The sales the two create_sale runs leave are cancelled again, the
  // dispatcher's first, then the bare side's.
  std::vector<std::int64_t> to_cancel;
  auto bare_cancel_sale = [&](Bare& b, std::int64_t sale_id) {
    kesto::Transaction tx(b.db(), kesto::Transaction::Kind::immediate);
    kesto::Statement& status = b.st("SELECT status FROM sale WHERE id = ?1");
    status.bind(1, sale_id);
    if (!status.step() || status.get_text(0) != "completed")
      throw std::runtime_error("sale not cancellable");
    status.reset();
    std::vector<std::pair<std::int64_t, double>> lines;
    kesto::Statement& read = b.st(
        "SELECT product_id, quantity FROM sale_item WHERE sale_id = ?1 AND product_id IS NOT NULL "
        "ORDER BY id");
    read.bind(1, sale_id);
    while (read.step()) lines.emplace_back(read.get_i64(0), read.get_f64(1));
    const std::optional<std::string> reason("benchmark");
    for (const auto& [pid, qty] : lines) bare_stock_move(b, pid, qty, "cancel", sale_id, reason);
    b.st("UPDATE sale SET status = 'cancelled', cancelled_at = datetime('now', 'localtime'), "
         "cancel_reason = ?1, cancelled_by = ?2 WHERE id = ?3")
        .bind_all(*reason, std::optional<std::string>(), sale_id)
        .run();
    tx.commit();
  };
  const int rounds = iterations + 1;  // the warm-up round included
  // A write case is run kWriteRuns times (see below), each run on sales of
  // its own: create_sale leaves kWriteRuns * rounds sales, which cancel_sale
  // then cancels, a slice of them per run.
  int write_run = 0;
  auto sale_to_cancel = [&](int i) {
    return to_cancel.at(static_cast<std::size_t>(write_run * rounds + i + 1));
  };
  // A delivery of 20 catalogue products from the busiest supplier, partly
  // paid, and create_purchase_order's statements for it in the same
  // transaction. Every round of every run (command, bare, bare with a
  // connection per round, command without the keeper) brings products of
  // its own, so no run finds the pages of its rows warmed by an earlier one.
  constexpr int kPurchaseLines = 20;
  auto purchased = [&](int i, int l) {
    const auto k = static_cast<std::size_t>((write_run * rounds + i + 1) * kPurchaseLines + l);
    return std::stoll(purchase_product_ids[k % purchase_product_ids.size()]);
  };
  constexpr double kPurchaseQuantity = 12, kPurchaseCost = 7.25, kPurchasePaid = 1000;
  auto purchase_input = [&](int i) {
    Json items = Json::array();
    for (int l = 0; l < kPurchaseLines; ++l) {
      const auto id = purchased(i, l);
      items.push_back({{"product_id", id},
                       {"product_name", fmt::format("Producto {}", id)},
                       {"quantity", kPurchaseQuantity},
                       {"cost_price", kPurchaseCost}});
    }
    return Json{{"input",
                 {{"supplier_id", supplier ? Json(*supplier) : Json(nullptr)},
                  {"supplier_name", nullptr},
                  {"payment_method", "cash"},
                  {"amount_paid", kPurchasePaid},
                  {"notes", nullptr},
                  {"items", items}}}};
  };
  auto bare_create_purchase = [&](Bare& b, int i) {
    kesto::Transaction tx(b.db(), kesto::Transaction::Kind::immediate);
    std::optional<std::string> name;
    if (supplier) {
      kesto::Statement& st = b.st("SELECT name FROM supplier WHERE id = ?1");
      st.bind(1, *supplier);
      if (st.step()) name = st.get_opt_text(0);
      st.reset();
    }
    double sum = 0;
    for (int l = 0; l < kPurchaseLines; ++l) sum += kPurchaseQuantity * kPurchaseCost;
    const double total = kesto::round_cents(sum);
    const kesto::PaymentOutcome paid = kesto::apply_payment_rule(total, kPurchasePaid);
    const std::optional<std::string> none;
    kesto::Statement& insert = b.st(
        "INSERT INTO purchase_order (supplier_id, supplier_name, total_amount, payment_method, "
        "payment_status, amount_paid, notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
        "RETURNING id, order_date");
    insert.bind_all(supplier, name, total, "cash", paid.status, paid.amount_paid, none);
    if (!insert.step()) throw std::runtime_error("purchase not stored");
    const auto id = insert.get_i64(0);
    const std::string date = insert.get_text(1);
    insert.run();
    const std::string reason = fmt::format("Compra #{}", id);
    for (int l = 0; l < kPurchaseLines; ++l) {
      const auto pid = purchased(i, l);
      b.st("INSERT INTO purchase_order_item (purchase_order_id, product_id, product_name, "
           "quantity, cost_price, line_total) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
          .bind_all(id, pid, fmt::format("Producto {}", pid), kPurchaseQuantity, kPurchaseCost,
                    kesto::round_cents(kPurchaseQuantity * kPurchaseCost))
          .run();
      bare_stock_move(b, pid, kPurchaseQuantity, "restock", id, reason);
      b.st("UPDATE product SET cost_price = ?1, updated_at = datetime('now', 'localtime') "
           "WHERE id = ?2")
          .bind_all(kPurchaseCost, pid)
          .run();
    }
    tx.commit();
  };

  // The period reports read the day rows; their bare side is that same
  // reading on the open connection. The plain statement each report stands
  // for is timed too, on the open connection, and printed beside it.
  auto summary_days = [](std::string from, std::string to) {
    return [from, to](Bare& b, int) {
      if (!kesto::summary_from_days(b.db(), from, to)) throw std::runtime_error("inexact period");
    };
  };
  auto top_days = [](std::string from, std::string to) {
    return [from, to](Bare& b, int) {
      if (!kesto::top_products_from_days(b.db(), from, to, 10))
        throw std::runtime_error("inexact period");
    };
  };
  auto report = [&](const char* sql, std::vector<std::string> texts,
                    std::optional<std::int64_t> limit) {
    return [sql, texts, limit](Bare& b, int) {
      kesto::Statement& st = b.st(sql);
      for (std::size_t k = 0; k < texts.size(); ++k) st.bind(static_cast<int>(k + 1), texts[k]);
      if (limit) st.bind(static_cast<int>(texts.size() + 1), *limit);
      drain(st);
    };
  };

  // list_products' statements for an active search, page 1 of 50: the page,
  // and the count only when the page came back full.
  auto bare_list_products = [](Bare& b, const std::string& search) {
    kesto::ProductListQuery q;
    q.search = search;
    const kesto::ProductListSql sql = kesto::product_list_sql(q);
    kesto::Statement& page = b.st(sql.page);
    page.bind(1, search).bind(2, std::int64_t{50}).bind(3, std::int64_t{0});
    int rows = 0;
    while (page.step()) ++rows;
    if (rows < 50) return;
    kesto::Statement& count = b.st(sql.count);
    count.bind(1, search);
    drain(count);
  };

  std::vector<Case> cases = {
      {"find_product_by_barcode",
       "find_product_by_barcode",
       [&](int i) {
         return Json{{"barcode", barcode(i)}};
       },
       [&](Bare& b, int i) {
         kesto::Statement& st = b.st(std::string(kesto::kBarcodeMatchSql));
         st.bind(1, barcode(i));
         drain(st);
       },
       {1.0, 0}},
      {"search_products (name fragment)",
       "search_products",
       [&](int i) {
         return Json{{"query", fragment(i)}, {"limit", 20}};
       },
       [&](Bare& b, int i) {
         kesto::Statement& exact = b.st(std::string(kesto::kBarcodeMatchSql));
         exact.bind(1, fragment(i));
         drain(exact);
         kesto::Statement& st = b.st(std::string(kesto::kNameSearchSql));
         st.bind(1, fragment(i)).bind(2, std::int64_t{20});
         drain(st);
       },
       {20.0, 0}},
      // The catalogue's list as the products view asks for it: page 1 of 50,
      // the count beside it. A name fragment matches thousands; seven digits
      // from inside a barcode match one or two, the case where a walk in name
      // order reads furthest before its page is full.
      {"list_products (name fragment)",
       "list_products",
       [&](int i) {
         return Json{{"page", 1}, {"perPage", 50}, {"search", fragment(i)}};
       },
       [&](Bare& b, int i) { bare_list_products(b, fragment(i)); },
       {50.0, 0}},
      {"list_products (barcode digits)",
       "list_products",
       [&](int i) {
         return Json{{"page", 1}, {"perPage", 50}, {"search", barcode(i).substr(2, 7)}};
       },
       [&](Bare& b, int i) { bare_list_products(b, barcode(i).substr(2, 7)); },
       {50.0, 0}},
      {"create_sale (5 lines)", "create_sale", sale_input, bare_create_sale, {0, 1.5}},
      {"cancel_sale (5 lines)",
       "cancel_sale",
       [&](int i) {
         return Json{{"saleId", sale_to_cancel(i)}, {"reason", "benchmark"}};
       },
       [&](Bare& b, int i) { bare_cancel_sale(b, sale_to_cancel(i)); },
       {0, 1.5}},
      {"list_sales page 1",
       "list_sales",
       [&](int) {
         return Json{{"page", 1}, {"perPage", 20}};
       },
       [&](Bare& b, int) { bare_list_sales(b, {}); },
       {10.0, 0}},
      {"list_sales page 1, a month",
       "list_sales",
       [&](int) {
         return Json{{"page", 1}, {"perPage", 20}, {"dateFrom", month_from}, {"dateTo", last_day}};
       },
       [&](Bare& b, int) {
         bare_list_sales(b, {month_from, last_day});
       },
       {10.0, 0}},
      {"get_sales_summary (month)",
       "get_sales_summary",
       [&](int) {
         return Json{{"dateFrom", month_from}, {"dateTo", last_day}};
       },
       summary_days(month_from, last_day),
       {50.0, 0}},
      {"get_sales_summary (year)",
       "get_sales_summary",
       [&](int) {
         return Json{{"dateFrom", year_from}, {"dateTo", last_day}};
       },
       summary_days(year_from, last_day),
       {150.0, 0}},
      {"get_top_products (month)",
       "get_top_products",
       [&](int) {
         return Json{{"dateFrom", month_from}, {"dateTo", last_day}, {"limit", 10}};
       },
       top_days(month_from, last_day),
       {50.0, 0}},
      {"get_top_products (year)",
       "get_top_products",
       [&](int) {
         return Json{{"dateFrom", year_from}, {"dateTo", last_day}, {"limit", 10}};
       },
       top_days(year_from, last_day),
       {150.0, 0}},
      {"get_hourly_sales (day)",
       "get_hourly_sales",
       [&](int) {
         return Json{{"date", last_day}};
       },
       report(kesto::kHourlySalesSql, {last_day}, std::nullopt),
       {}},
      {"list_customers (debtors)",
       "list_customers",
       [&](int) {
         return Json{{"onlyDebtors", true}};
       },
       [&](Bare& b, int) {
         // list_customers' two statements for active debtors, page 1 of 50.
         drain(b.st(fmt::format(
             "WITH b AS MATERIALIZED (SELECT {} AS bal FROM customer c WHERE c.is_active = 1) "
             "SELECT COUNT(*), COALESCE(SUM(CASE WHEN bal > 0 THEN bal ELSE 0 END), 0) FROM b{}",
             kesto::kCustomerBalanceSql, fmt::format(" WHERE bal > {}", kesto::kDebtorThreshold))));
         kesto::Statement& page = b.st(
             fmt::format("{}WHERE c.is_active = 1 AND {} > {} ORDER BY c.name LIMIT ?1 OFFSET ?2",
                         kesto::customer_with_balance_select(), kesto::kCustomerBalanceSql,
                         kesto::kDebtorThreshold));
         page.bind(1, std::int64_t{50}).bind(2, std::int64_t{0});
         drain(page);
       },
       {50.0, 0}},
      {"get_customer_account",
       "get_customer_account",
       [&](int) {
         return Json{{"customerId", std::stoll(debtor)}};
       },
       [&](Bare& b, int) {
         kesto::Statement& head = b.st(kesto::customer_with_balance_select() + "WHERE c.id = ?1");
         head.bind(1, std::stoll(debtor));
         drain(head);
         kesto::Statement& st = b.st(kesto::kAccountEntriesSql);
         st.bind(1, std::stoll(debtor));
         drain(st);
       },
       {}},
      {"get_session_summary",
       "get_session_summary",
       [&](int) {
         return Json{{"sessionId", std::stoll(session)}};
       },
       nullptr,
       {}},
      {"list_suppliers (pending amounts)",
       "list_suppliers",
       [](int) { return Json::object(); },
       [&](Bare& b, int) { drain(b.st(kesto::list_suppliers_sql(false))); },
       {20.0, 0}},
      {"list_purchase_orders page 1",
       "list_purchase_orders",
       [](int) {
         return Json{{"page", 1}, {"perPage", 50}};
       },
       [&](Bare& b, int) {
         drain(b.st(kesto::purchase_order_count_sql(false)));
         kesto::Statement& page = b.st(kesto::purchase_order_page_sql(false));
         page.bind(1, std::int64_t{50}).bind(2, std::int64_t{0});
         drain(page);
       },
       {20.0, 0}},
      // What the payment dialog asks: a supplier's 100 newest orders.
      {"list_purchase_orders (a supplier, 100)",
       "list_purchase_orders",
       [&](int) {
         return Json{{"page", 1},
                     {"perPage", 100},
                     {"supplierId", supplier ? Json(*supplier) : Json(nullptr)}};
       },
       [&](Bare& b, int) {
         kesto::Statement& count = b.st(kesto::purchase_order_count_sql(supplier.has_value()));
         if (supplier) count.bind(1, *supplier);
         drain(count);
         kesto::Statement& page = b.st(kesto::purchase_order_page_sql(supplier.has_value()));
         const int p = supplier ? 2 : 1;
         if (supplier) page.bind(1, *supplier);
         page.bind(p, std::int64_t{100}).bind(p + 1, std::int64_t{0});
         drain(page);
       },
       {20.0, 0}},
      {"get_pending_payments",
       "get_pending_payments",
       [](int) { return Json::object(); },
       [&](Bare& b, int) {
         kesto::Statement& st = b.st(kesto::kPendingPaymentsSql);
         st.bind(1, kesto::kDirectPurchaseName);
         drain(st);
       },
       {20.0, 0}},
      {"create_purchase_order (20 lines)",
       "create_purchase_order",
       purchase_input,
       bare_create_purchase,
       {0, 0, 1.3}},
  };

  const std::map<std::string, std::function<void(Bare&, int)>> plain_statement = {
      {"get_sales_summary (month)",
       report(kesto::kSalesSummarySql, {month_from, last_day}, std::nullopt)},
      {"get_sales_summary (year)",
       report(kesto::kSalesSummarySql, {year_from, last_day}, std::nullopt)},
      {"get_top_products (month)", report(kesto::kTopProductsSql, {month_from, last_day}, 10)},
      {"get_top_products (year)", report(kesto::kTopProductsSql, {year_from, last_day}, 10)},
  };

  // The first report of a year after an upgrade works every day of it out
  // from the sales and stores it; later reports read the stored days.
  double first_year_report_ms = 0;
  {
    const auto t0 = Clock::now();
    const auto a =
        dispatcher.call("get_top_products",
                        Json{{"dateFrom", year_from}, {"dateTo", last_day}, {"limit", 10}}.dump());
    first_year_report_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!a.ok) throw std::runtime_error(a.payload);
  }

  const auto line = [](const std::string& a, const std::string& b, const std::string& c,
                       const std::string& d, const std::string& e, const std::string& f,
                       const std::string& g, const std::string& h) {
    fmt::print("{:<34} {:>10} {:>10} {:>10} {:>10} {:>7} {:>14} {:>6}\n", a, b, c, d, e, f, g, h);
  };
  auto ms = [](double v) { return fmt::format("{:.3f}", v); };
  fmt::print("shop: {} sales, {} to {}; {} rounds per case\n", sale_count, year_from, last_day,
             iterations);
  line("case", "median ms", "p95 ms", "bare med", "bare p95", "ratio", "target", "result");
  line("init_db (existing file)", ms(startup.median_ms), ms(startup.p95_ms), "-", "-", "-", "-",
       "-");
  results.push_back(
      {{"case", "init_db"}, {"median_ms", startup.median_ms}, {"p95_ms", startup.p95_ms}});
  fmt::print("  first year report, every day worked out from the sales and stored: {:.0f} ms\n",
             first_year_report_ms);
  results.push_back({{"case", "first year report (days stored)"}, {"ms", first_year_report_ms}});

  for (const Case& c : cases) {
    if (!only.empty() && c.name.find(only) == std::string::npos) continue;
    if (kesto::find_command(c.command) == nullptr) {
      line(c.name, "(missing)", "", "", "", "", "", "");
      results.push_back({{"case", c.name}, {"missing", true}});
      continue;
    }
    if (c.command == "cancel_sale") {
      to_cancel.clear();
      kesto::Db db = kesto::open_db(app);
      for (const auto& id : column(db, fmt::format("SELECT CAST(id AS TEXT) FROM sale WHERE "
                                                   "status = 'completed' ORDER BY id DESC LIMIT {}",
                                                   kWriteRuns * rounds)))
        to_cancel.push_back(std::stoll(id));
      std::reverse(to_cancel.begin(), to_cancel.end());
    }
    std::string error;
    auto command_rounds = [&] {
      return measure(iterations, [&](int i) {
        const auto a = dispatcher.call(c.command, c.args(i).dump());
        if (!a.ok && error.empty()) error = a.payload;
      });
    };
    write_run = 0;
    const Figures f = command_rounds();
    Figures bare_figures;
    if (c.bare) {
      Bare bare(app);  // open for this case's bare rounds only
      write_run = 1;
      bare_figures = measure(iterations, [&](int i) { c.bare(bare, i); });
    }
    // The writes, twice more. First the same bare work on a connection
    // opened (and its statements prepared) for each round and closed at its
    // end, as every command does: the gap to the bare line above is the
    // price of a connection per operation, the gap to the command is the
    // command's own work. Then the command again with the journal keeper
    // closed, so that every command's close is the file's last, which copies
    // the journal into the file, syncs both and deletes them: what the
    // keeper saves.
    std::optional<Figures> reopened, without_keeper;
    if (c.bare && (c.target.ratio > 0 || c.target.own_ratio > 0)) {
      write_run = 2;
      reopened = measure(iterations, [&](int i) {
        Bare fresh(app);
        c.bare(fresh, i);
      });
      journal_keeper.reset();
      write_run = 3;
      without_keeper = command_rounds();
      if (auto keeper = kesto::open_journal_keeper(app)) journal_keeper.emplace(std::move(*keeper));
    }
    const bool has_bare = static_cast<bool>(c.bare);
    const double ratio =
        has_bare && bare_figures.median_ms > 0 ? f.median_ms / bare_figures.median_ms : 0;
    const std::string result =
        error.empty() ? verdict(c.target, f, bare_figures, has_bare, reopened) : "ERROR";
    line(c.name, ms(f.median_ms), ms(f.p95_ms), has_bare ? ms(bare_figures.median_ms) : "-",
         has_bare ? ms(bare_figures.p95_ms) : "-", has_bare ? fmt::format("{:.2f}", ratio) : "-",
         target_text(c.target), result);
    if (reopened)
      fmt::print(
          "  bare, a connection opened and closed per round: median {:.3f} ms, p95 {:.3f} "
          "ms; command / it {:.2f}\n",
          reopened->median_ms, reopened->p95_ms, f.median_ms / reopened->median_ms);
    if (without_keeper)
      fmt::print(
          "  the command with no journal keeper (each close the last): median {:.3f} ms, "
          "p95 {:.3f} ms\n",
          without_keeper->median_ms, without_keeper->p95_ms);
    std::optional<Figures> plain;
    if (auto it = plain_statement.find(c.name); it != plain_statement.end()) {
      Bare bare(app);
      plain = measure(iterations, [&](int i) { it->second(bare, i); });
      fmt::print("  the plain statement on an open connection: median {:.3f} ms, p95 {:.3f} ms\n",
                 plain->median_ms, plain->p95_ms);
    }
    if (!error.empty()) fmt::print("  error: {}\n", error);
    Json row = {{"case", c.name},
                {"median_ms", f.median_ms},
                {"p95_ms", f.p95_ms},
                {"target", target_text(c.target)},
                {"result", result}};
    if (has_bare) {
      row["bare"] = {{"median_ms", bare_figures.median_ms}, {"p95_ms", bare_figures.p95_ms}};
      row["ratio"] = ratio;
    }
    if (c.target.ms > 0) row["target_ms"] = c.target.ms;
    if (c.target.ratio > 0) row["target_ratio"] = c.target.ratio;
    if (c.target.own_ratio > 0) row["target_own_connection_ratio"] = c.target.own_ratio;
    if (reopened)
      row["bare_connection_per_round"] = {{"median_ms", reopened->median_ms},
                                          {"p95_ms", reopened->p95_ms}};
    if (plain)
      row["plain_statement"] = {{"median_ms", plain->median_ms}, {"p95_ms", plain->p95_ms}};
    if (without_keeper)
      row["command_without_journal_keeper"] = {{"median_ms", without_keeper->median_ms},
                                               {"p95_ms", without_keeper->p95_ms}};
    if (!error.empty()) row["error"] = error;
    any_error = any_error || !error.empty();
    results.push_back(row);
  }

  // Printing. Laying out and encoding a ticket of 50 lines is pure work on
  // the document, timed over many rounds (it takes microseconds). A whole
  // print_sale_ticket of the newest sale (settings, sale, shop, layout,
  // encoding, the job handed to CUPS and accepted) goes to a scheduler of
  // the benchmark's own, the one the tests start (private folder and socket,
  // a raw queue that writes jobs to files): the machine's CUPS is never used.
  auto timed_row = [&](const std::string& name, const Figures& f, const std::string& note) {
    line(name, ms(f.median_ms), ms(f.p95_ms), "-", "-", "-", "-", "-");
    if (!note.empty()) fmt::print("  {}\n", note);
    results.push_back({{"case", name}, {"median_ms", f.median_ms}, {"p95_ms", f.p95_ms}});
  };
  if (only.empty() ||
      std::string("ticket layout + ESC/POS (50 lines)").find(only) != std::string::npos) {
    kesto::TicketData ticket;
    ticket.store_name = "Abarrotes Doña Lupe";
    ticket.store_address = "Av. Juárez 12, Centro";
    ticket.folio = "V-20260301-0042";
    ticket.date = "2026-03-01 18:05";
    ticket.cashier = "Rosa";
    for (int i = 0; i < 17; ++i)
      ticket.items.push_back(
          {fmt::format("Producto de prueba número {}", i + 1), 1.5, 18.5, 0, 27.75});
    ticket.payment_method = "cash";
    ticket.subtotal = ticket.total = 471.75;
    ticket.amount_received = 500;
    ticket.change_given = 28.25;
    const std::size_t lines_count = kesto::layout_sale_ticket(ticket, 32).size();
    std::size_t bytes = 0;
    const Figures f = measure(std::max(1000, iterations * 50),
                              [&](int) { bytes = kesto::encode_ticket(ticket, 32).size(); });
    timed_row("ticket layout + ESC/POS (50 lines)", f,
              fmt::format("{} lines, {} bytes at 32 characters", lines_count, bytes));
  }
  if (only.empty() ||
      std::string("print_sale_ticket (private CUPS)").find(only) != std::string::npos) {
    try {
      kesto::testing::CupsScheduler cups;
      cups.point_clients_here();
      cups.add_capture_queue("tickets");
      Json settings = Json::parse(dispatcher.call("get_settings").payload);
      settings.update(Json{{"printer_enabled", true},
                           {"printer_name", "tickets"},
                           {"printer_copies", 1},
                           {"printer_open_drawer", true}});
      const auto set = dispatcher.call("update_settings", Json{{"settings", settings}}.dump());
      if (!set.ok) throw std::runtime_error(set.payload);
      std::string error;
      const Json args = {{"saleId", std::stoll(last_sale)}};
      const Figures f = measure(iterations, [&](int) {
        const auto a = dispatcher.call("print_sale_ticket", args.dump());
        if (!a.ok && error.empty()) error = a.payload;
      });
      if (!error.empty()) throw std::runtime_error(error);
      timed_row("print_sale_ticket (private CUPS)", f,
                "until the scheduler has accepted the job; the capture backend writes it after");
    } catch (const std::exception& e) {
      // No cupsd on this machine (or it would not start): said, not failed.
      line("print_sale_ticket (private CUPS)", "(skipped)", "", "", "", "", "", "");
      fmt::print("  {}\n", e.what());
      results.push_back({{"case", "print_sale_ticket (private CUPS)"}, {"skipped", e.what()}});
    }
  }
  if (only.empty() || std::string("sync upload").find(only) != std::string::npos)
    bench_sync_upload(app, sizes.upload_sales, std::max(3, std::min(iterations, 10)), results,
                      any_error);
  if (only.empty() || std::string("restore_catalog").find(only) != std::string::npos)
    bench_catalog_restore(data, sizes.restore_products,
                          iterations <= 3 ? 1 : std::min(iterations, 5), results, any_error);
  if (only.empty() || std::string("lookup: grouping").find(only) != std::string::npos)
    bench_lookup_grouping(iterations, results);

  // Last, since they change the shop: the counter while something else
  // writes. First the year's report with none of its day figures stored
  // yet (as after an upgrade), then a restore into this catalogue.
  const std::string during_report = "sales every 200 ms during the first year report";
  if (only.empty() || during_report.find(only) != std::string::npos) {
    kesto::open_db(app).exec("DELETE FROM report_day; DELETE FROM report_month;");
    kesto::Dispatcher reports(app);
    const Json year = {{"dateFrom", year_from}, {"dateTo", last_day}};
    counter_row(during_report,
                sales_during(dispatcher, sale_input,
                             [&] {
                               const kesto::Answer a =
                                   reports.call("get_sales_summary", year.dump());
                               if (!a.ok) throw std::runtime_error(a.payload);
                             }),
                results, any_error);
  }
  const std::string during_restore =
      fmt::format("sales every 200 ms during a restore of {} products", sizes.restore_during_sales);
  if (only.empty() || during_restore.find(only) != std::string::npos) {
    const std::string reply = restore_reply_of(sizes.restore_during_sales);
    counter_row(during_restore,
                sales_during(dispatcher, sale_input, [&] { kesto::restore_reply(app, reply); }),
                results, any_error);
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  fmt::print("peak memory (RSS): {:.1f} MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  if (!json_out.empty()) {
    std::ofstream(json_out) << Json{{"iterations", iterations},
                                    {"sales", std::stoll(sale_count)},
                                    {"peak_rss_kib", usage.ru_maxrss},
                                    {"results", results}}
                                   .dump(2)
                            << '\n';
  }
  return any_error ? 1 : 0;
}

// --- export ---

struct ChildRun {
  Json figures;         // what the child reported
  double peak_mib = 0;  // the child's own peak resident memory
  double cpu_s = 0;     // its processor time, user and system, every thread
  bool ok = false;
};

// Runs `work` in a child process; its JSON answer comes back through a pipe.
ChildRun in_child(const std::function<Json()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  std::cout << std::flush;
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    int code = 0;
    try {
      out = work().dump();
    } catch (const std::exception& e) {
      out = Json{{"error", e.what()}}.dump();
      code = 1;
    }
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
      const ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
    std::_Exit(code);
  }
  ::close(fds[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  ChildRun run;
  run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.figures = text.empty() ? Json{{"error", "the child died"}} : Json::parse(text);
  return run;
}

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::uintmax_t size_of(const fs::path& p) {
  std::uintmax_t total = 0;
  if (fs::is_directory(p)) {
    for (const auto& e : fs::recursive_directory_iterator(p))
      if (e.is_regular_file()) total += e.file_size();
  } else if (fs::exists(p)) {
    total = fs::file_size(p);
  }
  return total;
}

// Counts rows and touches every cell, as a writer would, and writes nothing.
class CountingWriter final : public kesto::ReportWriter {
 public:
  std::uint64_t rows = 0, text_bytes = 0;
  void begin_sheet(std::string_view, std::string_view,
                   std::span<const kesto::ReportColumn>) override {}
  void add_row(std::span<const kesto::CellView> cells) override {
    ++rows;
    for (const auto& c : cells) text_bytes += c.text.size();
  }
  void end_sheet() override {}
};

int run_export_benchmark(const fs::path& data, const std::string& json_out) {
  const fs::path out_dir = data / "export-bench";
  fs::remove_all(out_dir);
  fs::create_directories(out_dir);
  const kesto::AppContext app{data, out_dir};
  std::string year_from, last_day;
  {
    kesto::Db db = kesto::open_db(app);
    last_day = column(db, "SELECT date(max(created_at)) FROM sale").at(0);
    year_from = column(db, "SELECT date('" + last_day + "', '-364 days')").at(0);
  }
  const std::vector<std::string> groups = {"ventas", "caja", "compras", "clientes", "inventario"};
  const Json all_groups = groups;

  struct Row {
    std::string name;
    ChildRun run;
    double target_s = 0;
  };
  std::vector<Row> rows;

  rows.push_back(
      {"read every sheet, no file", in_child([&] {
         const auto t0 = Clock::now();
         kesto::Db db = kesto::open_db(app);
         kesto::Transaction snapshot(db);
         kesto::ReportQueries queries(
             db, kesto::filter_sheets_by_groups(kesto::report_sheets(), groups));
         CountingWriter counter;
         const auto sheets = queries.run(year_from, last_day, counter);
         Json per_sheet = Json::object();
         for (const auto& s : sheets) per_sheet[s.name] = s.rows;
         return Json{{"seconds", seconds_since(t0)}, {"rows", counter.rows}, {"sheets", per_sheet}};
       }),
       0});
  auto command = [&](const std::string& format) {
    return in_child([&, format] {
      kesto::Dispatcher dispatcher(app);
      const auto t0 = Clock::now();
      const auto a = dispatcher.call("export_reports", Json{{"input",
                                                             {{"date_from", year_from},
                                                              {"date_to", last_day},
                                                              {"groups", all_groups},
                                                              {"format", format}}}}
                                                           .dump());
      const double s = seconds_since(t0);
      if (!a.ok) throw std::runtime_error(a.payload);
      const Json result = Json::parse(a.payload);
      const fs::path path = result["path"].get<std::string>();
      const Json figures{{"seconds", s}, {"bytes", size_of(path)}};
      fs::remove_all(path);
      return figures;
    });
  };
  rows.push_back({"export_reports xlsx (the command)", command("xlsx"), 30});
  rows.push_back({"export_reports csv (the command)", command("csv"), 10});
  rows.push_back(
      {"xlsx by halves (rows, close)", in_child([&] {
         kesto::Db db = kesto::open_db(app);
         kesto::Transaction snapshot(db);
         kesto::ReportQueries queries(
             db, kesto::filter_sheets_by_groups(kesto::report_sheets(), groups));
         const fs::path file = out_dir / "halves.xlsx";
         auto t0 = Clock::now();
         kesto::XlsxReportWriter out(
             file, {{"Tienda", "x"}, {"Periodo", "x"}, {"Generado", "x"}, {"Nota", "x"}}, out_dir);
         queries.run(year_from, last_day, out);
         const double rows_s = seconds_since(t0);
         t0 = Clock::now();
         out.finish();
         const double close_s = seconds_since(t0);
         fs::remove(file);
         return Json{
             {"seconds", rows_s + close_s}, {"rows_seconds", rows_s}, {"close_seconds", close_s}};
       }),
       0});

  double load[3] = {0, 0, 0};
  ::getloadavg(load, 3);
  fmt::print("export of {} to {}, every group (load average {:.1f} on {} processors)\n", year_from,
             last_day, load[0], std::thread::hardware_concurrency());
  fmt::print("{:<44} {:>9} {:>9} {:>10} {:>9} {:>7}\n", "case", "seconds", "cpu s", "peak MiB",
             "target", "result");
  Json results = Json::array();
  bool any_error = false;
  for (const Row& r : rows) {
    const Json& f = r.run.figures;
    const bool ok = r.run.ok && !f.contains("error");
    any_error = any_error || !ok;
    const double s = ok ? f["seconds"].get<double>() : 0;
    const bool met = ok && (r.target_s == 0 || (s < r.target_s && r.run.peak_mib < 300));
    const std::string target = r.target_s > 0 ? fmt::format("< {:.0f} s", r.target_s) : "-";
    const std::string result = !ok ? "ERROR" : r.target_s > 0 ? (met ? "PASS" : "MISS") : "-";
    fmt::print("{:<44} {:>9.2f} {:>9.2f} {:>10.1f} {:>9} {:>7}\n", r.name, s, r.run.cpu_s,
               r.run.peak_mib, target, result);
    if (f.contains("rows_seconds"))
      fmt::print(
          "  rows into the worksheets {:.2f} s, the close (compressing and writing) {:.2f} s\n",
          f["rows_seconds"].get<double>(), f["close_seconds"].get<double>());
    if (f.contains("rows"))
      fmt::print("  {} rows: {}\n", f["rows"].get<std::uint64_t>(), f["sheets"].dump());
    if (f.contains("bytes"))
      fmt::print("  {:.1f} MiB written\n",
                 static_cast<double>(f["bytes"].get<std::uintmax_t>()) / 1048576.0);
    if (!ok) fmt::print("  error: {}\n", f.value("error", std::string("the child failed")));
    Json row = f;
    row["case"] = "export: " + r.name;
    row["ms"] = s * 1000;
    row["peak_rss_kib"] = r.run.peak_mib * 1024;
    row["cpu_s"] = r.run.cpu_s;
    if (r.target_s > 0) {
      row["target"] = fmt::format("< {:.0f} s", r.target_s);
      row["result"] = result;
    }
    results.push_back(row);
  }
  fmt::print("targets: xlsx under 30 s, CSV under 10 s, each under 300 MiB of peak memory\n");
  fs::remove_all(out_dir);
  if (!json_out.empty())
    std::ofstream(json_out) << Json{{"period", {year_from, last_day}},
                                    {"load_average", load[0]},
                                    {"results", results}}
                                   .dump(2)
                            << '\n';
  return any_error ? 1 : 0;
}

int usage() {
  std::cerr << "uso: kesto-bench generate --size smoke|small|large|day --data DIR [--seed N]\n"
               "     kesto-bench run --data DIR [--iterations N] [--json FILE] [--only TEXT] "
               "[--smoke]\n"
               "     kesto-bench export --data DIR [--json FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string verb = argv[1];
  std::string size = "small", data, json_out, only;
  std::uint64_t seed = 20261217;
  int iterations = 50;
  ExchangeSizes sizes;
  for (int i = 2; i < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--smoke") {
      sizes = {1'000, 5'000, 5'000};
      --i;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const std::string value = argv[i + 1];
    if (key == "--size")
      size = value;
    else if (key == "--data")
      data = value;
    else if (key == "--seed")
      seed = std::stoull(value);
    else if (key == "--iterations")
      iterations = std::max(1, std::stoi(value));
    else if (key == "--json")
      json_out = value;
    else if (key == "--only")
      only = value;
    else
      return usage();
  }
  if (data.empty()) return usage();
  try {
    if (verb == "generate") {
      const auto shape = size == "large"   ? kesto::bench::large_shop()
                         : size == "smoke" ? kesto::bench::smoke_shop()
                         : size == "day"   ? kesto::bench::busy_day_shop()
                                           : kesto::bench::small_shop();
      const auto t0 = Clock::now();
      const auto shop = kesto::bench::generate_shop(data, shape, seed);
      fmt::print(
          "{} shop: {} products, {} sales, {} lines, {} sessions, {} to {}; {} suppliers, "
          "{} purchase orders ({} unpaid), {} purchase lines ({:.1f} s)\n",
          shape.name, shop.products, shop.sales, shop.sale_items, shop.sessions, shop.first_day,
          shop.last_day, shop.suppliers, shop.purchase_orders, shop.unpaid_orders,
          shop.purchase_items, std::chrono::duration<double>(Clock::now() - t0).count());
      return 0;
    }
    if (verb == "export") return run_export_benchmark(data, json_out);
    if (verb == "run") {
      const fs::path scratch = scratch_copy(data);
      const int rc = run_benchmarks(scratch, iterations, json_out, only, sizes);
      fs::remove_all(scratch);
      return rc;
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return usage();
}
