// The catalogue restore against the loopback server: how each product of
// the reply is read (missing keys, wrong types, blank names, numbers beyond
// range), which ones are skipped as already held, the categories, stock and
// opening movements, the one transaction, the replies that cannot be read,
// and the texts of every failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include <fmt/format.h>

#include "app/setup.h"
#include "bridge/dispatcher.h"
#include "db/server_catalog.h"
#include "support/shop_invariants.h"
#include "support/sql.h"
#include "sync/catalog_restore.h"
#include "sync/server_texts.h"
#include "sync_fixture.h"

namespace kesto::testing {
namespace {

// Each test scripts the server's reply at the restore path, runs the restore and compares its
// answer and the rows left in the database. restore() is for replies that should succeed and
// refusal() for those that should fail, while products() and names() read the result back in
// insertion order. The database lasts for the whole test, so cases run in a loop see the rows of
// earlier ones. One test runs the restore in a child process in order to kill it, and one goes
// through the dispatcher to check the text of the answer.
constexpr const char* kPath = "/api/v1/sync/restore";

class CatalogRestore : public SyncTest {
 protected:
  RestoreResult restore(const std::string& body, int status = 200) {
    // The reply stays scripted afterwards, so a test can call restore_catalog() again and get the
    // same body.
    server.reply(kPath, status_reply(status, body));
    return restore_catalog(app);
  }

  // The command's error text for this reply.
  std::string refusal(ScriptedReply reply) {
    // Only a CommandError is turned into text; an exception of another type leaves this method and
    // fails the test.
    server.reply(kPath, std::move(reply));
    try {
      restore_catalog(app);
    } catch (const CommandError& e) {
      return e.what();
    }
    // Reached when the restore succeeds. The text matches no expected one, so the comparison fails
    // and says why.
    return "(no error)";
  }

  std::int64_t count(const std::string& sql) {
    Db d = db();
    return scalar_i64(d, sql);
  }

  // An optional field is a column that can be NULL. For `stock`, empty means the product has no
  // stock row at all, which differs from a row of 0.
  struct Row {
    std::optional<std::string> barcode;
    std::string name;
    double sale_price;
    std::optional<double> cost_price;
    std::optional<std::string> brand;
    std::optional<std::string> category;
    std::optional<std::string> description;
    std::string unit;
    std::optional<double> min_stock;
    bool is_active;
    bool is_bulk;
    std::optional<double> stock;
  };

  std::vector<Row> products() {
    Db d = db();
    // The left joins keep products without a category or stock row, and ordering by id returns
    // them in the order they went in. The column numbers read below follow this list.
    Statement st = d.prepare(
        "SELECT p.barcode, p.name, p.sale_price, p.cost_price, p.brand, c.name, p.description, "
        "p.unit, p.min_stock, p.is_active, p.is_bulk, s.quantity FROM product p "
        "LEFT JOIN category c ON c.id = p.category_id LEFT JOIN stock s ON s.product_id = p.id "
        "ORDER BY p.id");
    std::vector<Row> out;
    while (st.step()) {
      out.push_back({st.get_opt_text(0), st.get_text(1), st.get_f64(2), st.get_opt_f64(3),
                     st.get_opt_text(4), st.get_opt_text(5), st.get_opt_text(6), st.get_text(7),
                     st.get_opt_f64(8), st.get_bool(9), st.get_bool(10), st.get_opt_f64(11)});
    }
    return out;
  }

  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const Row& r : products()) out.push_back(r.name);
    return out;
  }
};

