/*
 * Checks what happens to a data folder when the app starts: an older database is copied to the
 * backups folder, upgraded in place and stamped with the new version. The Upgrade fixture supplies
 * a temporary folder, the tests put a database of a chosen age in it, and setup_app is run once or
 * more on the result. Further tests cover how copies are named and rotated, and a schema step that
 * fails. The last two start real programs, to check simultaneous starts and the folder's
 * permissions.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/setup.h"
#include "db/connection.h"
#include "db/migrations.h"
#include "db/settings.h"
#include "support/process.h"
#include "support/sql.h"
#include "support/temp_app.h"

namespace kesto {

using testing::column_texts;
using testing::scalar_i64;
namespace fs = std::filesystem;

namespace {

// A shop database as version 1.0.9 left it: no customers or users yet, a
// sale table whose payment check predates credit, cash movements without a
// cashier name.
constexpr const char* kOldShape = R"(
CREATE TABLE store (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
  address TEXT NOT NULL DEFAULT '', phone TEXT NOT NULL DEFAULT '', owner_name TEXT NOT NULL DEFAULT '');
CREATE TABLE app_setting (key TEXT PRIMARY KEY, value TEXT NOT NULL,
  updated_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')));
CREATE TABLE cash_register_session (id INTEGER PRIMARY KEY AUTOINCREMENT,
  opened_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')), closed_at TEXT,
  opening_amount REAL NOT NULL DEFAULT 0, closing_amount REAL, expected_amount REAL, difference REAL,
  cashier_name TEXT NOT NULL DEFAULT '', notes TEXT,
  status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'closed')));
CREATE TABLE cash_movement (id INTEGER PRIMARY KEY AUTOINCREMENT, session_id INTEGER NOT NULL,
  type TEXT NOT NULL CHECK (type IN ('entry', 'withdrawal')), amount REAL NOT NULL,
  reason TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
  FOREIGN KEY (session_id) REFERENCES cash_register_session(id));
CREATE TABLE sale (id INTEGER PRIMARY KEY AUTOINCREMENT, session_id INTEGER, folio TEXT,
  subtotal REAL NOT NULL, discount_total REAL NOT NULL DEFAULT 0, total REAL NOT NULL,
  payment_method TEXT NOT NULL DEFAULT 'cash'
    CHECK (payment_method IN ('cash', 'card', 'transfer', 'terminal', 'mixed')),
  amount_received REAL, change_given REAL, payment_reference TEXT, customer_info TEXT,
  status TEXT NOT NULL DEFAULT 'completed' CHECK (status IN ('completed', 'cancelled', 'pending')),
  cancelled_at TEXT, cancel_reason TEXT, cashier_name TEXT NOT NULL DEFAULT '', notes TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
  FOREIGN KEY (session_id) REFERENCES cash_register_session(id) ON DELETE SET NULL);
CREATE TABLE sale_item (id INTEGER PRIMARY KEY AUTOINCREMENT, sale_id INTEGER NOT NULL,
  product_id INTEGER, item_name TEXT NOT NULL, item_barcode TEXT, item_unit TEXT NOT NULL DEFAULT 'pz',
  quantity REAL NOT NULL, unit_price REAL NOT NULL, unit_cost REAL, discount REAL NOT NULL DEFAULT 0,
  line_total REAL NOT NULL, is_generic INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
  FOREIGN KEY (sale_id) REFERENCES sale(id) ON DELETE CASCADE);
INSERT INTO store (name) VALUES ('Abarrotes Lupita');
INSERT INTO app_setting (key, value) VALUES ('app.version', '1.0.9'), ('printer.width', '80');
INSERT INTO cash_register_session (opening_amount, cashier_name, status) VALUES (500, 'Ana', 'closed'), (300, 'Ana', 'open');
INSERT INTO cash_movement (session_id, type, amount, reason) VALUES (1, 'entry', 50, 'cambio'), (2, 'withdrawal', 20, 'gas');
INSERT INTO sale (id, session_id, folio, subtotal, discount_total, total, payment_method, amount_received,
  change_given, payment_reference, customer_info, status, cancelled_at, cancel_reason, cashier_name, notes, created_at)
VALUES (7, 1, 'V-20261101-0007', 100, 5, 95, 'mixed', 50, 0, 'ref-1', 'Don Pepe', 'completed', NULL, NULL, 'Ana', 'n1', '2026-11-01 10:00:00'),
       (8, 1, 'V-20261101-0008', 20, 0, 20, 'cash', 50, 30, NULL, NULL, 'cancelled', '2026-11-01 11:00:00', 'error', 'Ana', NULL, '2026-11-01 10:30:00'),
       (9, 2, NULL, 12.5, 0, 12.5, 'card', NULL, NULL, 'op-9', NULL, 'pending', NULL, NULL, '', NULL, '2026-11-02 09:00:00');
INSERT INTO sale_item (sale_id, item_name, quantity, unit_price, line_total) VALUES (7, 'Leche', 2, 50, 100), (8, 'Pan', 1, 20, 20), (9, 'Queso', 0.5, 25, 12.5);
)";

// Both folders lie under one temporary root, so removing the root clears everything a test made.
AppContext app_in(const fs::path& root) {
  return AppContext{root / "data", root / "downloads"};
}

// Every column of every sale as text, so the values compare one by one.
std::string dump_sales(Db& db) {
  // The order here fixes the order of the fields in the expected text. customer_id, cancelled_by
  // and user_id are not in the old shape, so the query works only on an upgraded file.
  const char* columns[] = {"id",
                           "session_id",
                           "folio",
                           "subtotal",
                           "discount_total",
                           "total",
                           "payment_method",
                           "amount_received",
                           "change_given",
                           "payment_reference",
                           "customer_info",
                           "customer_id",
                           "status",
                           "cancelled_at",
                           "cancel_reason",
                           "cancelled_by",
                           "cashier_name",
                           "user_id",
                           "notes",
                           "created_at"};
  // Starting from an empty literal lets each column be appended with a leading ||, the first one
  // included.
  std::string sql = "SELECT ''";
  // In SQL, joining NULL to text gives NULL, so one null column would blank the whole row;
  // coalesce writes it as the word NULL instead. An empty string stays empty between two bars,
  // which keeps the two apart in the dump.
  for (const char* c : columns)
    sql += std::string(" || coalesce(CAST(") + c + " AS TEXT), 'NULL') || '|'";
  sql += " FROM sale ORDER BY id";
  std::string out;
  for (const std::string& row : column_texts(db, sql)) out += row + "\n";
  return out;
}

// Holds one temporary root per test. SetUp creates no database, so each test decides whether the
// app finds an old file, a damaged one or none.
class Upgrade : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::make_temp_dir("upgrade");
    app_ = app_in(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path backups() const { return app_.data_dir / "backups"; }
  // Answers an empty list when the folder does not exist. The paths are sorted because directory
  // iteration has no fixed order and the tests compare names by position.
  std::vector<fs::path> backup_files() const {
    std::vector<fs::path> out;
    if (fs::exists(backups()))
      for (const auto& e : fs::directory_iterator(backups())) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path root_;
  AppContext app_;
};

}  // namespace

// Follows one old file through a whole upgrade: the copy must hold the old state, the live file
// the new shape with its old rows, and a second start must leave both as they are.
TEST_F(Upgrade, OldFileIsCopiedThenUpgradedWithoutLosingARow) {
  {
    Db db = open_db(app_);
    db.exec(kOldShape);
  }
  // Rows committed to the write-ahead log but not yet in the main file must
  // still reach the copy: a connection stays open so the log is not folded.
  Db holder = open_db(app_);
  // Turning off the automatic checkpoint on this connection keeps the new row in the log. A copy
  // of the main file alone would hold one store row instead of two.
  holder.exec("PRAGMA wal_autocheckpoint = 0; INSERT INTO store (name) VALUES ('solo en el log');");

  // setup_app reports failure as a text, so nullopt means the start succeeded.
  ASSERT_EQ(setup_app(app_), std::nullopt);

  const auto files = backup_files();
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  // rfind with position 0 is a "starts with" test. The name carries the version the file had
  // before the upgrade; the number after it depends on the time and is not compared.
  EXPECT_EQ(name.rfind("kesto-v1.0.9-", 0), 0u) << name;
  EXPECT_TRUE(is_backup_file_name(name));
  {
    // The copy is opened as a database of its own, which shows it is usable without the original's
    // log.
    Db copy = Db::open(files[0]);
    // The old stamp in the copy shows it was taken before the upgrade wrote anything.
    EXPECT_EQ(get_setting(copy, "app.version"), "1.0.9");
    EXPECT_EQ(scalar_i64(copy, "SELECT count(*) FROM store"), 2);
    EXPECT_EQ(scalar_i64(copy, "SELECT count(*) FROM sale"), 3);
  }

  Db db = open_db(app_);
  EXPECT_EQ(get_setting(db, "app.version"), "1.1.0");
  EXPECT_EQ(get_setting(db, "printer.width"), "80");
  EXPECT_EQ(scalar_i64(db, "SELECT count(*) FROM store"), 2);
  // Columns new to the table read NULL, and old values keep their exact state. Sale 9 shows the
  // fine points: its missing folio stays NULL, its empty cashier stays empty (the || near the
  // end), and its created_at is the old time rather than the column's default.
  EXPECT_EQ(
      dump_sales(db),
      "7|1|V-20261101-0007|100.0|5.0|95.0|mixed|50.0|0.0|ref-1|Don Pepe|NULL|completed|NULL|NULL|"
      "NULL|Ana|NULL|n1|2026-11-01 10:00:00|\n"
      "8|1|V-20261101-0008|20.0|0.0|20.0|cash|50.0|30.0|NULL|NULL|NULL|cancelled|2026-11-01 "
      "11:00:00|error|NULL|Ana|NULL|NULL|2026-11-01 10:30:00|\n"
      "9|2|NULL|12.5|0.0|12.5|card|NULL|NULL|op-9|NULL|NULL|pending|NULL|NULL|NULL||NULL|NULL|"
      "2026-11-02 09:00:00|\n");
  EXPECT_EQ(column_texts(db, "SELECT item_name FROM sale_item ORDER BY sale_id"),
            (std::vector<std::string>{"Leche", "Pan", "Queso"}));
  // sale_item deletes its rows along with their sale. In SQLite, dropping a parent table while
  // foreign keys are enforced deletes its rows first, so a careless rebuild of `sale` would take
  // these three items with it.
  EXPECT_EQ(
      scalar_i64(db, "SELECT count(*) FROM sale_item JOIN sale ON sale.id = sale_item.sale_id"), 3);
  // The added cashier_name must be an empty string for old rows: with NULL the joined text would
  // be NULL as well, not "/cambio".
  EXPECT_EQ(column_texts(db, "SELECT cashier_name || '/' || reason FROM cash_movement ORDER BY id"),
            (std::vector<std::string>{"/cambio", "/gas"}));
  // The rebuilt sale table takes credit sales, keeps its folio rule and its indexes.
  db.exec("INSERT INTO sale (subtotal, total, payment_method) VALUES (10, 10, 'credit')");
  // Folio 0007 was carried over by the upgrade, so a second sale with it must fail. The credit
  // sale just above has no folio, like sale 9, and was accepted: null folios do not clash.
  EXPECT_THROW(
      db.exec("INSERT INTO sale (subtotal, total, folio) VALUES (1, 1, 'V-20261101-0007')"),
      DbError);
  // SQLite drops a table's indexes together with the table, so a rebuild has to create them again.
  EXPECT_EQ(scalar_i64(db,
                       "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                       "'sale' AND name LIKE 'idx_sale_%'"),
            5);
  // No table under the rebuild's working name may remain once it is done.
  EXPECT_EQ(scalar_i64(db, "SELECT count(*) FROM sqlite_master WHERE name = 'sale_migrado'"), 0);
  EXPECT_EQ(scalar_i64(db, "SELECT count(*) FROM pragma_foreign_key_check"), 0);

  // The next start of the same version copies nothing.
  ASSERT_EQ(setup_app(app_), std::nullopt);
  EXPECT_EQ(backup_files().size(), 1u);
}

// With no earlier data there is nothing to save, so the backups folder is not even created. The
// second start finds the current version and must not copy either.
TEST_F(Upgrade, NewFileGetsNoBackup) {
  ASSERT_EQ(setup_app(app_), std::nullopt);
  EXPECT_FALSE(fs::exists(backups()));
  ASSERT_EQ(setup_app(app_), std::nullopt);
  EXPECT_FALSE(fs::exists(backups()));
}

// A file of this very version whose schema is an earlier revision of it
// (the change sequence came within 1.1.0) is copied before it changes, once.
TEST_F(Upgrade, AnEarlierSchemaRevisionOfThisVersionIsCopiedFirstOnce) {
  ASSERT_EQ(setup_app(app_), std::nullopt);
  {
    Db db = open_db(app_);
    EXPECT_EQ(scalar_i64(db, "PRAGMA user_version"), 1);
    // Only the schema number goes back; app.version stays at 1.1.0. The start must therefore look
    // at user_version as well, since the version text alone says nothing has changed.
    db.exec("PRAGMA user_version = 0; INSERT INTO store (name) VALUES ('Abarrotes Lupita');");
  }
  ASSERT_EQ(setup_app(app_), std::nullopt);
  const auto files = backup_files();
  ASSERT_EQ(files.size(), 1u);
  // The copy is named after the stored version, which here equals the running one.
  EXPECT_EQ(files[0].filename().string().rfind("kesto-v1.1.0-", 0), 0u) << files[0];
  {
    // A copy still at 0, with the shop row in it, was taken after that row was written and before
    // the schema step ran.
    Db copy = Db::open(files[0]);
    EXPECT_EQ(scalar_i64(copy, "PRAGMA user_version"), 0);
    EXPECT_EQ(scalar_i64(copy, "SELECT count(*) FROM store"), 1);
  }
  Db db = open_db(app_);
  // With the number back at 1, the third start has no reason to copy again.
  EXPECT_EQ(scalar_i64(db, "PRAGMA user_version"), 1);
  ASSERT_EQ(setup_app(app_), std::nullopt);
  EXPECT_EQ(backup_files().size(), 1u);
}

TEST_F(Upgrade, FileWithoutVersionIsCopiedAsDesconocida) {
  {
    Db db = open_db(app_);
    // There is no app_setting table here, so no version can be read, yet the file holds a shop and
    // must not pass for a new one.
    db.exec(
        "CREATE TABLE store (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
        "address TEXT NOT NULL DEFAULT '', phone TEXT NOT NULL DEFAULT '', owner_name TEXT NOT "
        "NULL DEFAULT ''); INSERT INTO store (name) VALUES ('x');");
  }
  ASSERT_EQ(setup_app(app_), std::nullopt);
  const auto files = backup_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("kesto-vdesconocida-", 0), 0u);
}

// The upgrade adds an eighth copy to the seven made here. Keeping five leaves numbers 3 to 6 and
// the new one, and the three foreign files bring the folder to eight.
TEST_F(Upgrade, RotationKeepsTheFiveNewestOfOwnCopiesOnly) {
  {
    Db db = open_db(app_);
    db.exec(kOldShape);
  }
  fs::create_directories(backups());
  const auto now = fs::file_time_type::clock::now();
  // Seven earlier copies, oldest first, plus files a person left there.
  for (int i = 0; i < 7; ++i) {
    // Both the number in the name and the file time rise with i, from 100 hours old down to 94, so
    // either way of ordering finds the same oldest copies.
    const fs::path p = backups() / ("kesto-v1.0." + std::to_string(i) + "-" +
                                    std::to_string(1700000000 + i) + ".db");
    std::ofstream(p) << "copia";
    fs::last_write_time(p, now - std::chrono::hours(100 - i));
  }
  // These are older than every copy, so a rotation that went by age alone would remove them first.
  // The last one resembles a copy but ends in letters where the number belongs.
  for (const char* other : {"clientes.db", "notas.txt", "kesto-v1.0.0-abc.db"}) {
    std::ofstream(backups() / other) << "mio";
    fs::last_write_time(backups() / other, now - std::chrono::hours(1000));
  }

  ASSERT_EQ(setup_app(app_), std::nullopt);

  std::vector<std::string> names;
  for (const auto& p : backup_files()) names.push_back(p.filename().string());
  ASSERT_EQ(names.size(), 8u) << ::testing::PrintToString(names);
  EXPECT_EQ(names[0], "clientes.db");
  EXPECT_EQ(names[1], "kesto-v1.0.0-abc.db");
  EXPECT_EQ(names[2], "kesto-v1.0.3-1700000003.db");  // 0, 1 and 2 were the oldest
  // The prefix is 13 characters long, so substr(13) is the number, which depends on the time of
  // the run. Only the prefix is really compared.
  EXPECT_EQ(names[6], "kesto-v1.0.9-" + names[6].substr(13));
  EXPECT_EQ(names[7], "notas.txt");
}

TEST(BackupName, StoredVersionCannotLeaveTheBackupsFolder) {
  // Letters, digits, dots, plus and minus signs pass; each other character becomes one underscore.
  // With the slashes gone, ".." is just part of a name. The version is cut at 64 characters. The
  // case with a zero byte passes its length of 3, because a string built from the plain literal
  // would end at "x".
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"1.0.9", "kesto-v1.0.9-42.db"},
      {"1.1.0-beta+2", "kesto-v1.1.0-beta+2-42.db"},
      {std::nullopt, "kesto-vdesconocida-42.db"},
      {"../../etc/passwd", "kesto-v.._.._etc_passwd-42.db"},
      {"a\\b:c*?\"<>|\n", "kesto-va_b_c_______-42.db"},
      {std::string("x\0y", 3), "kesto-vx_y-42.db"},
      {std::string(200, '9'), "kesto-v" + std::string(64, '9') + "-42.db"},
  };
  // The two functions have to agree: a name built from any of these versions must also be
  // recognised as a copy.
  for (const auto& [version, name] : cases) {
    EXPECT_EQ(backup_file_name(version, 42), name);
    EXPECT_TRUE(is_backup_file_name(name)) << name;
  }
  // A time before the epoch counts as 0, which keeps a second minus sign out of the name.
  EXPECT_EQ(backup_file_name("1", -5), "kesto-v1-0.db");
  // Each breaks one part of the pattern: no version, no number, something after .db, something
  // before kesto, and an ending in capitals.
  for (const char* other :
       {"kesto.db", "kesto-v1.0.db", "kesto-v1.0-12.db.bak", "x-kesto-v1-2.db", "kesto-v1-2.DB"})
    EXPECT_FALSE(is_backup_file_name(other)) << other;
}

TEST_F(Upgrade, FailingSchemaStepEndsStartWithItsTextAndKeepsOldStamp) {
  {
    Db db = open_db(app_);
    // A view takes the name `product`, and SQLite does not allow an index on a view, so the schema
    // step that creates the product indexes fails.
    db.exec(
        "CREATE TABLE app_setting (key TEXT PRIMARY KEY, value TEXT NOT NULL, updated_at TEXT);"
        "INSERT INTO app_setting (key, value) VALUES ('app.version', '1.0.5');"
        "CREATE VIEW product AS SELECT 1 AS id;");
  }
  const auto failure = setup_app(app_);
  ASSERT_TRUE(failure.has_value());
  // The database's own message follows the fixed beginning, so the user sees the actual cause.
  EXPECT_EQ(*failure,
            "Failed to setup app: error encountered during setup hook: views may not be indexed");
  Db db = open_db(app_);
  // The stamp must not move ahead of the schema: the file is still what 1.0.5 left.
  EXPECT_EQ(get_setting(db, "app.version"), "1.0.5");

  // The program itself stops with that text on its error stream.
  const std::string cmd = "XDG_DATA_HOME=" + root_.string() + "/xdg " + KESTO_POS_BIN + " 2>&1";
  // The command text above is only built there and runs further down, so the folder can be filled
  // first. It receives the same database that just failed.
  fs::create_directories(root_ / "xdg");
  fs::copy(app_.data_dir, root_ / "xdg" / "com.bexo.kesto.desktop", fs::copy_options::recursive);
  const testing::CommandRun run = testing::run_command(cmd);
  EXPECT_NE(run.status, 0);
  // The command joins the error stream to the output, so a match at position 0 also means that
  // nothing was printed before the message.
  EXPECT_EQ(run.output.rfind("Failed to setup app: ", 0), 0u) << run.output;
}

}  // namespace kesto

namespace kesto {

// Programs started at once on one new data folder (a launcher clicked
// twice, a restored desktop session) all start: the switch to WAL, the
// schema and the first settings do not race each other into "database is
// locked" or a unique-key failure.
TEST(StartUp, ProgramsStartedAtOnceOnANewFolderAllStart) {
  // Twelve rounds of eight programs each, every round on a folder that does not exist yet.
  // Repeating the first start gives a race more chances to show.
  const auto root = testing::make_temp_dir("start-at-once");
  std::string script;
  for (int round = 0; round < 12; ++round) {
    const std::string data = (root / ("r" + std::to_string(round))).string();
    // Each program runs in the background with its own output thrown away; the word "failed" is
    // printed only when its exit status is not 0.
    for (int i = 0; i < 8; ++i)
      script += std::string("(") + KESTO_CALL_BIN + " --data " + data +
                " users_configured >/dev/null 2>&1 || echo failed) & ";
    // Ends a round before the next begins, so only eight programs compete at a time.
    script += "wait; ";
  }
  // The script is wrapped in single quotes, so neither it nor the paths in it may contain one.
  const testing::CommandRun run = testing::run_command("sh -c '" + script + "'");
  EXPECT_TRUE(run.exited);
  // Empty output means that none of the 96 programs reported a failure.
  EXPECT_EQ(run.output, "");
  std::filesystem::remove_all(root);
}

// The data folder holds PIN hashes and the shop's records: it is its user's
// alone whatever the umask, and a folder an earlier version left open to
// others is closed, everything in it included.
TEST(StartUp, TheDataFolderIsPrivate) {
  namespace fs = std::filesystem;
  const auto root = testing::make_temp_dir("private");
  // Keeps the read, write and execute bits of owner, group and others, and drops set-id and sticky
  // bits, so the values compare as plain octal modes.
  const auto mode = [](const fs::path& p) {
    return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::all);
  };
  const fs::path fresh = root / "fresh";
  // Under umask 022 a new folder would normally get 0755 and a file 0644, so the private modes
  // below must come from the program itself.
  const auto run = testing::run_command("umask 022; " + std::string(KESTO_CALL_BIN) + " --data " +
                                        fresh.string() + " get_store 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(mode(fresh), 0700u);
  EXPECT_EQ(mode(fresh / "kesto.db"), 0600u);

  // An older folder, open to everybody.
  const fs::path old = root / "old";
  fs::create_directories(old / "product_images");
  std::ofstream(old / "product_images" / "7.jpg") << "x";
  // The modes are set explicitly because creation follows the umask of whoever runs the tests,
  // which could already be strict.
  fs::permissions(old, fs::perms(0755));
  fs::permissions(old / "product_images", fs::perms(0755));
  fs::permissions(old / "product_images" / "7.jpg", fs::perms(0644));
  AppContext app;
  app.data_dir = old;
  ASSERT_FALSE(setup_app(app).has_value());
  // Folders keep the execute bit, without which their owner could not enter them; files do not get
  // it. The image lies two levels down, so the change has to go through the whole tree.
  EXPECT_EQ(mode(old), 0700u);
  EXPECT_EQ(mode(old / "product_images"), 0700u);
  EXPECT_EQ(mode(old / "product_images" / "7.jpg"), 0600u);
  fs::remove_all(root);
}

}  // namespace kesto
