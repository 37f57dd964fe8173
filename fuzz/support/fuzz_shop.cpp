/*
 * Keeps one seeded shop database per process, runs parsed calls against it and aborts when an
 * answer, the stored rows or an invariant is wrong. The constructor seeds the database through a
 * dispatcher, closes it, then keeps its bytes and a text dump of its rows. reset() restores that
 * state and makes sure there is a dispatcher and a second connection, the keeper; it must run
 * before call() or check_invariants(), which both use them. The keeper's data_version shows
 * cheaply whether anything was committed, so rows are dumped and invariants run only after a
 * write.
 */
#include "support/fuzz_shop.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <fmt/format.h>

#include "app/setup.h"
#include "bridge/command_table.h"
#include "common/json.h"
#include "common/utf8.h"
#include "support/shop_invariants.h"

namespace kesto::fuzzing {

namespace fs = std::filesystem;

namespace {

// Commands that write in more than one transaction by design (the settings
// key by key, a quick product and then its stock), so a failure may leave
// the first writes in place.
constexpr std::string_view kPartialWriters[] = {"update_settings", "quick_create_product"};

// Tables left out of the comparison: the reports' cache, which any read may
// fill in.
constexpr std::string_view kCacheTables[] = {"report_day", "report_month", "report_item_name"};

// The shop's folder, removed when the process ends, findings included (an
// input that crashes the code under test leaves it, a few hundred kilobytes
// named kesto-fuzz-*).
const fs::path* g_root = nullptr;

// Used as an atexit handler and called directly by finding(), because abort() runs no atexit
// handlers. Filesystem errors land in ec and are dropped.
void remove_root() {
  std::error_code ec;
  if (g_root != nullptr) fs::remove_all(*g_root, ec);
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path make_root() {
  std::error_code ec;
  fs::path base = "/dev/shm";
  // An existing but unwritable /dev/shm also falls back to the temporary directory.
  if (!fs::is_directory(base, ec) || access(base.c_str(), W_OK) != 0)
    base = fs::temp_directory_path();
  // mkdtemp replaces the six X's in place, so the pattern must be a mutable string, and afterwards
  // it holds the folder's real name.
  std::string pattern = (base / "kesto-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

bool is_partial_writer(std::string_view name) {
  for (std::string_view n : kPartialWriters)
    if (n == name) return true;
  return false;
}

// SQLite changes this number when another connection commits, not for the asking connection's own
// writes. It therefore has to be read on the keeper while commands write through the dispatcher,
// and two values compare only when they come from the same connection.
std::int64_t data_version(Db& db) {
  Statement st = db.prepare("PRAGMA data_version");
  st.step();
  return st.get_i64(0);
}

}  // namespace

std::vector<Call> parse_calls(std::string_view text, std::size_t max_calls) {
  std::vector<Call> out;
  while (!text.empty() && out.size() < max_calls) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline. Without the npos case, end + 1 would wrap to 0, nothing
    // would be removed and the same line would be read again.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::size_t start = line.find_first_not_of(" \t\r");
    // Skipped lines do not count towards max_calls.
    if (start == std::string_view::npos || line[start] == '#') continue;
    line.remove_prefix(start);
    Call call;
    if (line.front() == '!') {
      call.expect_error = true;
      line.remove_prefix(1);
    }
    const std::size_t space = line.find_first_of(" \t");
    call.name = std::string(line.substr(0, space));
    call.args = space == std::string_view::npos ? "" : std::string(line.substr(space + 1));
    if (call.args.find_first_not_of(" \t\r") == std::string::npos) call.args = "{}";
    out.push_back(std::move(call));
  }
  return out;
}

std::vector<std::string> read_seed_blocks(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::vector<std::string> blocks;
  std::string block, line;
  // Doing nothing on an empty block lets several blank lines in a row separate two inputs without
  // making an empty one.
  const auto flush = [&] {
    if (!block.empty()) blocks.push_back(std::move(block));
    block.clear();
  };
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
      flush();
    } else if (line.front() != '#') {
      // The text "a", "#x", "b", blank, "c" gives the blocks "a\nb\n" and "c\n": a comment line
      // neither joins a block nor ends it. An indented "#" line does stay in the block, and
      // parse_calls drops it later.
      block += line + '\n';
    }
  }
  // The last block usually has no blank line after it.
  flush();
  return blocks;
}

std::string call_line(const Call& call) {
  return call.name + " " + call.args;
}

void finding(std::string_view what, std::string_view context) {
  std::cerr << "\n==== FINDING: " << what << "\n==== input:\n" << context << "\n====\n";
  std::cerr.flush();
  remove_root();
  std::abort();
}

FuzzShop& FuzzShop::get() {
  // The static's initialiser runs once, and the finished shop is never deleted, so no static
  // destructor takes it apart at exit.
  static FuzzShop* shop = [] {
    try {
      return new FuzzShop();
    } catch (const std::exception& e) {
      std::cerr << "The fuzz shop could not be made: " << e.what() << '\n';
      std::exit(2);
    }
  }();
  return *shop;
}

FuzzShop::FuzzShop() : root_(make_root()) {
  g_root = &root_;
  std::atexit(remove_root);
  app_.data_dir = root_ / "data";
  app_.downloads_dir = root_ / "downloads";
  // Nothing fuzzed may reach outside the process: the server is a loopback
  // port nobody serves, the print scheduler and the session bus are socket
  // paths nobody serves, and opening an export runs a program that does
  // nothing.
  app_.server_base_url = "https://127.0.0.1:9";
  setenv("CUPS_SERVER", (root_ / "no-scheduler.sock").c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_ / "no-bus").string()).c_str(), 1);
  unsetenv("DISPLAY");
  app_.export_opener = "/bin/true";
  fs::create_directories(app_.downloads_dir);
  // An export the calls may open, as $DOWNLOADS/kExportName.
  std::ofstream(app_.downloads_dir / kExportName).put('x');
  if (const auto failure = setup_app(app_)) throw std::runtime_error(*failure);

  dispatcher_ = std::make_unique<Dispatcher>(app_);
  const std::string script = read_file(KESTO_FUZZ_SHOP_CALLS);
  for (const Call& c : parse_calls(script)) {
    // expect_error is not consulted here: a seeding line must succeed even when it starts with
    // "!".
    const Answer a = dispatcher_->call(c.name, c.args);
    if (!a.ok)
      throw std::runtime_error(fmt::format("shop.calls: {} answered {}", call_line(c), a.payload));
  }
  // In WAL mode recent commits can sit in the -wal file until the last connection closes, so
  // reading the main file earlier could miss them.
  dispatcher_.reset();
  // Every connection is closed now: the file holds everything.
  pristine_ = read_file(db_path(app_));
  keeper_.emplace(Db::open(db_path(app_)));
  pristine_content_ = content();
  const std::vector<std::string> failures = testing::shop_invariant_failures(*keeper_);
  if (!failures.empty()) throw std::runtime_error("shop.calls breaks an invariant: " + failures[0]);
  // An empty keeper sends the first reset() down its full path, the only place where
  // reset_version_ and last_content_ are set.
  keeper_.reset();
}