TEST_F(CatalogRestore, AFullProductGoesInWithItsCategoryStockAndOpeningMovement) {
  // Name, barcode and category arrive with spaces around them and must be trimmed, while the brand
  // keeps its own. The unknown key `extra`, with its nested list, must not disturb the rest.
  const RestoreResult r = restore(R"({
    "products": [{"name": "  Leche Entera 1L ", "barcode": " 7501055300075 ",
                  "categoryName": " Lácteos ", "salePrice": 28.5, "costPrice": 22,
                  "brand": " Lala ", "description": "", "unit": "L", "minStock": 4,
                  "isBulk": true, "stock": 12.5, "extra": {"ignored": [1, 2]}}],
    "from": {"terminalId": "Caja principal", "lastSyncAt": "2025-03-01T10:00:00Z"}})");
  EXPECT_EQ(r.restored, 1);
  EXPECT_EQ(r.from_terminal, "Caja principal");
  EXPECT_EQ(r.last_sync_at, "2025-03-01T10:00:00Z");
  const std::vector<Row> rows = products();
  ASSERT_EQ(rows.size(), 1u);
  const Row& p = rows[0];
  EXPECT_EQ(p.barcode, "7501055300075");
  EXPECT_EQ(p.name, "Leche Entera 1L");
  EXPECT_EQ(p.sale_price, 28.5);
  EXPECT_EQ(p.cost_price, 22.0);
  EXPECT_EQ(p.brand, " Lala ");  // stored unchanged
  EXPECT_EQ(p.category, "Lácteos");
  EXPECT_EQ(p.description, "");
  EXPECT_EQ(p.unit, "L");
  EXPECT_EQ(p.min_stock, 4.0);
  EXPECT_TRUE(p.is_active);
  EXPECT_TRUE(p.is_bulk);
  EXPECT_EQ(p.stock, 12.5);
  Db d = db();
  // The opening movement explains the stock from nothing: previous 0, plus 12.5, gives 12.5. The
  // last step() below shows there is just one.
  Statement m = d.prepare(
      "SELECT type, quantity, reference_id, reason, previous_stock, new_stock FROM "
      "inventory_movement");
  ASSERT_TRUE(m.step());
  EXPECT_EQ(m.get_text(0), "initial");
  EXPECT_EQ(m.get_f64(1), 12.5);
  EXPECT_TRUE(m.is_null(2));
  EXPECT_EQ(m.get_text(3), "Restaurado del respaldo");
  EXPECT_EQ(m.get_f64(4), 0.0);
  EXPECT_EQ(m.get_f64(5), 12.5);
  EXPECT_FALSE(m.step());
}

TEST_F(CatalogRestore, MissingKeysAndValuesOfAnotherTypeTakeTheirDefaults) {
  // The first product lacks every key but the name and the second has each one with a wrong type;
  // both must end up the same. Nothing is converted: the price "12" as a text becomes 0, not 12.
  const RestoreResult r = restore(R"({"products": [
    {"name": "Sólo nombre"},
    {"name": "Tipos cruzados", "barcode": 7501, "categoryName": ["x"], "salePrice": "12",
     "costPrice": "9", "brand": 5, "description": {"a": 1}, "unit": null, "minStock": true,
     "isBulk": "true", "stock": "5"},
    {"name": "Unidad vacía", "unit": "", "brand": "", "costPrice": -1, "salePrice": -2.5}
  ]})");
  EXPECT_EQ(r.restored, 3);
  EXPECT_FALSE(r.from_terminal.has_value());
  EXPECT_FALSE(r.last_sync_at.has_value());
  const std::vector<Row> rows = products();
  ASSERT_EQ(rows.size(), 3u);
  for (const Row& p : {rows[0], rows[1]}) {
    SCOPED_TRACE(p.name);
    EXPECT_FALSE(p.barcode.has_value());
    EXPECT_EQ(p.sale_price, 0.0);
    EXPECT_FALSE(p.cost_price.has_value());
    EXPECT_FALSE(p.brand.has_value());
    EXPECT_FALSE(p.category.has_value());
    EXPECT_FALSE(p.description.has_value());
    EXPECT_EQ(p.unit, "pz");
    EXPECT_FALSE(p.min_stock.has_value());
    EXPECT_FALSE(p.is_bulk);
    EXPECT_EQ(p.stock, 0.0);  // a stock row of 0 ...
  }
  // An empty unit is still a text and is kept; \"pz\" stands in only for a missing or mistyped
  // one. Negative prices are kept as well.
  EXPECT_EQ(rows[2].unit, "");
  EXPECT_EQ(rows[2].brand, "");
  EXPECT_EQ(rows[2].cost_price, -1.0);
  EXPECT_EQ(rows[2].sale_price, -2.5);
  EXPECT_EQ(count("SELECT count(*) FROM inventory_movement"), 0);  // ... and no movement
}

