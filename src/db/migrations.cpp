#include "db/migrations.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <thread>

#include <fmt/format.h>

#include "db/connection.h"
#include "db/schema.h"
#include "db/settings.h"

namespace kesto {

namespace fs = std::filesystem;

std::string backup_file_name(const std::optional<std::string>& old_version,
                             long long unix_seconds) {
  std::string version = old_version ? *old_version : "desconocida";
  // Keep ordinary version texts as they are (1.0.9, 1.1.0-beta) and replace
  // anything else, so the name stays one plain file inside backups/.
  for (char& c : version) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    c == '.' || c == '-' || c == '_' || c == '+';
    if (!ok) c = '_';
  }
  if (version.size() > 64) version.resize(64);
  return fmt::format("kesto-v{}-{}.db", version, unix_seconds < 0 ? 0 : unix_seconds);
}

bool is_backup_file_name(std::string_view name) {
  constexpr std::string_view prefix = "kesto-v", suffix = ".db";
  if (name.size() < prefix.size() + suffix.size() + 2) return false;
  if (name.substr(0, prefix.size()) != prefix) return false;
  if (name.substr(name.size() - suffix.size()) != suffix) return false;
  // The part before ".db" ends in "-" and the decimal seconds.
  const std::string_view stem = name.substr(0, name.size() - suffix.size());
  const std::size_t dash = stem.rfind('-');
  if (dash == std::string_view::npos || dash < prefix.size() || dash + 1 == stem.size())
    return false;
  return std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(dash) + 1, stem.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<fs::path> list_backup_files(const fs::path& backups_dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(backups_dir, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    if (is_backup_file_name(p.filename().string()) && it->is_regular_file(ec)) out.push_back(p);
  }
  return out;
}

void rotate_backups(const fs::path& backups_dir, int keep) {
  std::vector<fs::path> files = list_backup_files(backups_dir);
  if (static_cast<int>(files.size()) <= keep) return;
  std::vector<std::pair<fs::file_time_type, fs::path>> dated;
  for (const fs::path& p : files) {
    std::error_code ec;
    fs::file_time_type t = fs::last_write_time(p, ec);
    if (ec) t = fs::file_time_type::min();  // unreadable times sort first
    dated.emplace_back(t, p);
  }
  std::stable_sort(dated.begin(), dated.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::size_t excess = dated.size() - static_cast<std::size_t>(keep);
  for (std::size_t i = 0; i < excess; ++i) {
    std::error_code ec;
    fs::remove(dated[i].second, ec);  // a failed delete is not worth stopping a start
  }
}

namespace {

int schema_revision(Db& db) {
  Statement st = db.prepare("PRAGMA user_version");
  return st.step() ? static_cast<int>(st.get_i64(0)) : 0;
}

void backup_before_upgrade(const fs::path& db_file, const AppContext& app) {
  std::optional<std::string> old_version;
  int old_revision = 0;
  try {
    Db db = open_db(app);
    old_version = get_setting(db, "app.version");
    old_revision = schema_revision(db);
  } catch (const DbError&) {
    // An old file that cannot be opened is copied under "desconocida".
  }
  // A file of this version whose schema is an earlier revision of it is
  // about to change as much as one of an older version: it is copied too.
  if (old_version && *old_version == kAppVersion && old_revision >= kSchemaRevision) return;

  try {
    Db db = open_db(app);
    db.exec("PRAGMA wal_checkpoint(TRUNCATE);");
  } catch (const DbError&) {
    // Copy what is in the main file anyway: better than no copy.
  }

  const fs::path backups = db_file.parent_path() / "backups";
  std::error_code ec;
  fs::create_directories(backups, ec);
  if (ec) return;

  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const fs::path target = backups / backup_file_name(old_version, now);
  fs::copy_file(db_file, target, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::cerr << "respaldo pre-actualización falló: " << ec.message() << '\n';
    return;
  }
  rotate_backups(backups, kBackupsKept);
}

}  // namespace

namespace {

// Held while one program prepares the data folder. Programs started at once
// on one folder (a launcher clicked twice, a restored desktop session) would
// otherwise race through the upgrade: both find a column missing and both
// add it, or both copy the old file. The lock is the kernel's (flock), so a
// program that dies holding it releases it.
class SetupLock {
 public:
  explicit SetupLock(const fs::path& data_dir) {
    fd_ = ::open((data_dir / ".kesto-setup.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;  // a folder we cannot lock in: the database's own locks still hold
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      if (std::chrono::steady_clock::now() >= deadline)
        throw DbError("database is locked: another start of the program is still preparing it");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~SetupLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  SetupLock(const SetupLock&) = delete;
  SetupLock& operator=(const SetupLock&) = delete;

 private:
  int fd_ = -1;
};

// The data folder holds the shop's records, PIN hashes included: it is its
// user's alone (0700, files 0600), whatever the umask it was made with. A
// folder found open to others (made by an earlier version) has everything
// in it closed once; after that only the folder itself is checked.
void make_private(const fs::path& data_dir) {
  struct stat st {};
  if (::stat(data_dir.c_str(), &st) != 0) return;
  if ((st.st_mode & 077) == 0) return;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(data_dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_symlink(ec)) continue;
    const bool dir = it->is_directory(ec);
    ::chmod(it->path().c_str(), dir ? 0700 : 0600);
  }
  ::chmod(data_dir.c_str(), 0700);
}

}  // namespace

void init_db(const AppContext& app) {
  const fs::path file = db_path(app);  // creates the folder when missing
  make_private(app.data_dir);
  SetupLock lock(app.data_dir);
  std::error_code ec;
  if (fs::exists(file, ec)) backup_before_upgrade(file, app);

  Db db = open_db(app);
  run_schema(db);
  set_setting(db, "app.version", kAppVersion);
  db.exec(fmt::format("PRAGMA user_version = {};", kSchemaRevision));
}

}  // namespace kesto