FuzzShop::~FuzzShop() = default;

void FuzzShop::reset() {
  dispatcher_.reset();
  // Replaced on both paths below, before the new dispatcher is built, so authorisation from one
  // input does not reach the next even when the file is reused.
  app_.auth = std::make_shared<AuthState>();
  // Most inputs never get past their arguments: when nothing was written
  // since the file was put back, it still is the shop as seeded.
  if (keeper_ && data_version(*keeper_) == reset_version_) {
    dispatcher_ = std::make_unique<Dispatcher>(app_);
    return;
  }
  keeper_.reset();
  const fs::path db = db_path(app_);
  std::error_code ec;
  // A leftover -wal belongs to the old database, and SQLite could replay it over the restored
  // bytes. A missing file is no error here.
  fs::remove(db.string() + "-wal", ec);
  fs::remove(db.string() + "-shm", ec);
  {
    std::ofstream out(db, std::ios::binary | std::ios::trunc);
    out.write(pristine_.data(), static_cast<std::streamsize>(pristine_.size()));
    if (!out) finding("the shop could not be put back", db.string());
  }
  dispatcher_ = std::make_unique<Dispatcher>(app_);
  keeper_.emplace(Db::open(db));
  // The number belongs to one connection, so a new keeper needs a new baseline.
  reset_version_ = data_version(*keeper_);
  last_content_ = pristine_content_;
}