TEST_F(CatalogRestore, TheTerminalIsATextOrA64BitIntegerAndTheTimeOnlyAText) {
  // The integers sit on both edges of the signed 64-bit range: 9223372036854775807 is accepted and
  // one more is not. 3.0 is refused although its value is whole, because it is written as a
  // fraction. 1e999 does not fit a double, yet it costs only its own field, not the reply. Of two
  // equal keys the last wins.
  struct Case {
    const char* from;
    std::optional<std::string> terminal, time;
  } cases[] = {
      {R"({"terminalId": "Caja 2", "lastSyncAt": "ayer"})", "Caja 2", "ayer"},
      {R"({"terminalId": 3})", "3", std::nullopt},
      {R"({"terminalId": -7})", "-7", std::nullopt},
      {R"({"terminalId": 2.5})", std::nullopt, std::nullopt},
      {R"({"terminalId": 3.0})", std::nullopt, std::nullopt},
      {R"({"terminalId": 9223372036854775807})", "9223372036854775807", std::nullopt},
      {R"({"terminalId": -9223372036854775808})", "-9223372036854775808", std::nullopt},
      {R"({"terminalId": 9223372036854775808})", std::nullopt, std::nullopt},
      {R"({"terminalId": 18446744073709551616})", std::nullopt, std::nullopt},
      {R"({"terminalId": 1e999, "lastSyncAt": 1e999})", std::nullopt, std::nullopt},
      {R"({"terminalId": true, "lastSyncAt": 20250301})", std::nullopt, std::nullopt},
      {R"({"terminalId": null, "lastSyncAt": {"t": "x"}})", std::nullopt, std::nullopt},
      {R"("Caja 9")", std::nullopt, std::nullopt},
      {R"({"terminalId": "Caja 1", "terminalId": "Caja 2"})", "Caja 2", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    // `products` is a text here, so no case adds rows and `from` is shown to be read without a
    // usable list.
    const RestoreResult r =
        restore(std::string(R"({"products": "ninguno", "from": )") + c.from + "}");
    EXPECT_EQ(r.restored, 0);
    EXPECT_EQ(r.from_terminal, c.terminal);
    EXPECT_EQ(r.last_sync_at, c.time);
  }
  // A second `from` replaces the first whole.
  const RestoreResult twice =
      restore(R"({"from": {"terminalId": "A", "lastSyncAt": "x"}, "from": {"terminalId": "B"}})");
  EXPECT_EQ(twice.from_terminal, "B");
  EXPECT_FALSE(twice.last_sync_at.has_value());
}

TEST_F(CatalogRestore, RepliesWithoutAListOfProductsRestoreNothing) {
  // In the last body a usable list comes first, but the later 7 replaces it, so its product is not
  // restored.
  for (const char* body :
       {R"({"from": {"terminalId": 4}})",
        R"({"products": {"name": "x"}, "from": {"terminalId": 4}})",
        R"({"products": null, "from": {"terminalId": 4}})",
        R"({"products": [{"name": "x"}], "products": 7, "from": {"terminalId": 4}})"}) {
    SCOPED_TRACE(body);
    const RestoreResult r = restore(body);
    EXPECT_EQ(r.restored, 0);
    EXPECT_EQ(r.from_terminal, "4");
  }
  // These are well-formed JSON with nothing to restore, so they answer 0 instead of an error,
  // unlike text that is no JSON at all.
  for (const char* body : {"[]", "null", "7", "\"texto\"", "{}"}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(restore(body).restored, 0);
  }
  EXPECT_EQ(count("SELECT count(*) FROM product"), 0);
  // The last `products` key is the one that counts.
  EXPECT_EQ(restore(R"({"products": [{"name": "a"}], "products": [{"name": "b"}]})").restored, 1);
  EXPECT_EQ(names(), std::vector<std::string>{"b"});
}

TEST_F(CatalogRestore, BlankNamesAndEntriesThatAreNoObjectsAreSkipped) {
  // The no-break space counts as blank like the tab and the line end. A bare text or a list
  // holding a name is no product, so of nine entries only the last goes in, trimmed.
  const RestoreResult r = restore(
      "{\"products\": [{\"name\": \"   \"}, {\"name\": \"\\u00a0\\t\\n\"}, {\"barcode\": \"1\"}, "
      "{\"name\": 5}, null, 7, \"Gansito\", [\"Gansito\"], {\"name\": \" Gansito \"}]}");
  EXPECT_EQ(r.restored, 1);
  EXPECT_EQ(names(), std::vector<std::string>{"Gansito"});
}

TEST_F(CatalogRestore, NumbersBeyondRangeRefuseOnlyTheirOwnProduct) {
  // 1e999 and -1e400 are too large for a double. 1e10 fits one but is more stock than is accepted,
  // while 9e9 still goes in. 1e-999 is too small, not too large, so its product is kept.
  const RestoreResult r = restore(R"({"products": [
    {"name": "Precio infinito", "salePrice": 1e999},
    {"name": "Costo infinito", "costPrice": -1e400},
    {"name": "Mínimo infinito", "minStock": 1E+999},
    {"name": "Existencia infinita", "stock": 1e999},
    {"name": "Existencia fuera del libro", "stock": 1e10},
    {"name": "Bueno", "salePrice": 10, "stock": 9e9, "description": "1e999"},
    {"name": "Diminuto", "salePrice": 1e-999}
  ], "from": {"terminalId": 2}})");
  // Five of the seven are left out, and neither the other two nor `from` is affected.
  EXPECT_EQ(r.restored, 2);
  EXPECT_EQ(r.from_terminal, "2");
  EXPECT_EQ(names(), (std::vector<std::string>{"Bueno", "Diminuto"}));
  EXPECT_EQ(products()[0].description, "1e999");  // a text that looks like one stays a text
  EXPECT_EQ(products()[0].stock, 9e9);
}

