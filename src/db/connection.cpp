#include "db/connection.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sqlite3.h>

#include <fmt/format.h>

namespace kesto {

namespace fs = std::filesystem;

std::string db_error_text(sqlite3* db, int code) {
  if (db != nullptr && sqlite3_errcode(db) == code) {
    const char* msg = sqlite3_errmsg(db);
    if (msg != nullptr && *msg != '\0') return msg;
  }
  return fmt::format("Error code {}: {}", code, sqlite3_errstr(code));
}

// --- Statement ---

Statement::Statement(Db& db, std::string_view sql) : db_(&db) {
  const int rc =
      sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) db.fail(rc);
}

Statement::Statement(Statement&& other) noexcept : stmt_(other.stmt_), db_(other.db_) {
  other.stmt_ = nullptr;
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::int64_t value) {
  if (const int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) db_->fail(rc);
  return *this;
}

Statement& Statement::bind(int index, double value) {
  if (const int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK) db_->fail(rc);
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // An empty view may carry a null pointer, which SQLite would store as NULL.
  const char* data = value.data() != nullptr ? value.data() : "";
  const int rc =
      sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) db_->fail(rc);
  return *this;
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
  const char* data = bytes.data() != nullptr ? bytes.data() : "";
  const int rc = sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) db_->fail(rc);
  return *this;
}

Statement& Statement::bind(int index, std::nullptr_t) {
  if (const int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK) db_->fail(rc);
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_->fail(rc);
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool Statement::is_null(int col) const {
  return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

void Statement::column_type_error(int col) const {
  static constexpr const char* kNames[] = {"", "Integer", "Real", "Text", "Blob", "Null"};
  const int type = sqlite3_column_type(stmt_, col);
  const char* name = sqlite3_column_name(stmt_, col);
  throw DbError(fmt::format("Invalid column type {} at index: {}, name: {}",
                            type >= 1 && type <= 5 ? kNames[type] : "?", col, name ? name : ""));
}

std::int64_t Statement::get_i64(int col) const {
  if (sqlite3_column_type(stmt_, col) != SQLITE_INTEGER) column_type_error(col);
  return sqlite3_column_int64(stmt_, col);
}

double Statement::get_f64(int col) const {
  const int type = sqlite3_column_type(stmt_, col);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) column_type_error(col);
  return sqlite3_column_double(stmt_, col);
}

std::string Statement::get_text(int col) const {
  if (sqlite3_column_type(stmt_, col) != SQLITE_TEXT) column_type_error(col);
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

int Statement::column_type(int col) const {
  return sqlite3_column_type(stmt_, col);
}

std::string_view Statement::get_blob(int col) const {
  if (sqlite3_column_type(stmt_, col) != SQLITE_BLOB) column_type_error(col);
  const void* p = sqlite3_column_blob(stmt_, col);
  return {static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))};
}

std::optional<std::int64_t> Statement::get_opt_i64(int col) const {
  if (is_null(col)) return std::nullopt;
  return get_i64(col);
}

std::optional<double> Statement::get_opt_f64(int col) const {
  if (is_null(col)) return std::nullopt;
  return get_f64(col);
}

std::optional<std::string> Statement::get_opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return get_text(col);
}

// --- Db ---

namespace {

// A statement that may write several rows (an insert whose triggers write
// too, as the change sequence's do on every product) keeps a journal of the
// pages it changes, so that it alone can be undone. SQLite keeps that
// journal in memory up to 64 KiB and then in a temporary file for the rest
// of the transaction: in a transaction of many such statements (a catalogue
// restore of 100 000 products) each one then wrote its pages to that file,
// some 50 us a product where the insert alone takes 6. A one-row
// statement's pages (the row and its indexes) fit in 120 KiB; a bulk
// statement beyond that still spills. The limit is also the size of the
// block the in-memory journal allocates for each such statement: blocks
// above 128 KiB come from mmap (from glibc at first, from the sanitizers'
// allocator always) and cost more than the file did. Set once, before the
// engine's first use.
void configure_engine() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Refused only when something else in the process started the engine
    // first; statements are then slower, never wrong.
    (void)sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 120 << 10);
  });
}

}  // namespace

