#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <thread>

#include "db/connection.h"
#include "support/temp_app.h"

namespace kesto {

using testing::TempApp;
namespace fs = std::filesystem;

TEST(OpenDb, CreatesFolderAndFileWithWalAndForeignKeys) {
  TempApp t(/*setup=*/false);
  ASSERT_FALSE(fs::exists(t.app().data_dir));
  Db db = open_db(t.app());
  EXPECT_TRUE(fs::exists(t.db_file()));
  Statement mode = db.prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode.step());
  EXPECT_EQ(mode.get_text(0), "wal");
  Statement fk = db.prepare("PRAGMA foreign_keys");
  ASSERT_TRUE(fk.step());
  EXPECT_EQ(fk.get_i64(0), 1);
  Statement busy = db.prepare("PRAGMA busy_timeout");
  ASSERT_TRUE(busy.step());
  EXPECT_EQ(busy.get_i64(0), 5000);
  // A sale acknowledged to the cashier must survive a power cut: FULL (2).
  Statement sync = db.prepare("PRAGMA synchronous");
  ASSERT_TRUE(sync.step());
  EXPECT_EQ(sync.get_i64(0), 2);
}

TEST(OpenDb, FailuresAnswerTheEngineTextAndDoNotStopTheProgram) {
  TempApp t;
  // The database file deleted while running: the next open makes an empty
  // file and commands answer "no such table" until the next start.
  fs::remove(t.db_file());
  fs::remove(t.app().data_dir / "kesto.db-wal");
  fs::remove(t.app().data_dir / "kesto.db-shm");
  EXPECT_EQ(t.ok("get_settings")["printer_width"], 58);  // reads fall back to defaults
  EXPECT_EQ(t.err("save_store",
                  {{"store", {{"name", "x"}, {"address", ""}, {"phone", ""}, {"owner_name", ""}}}}),
            "no such table: store");

  // Not a database at all.
  fs::remove_all(t.app().data_dir);
  fs::create_directories(t.app().data_dir);
  std::ofstream(t.db_file()) << std::string(4096, 'x');
  EXPECT_EQ(t.err("get_store"), "file is not a database");

  // The file is a folder: the engine cannot open it, and says where.
  fs::remove_all(t.app().data_dir);
  fs::create_directories(t.db_file());
  EXPECT_EQ(t.err("get_store"), "unable to open database file: " + t.db_file().string());

  // The data folder cannot be created (a file stands in its way).
  fs::remove_all(t.app().data_dir);
  std::ofstream(t.app().data_dir) << "x";
  EXPECT_EQ(t.err("get_store").rfind("failed to create app data dir", 0), 0u);
  fs::remove(t.app().data_dir);
}

// Without a connection held open, each operation's close is the last and
// removes the journal; the keeper keeps it between operations, holds no
// lock while it does, and its own close folds the journal back into the
// file. A folder it cannot open gives no keeper, not a failure.
TEST(JournalKeeper, KeepsTheJournalBetweenOperationsWithoutALock) {
  TempApp t;
  const std::filesystem::path wal = t.db_file().string() + "-wal";
  t.ok("create_category", {{"name", "Vinos"}});
  EXPECT_FALSE(std::filesystem::exists(wal));

  auto keeper = open_journal_keeper(t.app());
  ASSERT_TRUE(keeper.has_value());
  t.ok("create_category", {{"name", "Mascotas"}});
  EXPECT_TRUE(std::filesystem::exists(wal));
  {
    Db writer = open_db(t.app());
    sqlite3_busy_timeout(writer.handle(), 0);
    Transaction tx(writer, Transaction::Kind::immediate);  // would fail at once if it held a lock
    tx.commit();
  }
  keeper.reset();
  EXPECT_FALSE(std::filesystem::exists(wal));
  Db db = open_db(t.app());
  Statement st = db.prepare("SELECT COUNT(*) FROM category WHERE name IN ('Vinos', 'Mascotas')");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.get_i64(0), 2);

  const AppContext nowhere{t.db_file() / "not-a-folder", t.db_file()};
  EXPECT_FALSE(open_journal_keeper(nowhere).has_value());
}

TEST(Transaction, RollsBackOnAnyErrorAndCommitsWhole) {
  TempApp t;
  {
    Db db = open_db(t.app());
    try {
      Transaction tx(db);
      db.exec("INSERT INTO store (name) VALUES ('a')");
      db.exec("INSERT INTO store (nombre) VALUES ('b')");  // fails
      tx.commit();
      FAIL();
    } catch (const DbError& e) {
      EXPECT_EQ(std::string(e.what()), "table store has no column named nombre");
    }
  }
  EXPECT_TRUE(t.ok("get_store").is_null());
  {
    Db db = open_db(t.app());
    Transaction tx(db, Transaction::Kind::immediate);
    db.exec("INSERT INTO store (name) VALUES ('a')");
    tx.commit();
  }
  EXPECT_EQ(t.ok("get_store")["name"], "a");
}

TEST(Transaction, SecondWriterWaitsForTheFirst) {
  TempApp t;
  Db first = open_db(t.app());
  auto tx = std::make_unique<Transaction>(first, Transaction::Kind::immediate);
  first.exec("INSERT INTO store (name) VALUES ('primero')");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tx->commit();
  });
  // Waits on the busy timeout instead of failing at once.
  Db second = open_db(t.app());
  Transaction tx2(second, Transaction::Kind::immediate);
  second.exec("INSERT INTO store (name) VALUES ('segundo')");
  tx2.commit();
  release.join();
  Statement count = second.prepare("SELECT count(*) FROM store");
  ASSERT_TRUE(count.step());
  EXPECT_EQ(count.get_i64(0), 2);
}

TEST(Statement, ReadsTypedColumnsAndRefusesWrongTypes) {
  TempApp t;
  Db db = open_db(t.app());
  Statement st = db.prepare("SELECT 1, 2.5, 'x', NULL, 'y'");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.get_i64(0), 1);
  EXPECT_EQ(st.get_f64(0), 1.0);
  EXPECT_EQ(st.get_f64(1), 2.5);
  EXPECT_EQ(st.get_text(2), "x");
  EXPECT_FALSE(st.get_opt_text(3).has_value());
  EXPECT_THROW(st.get_i64(4), DbError);
  EXPECT_THROW(st.get_text(0), DbError);
}

}  // namespace kesto