TEST_F(CatalogRestore, ProductsAlreadyHeldAreSkippedAndRepeatsGoInOnce) {
  add_product("Coca-Cola 600ml", "2025-01-01 10:00:00", "7501055300075");
  {
    // An inactive product still holds its barcode, and one without a barcode is there to be
    // matched by name.
    Db d = db();
    d.exec(
        "INSERT INTO product (barcode, name, sale_price, is_active) VALUES ('111', 'Vieja', 5, 0);"
        "INSERT INTO product (barcode, name, sale_price) VALUES (NULL, 'Chicle Suelto', 1);");
  }
  const RestoreResult r = restore(R"({"products": [
    {"name": "Coca nueva", "barcode": " 7501055300075 "},
    {"name": "Inactiva", "barcode": "111"},
    {"name": "CHICLE SUELTO"},
    {"name": "Coca-Cola 600ml"},
    {"name": "Chicle Suelto", "barcode": "222"},
    {"name": "Pan dulce", "barcode": "333"},
    {"name": "pan dulce", "barcode": "333"},
    {"name": "Bolsa"},
    {"name": "BOLSA", "barcode": ""},
    {"name": "Ñandú"},
    {"name": "ñandú"}
  ]})");
  // Held already: the first three (the last by name under lower(), among
  // products without barcode). A product with a barcode of the same name does
  // not block one without; lower() folds only A to Z, as SQLite's does.
  EXPECT_EQ(r.restored, 6);
  EXPECT_EQ(names(), (std::vector<std::string>{"Coca-Cola 600ml", "Vieja", "Chicle Suelto",
                                               "Coca-Cola 600ml", "Chicle Suelto", "Pan dulce",
                                               "Bolsa", "Ñandú", "ñandú"}));
  // Running it again on the same copy adds nothing.
  server.clear_requests();
  EXPECT_EQ(restore_catalog(app).restored, 0);
  EXPECT_EQ(server.requests(kPath).size(), 1u);
}