Db Db::open(const fs::path& file) {
  configure_engine();
  sqlite3* raw = nullptr;
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = db_error_text(raw, rc);
    sqlite3_close(raw);
    throw DbError(fmt::format("{}: {}", text, file.string()));
  }
  Db db(raw);
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  // The busy timeout and the foreign keys are set through the C interface,
  // with no statement to parse (every command pays for its connection). The
  // journal mode is stored in the file and only a new file changes; its
  // pragma reads the schema, which the first statement would do anyway.
  if (const int fk = sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_FKEY, 1, nullptr);
      fk != SQLITE_OK)
    db.fail(fk);
  // A new file's switch to WAL needs the file to itself and does not wait
  // on the busy timeout: programs started at once on a new data folder
  // would fail with "database is locked". It is retried for as long as the
  // busy timeout would have waited.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    const int wal = sqlite3_exec(raw, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    if (wal == SQLITE_OK) break;
    const int primary = wal & 0xFF;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
        std::chrono::steady_clock::now() >= deadline)
      db.fail(wal);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return db;
}

Db::Db(Db&& other) noexcept : db_(other.db_) {
  other.db_ = nullptr;
}

Db::~Db() {
  // close_v2 defers the close until stray statements are finalised; an open
  // transaction is rolled back by the engine.
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

namespace {

struct CounterWrites {
  std::mutex mutex;
  std::condition_variable none;
  int waiting = 0;
};

CounterWrites& counter_writes() {
  static CounterWrites writes;
  return writes;
}

}  // namespace

CounterWriteTurn::CounterWriteTurn() {
  CounterWrites& c = counter_writes();
  std::lock_guard lock(c.mutex);
  ++c.waiting;
}

CounterWriteTurn::~CounterWriteTurn() {
  CounterWrites& c = counter_writes();
  {
    std::lock_guard lock(c.mutex);
    --c.waiting;
  }
  c.none.notify_all();
}

void give_way_to_counter_writes() {
  CounterWrites& c = counter_writes();
  std::unique_lock lock(c.mutex);
  // Bounded, so that a counter write stuck on another program's lock does
  // not stop the background for good.
  c.none.wait_for(lock, std::chrono::milliseconds(kBusyTimeoutMs), [&] { return c.waiting == 0; });
}

void Db::set_busy_timeout(int ms) {
  sqlite3_busy_timeout(db_, ms);
}

void Db::set_cache_kib(int kib) {
  const std::string pragma = fmt::format("PRAGMA cache_size = -{}", kib);
  sqlite3_exec(db_, pragma.c_str(), nullptr, nullptr, nullptr);
}

void Db::checkpoint_late() {
  constexpr int kLatePages = 4000;
  sqlite3_wal_autocheckpoint(db_, kLatePages);
}

void Db::exec(std::string_view sql) {
  // sqlite3_exec needs a terminated string; statements here are program texts.
  const std::string text(sql);
  char* err = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : db_error_text(db_, rc);
    sqlite3_free(err);
    throw DbError(msg);
  }
}

std::int64_t Db::last_insert_rowid() const {
  return sqlite3_last_insert_rowid(db_);
}
int Db::changes() const {
  return sqlite3_changes(db_);
}

void Db::fail(int code) const {
  throw DbError(db_error_text(db_, code));
}

// --- Transaction ---

Transaction::Transaction(Db& db, Kind kind) : db_(db) {
  db_.exec(kind == Kind::immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

Transaction::~Transaction() {
  if (open_) {
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
      // The engine may already have rolled back (for example after a full
      // disk); nothing more can be done here.
    }
  }
}

void Transaction::commit() {
  db_.exec("COMMIT");
  open_ = false;
}

// --- the application's database ---

fs::path db_path(const AppContext& app) {
  // Computed afresh at every open, so a data folder removed while the
  // program runs is created again. A folder that cannot be created fails the
  // command that needed it, not the running program.
  std::error_code ec;
  fs::create_directories(app.data_dir, ec);
  if (ec) throw DbError(fmt::format("failed to create app data dir: {}", ec.message()));
  return app.data_dir / "kesto.db";
}

Db open_db(const AppContext& app) {
  return Db::open(db_path(app));
}

void begin_read_snapshot(Db& db) {
  db.exec("BEGIN");
  Statement st = db.prepare("SELECT COUNT(*) FROM sqlite_master");
  st.step();
}

std::string local_time_now(Db& db) {
  Statement st = db.prepare("SELECT datetime('now', 'localtime')");
  if (!st.step()) throw DbError(kNoRows);
  return st.get_text(0);
}

std::optional<Db> open_journal_keeper(const AppContext& app) noexcept {
  try {
    Db db = open_db(app);
    db.exec("SELECT 1 FROM sqlite_master LIMIT 1");
    return db;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace kesto