Answer FuzzShop::call(const Call& c, std::string_view context) {
  std::string args = c.args;
  const std::string downloads = app_.downloads_dir.string();
  // The search resumes after the inserted path, so a path that itself held the mark could not loop
  // forever.
  for (std::size_t at = args.find(kDownloadsMark); at != std::string::npos;
       at = args.find(kDownloadsMark, at + downloads.size()))
    args.replace(at, std::string_view(kDownloadsMark).size(), downloads);

  const std::int64_t version_before = data_version(*keeper_);
  const Answer a = dispatcher_->call(c.name, args);
  // A name outside the command table may fail with any text, but it still must not change the
  // shop.
  const bool known = find_command(c.name) != nullptr;

  if (a.ok) {
    try {
      (void)Json::parse(a.payload);
    } catch (const Json::exception& e) {
      finding(fmt::format("{} succeeded with a payload that is not JSON: {}", c.name, e.what()),
              context);
    }
  } else if (known) {
    if (a.payload.empty()) finding(c.name + " failed without a text", context);
    if (!is_valid_utf8(a.payload))
      finding(c.name + " failed with a text that is not UTF-8: " + valid_utf8(a.payload), context);
    if (a.payload.starts_with(fmt::format("el comando {} terminó de forma anormal", c.name)))
      finding(c.name + " ended abnormally: " + a.payload, context);
  }

  if (data_version(*keeper_) != version_before) {
    std::string now = content();
    // A commit can leave the rows as they were, so the dumps decide, not the version. The
    // comparison is with the state after the last write, so earlier successful calls of the same
    // input are not blamed on this one.
    if (!a.ok && !is_partial_writer(c.name) && now != last_content_)
      finding(fmt::format("{} failed ({}) yet changed the shop", c.name, a.payload), context);
    last_content_ = std::move(now);
  }
  return a;
}

void FuzzShop::check_invariants(std::string_view context) {
  // The shop as seeded keeps them (checked when it was made).
  if (data_version(*keeper_) == reset_version_) return;
  std::vector<std::string> failures;
  // An exception from the check becomes one more failure line, so it is reported with the input
  // like the others.
  try {
    failures = testing::shop_invariant_failures(*keeper_);
  } catch (const std::exception& e) {
    failures.push_back(std::string("the check itself failed: ") + e.what());
  }
  if (failures.empty()) return;
  std::string text = "broken invariants:";
  for (const std::string& f : failures) text += "\n  " + f;
  finding(text, context);
}

// Dumps tables by name and rows by rowid, so equal contents give equal strings.
std::string FuzzShop::content() {
  sqlite3* db = keeper_->handle();
  std::vector<std::string> tables;
  {
    // Only the statistics tables are filtered by pattern; another internal table, such as
    // sqlite_sequence, is compared when present.
    Statement st = keeper_->prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_stat%' "
        "ORDER BY name");
    while (st.step()) {
      std::string name = st.get_text(0);
      bool cache = false;
      for (std::string_view t : kCacheTables) cache = cache || t == name;
      if (!cache) tables.push_back(std::move(name));
    }
  }
  std::string out;
  for (const std::string& table : tables) {
    out += "\n[" + table + "]";
    // The table names come from the schema itself.
    sqlite3_stmt* st = nullptr;
    // This relies on each table having a rowid: a WITHOUT ROWID table would fail to prepare and
    // end as a finding.
    const std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      sqlite3_finalize(st);
      finding("the shop's content could not be read", sqlite3_errmsg(db));
    }
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      out += '\n';
      for (int i = 0; i < columns; ++i) {
        const int type = sqlite3_column_type(st, i);
        // The type digit keeps equal-looking values apart: integer 1 gives "11", text "1" gives
        // "31", empty text "3" and NULL "5".
        out += static_cast<char>('0' + type);
        if (type == SQLITE_FLOAT) {
          out += fmt::format("{}", sqlite3_column_double(st, i));
        } else if (type != SQLITE_NULL) {
          // The type is read before this call, which may convert the value: an integer comes back
          // as its decimal text. The pointer is null for a zero-length blob.
          const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, i));
          out.append(bytes == nullptr ? "" : bytes,
                     static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
        }
        // Ending each value keeps column borders visible: without it, a value's last bytes could
        // pass for the start of the next one.
        out += '\x1f';
      }
    }
    sqlite3_finalize(st);
  }
  return out;
}

}  // namespace kesto::fuzzing