TEST_F(CatalogRestore, NewCategoriesAreMadeOnceAndExistingOnesReused) {
  // The schema brings categories of its own, so only the increase can be checked.
  const std::int64_t before = count("SELECT count(*) FROM category");
  // The two spellings with a capital are one category once trimmed, and the lower-case one is
  // another, as case counts here. \"Bebidas\" exists already, and a blank name means no category.
  const RestoreResult r = restore(R"({"products": [
    {"name": "a", "categoryName": "Mascotas"}, {"name": "b", "categoryName": " Mascotas "},
    {"name": "c", "categoryName": "Bebidas"}, {"name": "d", "categoryName": "   "},
    {"name": "e", "categoryName": "mascotas"}]})");
  EXPECT_EQ(r.restored, 5);
  EXPECT_EQ(count("SELECT count(*) FROM category"), before + 2);  // "Mascotas", "mascotas"
  const std::vector<Row> rows = products();
  EXPECT_EQ(rows[0].category, "Mascotas");
  EXPECT_EQ(rows[1].category, "Mascotas");
  EXPECT_EQ(rows[2].category, "Bebidas");
  EXPECT_FALSE(rows[3].category.has_value());
  EXPECT_EQ(rows[4].category, "mascotas");
  // Comparing names would not notice two rows both called \"Mascotas\"; the ids do.
  EXPECT_EQ(count("SELECT count(DISTINCT category_id) FROM product WHERE name IN ('a', 'b')"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM product p JOIN category c ON c.id = p.category_id "
                  "WHERE p.name = 'c' AND c.id <= 10"),
            1);  // one of the schema's own
}

TEST_F(CatalogRestore, StockOfZeroWritesARowAndNoMovement) {
  const RestoreResult r = restore(R"({"products": [
    {"name": "cero", "stock": 0}, {"name": "sin"}, {"name": "negativo", "stock": -2},
    {"name": "casi", "stock": 0.0000001}, {"name": "fino", "stock": 1.23456789}]})");
  EXPECT_EQ(r.restored, 5);
  // Every product gets its stock row, also the three whose stock is 0 and which have no movement.
  EXPECT_EQ(count("SELECT count(*) FROM stock"), 5);
  Db d = db();
  // Joins each movement to the current stock, so the ledger and the stock row are checked against
  // each other after rounding.
  Statement m = d.prepare(
      "SELECT p.name, m.quantity, m.new_stock, s.quantity FROM inventory_movement m "
      "JOIN product p ON p.id = m.product_id JOIN stock s ON s.product_id = p.id ORDER BY m.id");
  ASSERT_TRUE(m.step());
  EXPECT_EQ(m.get_text(0), "negativo");
  EXPECT_EQ(m.get_f64(1), -2.0);
  ASSERT_TRUE(m.step());
  EXPECT_EQ(m.get_text(0), "fino");  // kept as the ledger keeps stock: six decimals
  EXPECT_EQ(m.get_f64(1), 1.234568);
  EXPECT_EQ(m.get_f64(2), 1.234568);
  EXPECT_EQ(m.get_f64(3), 1.234568);
  EXPECT_FALSE(m.step());  // "casi" rounds to 0: no movement
}

TEST_F(CatalogRestore, AFailedStatementRollsTheWholeRestoreBack) {
  {
    Db d = db();
    // ABORT undoes only the failing insert and leaves the transaction open. The first two
    // products, the new category and the stock therefore vanish only if the restore itself rolls
    // back.
    d.exec(
        "CREATE TRIGGER refuse_third AFTER INSERT ON product WHEN NEW.name = 'tercero' "
        "BEGIN SELECT RAISE(ABORT, 'no cabe'); END");
  }
  EXPECT_EQ(refusal(status_reply(200, R"({"products": [
    {"name": "primero", "categoryName": "Nueva", "stock": 3}, {"name": "segundo"},
    {"name": "tercero"}]})")),
            "no cabe");
  EXPECT_EQ(count("SELECT count(*) FROM product"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM stock"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM inventory_movement"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM category WHERE name = 'Nueva'"), 0);
}

TEST_F(CatalogRestore, ADuplicateCheckThatCannotRunStopsTheRestore) {
  {
    Db d = db();
    // Any statement that names `barcode` now fails to compile. The failed lookup must not be taken
    // for \"no duplicate\", which would let the product in.
    d.exec("ALTER TABLE product RENAME COLUMN barcode TO codigo");
  }
  const std::string text = refusal(status_reply(200, R"({"products": [{"name": "a"}]})"));
  // Only the column's name is looked for, as the rest of the wording is SQLite's.
  EXPECT_NE(text.find("barcode"), std::string::npos) << text;
  EXPECT_EQ(count("SELECT count(*) FROM product"), 0);
}

TEST_F(CatalogRestore, ARestoreWaitsForAnotherWriterInsteadOfFailing) {
  Db other = db();
  // Takes the write lock at once and keeps it until the thread commits 300 ms later.
  other.exec("BEGIN IMMEDIATE; INSERT INTO category (name) VALUES ('Otra');");
  server.reply(kPath,
               status_reply(200, R"({"products": [{"name": "a", "categoryName": "Otra"}]})"));
  // `other` is used by this thread alone until join(); the main thread is inside the restore
  // meanwhile.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.exec("COMMIT");
  });
  const RestoreResult r = restore_catalog(app);
  release.join();
  EXPECT_EQ(r.restored, 1);
  // The category was committed during the wait, and the product still ends up in it.
  EXPECT_EQ(products()[0].category, "Otra");
}

