// What the server exchange's tests share: a temporary data folder with its
// database, a scripted loopback HTTPS server trusted through its test CA, the
// installation's credential file, and rows written with plain SQL so each
// test controls ids, times and states exactly.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "db/connection.h"
#include "db/settings.h"
#include "support/scripted_https_server.h"
#include "support/temp_app.h"

namespace kesto::testing {

// Gives each test a data folder and database of its own, plus a running HTTPS server with default
// replies for the sync and health paths. The code under test is handed `app`, whose address, CA
// and credential point at that server. The row helpers open a connection per call and write
// finished rows, so a test first sets up its shop, then runs an exchange, then reads what the
// server recorded or what the settings now hold.
inline constexpr const char* kTestCredential = "kst_test_7f3a9c1e";

class SyncTest : public ::testing::Test {
 protected:
  SyncTest() {
    // Both paths have a reply before start(), so no request can arrive before its script. A test
    // replaces a reply by calling reply() again, even while the server runs.
    server.reply("/api/v1/sync", status_reply(200, "{}"));
    server.reply("/api/health", status_reply(200, "{\"ok\":true}"));
    server.start();
    // This is a copy: the address and CA set below are not in t.app(), so the code under test must
    // be given `app`.
    app = t.app();
    app.server_base_url = server.base_url();
    app.extra_ca_file = server.ca_file();
    write_credential(kTestCredential);
  }

  // `mode` lets a test write the file with permissions other than owner-only.
  void write_credential(const std::string& text, mode_t mode = 0600) {
    const auto file = app.data_dir / "server-credential";
    // Removing first makes a new file each time, so the mode of an earlier one cannot hinder the
    // write. A missing file is no error here.
    std::filesystem::remove(file);
    // The unnamed stream closes at the end of this statement, so the text is on file before the
    // mode changes.
    std::ofstream(file) << text;
    ::chmod(file.c_str(), mode);
  }

  Db db() { return open_db(app); }

  // Reads through a new connection each time, so a test that polls sees what the background thread
  // has committed since.
  std::optional<std::string> setting(const std::string& key) {
    Db d = db();
    return get_setting(d, key);
  }
  void set(const std::string& key, const std::string& value) {
    Db d = db();
    set_setting(d, key, value);
  }

  std::vector<RecordedRequest> uploads() const { return server.requests("/api/v1/sync"); }
  // at() throws when fewer uploads arrived, which fails the test instead of reading past the end.
  Json upload_body(std::size_t i) const { return Json::parse(uploads().at(i).body); }

  // Rows ------------------------------------------------------------------

  std::int64_t add_product(const std::string& name, const std::string& updated_at,
                           std::optional<std::string> barcode = std::nullopt) {
    Db d = db();
    d.prepare(
         "INSERT INTO product (barcode, name, sale_price, created_at, updated_at) "
         "VALUES (?1, ?2, 10.5, ?3, ?3)")
        .bind_all(barcode, name, updated_at)
        .run();
    // The last row id belongs to the connection, so it must be asked of the one that inserted.
    return d.last_insert_rowid();
  }

  std::int64_t add_session(const std::string& opened_at, bool closed) {
    Db d = db();
    // A closed session closes at its opening time with 700 both counted and expected, so the
    // difference is 0. An open one leaves all four columns NULL.
    d.prepare(
         "INSERT INTO cash_register_session (opened_at, closed_at, opening_amount, "
         "closing_amount, expected_amount, difference, cashier_name, status) VALUES "
         "(?1, ?2, 500, ?3, ?3, ?4, 'Lupita', ?5)")
        .bind_all(opened_at, closed ? std::optional<std::string>(opened_at) : std::nullopt,
                  closed ? std::optional<double>(700) : std::nullopt,
                  closed ? std::optional<double>(0) : std::nullopt, closed ? "closed" : "open")
        .run();
    return d.last_insert_rowid();
  }

  void close_session(std::int64_t id, const std::string& closed_at) {
    Db d = db();
    d.prepare(
         "UPDATE cash_register_session SET status = 'closed', closed_at = ?2, "
         "closing_amount = 700, expected_amount = 700, difference = 0 WHERE id = ?1")
        .bind_all(id, closed_at)
        .run();
  }

  std::int64_t add_movement(std::int64_t session_id, const std::string& created_at) {
    Db d = db();
    d.prepare(
         "INSERT INTO cash_movement (session_id, type, amount, reason, created_at) "
         "VALUES (?1, 'entry', 50, 'cambio', ?2)")
        .bind_all(session_id, created_at)
        .run();
    return d.last_insert_rowid();
  }

  // A completed cash sale of `lines` lines of one peso each.
  std::int64_t add_sale(const std::string& created_at, int lines = 1) {
    Db d = db();
    // The sale and its lines become visible together; another connection never sees a sale with
    // some of its lines.
    Transaction tx(d);
    // ?1 fills subtotal, total and amount received: 3 lines give 3, 3 and 3, with no change due.
    d.prepare(
         "INSERT INTO sale (folio, subtotal, discount_total, total, payment_method, "
         "amount_received, change_given, status, cashier_name, created_at) "
         "VALUES (NULL, ?1, 0, ?1, 'cash', ?1, 0, 'completed', 'Lupita', ?2)")
        .bind_all(static_cast<double>(lines), created_at)
        .run();
    const std::int64_t id = d.last_insert_rowid();
    Statement line = d.prepare(
        "INSERT INTO sale_item (sale_id, item_name, quantity, unit_price, line_total) "
        "VALUES (?1, ?2, 1, 1, 1)");
    for (int i = 0; i < lines; ++i) {
      // SQLite refuses new bindings on a statement that has run and was not reset.
      line.reset();
      line.bind_all(id, "Línea " + std::to_string(i + 1)).run();
    }
    tx.commit();
    return id;
  }

  // Many sales at once, one line each, all at the same time.
  void add_sales(int count, const std::string& created_at) {
    Db d = db();
    // One commit for the whole batch; a commit for each sale would make large counts slow.
    Transaction tx(d);
    Statement sale = d.prepare(
        "INSERT INTO sale (subtotal, total, payment_method, status, cashier_name, created_at) "
        "VALUES (1, 1, 'cash', 'completed', 'Lupita', ?1)");
    Statement line = d.prepare(
        "INSERT INTO sale_item (sale_id, item_name, quantity, unit_price, line_total) "
        "VALUES (?1, 'Chicle', 1, 1, 1)");
    for (int i = 0; i < count; ++i) {
      sale.reset();
      sale.bind(1, created_at).run();
      line.reset();
      // The last row id is still the sale's here, because its line is not inserted until run().
      line.bind(1, d.last_insert_rowid()).run();
    }
    tx.commit();
  }

  void cancel_sale(std::int64_t id, const std::string& cancelled_at) {
    Db d = db();
    d.prepare(
         "UPDATE sale SET status = 'cancelled', cancelled_at = ?2, cancel_reason = 'error' "
         "WHERE id = ?1")
        .bind_all(id, cancelled_at)
        .run();
  }

  // Members are destroyed in reverse order, so the server goes before the TempApp.
  TempApp t;
  ScriptedHttpsServer server;
  AppContext app;
};

// Sales, sessions or movements of one upload body, as their `sourceId`s.
inline std::vector<std::int64_t> source_ids(const Json& body, const char* list) {
  std::vector<std::int64_t> ids;
  // A body without the list counts as an empty list.
  if (!body.contains(list)) return ids;
  for (const Json& r : body.at(list)) ids.push_back(r.at("sourceId").get<std::int64_t>());
  return ids;
}

}  // namespace kesto::testing
