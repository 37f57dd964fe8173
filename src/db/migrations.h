// The database step of start-up. Before a file last used by another version
// is touched, a copy of it goes into backups/ (after folding the WAL into
// it), and only the five newest of the program's own copies are kept; then
// the schema and the upgrades run and the version is stamped last, so a
// start that fails anywhere leaves the old stamp and tries again next time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_context.h"

namespace kesto {

inline constexpr int kBackupsKept = 5;

// Throws CommandError with the failure's text; the caller ends start-up.
void init_db(const AppContext& app);

// "kesto-v{version}-{unix}.db"; the version comes from the file being
// upgraded, so anything that could name another folder or make an invalid
// file name is replaced by '_'. No version gives "desconocida".
std::string backup_file_name(const std::optional<std::string>& old_version, long long unix_seconds);

// Whether a folder entry is one of the program's own backup copies; rotation
// never touches anything else a person may have put there.
bool is_backup_file_name(std::string_view name);

std::vector<std::filesystem::path> list_backup_files(const std::filesystem::path& backups_dir);

// Deletes the oldest backup copies (by modification time) beyond `keep`.
void rotate_backups(const std::filesystem::path& backups_dir, int keep);

}  // namespace kesto