// The duplicates are looked for before the write lock is taken; a product
// another connection commits in between (here while the restore waits for
// the lock) is looked for again, so it is never added twice.
TEST_F(CatalogRestore, AProductAddedWhileTheRestoreWaitsIsNotAddedTwice) {
  Db other = db();
  // Until the commit these two rows are invisible to the restore's connection, so its first lookup
  // finds neither.
  other.exec(
      "BEGIN IMMEDIATE; INSERT INTO product (barcode, name, sale_price) VALUES ('750', 'a', 1);"
      "INSERT INTO product (name, sale_price) VALUES ('B', 1);");
  server.reply(kPath, status_reply(200, R"({"products": [{"name": "a", "barcode": "750"},
                                              {"name": "b"}, {"name": "c"}]})"));
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.exec("COMMIT");
  });
  const RestoreResult r = restore_catalog(app);
  release.join();
  // \"a\" is now found by its barcode and \"b\" by its name, which matches \"B\" without regard to
  // case. Only \"c\" is new.
  EXPECT_EQ(r.restored, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "B", "c"}));
}

// A restore killed at any moment leaves every product of the reply or none,
// and a shop whose invariants hold: the restore is one transaction however
// its work is split around the write lock.
TEST_F(CatalogRestore, KilledAnywhereItLeavesAllOrNothing) {
  // Enough products for the restore to take a while, so that a kill can land inside it.
  constexpr int kProducts = 3000;
  std::string body = R"({"products": [)";
  // Product 8, for example, has barcode 7500000008, stock 1 and category \"Cat 8\". Every seventh
  // has stock 0, so products with and without a movement are mixed.
  for (int i = 0; i < kProducts; ++i)
    body += fmt::format(R"({}{{"name": "Producto {}", "barcode": "75{:08}", "stock": {},
                           "categoryName": "Cat {}"}})",
                        i ? "," : "", i, i, i % 7, i % 9);
  body += "]}";
  server.reply(kPath, status_reply(200, body));
  // A fixed seed repeats the same delays in each run, though where in the restore they fall still
  // depends on the machine.
  std::mt19937 random(20261217);
  std::set<std::int64_t> seen;
  for (int trial = 0; trial < 8; ++trial) {
    const auto folder = make_temp_dir("restore-kill");
    // Each trial starts from an empty shop in its own folder; only the folder differs from the
    // fixture's context.
    AppContext killed = app;
    killed.data_dir = folder;
    ASSERT_FALSE(setup_app(killed).has_value());  // the kill is for the restore, not the start
    {
      // The fixture wrote its credential into its own folder, so the new one needs a copy before
      // the restore can ask anything.
      const auto credential = folder / "server-credential";
      std::ofstream(credential) << kTestCredential;
      ::chmod(credential.c_str(), 0600);
    }
    // A separate process is needed because SIGKILL gives it no chance to clean up: what remains is
    // what the database file holds.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string url = server.base_url(), ca = server.ca_file().string();
      ::freopen("/dev/null", "w", stdout);
      execl(KESTO_CALL_BIN, KESTO_CALL_BIN, "--data", folder.c_str(), "--server", url.c_str(),
            "--server-ca", ca.c_str(), "restore_catalog", nullptr);
      // Reached only if the program could not be started. _exit() keeps the child from running the
      // exit handlers and flushing the buffers it inherited from the test.
      _exit(127);
    }
    // Waits between 100 and 1599 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 1500));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Opened after the child has been waited for, so it holds no lock any more and SQLite can
    // discard an unfinished transaction.
    Db d = open_db(killed);
    const std::int64_t products = scalar_i64(d, "SELECT count(*) FROM product");
    EXPECT_TRUE(products == 0 || products == kProducts) << products;
    // Every trial passes if all kills come too late, so the counts are kept to show below that at
    // least one came in time.
    seen.insert(products);
    EXPECT_EQ(shop_invariant_failures(d), std::vector<std::string>{});
    std::filesystem::remove_all(folder);
  }
  // The kills fell before the end at least once.
  EXPECT_TRUE(seen.count(0)) << "no kill fell before the commit";
}

