// The synchronisation's state for the backup tab, and the automatic tick the
// background loop runs: a synchronisation when the shop has switched it on
// and its interval has passed since the last automatic one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/app_context.h"
#include "sync/sync_run.h"

namespace kesto {

inline constexpr const char* kSyncLastAutoAt = "sync.last_auto_at";

struct SyncState {
  bool enabled = false;
  std::optional<std::string> last_run_at;
  std::optional<std::string> last_ok_at;
  std::optional<std::string> last_error;
  std::int64_t pending_sales = 0;
  std::int64_t pending_sessions = 0;
  std::int64_t pending_movements = 0;
  std::int64_t pending_products = 0;  // 0 while the catalogue is not shared
};

// Pending counts are what the next run would send (not capped at a pass).
// Fails with the database's text when it cannot be opened or a count cannot
// be taken: a count that failed is not "nothing pending".
SyncState get_sync_state(const AppContext& app);

// `sync.last_auto_at` as stored: decimal digits with an optional leading
// "+", nothing else (no blanks); anything else, or an overflow, is 0.
std::uint64_t parse_unix_seconds(std::string_view stored);

// Starts an automatic run when synchronisation is on and the interval has
// passed (stored before the run, so a failed run waits a whole interval).
// `now` is the unix time to use (tests); by default the system clock's.
// Reports nothing: the run's own failures land in sync.last_error.
void auto_sync_tick(const AppContext& app, const SyncOptions& options = {},
                    std::optional<std::uint64_t> now = std::nullopt);

}  // namespace kesto
