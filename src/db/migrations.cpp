#include "db/migrations.h"

#include <algorithm>
#include <chrono>
#include <iostream>

#include <fmt/format.h>

#include "db/connection.h"
#include "db/schema.h"
#include "db/settings.h"

namespace kesto {

namespace fs = std::filesystem;

std::string backup_file_name(const std::optional<std::string>& old_version, long long unix_seconds) {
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
  if (dash == std::string_view::npos || dash < prefix.size() || dash + 1 == stem.size()) return false;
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

void backup_before_upgrade(const fs::path& db_file, const AppContext& app) {
  std::optional<std::string> old_version;
  try {
    Db db = open_db(app);
    old_version = get_setting(db, "app.version");
  } catch (const DbError&) {
    // An old file that cannot be opened is copied under "desconocida".
  }
  if (old_version && *old_version == kAppVersion) return;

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

void init_db(const AppContext& app) {
  const fs::path file = db_path(app);
  std::error_code ec;
  if (fs::exists(file, ec)) backup_before_upgrade(file, app);

  Db db = open_db(app);
  run_schema(db);
  set_setting(db, "app.version", kAppVersion);
}

}  // namespace kesto