TEST_F(CatalogRestore, BytesThatAreNotUtf8ReadAsReplacementCharacters) {
  // Each maximal bad part is one U+FFFD, and a cut sequence never swallows
  // the quote or bracket after it. (Literals are split where a hex escape
  // would run on into the next letter.)
  const std::string ff = "\xEF\xBF\xBD";
  // The cut three-byte sequence E2 82 is one bad part and gives one replacement. ED A0 80 gives
  // three, since A0 cannot follow ED and each byte then stands alone. In the last case the damaged
  // key is no longer `name`, so the intact key after it supplies the name.
  struct Case {
    std::string product;
    std::string name;
    std::optional<std::string> barcode, category, brand;
  } cases[] = {
      {"{\"name\": \"a\xff\"}", "a" + ff, std::nullopt, std::nullopt, std::nullopt},
      {"{\"name\": \"Caf\xe9 molido\"}", "Caf" + ff + " molido", std::nullopt, std::nullopt,
       std::nullopt},
      {"{\"name\": \"Pan\xe2\x82\"}", "Pan" + ff, std::nullopt, std::nullopt, std::nullopt},
      {"{\"name\": \"\xed\xa0\x80x\"}", ff + ff + ff + "x", std::nullopt, std::nullopt,
       std::nullopt},
      {"{\"name\": \"Leche\", \"barcode\": \"750\xff"
       "1\", \"categoryName\": \"L\xe1"
       "cteos\", \"brand\": \"\xc0\"}",
       "Leche", "750" + ff + "1", "L" + ff + "cteos", ff},
      {"{\"n\xff"
       "ame\": \"Oculto\", \"name\": \"Visible\"}",
       "Visible", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RestoreResult r =
        restore("{\"products\": [" + c.product + "], \"from\": {\"terminalId\": \"Caja\xff\"}}");
    EXPECT_EQ(r.restored, 1);
    EXPECT_EQ(r.from_terminal, "Caja" + ff);
    // Rows of earlier cases are still there; the newest is last.
    const Row p = products().back();
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.barcode, c.barcode);
    EXPECT_EQ(p.category, c.category);
    EXPECT_EQ(p.brand, c.brand);
  }
  // One damaged name among good ones costs nothing to the others.
  const RestoreResult r = restore(
      "{\"products\": [{\"name\": \"Uno\"}, {\"name\": \"D\xf3s\"}, {\"name\": \"Tres\"}]}");
  EXPECT_EQ(r.restored, 3);
  const std::vector<std::string> all = names();
  EXPECT_EQ(std::vector<std::string>(all.end() - 3, all.end()),
            (std::vector<std::string>{"Uno", "D" + ff + "s", "Tres"}));
}

TEST_F(CatalogRestore, RepliesThatCannotBeReadAreErrorsAndWriteNothing) {
  // The padding alone fills the 10 MiB, so with the text around it the body is over the limit.
  ScriptedReply big = status_reply(200, std::string(R"({"products": [{"name": "a"}], "pad": ")") +
                                            std::string(10 * 1024 * 1024, 'x') + "\"}");
  // A chunked reply does not announce its length, so the limit has to hold while the body is being
  // read.
  ScriptedReply big_chunked = big;
  big_chunked.chunked = true;
  // After the two large bodies come a JSON text without its last brace, a page of HTML, an empty
  // body, and two statuses that bring no catalogue.
  const ScriptedReply cases[] = {big,
                                 big_chunked,
                                 status_reply(200, R"({"products": [{"name": "a"}])"),
                                 status_reply(200, "<html>mantenimiento</html>"),
                                 status_reply(200, ""),
                                 status_reply(204),
                                 status_reply(302)};
  for (const ScriptedReply& c : cases) {
    // Cut to 40 characters, or a failure would print the whole 10 MiB.
    SCOPED_TRACE(c.body.substr(0, 40));
    EXPECT_EQ(refusal(c), kRestoreUnreadable);
  }
  EXPECT_EQ(count("SELECT count(*) FROM product"), 0);
  // Exactly at the limit is still read.
  const std::string head = R"({"products": [{"name": "a"}], "pad": ")";
  // The 2 is for the closing quote and brace, so the body is 10485760 bytes exactly.
  EXPECT_EQ(restore(head + std::string(10 * 1024 * 1024 - head.size() - 2, 'x') + "\"}").restored,
            1);
}

