// db/: SQL only: the connection, the schema and its upgrades, then one file
// per table group. It depends on common/ and on nothing above it.
//
// The only road to kesto.db. Every operation opens its own connection with
// open_db, uses it on one thread and drops it at its end: nothing is pooled,
// cached or shared, and SQLite's WAL journal plus the busy timeout keep the
// threads apart. Failures surface as DbError carrying the engine's own
// message, which commands answer unchanged.
//
// Easy to get wrong: a transaction that reads and then writes must begin
// IMMEDIATE. A deferred one that upgrades to a writer after another
// connection committed fails at once with "database is locked" (the busy
// timeout does not cover that upgrade).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/app_context.h"
#include "common/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kesto {

class DbError : public CommandError {
 public:
  using CommandError::CommandError;
};

inline constexpr const char* kNoRows = "Query returned no rows";
// How long an operation waits for another connection's write lock.
inline constexpr int kBusyTimeoutMs = 5000;
// How long a write at the counter (a sale, its cancellation) waits instead:
// those must never be refused because a restore or a report is writing.
// No write holds the lock anywhere near this long; the wait is only a bound
// on a database that another program keeps locked.
inline constexpr int kCounterBusyTimeoutMs = 60000;

class Db;

class Statement {
 public:
  Statement(Db& db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;

  // Parameters are 1-based, as in the SQL text (?1, ?2, ...).
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, long long value) {
    return bind(index, static_cast<std::int64_t>(value));
  }
  Statement& bind(int index, double value);
  Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const std::string& value) {
    return bind(index, std::string_view(value));
  }
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, std::nullptr_t);
  Statement& bind_blob(int index, std::string_view bytes);
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, nullptr);
  }
  template <class... A>
  Statement& bind_all(const A&... values) {
    int i = 0;
    (bind(++i, values), ...);
    return *this;
  }

  // Advances to the next row; false once the statement is done.
  bool step();
  // Runs a statement that returns no rows to its end.
  void run();
  void reset();

  bool is_null(int col) const;
  std::int64_t get_i64(int col) const;
  double get_f64(int col) const;  // integers are read as numbers too
  bool get_bool(int col) const { return get_i64(col) != 0; }
  std::string get_text(int col) const;
  // The stored type of a column in the current row (SQLITE_INTEGER, ...),
  // for readers that must tell a stored number from anything else.
  int column_type(int col) const;
  // The bytes of a blob column, valid until the next step or reset.
  std::string_view get_blob(int col) const;
  std::optional<std::int64_t> get_opt_i64(int col) const;
  std::optional<double> get_opt_f64(int col) const;
  std::optional<std::string> get_opt_text(int col) const;

 private:
  [[noreturn]] void column_type_error(int col) const;
  sqlite3_stmt* stmt_ = nullptr;
  Db* db_;
};

class Db {
 public:
  // Opens (creating when missing) the file in WAL mode, with foreign keys on
  // and a busy timeout of 5 s.
  static Db open(const std::filesystem::path& file);
  ~Db();
  Db(Db&& other) noexcept;
  Db& operator=(Db&&) = delete;
  Db(const Db&) = delete;

  sqlite3* handle() const { return db_; }

  // Runs a batch of statements separated by semicolons; stops at the first
  // failure and throws its text.
  void exec(std::string_view sql);
  // Replaces kBusyTimeoutMs for the rest of this connection's life.
  void set_busy_timeout(int ms);
  // Sets this connection's page cache for the rest of its life. A cache
  // it cannot have only makes reads slower, so a failure is ignored.
  void set_cache_kib(int kib);
  // This connection's commits fold the journal back into the file only once
  // it is far longer than SQLite's thousand pages: a restore or a report
  // folds what it wrote at its own commits, and a sale must not pay for
  // copying that, mid-sale, when their fold was cut short by a reader. A day
  // of nothing but sales still gets folded, a few megabytes at a time.
  void checkpoint_late();
  Statement prepare(std::string_view sql) { return Statement(*this, sql); }
  std::int64_t last_insert_rowid() const;
  int changes() const;

  // Text of the engine's last failure on this connection.
  [[noreturn]] void fail(int code) const;

 private:
  explicit Db(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// Rolls back on destruction unless committed, so every early exit (a thrown
// error included) leaves the database as it was.
class Transaction {
 public:
  enum class Kind { deferred, immediate };
  explicit Transaction(Db& db, Kind kind = Kind::deferred);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Db& db_;
  bool open_ = true;
};

std::filesystem::path db_path(const AppContext& app);
Db open_db(const AppContext& app);

// Begins a read transaction that sees the database as it is now: SQLite
// fixes a transaction's snapshot at its first read, not at BEGIN, so this
// reads once. It lasts until the connection ends it or is dropped.
void begin_read_snapshot(Db& db);

// The database's local time now, "2026-03-01 18:05:09".
std::string local_time_now(Db& db);

// Writes at the counter (a sale, its cancellation) go before the background
// writes that take the write lock a piece at a time (a report's figures, a
// day after another). SQLite keeps no queue for its lock: a waiting writer
// polls, sleeping up to a tenth of a second between tries, and a writer
// that takes the lock again at once after each piece kept a sale out for
// seconds though no piece held it for more than a few milliseconds. A
// counter write holds a CounterWriteTurn while it waits and writes; the
// piecewise writers call give_way_to_counter_writes() before each piece.
// Within this process only; other programs on the file still just wait.
class CounterWriteTurn {
 public:
  CounterWriteTurn();
  ~CounterWriteTurn();
  CounterWriteTurn(const CounterWriteTurn&) = delete;
  CounterWriteTurn& operator=(const CounterWriteTurn&) = delete;
};
void give_way_to_counter_writes();

// One idle connection the program holds from start to exit, so the journal
// (the -wal file and its index) stays in place between operations. Without
// it every operation's close is the file's last, and SQLite then copies the
// journal into the file, syncs both and deletes them, for the next operation
// to make anew: five syncs for a sale instead of two, and every read pays
// for the making and removing too. It runs one read when opened (that opens
// the journal) and nothing after: it holds no lock, shares nothing, and
// every operation still opens its own connection. Nothing when the file
// cannot be opened: the program works without it, only slower.
std::optional<Db> open_journal_keeper(const AppContext& app) noexcept;

// Error text for an engine result code on a connection (possibly null).
std::string db_error_text(sqlite3* db, int code);

}  // namespace kesto
