/*
 * Reports how far the synchronisation has come and decides when the automatic one is due. The
 * state is put together from the settings and cursors that runs leave in the database, with the
 * rows still waiting counted from those cursors. The tick compares the clock with the stored time
 * of the last automatic start and, once the interval has passed, stores the new time and starts a
 * run.
 */
#include "sync/sync_state.h"

#include <chrono>
#include <limits>

#include "db/settings.h"
#include "db/sync_records.h"

namespace kesto {

namespace {

// A successful run stores "" under sync.last_error, so an empty value has to read as none.
std::optional<std::string> non_empty_setting(Db& db, const char* key) {
  std::optional<std::string> v = get_setting(db, key);
  if (v && v->empty()) return std::nullopt;
  return v;
}

}  // namespace

SyncState get_sync_state(const AppContext& app) {
  Db db = open_db(app);
  const AppSettings settings = get_settings(db);
  SyncState s;
  s.enabled = settings.sync_enabled;
  s.last_run_at = non_empty_setting(db, kSyncLastRunAt);
  s.last_ok_at = non_empty_setting(db, kSyncLastOkAt);
  s.last_error = non_empty_setting(db, kSyncLastError);

  // A run sends products only while the catalogue is shared, so otherwise none count as pending.
  if (settings.sync_share_catalog)
    s.pending_products = count_products_after(db, read_int_setting(db, kSyncCursorProductSeq, 0));
  s.pending_sales = count_sales_to_send(db, read_int_setting(db, kSyncCursorSaleId, 0),
                                        read_int_setting(db, kSyncCursorCancelSeq, 0));
  s.pending_sessions = count_sessions_after(db, read_int_setting(db, kSyncCursorSessionId, 0));
  s.pending_movements = count_movements_after(db, read_int_setting(db, kSyncCursorMovementId, 0));
  return s;
}

// Text that is empty, malformed or too large gives 0, which the tick takes as a last start long
// past.
std::uint64_t parse_unix_seconds(std::string_view stored) {
  if (!stored.empty() && stored.front() == '+') stored.remove_prefix(1);
  if (stored.empty()) return 0;
  std::uint64_t v = 0;
  for (const char c : stored) {
    if (c < '0' || c > '9') return 0;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying, so `v` cannot wrap: at 1844674407370955161 a further 5 still
    // fits, a 6 gives 0.
    if (v > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return 0;
    v = v * 10 + digit;
  }
  return v;
}

void auto_sync_tick(const AppContext& app, const SyncOptions& options,
                    std::optional<std::uint64_t> now) {
  {
    std::optional<Db> db;
    try {
      db.emplace(open_db(app));
    } catch (const DbError&) {
      return;
    }
    const AppSettings settings = get_settings(*db);
    if (!settings.sync_enabled) return;
    if (!now) {
      const auto since_epoch = std::chrono::duration_cast<std::chrono::seconds>(
          std::chrono::system_clock::now().time_since_epoch());
      now = since_epoch.count() < 0 ? 0 : static_cast<std::uint64_t>(since_epoch.count());
    }
    const std::uint64_t last = parse_unix_seconds(get_setting(*db, kSyncLastAutoAt).value_or(""));
    const std::uint64_t interval = static_cast<std::uint64_t>(
        settings.sync_interval_minutes < 1 ? 1 : settings.sync_interval_minutes);
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t threshold = interval > max / 60 ? max : interval * 60;
    // A clock behind the stored time counts as no time elapsed, where the unsigned subtraction
    // would wrap to a huge value. With an interval of 15 minutes and a last start at 1000, 1899
    // waits and 1900 runs.
    const std::uint64_t elapsed = *now > last ? *now - last : 0;
    if (elapsed < threshold) return;
    try {
      // Stored before the run, so a run that fails also waits a whole interval.
      set_setting(*db, kSyncLastAutoAt, std::to_string(*now));
    } catch (const DbError&) {
      // The run goes ahead; the next tick may then run again sooner.
    }
  }  // the tick's connection closes before the run opens its own
  run_automatic_sync(app, options);
}

}  // namespace kesto