TEST_F(CatalogRestore, FailuresAnswerTheirTexts) {
  ScriptedReply dropped;
  dropped.drop = true;
  // The server's own message is passed on for 404 and 409, even when it is empty, and a 403
  // without one gets a general text. For 401 and 500 the message is ignored in favour of a fixed
  // text, and a dropped connection reads the same as a server error.
  const struct {
    ScriptedReply reply;
    std::string text;
  } cases[] = {
      {status_reply(404, R"({"error": {"code": "no_backup", "message": "No hay respaldo"}})"),
       "No hay respaldo"},
      {status_reply(403, "<html>no</html>"), "respuesta inesperada"},
      {status_reply(409, R"({"error": {"code": 1, "message": ""}})"), ""},
      {status_reply(401, R"({"error": {"message": "token"}})"), kRestoreUnauthorized},
      {status_reply(500, R"({"error": {"message": "interno"}})"), kServerUnreachable},
      {status_reply(502), kServerUnreachable},
      {dropped, kServerUnreachable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.status);
    EXPECT_EQ(refusal(c.reply), c.text);
  }
  // Nothing answers at all.
  app.server_base_url = "https://127.0.0.1:" + std::to_string(refused_port());
  // The reply scripted by this call is never fetched, because `app` now points at a port that
  // refuses connections.
  EXPECT_EQ(refusal(status_reply(200, "{}")), kServerUnreachable);
  EXPECT_EQ(count("SELECT count(*) FROM product"), 0);
}

TEST_F(CatalogRestore, TheRequestCarriesTheCredentialAndWithoutOneNothingIsAsked) {
  restore(R"({"products": []})");
  const std::vector<RecordedRequest> sent = server.requests(kPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].target, kPath);
  // Compares the whole header line, so the spelling of the header's name is checked along with its
  // value.
  EXPECT_EQ(sent[0].header_lines.at(sent[0].header_index("Authorization")),
            std::string("Authorization: Bearer ") + kTestCredential);
  EXPECT_LT(sent[0].header_index("Authorization"), sent[0].header_index("x-app-version"));
  EXPECT_EQ(sent[0].header("x-app-version"), "1.1.0");

  std::filesystem::remove(app.data_dir / "server-credential");
  // The scripted reply would add a product, so a request made without the credential would show in
  // both counts below.
  EXPECT_EQ(refusal(status_reply(200, R"({"products": [{"name": "a"}]})")), kRestoreUnauthorized);
  EXPECT_EQ(server.requests(kPath).size(), 1u);
  EXPECT_EQ(count("SELECT count(*) FROM product"), 0);
}

TEST_F(CatalogRestore, TheCommandAnswersItsRecordInOrder) {
  server.reply(kPath, status_reply(200, R"({"products": [{"name": "a"}, {"name": "b"}],
                                              "from": {"terminalId": 12}})"));
  Dispatcher dispatcher(app);
  const Answer a = dispatcher.call("restore_catalog", "{}");
  ASSERT_TRUE(a.ok) << a.payload;
  // Compared as text, so the order of the keys counts, as do the numeric terminal turned into a
  // text and the missing time written as null.
  EXPECT_EQ(a.payload, R"({"restored":2,"from_terminal":"12","last_sync_at":null})");
  server.reply(kPath, status_reply(404, R"({"error": {"message": "Sin copia"}})"));
  const Answer b = dispatcher.call("restore_catalog", "{}");
  EXPECT_FALSE(b.ok);
  // A refusal's payload is the bare message, not JSON.
  EXPECT_EQ(b.payload, "Sin copia");
}

}  // namespace
}  // namespace kesto::testing
